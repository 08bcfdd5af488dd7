#!/usr/bin/env python3
"""mbklevel beside Tiled's own command-line tools, on the same maps in one run.

For LEVELS random levels (default 20), each exported by mbklevel to TMX:
  - render at scale 2: mbklevel render, one process per level and all levels
    in one process, against tmxrasterizer --scale 2 of the exported map;
  - conversion: mbklevel export to TMX against tiled --export-map json of the
    same map, one process per map;
  - check: mbklevel check --quiet over CHECK_LEVELS pairs on disk (default
    10,000) in one process, pinned to one core (taskset) when it is there;
    and mbklevel check of one pair a process against the floor of any such
    tool, a C program (built here with cc) that only opens and reads the
    two files of the pair.
Each figure is the median of RUNS rounds (default 5) of wall-clock time per
level. Prints a Markdown table; with --write FILE also writes it there.

usage: bench/mbklevel_peers.py [--write FILE] [MBKLEVEL]
  MBKLEVEL defaults to build/release/mbklevel.
"""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
args = sys.argv[1:]
write_to = None
if args[:1] == ["--write"]:
    if len(args) < 2:
        sys.exit("--write needs a file name")
    write_to = os.path.abspath(args[1])
    args = args[2:]
if args[:1] in (["-h"], ["--help"]):
    print(__doc__)
    sys.exit(0)
mbklevel = os.path.abspath(args[0] if args else os.path.join(root, "build/release/mbklevel"))
levels = int(os.environ.get("LEVELS", "20"))
check_levels = int(os.environ.get("CHECK_LEVELS", "10000"))
runs = int(os.environ.get("RUNS", "5"))
for tool in ("tiled", "tmxrasterizer"):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is not installed (Debian: tiled)")

work = tempfile.mkdtemp(prefix="mbk-level-peers.")
runtime = tempfile.mkdtemp(prefix="mbk-level-peers-runtime.")
os.chmod(runtime, 0o700)
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, HOME=runtime)
rng = random.Random(42)


def write_level(base):
    with open(os.path.join(work, base + ".lvl"), "wb") as f:
        f.write(bytes(rng.randrange(21) for _ in range(493)))
    count = rng.randint(1, 15)
    with open(os.path.join(work, base + ".cre"), "wb") as f:
        f.write(struct.pack("<h", count))
        for i in range(count):
            f.write(struct.pack("<hhh", rng.randint(2, 30), rng.randint(2, 18), 1 if i == 0 else rng.randint(2, 7)))


def run(*command):
    subprocess.run(command, cwd=work, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def per_level(commands, count):
    """The median over the rounds of the wall time of all commands / count."""
    rounds = []
    for _ in range(runs):
        start = time.perf_counter()
        for command in commands:
            run(*command)
        rounds.append((time.perf_counter() - start) / count)
    return statistics.median(rounds)


names = [f"level{k}" for k in range(levels)]
for name in names:
    write_level(name)
    run(mbklevel, "export", name, "-o", name + ".tmx")
os.makedirs(os.path.join(work, "pngs"))

# The floor of a check a process: start, open and read both files, end.
floor_source = os.path.join(work, "read_pair.c")
with open(floor_source, "w") as f:
    f.write("""#include <stdio.h>
#include <string.h>
int main(int argc, char **argv) {
  static char name[4096], bytes[65536];
  const char *ext[2] = {".lvl", ".cre"};
  for (int i = 0; i < 2; ++i) {
    if (argc < 2 || strlen(argv[1]) > 4000) return 2;
    snprintf(name, sizeof name, "%s%s", argv[1], ext[i]);
    FILE *file = fopen(name, "rb");
    if (!file) return 1;
    while (fread(bytes, 1, sizeof bytes, file) > 0) {}
    fclose(file);
  }
  return 0;
}
""")
floor = os.path.join(work, "read_pair")
subprocess.run(["cc", "-O2", "-o", floor, floor_source], check=True)

figures = {}
figures["render, a process a level"] = per_level([(mbklevel, "render", n, "-o", n + ".png") for n in names], levels)
figures["render, all levels in one process"] = per_level([(mbklevel, "render", *names, "-o", "pngs")], levels)
figures["tmxrasterizer --scale 2"] = per_level([("tmxrasterizer", "--scale", "2", n + ".tmx", n + "-t.png") for n in names], levels)
figures["export to TMX, a process a level"] = per_level([(mbklevel, "export", n, "-o", n + "-x.tmx") for n in names], levels)
figures["tiled --export-map json"] = per_level([("tiled", "--export-map", "json", n + ".tmx", n + "-t.json") for n in names], levels)
figures["check, a process a pair"] = per_level([(mbklevel, "check", n) for n in names], levels)
figures["read the pair, a process a pair"] = per_level([(floor, n) for n in names], levels)

check_dir = os.path.join(work, "check")
os.makedirs(check_dir)
check_names = []
for k in range(check_levels):
    base = os.path.join("check", f"c{k}")
    write_level(base)
    check_names.append(base)
pin = ["taskset", "-c", "0"] if shutil.which("taskset") else []
check_time = per_level([(*pin, mbklevel, "check", "--quiet", *check_names)], check_levels)

ours = figures["render, a process a level"]
batch = figures["render, all levels in one process"]
raster = figures["tmxrasterizer --scale 2"]
export = figures["export to TMX, a process a level"]
tiled = figures["tiled --export-map json"]
check_one = figures["check, a process a pair"]
read_one = figures["read the pair, a process a pair"]
ms = lambda s: f"{s * 1000:.2f} ms"
lines = [
    f"Measured with `bench/mbklevel_peers.py` ({levels} random levels, median of {runs} rounds; "
    f"check over {check_levels:,} pairs on disk{', on one core' if pin else ''}):",
    "",
    "| what | per level | against Tiled's tool |",
    "|---|---:|---:|",
    f"| `mbklevel render --scale 2`, a process a level | {ms(ours)} | {raster / ours:.1f}× faster |",
    f"| `mbklevel render --scale 2`, all levels in one process | {ms(batch)} | {raster / batch:.1f}× faster |",
    f"| `tmxrasterizer --scale 2` of the exported map | {ms(raster)} | |",
    f"| `mbklevel export` to TMX, a process a level | {ms(export)} | {tiled / export:.1f}× faster |",
    f"| `tiled --export-map json` of the exported map | {ms(tiled)} | |",
    f"| `mbklevel check`, a process a pair | {ms(check_one)} | {check_one / read_one:.2f}× the floor |",
    f"| the floor: a C program that opens and reads the pair, a process a pair | {ms(read_one)} | |",
    f"| `mbklevel check --quiet`, one process | {check_time * 1e6:.1f} µs ({1 / check_time:,.0f} levels a second) | |",
]
text = "\n".join(lines) + "\n"
print(text, end="")
if write_to:
    with open(write_to, "w") as f:
        f.write(text)
shutil.rmtree(work, ignore_errors=True)
shutil.rmtree(runtime, ignore_errors=True)
