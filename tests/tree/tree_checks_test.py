#!/usr/bin/env python3
"""The tree checks on small trees of their own: each stray include and each
badly formatted file is found and named, and what is allowed passes.

Usage: tree_checks_test.py sdl-includes
       tree_checks_test.py file-calls
       tree_checks_test.py level-includes
       tree_checks_test.py include-cycles
       tree_checks_test.py format CLANG-FORMAT-FILE
Exit status 77 when the format check is skipped for want of clang-format 14.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKS = os.path.join(HERE, "tree_checks.py")
failures = []


def write(root, name, text):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def run(*args):
    return subprocess.run([sys.executable, CHECKS] + list(args), capture_output=True, text=True)


def expect(what, condition, result):
    if not condition:
        failures.append(f"{what}\n--- status {result.returncode}, output:\n{result.stdout}{result.stderr}")


def sdl_includes():
    with tempfile.TemporaryDirectory() as root:
        # Allowed: SDL in its own folder, the SDL host in the programs, names
        # that only look alike, an include in a comment, and whatever lies
        # in build/ or a hidden folder.
        write(root, "platform/sdl/host.cpp", "#include <SDL.h>\n#include <SDL2/SDL_events.h>\n")
        write(root, "main.cpp", '#include "platform/sdl/sdl_host.h"\n')
        write(root, "tests/window/probe.cpp", '#include "platform/sdl/sdl_host.h"\n')
        write(root, "editor/a.cpp", '#include "editor/sdlish.h"\n// #include <SDL.h>\n#include <cstdio>\n')
        write(root, "build/debug/generated.cpp", "#include <SDL.h>\n")
        write(root, ".cache/x.h", "#include <SDL.h>\n")
        write(root, "editor/notes.txt", "#include <SDL.h>\n")
        clean = run("sdl-includes", root)
        expect("a tree with SDL only in platform/sdl/ passes", clean.returncode == 0, clean)

        # Every spelling, each named by file and line.
        write(root, "editor/b.cpp", "#include <cstdint>\n#include <SDL2/SDL_stdinc.h>\n")
        write(root, "services/c.h", '#pragma once\n#  include "sdl.h"\n')
        write(root, "tools/d.cpp", "\n\n  #include<SDL_scancode.h>\n")
        write(root, "bench/e.cpp", "#include <sdl2/sdl_video.h>\n")
        write(root, "tests/f_test.cpp", "#include <SDL.h>\n")
        write(root, "text/g.cpp", '#include "platform/sdl/scan_codes.h"\n')
        stray = run("sdl-includes", root)
        expect("stray includes fail the check", stray.returncode == 1, stray)
        named = sorted(line.split(": ")[0] for line in stray.stdout.splitlines())
        wanted = ["bench/e.cpp:1", "editor/b.cpp:2", "services/c.h:2", "tests/f_test.cpp:1", "text/g.cpp:1", "tools/d.cpp:3"]
        expect(f"the faults are {wanted}, got {named}", named == wanted, stray)


def file_calls():
    with tempfile.TemporaryDirectory() as root:
        # Allowed: the file layer itself, path arithmetic, names that only
        # look alike, a call in a comment, and the folders not held to it.
        write(root, "services/file_system.cpp", "int fd = ::open(p, 0);\n::mkdir(p, 0700);\n::flock(fd, 2);\n")
        write(root, "editor/a.cpp", "fs::path p = std::filesystem::path(a) / b;\nauto n = p.filename();\n"
              "// std::filesystem::exists(p) was here\nint Reopen(int);\nbool existsHere;\n")
        write(root, "tests/b_test.cpp", "std::ofstream out(p);\nfs::remove_all(p);\n")
        write(root, "tools/c.cpp", "std::ifstream in(p);\n")
        clean = run("file-calls", root)
        expect("a tree with file calls only in the file layer passes", clean.returncode == 0, clean)

        write(root, "mbklevel/d.cpp", "\nFILE* f = std::fopen(p, \"wb\");\n")
        write(root, "platform/e.cpp", "if (std::filesystem::exists(here, ec)) return;\n")
        write(root, "session/f.cpp", "fs::create_directories(p, ec);\n\n\n::mkdir(p, 0700);\n::flock(fd, LOCK_EX);\n")
        write(root, "services/g.cpp", "int fd = ::open(path.c_str(), O_RDWR);\n")
        write(root, "platform/headless/h.cpp", "std::ofstream file(path, std::ios::binary);\n")
        stray = run("file-calls", root)
        expect("stray file calls fail the check", stray.returncode == 1, stray)
        named = sorted(line.split(": ")[0] for line in stray.stdout.splitlines())
        wanted = ["mbklevel/d.cpp:2", "platform/e.cpp:1", "platform/headless/h.cpp:1", "services/g.cpp:1",
                  "session/f.cpp:1", "session/f.cpp:4", "session/f.cpp:5"]
        expect(f"the faults are {wanted}, got {named}", named == wanted, stray)


def level_includes():
    with tempfile.TemporaryDirectory() as root:
        # Allowed: the level's own headers, the file layer, Result, the
        # standard library, an include in a comment, and anything outside
        # level/.
        write(root, "level/pair.h", '#include "level/level.h"\n#include "services/file_system.h"\n')
        write(root, "level/pair.cpp", '#include <vector>\n#include "platform/result.h"\n// #include "editor/editor.h"\n')
        write(root, "editor/images.h", '#include "level/level.h"\n#include "platform/machine.h"\n')
        clean = run("level-includes", root)
        expect("a level that includes only itself, the file layer and Result passes", clean.returncode == 0, clean)

        write(root, "level/a.cpp", '#include "level/level.h"\n#include "editor/editor.h"\n')
        write(root, "level/b.h", '#pragma once\n#include "text/font.h"\n')
        write(root, "level/c.cpp", '\n  #include <platform/machine.h>\n')
        write(root, "level/d.cpp", '#include "services/drawing.h"\n')
        write(root, "level/e.cpp", '#include "session/level_keeper.h"\n')
        write(root, "level/f.cpp", '#include "platform/../platform/console.h"\n')
        stray = run("level-includes", root)
        expect("stray includes fail the check", stray.returncode == 1, stray)
        named = sorted(line.split(": ")[0] for line in stray.stdout.splitlines())
        wanted = ["level/a.cpp:2", "level/b.h:2", "level/c.cpp:2", "level/d.cpp:1", "level/e.cpp:1", "level/f.cpp:1"]
        expect(f"the faults are {wanted}, got {named}", named == wanted, stray)


def formatting(style):
    with tempfile.TemporaryDirectory() as root:
        with open(style) as f:
            write(root, ".clang-format", f.read())
        write(root, "editor/good.cpp", "int Add(int a, int b) { return a + b; }\n")
        good = run("format", root)
        if good.returncode == 77:
            print(good.stdout.strip())
            sys.exit(77)
        expect("a formatted tree passes", good.returncode == 0, good)

        write(root, "text/bad.h", "int  Twice( int a ){\nreturn a*2;}\n")
        bad = run("format", root)
        expect("a file that is not formatted fails the check", bad.returncode == 1, bad)
        expect("the file is named", "text/bad.h" in bad.stdout + bad.stderr, bad)


def include_cycles():
    with tempfile.TemporaryDirectory() as root:
        # Allowed: a chain, a header and its own files, a file of another
        # folder, includes in angle brackets or in a comment, and a header
        # named by a dialogue's file after the one it defines.
        write(root, "editor/editor.h", '#include "editor/state.h"\n#include <editor/start.h>\n')
        write(root, "editor/state.h", '#include "editor/images.h"\n#include "level/level.h"\n')
        write(root, "editor/images.h", "")
        write(root, "editor/images.cpp", '#include "editor/images.h"\n// #include "editor/editor.h"\n')
        write(root, "editor/start.h", '#include "editor/editor.h"\n')
        write(root, "editor/start.cpp", '#include "editor/start.h"\n#include "editor/dialogues.h"\n')
        write(root, "editor/dialogues.h", '#include "editor/editor.h"\n')
        write(root, "editor/convert.cpp", '#include <string>\n#include "editor/dialogues.h"\n#include "editor/state.h"\n')
        write(root, "level/level.h", '#include "editor/editor.h"\n')
        clean = run("include-cycles", root, "editor")
        expect("a tree without cycles passes", clean.returncode == 0, clean)

        # A .cpp that includes the header of a module that includes its own
        # header; and a dialogue's file that reaches back to start.
        write(root, "editor/images.cpp", '#include "editor/images.h"\n#include "editor/editor.h"\n')
        write(root, "editor/convert.cpp", '#include "editor/dialogues.h"\n#include "editor/start.h"\n')
        looped = run("include-cycles", root, "editor")
        expect("cycles fail the check", looped.returncode == 1, looped)
        wanted = [
            "include cycle: editor/dialogues (editor/convert.cpp) -> editor/start (editor/start.cpp) -> editor/dialogues",
            "include cycle: editor/editor (editor/editor.h) -> editor/state (editor/state.h)"
            " -> editor/images (editor/images.cpp) -> editor/editor",
        ]
        got = looped.stdout.splitlines()
        expect(f"each cycle is named once with its files: {wanted}, got {got}", got == wanted, looped)


if len(sys.argv) == 2 and sys.argv[1] == "sdl-includes":
    sdl_includes()
elif len(sys.argv) == 2 and sys.argv[1] == "file-calls":
    file_calls()
elif len(sys.argv) == 2 and sys.argv[1] == "level-includes":
    level_includes()
elif len(sys.argv) == 2 and sys.argv[1] == "include-cycles":
    include_cycles()
elif len(sys.argv) == 3 and sys.argv[1] == "format":
    formatting(sys.argv[2])
else:
    print(__doc__.strip(), file=sys.stderr)
    sys.exit(2)
for failure in failures:
    print("FAILED:", failure)
if not failures:
    print("every case found as it should be")
sys.exit(1 if failures else 0)
