#!/usr/bin/env bash
# Whole-process figures of "mbklevel lint --quiet" over 10,000 random pairs
# in one folder, pinned to one core, against the floor of what reading
# them takes: a small C program that, for each pair, opens both files
# without blocking, looks at each (fstat), reads it and closes it, and does
# nothing else. The two run in turns, lint then floor, ROUNDS times; the
# wall seconds of each are printed as minimum, median and maximum, with
# levels a second at the median and lint's share above the floor.
#
# usage: bench/lint_figures.sh [MBKLEVEL]
#   MBKLEVEL (argument or environment) defaults to build/release/mbklevel.
#   ROUNDS (default 9), CPU (default 3) and FOLDER (a folder to make the
#   pairs in, default a new one under /tmp; /dev/shm for tmpfs) may be set
#   in the environment. The pairs are the random levels of
#   bench/mbklevel_peers.py: every block anywhere, 1..15 creatures.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
mbklevel=$(realpath "${1:-${MBKLEVEL:-$root/build/release/mbklevel}}")
rounds=${ROUNDS:-9}
cpu=${CPU:-3}
[ -x "$mbklevel" ] || { echo "no $mbklevel: build the release preset first" >&2; exit 2; }

work=$(mktemp -d "${FOLDER:-/tmp}/mbk-lint-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import os, random, struct, sys
rng = random.Random(42)
for k in range(10000):
    base = os.path.join(sys.argv[1], "l%05d" % k)
    with open(base + ".lvl", "wb") as f:
        f.write(bytes(rng.randrange(21) for _ in range(493)))
    count = rng.randint(1, 15)
    with open(base + ".cre", "wb") as f:
        f.write(struct.pack("<h", count))
        for i in range(count):
            f.write(struct.pack("<hhh", rng.randint(2, 30), rng.randint(2, 18), 1 if i == 0 else rng.randint(2, 7)))
EOF

cat >"$work/floor.c" <<'EOF'
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
static unsigned char buffer[1 << 20];
int main(int argc, char** argv) {
  char name[4096];
  for (int i = 1; i < argc; ++i) {
    size_t n = strlen(argv[i]);
    if (n < 4 || n >= sizeof name) return 2;
    memcpy(name, argv[i], n + 1);
    for (int file = 0; file < 2; ++file) {
      if (file == 1) memcpy(name + n - 3, "cre", 3);
      int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || read(fd, buffer, (size_t)st.st_size) < 0) return 1;
      close(fd);
    }
  }
  return 0;
}
EOF
cc -O2 -o "$work/floor" "$work/floor.c"

cd "$work"
names=(l*.lvl)
run() {  # prints the wall seconds of one run, to the millisecond
  local TIMEFORMAT=%3R
  { time taskset -c "$cpu" "$@" >/dev/null 2>&1; } 2>&1 || true
}
lint=() floor=()
"$mbklevel" lint --quiet "${names[@]}" >/dev/null 2>&1 || true  # warm the cache
for ((k = 0; k < rounds; ++k)); do
  lint+=("$(run "$mbklevel" lint --quiet "${names[@]}")")
  floor+=("$(run "$work/floor" "${names[@]}")")
done

summary() {  # min median max of the seconds given, and levels a second at the median
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    m = v[int((NR + 1) / 2)]; printf "%.3f–%.3f s, median %.3f s: %d levels a second\n", v[1], v[NR], m, 10000 / m }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "mbklevel lint --quiet, 10,000 pairs in $(df --output=fstype "$work" | tail -1), pinned to cpu $cpu, $rounds rounds in turns"
echo "  lint:  $(summary "${lint[@]}")"
echo "  floor: $(summary "${floor[@]}")"
awk -v l="$(median "${lint[@]}")" -v f="$(median "${floor[@]}")" \
  'BEGIN { printf "  lint above the floor: %.1f µs a level (%.0f %%)\n", (l - f) * 100, (l / f - 1) * 100 }'
