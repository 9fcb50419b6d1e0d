#!/usr/bin/env python3
"""clang-tidy on each file of a build's compile commands that PATTERN
matches, as run-clang-tidy runs it, several at once; a file clang-tidy has
found nothing in before is not read again while nothing it was read with
has changed. What it was read with is summed into a name: the file as the
compiler's preprocessor sees it (every header it includes), its compile
command, the clang-tidy configuration and clang-tidy's version, the
checkout's own path left out so that every clone shares the names. A
clean file's name is kept in FOLDER.

    clang-tidy-kept.py BUILD PATTERN FOLDER

Prints what clang-tidy says of the files it reads but its counts of what
the configuration leaves out ("N warnings generated."); exits 1 where it
finds anything, 0 where nothing."""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

build, pattern, folder = sys.argv[1:4]
root = os.getcwd()
with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
    entries = [entry for entry in json.load(commands) if re.search(pattern, entry["file"])]
version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
with open(os.path.join(root, ".clang-tidy"), "rb") as config_file:
    config = config_file.read()


def preprocessed(entry):
    """The file as the compiler's preprocessor gives it, by its own command."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = []
    output_next = False
    for word in words:
        if output_next:
            output_next = False
        elif word == "-o":
            output_next = True
        elif word != "-c":
            command.append(word)
    return subprocess.run(command + ["-E"], cwd=entry["directory"], capture_output=True, check=True).stdout


def name_of(entry):
    summed = hashlib.sha256()
    for part in (version, config, json.dumps(entry, sort_keys=True).encode(), preprocessed(entry)):
        summed.update(part.replace(root.encode(), b"ROOT"))
    return os.path.join(folder, summed.hexdigest()[:32])


def check(entry):
    kept = name_of(entry)
    if os.path.exists(kept):
        return True, ""
    run = subprocess.run(["clang-tidy", "-quiet", "-p", build, entry["file"]], capture_output=True, text=True)
    said = "".join(line for line in (run.stdout + run.stderr).splitlines(keepends=True)
                   if not re.fullmatch(r"[0-9]+ warnings? generated\.\n?", line))
    clean = run.returncode == 0 and not re.search(r": (warning|error):", said)
    if clean:
        os.makedirs(folder, exist_ok=True)
        with open(kept, "w", encoding="utf-8"):
            pass
    return clean, said


with ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
    results = list(pool.map(check, entries))
for _, said in results:
    sys.stdout.write(said)
sys.exit(0 if all(clean for clean, _ in results) else 1)
