#!/usr/bin/env python3
"""Checks of the source tree as a whole, run by ctest.

  tree_checks.py sdl-includes ROOT
      Fails when a file outside platform/sdl/ includes an SDL header (SDL.h,
      SDL2/..., SDL_*.h, in any case and either bracket), or when a file of
      the library (platform/ but its sdl/, services/, text/, editor/)
      includes a header of the SDL host. The build only catches an include
      whose use needs SDL's library or its include folder; one that is used
      only for types compiles wherever SDL is installed, so it is looked for
      here. Each fault is one line, "file:line: ...".

  tree_checks.py file-calls ROOT
      Fails when a C++ file outside the file layer (services/file_system.h
      and .cpp) reaches files itself: open(2), fopen, mkdir, opendir, flock, a file
      stream, or a function of std::filesystem (or its alias fs::) that
      looks at or changes the disk. Path arithmetic is allowed. The tests,
      the benchmarks, the fuzz targets and tools/ (which makes the data
      files at build time) are not held to it. A comment is not a call.

  tree_checks.py level-includes ROOT
      Fails when a file of level/ includes a header of the tree other than
      level/'s own, the file layer (services/file_system.h) and
      platform/result.h: the level knows nothing of the machine, the font,
      the screen, the editor or the programs. Headers are matched as
      written, in either bracket; each fault is one line, "file:line: ...".

  tree_checks.py format ROOT [CLANG-FORMAT]
      Fails when a C++ file differs from what clang-format 14 makes of it
      with the tree's .clang-format (clang-format --dry-run --Werror names
      the file and the line). Without clang-format 14 the check is skipped
      (exit status 77).

  tree_checks.py include-cycles ROOT FOLDER
      Fails when two modules of FOLDER (e.g. editor) include each other,
      directly or through others: a header and the .cpp files of its name
      are one module, and a .cpp file without a header of its own (the
      dialogues' files) belongs to the first header of FOLDER it includes,
      the one it defines. Only quoted includes of FOLDER/... count. Each
      cycle is one line naming its modules in order and, for each step, the
      file that includes the next.

The files are those git knows in ROOT (tracked and new, not ignored) or,
outside a git checkout, every file under ROOT but build/ and hidden folders.
"""
import os
import re
import shutil
import subprocess
import sys

SOURCE_ENDINGS = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hh", ".inc")
SKIPPED = 77

# An include line and the name between its brackets or quotes.
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# SDL's own headers: SDL.h, SDL_anything.h and everything in an SDL2/ (or
# SDL/, SDL3/) folder, in any case.
SDL_HEADER = re.compile(r"(^|/)(sdl[0-9]*/|sdl(_[^/]*)?\.h$)", re.IGNORECASE)
HOST_HEADER = "platform/sdl/"
LIBRARY_FOLDERS = ("platform/", "services/", "text/", "editor/")
# The folders of the tree whose headers a file may name, and which of them
# the level may include.
TREE_FOLDERS = ("platform/", "services/", "text/", "editor/", "session/", "mbklevel/", "web/", "tools/", "tests/")
LEVEL_MAY_INCLUDE = ("services/file_system.h", "platform/result.h")


def source_files(root):
    """The tree's C++ files, as paths relative to root, sorted."""
    names = None
    if os.path.exists(os.path.join(root, ".git")):
        try:
            out = subprocess.run(
                ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                check=True,
                capture_output=True,
            ).stdout
            names = [n for n in out.decode().split("\0") if n]
        except (OSError, subprocess.CalledProcessError):
            names = None
    if names is None:
        names = []
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            dirs[:] = [d for d in dirs if not d.startswith(".") and not (rel == "." and d == "build")]
            for f in files:
                names.append(os.path.normpath(os.path.join(rel, f)))
    names = [n.replace(os.sep, "/") for n in names]
    return sorted(n for n in names if n.endswith(SOURCE_ENDINGS) and os.path.isfile(os.path.join(root, n)))


def sdl_include_faults(root):
    faults = []
    for name in source_files(root):
        if name.startswith("platform/sdl/"):
            continue
        in_library = name.startswith(LIBRARY_FOLDERS)
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1).strip()
                if header.startswith(HOST_HEADER):
                    if in_library:
                        faults.append(f"{name}:{number}: includes the SDL host's {header}; only the programs may")
                elif SDL_HEADER.search(header):
                    faults.append(f"{name}:{number}: includes the SDL header {header}; only platform/sdl/ may")
    return faults


# Calls that reach the disk, for the file-calls check.
DISK_FUNCTIONS = (
    "exists|is_directory|is_regular_file|is_symlink|is_fifo|is_other|is_empty|status|symlink_status|"
    "create_directory|create_directories|create_symlink|create_directory_symlink|create_hard_link|"
    "remove|remove_all|rename|copy|copy_file|copy_symlink|file_size|last_write_time|permissions|"
    "read_symlink|canonical|weakly_canonical|equivalent|space|resize_file|hard_link_count|"
    "directory_iterator|recursive_directory_iterator|current_path|temp_directory_path"
)
FILE_CALL = re.compile(
    r"(::open\s*\(|\bfopen\s*\(|\bmkdir\s*\(|\bopendir\s*\(|\bflock\s*\(|\bstd::[io]?fstream\b|"
    r"\b(?:std::filesystem|fs)::(?:" + DISK_FUNCTIONS + r")\b)"
)
FILE_LAYER = ("services/file_system.h", "services/file_system.cpp")
NOT_HELD = ("tests/", "bench/", "fuzz/", "tools/")


def file_call_faults(root):
    faults = []
    for name in source_files(root):
        if name in FILE_LAYER or name.startswith(NOT_HELD):
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                code = line.split("//", 1)[0]
                m = FILE_CALL.search(code)
                if m:
                    faults.append(f"{name}:{number}: {m.group(1).strip()} reaches files itself; only the file layer may")
    return faults


def level_include_faults(root):
    faults = []
    for name in source_files(root):
        if not name.startswith("level/"):
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = os.path.normpath(m.group(1).strip()).replace(os.sep, "/")
                if header.startswith(TREE_FOLDERS) and header not in LEVEL_MAY_INCLUDE:
                    faults.append(
                        f"{name}:{number}: includes {header}; level/ includes only itself, "
                        + " and ".join(LEVEL_MAY_INCLUDE)
                    )
    return faults


def folder_include_cycles(root, folder):
    """The include cycles between the modules of folder, each as a list of
    (module, including file) steps, smallest module name first."""
    prefix = folder.rstrip("/") + "/"
    names = [n for n in source_files(root) if n.startswith(prefix) and "/" not in n[len(prefix):]]
    stems = {os.path.splitext(n)[0] for n in names if n.endswith(".h")}
    includes = {}
    for name in names:
        found = []
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = QUOTED_INCLUDE.match(line)
                if m and m.group(1).startswith(prefix):
                    found.append(os.path.splitext(m.group(1))[0])
        includes[name] = found
    module = {}
    for name in names:
        stem = os.path.splitext(name)[0]
        if stem in stems:
            module[name] = stem
        else:
            own = [h for h in includes[name] if h in stems]
            module[name] = own[0] if own else stem
    edges = {}
    for name in names:
        for header in includes[name]:
            if header in stems and header != module[name]:
                edges.setdefault(module[name], {}).setdefault(header, name)
    # Each cycle is found once: from its smallest module, through larger ones.
    cycles = []

    def walk(path):
        for nxt in sorted(edges.get(path[-1], {})):
            if nxt == path[0]:
                cycles.append([(m, edges[m][(path + [nxt])[i + 1]]) for i, m in enumerate(path)])
            elif nxt > path[0] and nxt not in path:
                walk(path + [nxt])

    for start in sorted(edges):
        walk([start])
    return cycles


def check_include_cycles(root, folder):
    cycles = folder_include_cycles(root, folder)
    for cycle in cycles:
        steps = " -> ".join(f"{m} ({by})" for m, by in cycle)
        print(f"include cycle: {steps} -> {cycle[0][0]}")
    if cycles:
        return 1
    print(f"no include cycle between the modules of {folder}/")
    return 0


def find_clang_format(wanted):
    for candidate in [wanted] if wanted else ["clang-format-14", "clang-format"]:
        path = shutil.which(candidate)
        if not path:
            continue
        try:
            version = subprocess.run([path, "--version"], capture_output=True, text=True).stdout
        except OSError:
            continue
        if re.search(r"version 14\.", version):
            return path
        print(f"{path} is not clang-format 14: {version.strip()}")
    return None


def check_format(root, wanted):
    tool = find_clang_format(wanted)
    if not tool:
        print("SKIP: clang-format 14 is missing (make test installs it)")
        return SKIPPED
    files = source_files(root)
    if not files:
        print(f"no C++ files under {root}")
        return 1
    result = subprocess.run([tool, "--dry-run", "--Werror", "--style=file"] + files, cwd=root)
    if result.returncode != 0:
        print(f"not formatted with .clang-format; run: clang-format -i <file> (from {root})")
        return 1
    print(f"{len(files)} files match .clang-format")
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "sdl-includes":
        faults = sdl_include_faults(argv[2])
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print("no SDL include outside platform/sdl/")
        return 0
    if len(argv) >= 3 and argv[1] == "file-calls":
        faults = file_call_faults(argv[2])
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print("no file call outside the file layer")
        return 0
    if len(argv) >= 3 and argv[1] == "level-includes":
        faults = level_include_faults(argv[2])
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print("level/ includes only itself, " + " and ".join(LEVEL_MAY_INCLUDE))
        return 0
    if len(argv) >= 3 and argv[1] == "format":
        return check_format(argv[2], argv[3] if len(argv) > 3 else None)
    if len(argv) >= 4 and argv[1] == "include-cycles":
        return check_include_cycles(argv[2], argv[3])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
