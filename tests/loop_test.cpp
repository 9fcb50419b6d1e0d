// Runs a test build of the program, whose event queue is scripted (see
// loop_script.cpp), under SDL's dummy video and audio drivers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Frame {
    int animating;
    unsigned counter;
};

struct ProbeRun {
    int status = -1;
    std::vector<Frame> frames;
    std::string output;
};

// The script travels in the environment, which the child started by popen inherits; the 1 passed
// to setenv replaces the script of the case before. If popen fails, status stays -1 and no frames
// are returned.
ProbeRun run_probe(const std::string& script)
{
    setenv("LOOP_SCRIPT", script.c_str(), 1);
    ProbeRun run;
    FILE* out = popen(LOOP_PROBE " 2>&1", "r");
    if (out == nullptr)
        return run;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        run.output += line;
        int n = 0, a = 0;
        unsigned c = 0;
        // Only a line that yields all three numbers counts as a frame; other text, such as "script
        // ran out", stays in output alone.
        if (std::sscanf(line, "frame %d animating %d counter %u", &n, &a, &c) == 3)
            run.frames.push_back({a, c});
    }
    const int raw = pclose(out);
    // pclose gives a wait status, not an exit code: exit(3) is unpacked to 3, and an end without a
    // normal exit becomes -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Frame has no equality operator, so lists are compared as text such as "(1,1)(0,1)".
std::string describe(const std::vector<Frame>& frames)
{
    std::string s;
    for (const Frame& f : frames)
        s += "(" + std::to_string(f.animating) + "," + std::to_string(f.counter) + ")";
    return s;
}

} // namespace

TEST(MainLoop, ScriptedBatches)
{
    // In "/d32//d32/d27" the empty first batch gives (1,1), the first space pauses at (0,1), the
    // empty batch repeats that, the second space gives (1,2), and escape still lets (1,3) be
    // drawn.
    const struct {
        const char* name;
        const char* script;
        std::vector<Frame> frames; // (animating, counter) as each frame is shown
    } cases[] = {
        {"escape alone ends after one more frame", "/d27", {{1, 1}, {1, 2}}},
        {"space after escape in the same batch still toggles", "/d27,d32", {{1, 1}, {0, 1}}},
        {"escape as the very first event", "d27", {{1, 1}}},
        {"space pauses, space resumes from the stored counter",
         "/d32//d32/d27", {{1, 1}, {0, 1}, {0, 1}, {1, 2}, {1, 3}}},
        {"two spaces in one batch cancel out", "/d32,d32/d27", {{1, 1}, {1, 2}, {1, 3}}},
        {"shift+space toggles, shift+escape quits", "/d32s/d27s", {{1, 1}, {0, 1}, {0, 1}}},
        {"releases, other keys and the mouse do nothing",
         "/u32,u27,d97,d13,d304,m/d27", {{1, 1}, {1, 2}, {1, 3}}},
        {"a quit request ends like escape", "/q", {{1, 1}, {1, 2}}},
        {"a quit request still lets a later space toggle", "q,d32", {{0, 0}}},
        {"frames go on while no event comes", "///d27", {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    };
    for (const auto& c : cases) {
        const ProbeRun run = run_probe(c.script);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
        EXPECT_EQ(describe(run.frames), describe(c.frames)) << c.name << "\n" << run.output;
    }
}

TEST(MainLoop, NoEventMeansNoEnd)
{
    // Without a quit the loop keeps drawing until the script gives out.
    const ProbeRun run = run_probe("/d32/");
    EXPECT_EQ(run.status, 3) << run.output;
    // The script has batches 0 to 2, and the flip wrapper exits once batch frames_drawn - 3 is
    // missing, so the run stops at frame 6, after printing it.
    EXPECT_EQ(run.frames.size(), 6u) << run.output;
}

TEST(MainLoop, NormalRunPrintsNothingOfItsOwn)
{
    const ProbeRun run = run_probe("d27");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "frame 1 animating 1 counter 1\n");
}
