#!/usr/bin/env bash
# What the editor costs while the user works: CPU seconds of the program
# while the pointer moves over its window at 60 moves a second, and while
# the user clicks on the grid every 20 ms, each for SECONDS, under a private
# Xvfb. Prints the CPU per second of motion (and of clicking) beside the
# X server's own over the same time.
# Usage: bench/pointer_cpu.sh [PROGRAM] [SECONDS] [ROUNDS]
#   (default build/release/mbkedit, 5 s, 3 rounds of both)
# The program runs in an empty temporary folder with a state folder of its
# own; it is ended with the Q key.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/release/mbkedit}")
seconds=${2:-5}
rounds=${3:-3}

for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (make test installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program (make build first)" >&2; exit 1; }

source "$here/../tests/window/xvfb.sh"
work=$(mktemp -d)
export XDG_STATE_HOME=$work/state
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || exit 1

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }

(cd "$work" && SDL_AUDIODRIVER=dummy exec "$program" </dev/null >/dev/null 2>"$work/err") &
pid=$!
window=
for _ in $(seq 1 2000); do
  window=$(xdotool search --onlyvisible --name '^mbkedit' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
[ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/err" >&2; exit 1; }
sleep 1

# One xdotool process runs the whole script of moves, so that starting a
# process per move costs the X server nothing while the program is measured.
# The moves go to and fro over the grid (320 x 200 screen, 10-pixel cells,
# the window at twice that), seven window pixels a step, so that every move
# reaches a new position; the clicks go to a different cell each time.
read -r wx wy < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
moves=$((seconds * 60))
clicks=$((seconds * 50))
motion_script() {
  local i x
  for i in $(seq 0 $((moves - 1))); do
    x=$((60 + (i * 7) % 480))
    printf 'mousemove %d %d sleep 0.0167 ' $((wx + x)) $((wy + 120 + (i % 40)))
  done
}
click_script() {
  local i
  for i in $(seq 0 $((clicks - 1))); do
    printf 'mousemove %d %d mousedown 1 mouseup 1 sleep 0.02 ' $((wx + 2 * (15 + 10 * (i % 28)))) $((wy + 2 * (15 + 10 * ((i / 28) % 16))))
  done
}
# shellcheck disable=SC2207
motion=($(motion_script))
# shellcheck disable=SC2207
clicking=($(click_script))

measure() {
  local label=$1
  shift
  local c0 t0 x0 w0 c1 t1 x1 w1
  c0=$(cpu_ns "$pid")
  t0=$(ticks "$pid")
  x0=$(ticks "$XVFB_PID")
  w0=$(now)
  xdotool "$@"
  w1=$(now)
  c1=$(cpu_ns "$pid")
  t1=$(ticks "$pid")
  x1=$(ticks "$XVFB_PID")
  awk -v l="$label" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v x0="$x0" -v x1="$x1" -v w0="$w0" -v w1="$w1" 'BEGIN {
    cpu = (c1 - c0) / 1e9; wall = w1 - w0
    printf "%-10s %8.2f %12.4f %12.2f %14.2f   (ticks: %d)\n", l, wall, cpu, 100 * cpu / wall, (x1 - x0) / 100, t1 - t0
  }'
}

echo "program: $program"
echo "display: Xvfb $DISPLAY 1024x768x24; $moves moves at 60 a second, $clicks clicks one every 20 ms, per round"
printf '%-10s %8s %12s %12s %14s\n' what "wall (s)" "CPU (s)" "CPU (%)" "X server (s)"
for _ in $(seq 1 "$rounds"); do
  measure motion "${motion[@]}"
  sleep 0.5
  measure clicks "${clicking[@]}"
  sleep 0.5
done
xdotool mousemove --window "$window" 100 100 key q 2>/dev/null
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
