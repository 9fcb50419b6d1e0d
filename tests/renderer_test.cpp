/*
 * Checks how pixels are stored, when a surface is locked and how a whole frame is drawn, by
 * running the renderer on surfaces whose memory the test can inspect. Drawn bytes are read back
 * and compared with what red_at, green_at and blue_at give for the current frame_counter. SDL
 * calls are counted in the shared sdl_calls log, which keeps adding up until reset_sdl_calls, so a
 * test resets it just before the calls it counts. The field state is global as well, so a test
 * that draws frames starts with reset_field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "colour_band_field.hpp"
#include "field_state.hpp"
#include "column_levels.hpp"
#include "frame_renderer.hpp"
#include "sdl_call_log.hpp"

namespace {

// A colour byte that happens to be 0xAB looks untouched, so a count of changed bytes can fall
// short of the bytes really stored, but never exceed them.
const Uint8 sentinel = 0xAB;

// An off-screen surface over memory the test owns, so that a pitch wider
// than the row can be chosen and every byte outside the picture checked.
struct TestSurface {
    // The SDL surface only borrows this buffer, so the vector must not be resized while the
    // surface lives. The destructor frees the surface first; the vector releases the pixels
    // afterwards.
    std::vector<Uint8> memory;
    SDL_Surface* surface = nullptr;

    TestSurface(int w, int h, int bytes_per_pixel, int pitch)
        : memory(static_cast<size_t>(pitch) * h, sentinel)
    {
        // A one-byte surface keeps zero masks, since its pixels are palette indices rather than
        // packed colour channels.
        Uint32 rmask = 0, gmask = 0, bmask = 0;
        if (bytes_per_pixel == 2) {
            rmask = 0xF800, gmask = 0x07E0, bmask = 0x001F;
        } else if (bytes_per_pixel >= 3) {
            rmask = 0xFF0000, gmask = 0x00FF00, bmask = 0x0000FF;
        }
        surface = SDL_CreateRGBSurfaceFrom(memory.data(), w, h, 8 * bytes_per_pixel, pitch,
                                           rmask, gmask, bmask, 0);
    }
    ~TestSurface() { SDL_FreeSurface(surface); }

    Uint32 mapped(int r, int g, int b) const { return SDL_MapRGB(surface->format, r, g, b); }
};

// Reads the value stored for one pixel, the way the pixel format lays it out.
Uint32 stored_at(const TestSurface& s, int x, int y, int bytes_per_pixel)
{
    const Uint8* p = s.memory.data() + y * s.surface->pitch + x * bytes_per_pixel;
    switch (bytes_per_pixel) {
    case 1:
        return p[0];
    case 2: {
        Uint16 v;
        // memcpy reads the value in host order without needing the byte address to be aligned for
        // a Uint16.
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        // SDL keeps a 24-bit pixel in the host's byte order.
        return SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16) | (p[1] << 8) | p[2]
                                               : p[0] | (p[1] << 8) | (p[2] << 16);
    default: {
        Uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Counts the bytes that differ from the sentinel.
size_t bytes_written(const TestSurface& s)
{
    size_t n = 0;
    for (Uint8 b : s.memory)
        n += b != sentinel;
    return n;
}

// Checks every pixel of a 640 x 480 surface of that depth against the
// field's levels as they stand, as put_pixel stores them there.
void expect_frame_is_the_field(const TestSurface& s, int bytes_per_pixel = 4)
{
    // Trims the mapped colour to the bits the depth can hold, 0xFFFFFF for 3 bytes. Four bytes
    // need their own case because shifting a 32-bit value by 32 is undefined.
    const Uint32 kept = bytes_per_pixel == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes_per_pixel)) - 1;
    long mismatches = 0;
    for (int x = 0; x < frame_width; ++x)
        for (int y = 0; y < frame_height; ++y) {
            // The levels depend on frame_counter as it is now, so this check has to run after
            // render_frame and before anything else moves the counter.
            const Uint32 want = s.mapped(red_at(x, y), green_at(x, y), blue_at(x, y)) & kept;
            // The counter goes up only on a mismatch, and just the first five are reported one by
            // one; a wholly wrong frame would otherwise print 307200 failures.
            if (stored_at(s, x, y, bytes_per_pixel) != want && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " t=" << frame_counter;
        }
    EXPECT_EQ(mismatches, 0);
}

} // namespace

TEST(PutPixel, StoresAtEveryDepthWithAWidePitch)
{
    const int w = 5, h = 3;
    const struct {
        int x, y, r, g, b;
    } points[] = {
        {0, 0, 255, 255, 255}, {4, 0, 0x11, 0x22, 0x33}, {0, 2, 200, 10, 90},
        {4, 2, 1, 2, 3},       {2, 1, 128, 64, 32},
    };
    for (int bpp = 1; bpp <= 4; ++bpp) {
        // The pitch is wider than a row, and stays a multiple of 4 so that
        // every element is aligned.
        TestSurface s(w, h, bpp, (w * bpp + 4 + 3) / 4 * 4 + 4);
        ASSERT_NE(s.surface, nullptr) << SDL_GetError();
        ASSERT_EQ(s.surface->format->BytesPerPixel, bpp);
        for (const auto& p : points)
            put_pixel(s.surface, p.x, p.y, p.r, p.g, p.b);
        for (const auto& p : points) {
            const Uint32 mask = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
            EXPECT_EQ(stored_at(s, p.x, p.y, bpp), s.mapped(p.r, p.g, p.b) & mask)
                << "bpp " << bpp << " at " << p.x << "," << p.y;
        }
        // Five points may change at most 5 * bpp bytes. It is an upper bound, not an equality,
        // because a stored byte may equal the sentinel.
        EXPECT_LE(bytes_written(s), sizeof points / sizeof points[0] * bpp) << "bpp " << bpp;
    }
}

TEST(PutPixel, ThreeBytesGoInTheHostsByteOrder)
{
    TestSurface s(4, 2, 3, 16);
    ASSERT_EQ(s.mapped(0x11, 0x22, 0x33), 0x00112233u);
    put_pixel(s.surface, 1, 1, 0x11, 0x22, 0x33);
    // Pixel (1, 1) starts one pitch of 16 bytes down and one 3-byte pixel in, at offset 19.
    const Uint8* p = s.memory.data() + 16 + 3;
    const Uint8 little_endian[] = {0x33, 0x22, 0x11}, big_endian[] = {0x11, 0x22, 0x33};
    const Uint8* want = SDL_BYTEORDER == SDL_BIG_ENDIAN ? big_endian : little_endian;
    EXPECT_EQ(p[0], want[0]);
    EXPECT_EQ(p[1], want[1]);
    EXPECT_EQ(p[2], want[2]);
    // None of the three stored values equals the sentinel, so here the count can be exact.
    EXPECT_EQ(bytes_written(s), 3u);
}

// SDL itself reads back what put_pixel stored: each surface is blitted to
// a 32-bit one and its colours taken with SDL_GetRGB. They must be the
// colours put, where the depth holds them exactly, and at every depth
// what SDL makes of a pixel that SDL_FillRect wrote with the same colour.
TEST(PutPixel, SdlReadsBackTheColoursAtEveryDepth)
{
    // The 3-3-2 and 5-6-5 layouts drop low bits, so exact is false for them. The 24- and 32-bit
    // layouts come with red at either end, which would expose a store that assumes one channel
    // order instead of using the surface's masks.
    const struct {
        int bits;
        Uint32 rmask, gmask, bmask;
        bool exact;
    } formats[] = {
        {8, 0xE0, 0x1C, 0x03, false},
        {16, 0xF800, 0x07E0, 0x001F, false},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {24, 0x0000FF, 0x00FF00, 0xFF0000, true},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, true},
        {32, 0x000000FF, 0x0000FF00, 0x00FF0000, true},
    };
    const struct {
        int r, g, b;
    } colours[] = {{0x11, 0x22, 0x33}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                   {200, 100, 50},     {1, 2, 3},   {255, 255, 255}, {0, 0, 0}};
    const int n = sizeof colours / sizeof colours[0];
    for (const auto& f : formats) {
        SCOPED_TRACE(::testing::Message() << f.bits << " bits, red mask " << std::hex << f.rmask);
        SDL_Surface* put = SDL_CreateRGBSurface(SDL_SWSURFACE, n, 1, f.bits, f.rmask, f.gmask, f.bmask, 0);
        SDL_Surface* filled = SDL_CreateRGBSurface(SDL_SWSURFACE, n, 1, f.bits, f.rmask, f.gmask, f.bmask, 0);
        SDL_Surface* put_32 = SDL_CreateRGBSurface(SDL_SWSURFACE, n, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        SDL_Surface* filled_32 = SDL_CreateRGBSurface(SDL_SWSURFACE, n, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_TRUE(put && filled && put_32 && filled_32) << SDL_GetError();
        for (int i = 0; i < n; ++i) {
            put_pixel(put, i, 0, colours[i].r, colours[i].g, colours[i].b);
            SDL_Rect one = {static_cast<Sint16>(i), 0, 1, 1};
            SDL_FillRect(filled, &one, SDL_MapRGB(filled->format, colours[i].r, colours[i].g, colours[i].b));
        }
        // Both surfaces go through the same conversion, so whatever rounding the blit adds is
        // equal on both sides and a difference can only come from the stored pixels.
        ASSERT_EQ(SDL_BlitSurface(put, nullptr, put_32, nullptr), 0) << SDL_GetError();
        ASSERT_EQ(SDL_BlitSurface(filled, nullptr, filled_32, nullptr), 0) << SDL_GetError();
        for (int i = 0; i < n; ++i) {
            Uint8 r, g, b, fr, fg, fb;
            // Indexing by i alone works because the surfaces are one row high, so the pitch plays
            // no part.
            SDL_GetRGB(static_cast<Uint32*>(put_32->pixels)[i], put_32->format, &r, &g, &b);
            SDL_GetRGB(static_cast<Uint32*>(filled_32->pixels)[i], filled_32->format, &fr, &fg, &fb);
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{fr, fg, fb})) << "colour " << i;
            if (f.exact) {
                EXPECT_EQ((std::vector<int>{r, g, b}),
                          (std::vector<int>{colours[i].r, colours[i].g, colours[i].b}))
                    << "colour " << i;
            }
        }
        SDL_FreeSurface(put);
        SDL_FreeSurface(filled);
        SDL_FreeSurface(put_32);
        SDL_FreeSurface(filled_32);
    }
}

TEST(PutPixel, OtherDepthsStoreNothingButStillMapTheColour)
{
    TestSurface s(8, 4, 4, 40);
    const Uint8 real_depth = s.surface->format->BytesPerPixel;
    for (Uint8 depth : {Uint8(0), Uint8(5), Uint8(8)}) {
        // Only the depth field is changed; the memory stays a valid 32-bit surface, so a stray
        // store would show up in the byte count at the end.
        s.surface->format->BytesPerPixel = depth;
        reset_sdl_calls();
        for (int i = 0; i < 6; ++i)
            put_pixel(s.surface, i, i % 4, 10 * i, 20, 30);
        EXPECT_EQ(sdl_calls.map_rgb_calls, 6) << "depth " << int(depth);
    }
    // The true depth goes back before the surface is freed.
    s.surface->format->BytesPerPixel = real_depth;
    EXPECT_EQ(bytes_written(s), 0u);
}

TEST(LockRule, LocksExactlyWhenSdlSaysItMust)
{
    // A lock is due when offset is nonzero, negative values included, or when the hardware, async
    // blit or RLE flag is set. The sixth case combines other flags to show that they do not count.
    const struct {
        Uint32 flags;
        int offset;
        bool must_lock;
    } cases[] = {
        {SDL_SWSURFACE, 0, false},
        {SDL_HWSURFACE, 0, true},
        {SDL_ASYNCBLIT, 0, true},
        {SDL_RLEACCEL, 0, true},
        {SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN, 0, true},
        {SDL_DOUBLEBUF | SDL_FULLSCREEN | SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_PREALLOC, 0, false},
        {SDL_SWSURFACE, 4, true},
        {SDL_SWSURFACE, -2560, true},
    };
    for (const auto& c : cases) {
        // A zeroed struct without pixels is enough, because the wrapped lock and unlock calls only
        // record that they were made.
        SDL_Surface surface;
        std::memset(&surface, 0, sizeof surface);
        surface.flags = c.flags;
        surface.offset = c.offset;
        reset_sdl_calls();
        // The result is true as well when no lock was needed: it means the pixels may be written,
        // not that a lock was taken.
        EXPECT_TRUE(lock_surface_if_needed(&surface));
        unlock_surface_if_needed(&surface);
        const int expected = c.must_lock ? 1 : 0;
        EXPECT_EQ(sdl_calls.lock_calls, expected) << "flags " << c.flags << " offset " << c.offset;
        EXPECT_EQ(sdl_calls.unlock_calls, expected) << "flags " << c.flags << " offset " << c.offset;
    }
}

TEST(LockRule, EachCallLooksAtTheSurfaceAfresh)
{
    SDL_Surface surface;
    std::memset(&surface, 0, sizeof surface);
    reset_sdl_calls();
    surface.flags = SDL_HWSURFACE;
    lock_surface_if_needed(&surface);
    // Clearing the flag between the two calls makes the unlock find nothing to do, so the log
    // holds only "L". The second half is the reverse: an offset set after the first call yields
    // only "U". Flags and offset therefore have to stay unchanged between a lock and its unlock.
    surface.flags = SDL_SWSURFACE;
    unlock_surface_if_needed(&surface);
    EXPECT_EQ(sdl_calls.order, "L");

    reset_sdl_calls();
    lock_surface_if_needed(&surface);
    surface.offset = 8;
    unlock_surface_if_needed(&surface);
    EXPECT_EQ(sdl_calls.order, "U");
}

TEST(LockRule, AFailedLockIsReported)
{
    SDL_Surface surface;
    std::memset(&surface, 0, sizeof surface);
    surface.flags = SDL_HWSURFACE;
    reset_sdl_calls();
    sdl_calls.lock_result = -1;
    EXPECT_FALSE(lock_surface_if_needed(&surface));
}

TEST(RenderFrame, SurfaceThatNeedsNoLockIsDrawnWithoutOne)
{
    reset_field();
    TestSurface s(640, 480, 4, 2560);
    reset_sdl_calls();
    render_frame(s.surface);
    EXPECT_EQ(sdl_calls.order, "F");
    // The colour is mapped once for each pixel, so this count also measures how many pixels were
    // drawn.
    EXPECT_EQ(sdl_calls.map_rgb_calls, 640L * 480);
    EXPECT_EQ(frame_counter, 1u);
}

TEST(RenderFrame, SurfaceThatNeedsALockIsLockedAroundThePixels)
{
    reset_field();
    TestSurface s(640, 480, 4, 2560);
    // The flag is set by hand on plain memory just to make the lock rule apply. It is cleared
    // again before the surface is freed, since these pixels are not video memory.
    s.surface->flags |= SDL_HWSURFACE;
    for (int frame = 1; frame <= 2; ++frame) {
        reset_sdl_calls();
        render_frame(s.surface);
        EXPECT_EQ(sdl_calls.order, "LUF");
        // No pixel mapped at the lock and all 307200 at the unlock prove that the drawing lies
        // wholly between the two.
        EXPECT_EQ(sdl_calls.map_rgb_calls_at_lock, 0);
        EXPECT_EQ(sdl_calls.map_rgb_calls_at_unlock, 640L * 480);
    }
    s.surface->flags &= ~SDL_HWSURFACE;
    expect_frame_is_the_field(s);
}

TEST(RenderFrame, FailedLockSkipsTheWholeFrame)
{
    reset_field();
    // A start value other than zero tells a counter left alone from one that was reset.
    frame_counter = 7;
    TestSurface s(640, 480, 4, 2560);
    s.surface->flags |= SDL_HWSURFACE;
    reset_sdl_calls();
    sdl_calls.lock_result = -1;
    render_frame(s.surface);
    s.surface->flags &= ~SDL_HWSURFACE;
    // A lone "L" means that after a failed lock there is neither an unlock nor a flip.
    EXPECT_EQ(sdl_calls.order, "L");
    EXPECT_EQ(sdl_calls.map_rgb_calls, 0);
    EXPECT_EQ(frame_counter, 7u);
    EXPECT_EQ(bytes_written(s), 0u);
}

TEST(RenderFrame, WholeFrameIsTheFieldAndPausedFramesRepeatIt)
{
    reset_field();
    // Pitch wider than the row, so that a pitch fault cannot hide.
    TestSurface s(640, 480, 4, 2560 + 64);
    render_frame(s.surface);
    render_frame(s.surface);
    EXPECT_EQ(frame_counter, 2u);
    expect_frame_is_the_field(s);

    const std::vector<Uint8> first = s.memory;
    // Pausing stops the counter, not the drawing: render_frame still runs and has to produce the
    // same bytes from the unchanged counter.
    animating = false;
    render_frame(s.surface);
    EXPECT_EQ(frame_counter, 2u);
    EXPECT_TRUE(s.memory == first) << "a paused frame differs from the one before";
    // Only the picture is written: the padding after each row stays as it was.
    for (int y = 0; y < 480; ++y)
        for (int i = 2560; i < 2560 + 64; ++i)
            ASSERT_EQ(s.memory[y * (2560 + 64) + i], sentinel) << "row " << y;
}

// The screen's 32 bits take a store chosen once a frame; every other
// depth goes through put_pixel's own choice, pixel by pixel.
TEST(RenderFrame, EveryDepthIsTheField)
{
    for (int bytes_per_pixel : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << bytes_per_pixel << " bytes a pixel");
        reset_field();
        frame_counter = 4321;
        // A pitch of whole pixels, wider than the row.
        const int row = 640 * bytes_per_pixel, pitch = row + 4 * bytes_per_pixel;
        // For 3 bytes a pixel the row is 1920 bytes and the pitch 1932.
        TestSurface s(640, 480, bytes_per_pixel, pitch);
        reset_sdl_calls();
        render_frame(s.surface);
        EXPECT_EQ(sdl_calls.map_rgb_calls, 640L * 480);
        expect_frame_is_the_field(s, bytes_per_pixel);
        // Only the picture is written: the padding after each row stays.
        for (int y = 0; y < 480; ++y)
            for (int i = row; i < pitch; ++i)
                ASSERT_EQ(s.memory[y * pitch + i], sentinel) << "row " << y;
    }
}

TEST(RenderFrame, LastPixelIsElement307199)
{
    reset_field();
    TestSurface s(640, 480, 4, 2560);
    render_frame(s.surface);
    Uint32 last;
    // Element 307199 is 479 * 640 + 639, the bottom right pixel. Without padding it fills the last
    // 4 bytes of the buffer.
    std::memcpy(&last, s.memory.data() + 4 * 307199, 4);
    EXPECT_EQ(last, s.mapped(red_at(639, 479), green_at(639, 479), blue_at(639, 479)));
    EXPECT_EQ(s.memory.size(), 4u * 307200);
}

TEST(RenderFrame, FramesMatchThePlainFormulasAcrossTheCounterRange)
{
    // Steps from the start, far along, around the signed limit and at the wrap.
    const std::uint32_t counters_before[] = {
        0u, 1u, 99u, 1000u, 123456u, 2147483646u, 2147483647u, 4000000000u, 4294967294u, 4294967295u,
    };
    TestSurface s(640, 480, 4, 2560 + 16);
    for (std::uint32_t before : counters_before) {
        reset_field();
        frame_counter = before;
        render_frame(s.surface);
        // The sum is unsigned 32-bit, so 4294967295 is followed by 0. The counter moves before the
        // pixels are computed, which is why the picture is compared with the field at the new
        // value.
        ASSERT_EQ(frame_counter, before + 1);
        expect_frame_is_the_field(s);
    }
}

TEST(ColumnLevels, BlocksEqualTheFieldsFoldOverTheWholeRange)
{
    // Every sum a 640 x 480 frame can produce, 0 .. 479 * 2.5 + 639 * 2.5,
    // reached with the fraction cut off from either product.
    const struct {
        // The two parts of a split add up to less than 1, so the whole part of the total stays the
        // integer sum under test.
        double row_fraction, column_product;
    } splits[] = {{0.0, 0.0}, {0.75, 0.0}, {0.25, 0.5}, {0.0, 0.999}};
    for (const auto& split : splits) {
        for (int start = 0; start <= 2795; start += column_block) {
            double y_times_ky[column_block];
            for (int i = 0; i < column_block; ++i)
                y_times_ky[i] = std::min(start + i, 2795) + split.row_fraction;
            std::uint16_t levels[column_block];
            channel_levels(y_times_ky, split.column_product, levels);
            for (int i = 0; i < column_block; ++i) {
                const int sum = std::min(start + i, 2795);
                // The fraction has to be cut off after the addition, not rounded: 100.25 + 0.5
                // must give the level of 100, not of 101.
                ASSERT_EQ(levels[i], triangle_fold(sum, 255)) << "sum " << sum << " + " << split.row_fraction
                                                              << " + " << split.column_product;
            }
        }
    }
}
