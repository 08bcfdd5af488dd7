#!/usr/bin/env bash
# The program in a window under a private Xvfb: seconds from start until its
# window is mapped, CPU seconds used over 10 s of idling, resident memory.
# Usage: bench/window_figures.sh [PROGRAM] [RUNS]   (default build/release/mbkedit, 3 runs)
# The program runs in an empty temporary folder; it is ended with the Q key.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/release/mbkedit}")
runs=${2:-3}
idle_seconds=10

for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (make test installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program (make build first)" >&2; exit 1; }

source "$here/../tests/window/xvfb.sh"
work=$(mktemp -d)
# The level the editor keeps goes to a state folder of its own, not the user's.
export XDG_STATE_HOME=$work/state
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || exit 1

now() { date +%s.%N; }
# CPU time of the process in nanoseconds: the scheduler's own count, which
# is finer than the 10 ms ticks of /proc/PID/stat.
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One xdotool call costs a few milliseconds; the mapped time includes the
# call that saw the window, so it is an upper bound.
echo "program: $program"
echo "display: Xvfb $DISPLAY 1024x768x24; idle for ${idle_seconds} s after the window is mapped"
printf '%-4s %12s %16s %16s %10s\n' run "mapped (s)" "idle CPU (s)" "idle CPU (%)" "RSS (MB)"
for run in $(seq 1 "$runs"); do
  start=$(now)
  (cd "$work" && exec "$program" </dev/null >/dev/null 2>"$work/err") &
  pid=$!
  mapped=
  for i in $(seq 1 2000); do
    if xdotool search --onlyvisible --name '^mbkedit' >/dev/null 2>&1; then
      mapped=$(now)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  if [ -z "$mapped" ]; then
    echo "run $run: no window appeared" >&2
    cat "$work/err" >&2
    exit 1
  fi
  window=$(xdotool search --onlyvisible --name '^mbkedit' | head -1)
  sleep 1  # let the first frames go out
  cpu0=$(cpu_ns "$pid")
  ticks0=$(cpu_ticks "$pid")
  sleep "$idle_seconds"
  cpu1=$(cpu_ns "$pid")
  ticks1=$(cpu_ticks "$pid")
  rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  # Real input (XTEST) to the window under the pointer.
  xdotool mousemove --window "$window" 100 100 key q 2>/dev/null
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  awk -v run="$run" -v s="$start" -v m="$mapped" -v c0="$cpu0" -v c1="$cpu1" -v t0="$ticks0" -v t1="$ticks1" \
    -v idle="$idle_seconds" -v rss="$rss_kb" 'BEGIN {
      cpu = (c1 - c0) / 1e9
      printf "%-4s %12.3f %16.4f %16.3f %10.1f   (ticks: %d)\n", run, m - s, cpu, 100 * cpu / idle, rss / 1024, t1 - t0
    }'
done
