#!/usr/bin/env bash
# The delay from an input event to the presented frame that shows it, for
# the real editor under its own Xvfb.
#   bench/input_latency.sh [PROGRAM] [TRIALS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh xvfb xdotool x11-utils libxdamage-dev libxtst-dev
program=$(realpath "${1:-build/release/mbkedit}")
trials=${2:-40}
probe=$(dirname "$program")/bench/mbk_input_latency
[ -x "$probe" ] || { echo "build the benchmarks first (make bench): $probe is missing" >&2; exit 1; }
# shellcheck source=../tests/window/xvfb.sh
. tests/window/xvfb.sh
start_xvfb
folder=$(mktemp -d)
export XDG_STATE_HOME=$folder/.state
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb; rm -rf "$folder"' EXIT
(cd "$folder" && SDL_AUDIODRIVER=dummy exec "$program") &
pid=$!
window=
for _ in $(seq 1 400); do
  window=$(xdotool search --onlyvisible --name '^mbkedit' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.01
done
[ -n "$window" ] || { echo "the window never appeared" >&2; exit 1; }
sleep 0.5
echo "input to presented frame, $program, $(date -u '+%Y-%m-%d %H:%M UTC'), one display frame = 16.7 ms"
"$probe" "$window" "$trials"
