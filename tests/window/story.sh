#!/usr/bin/env bash
# Installs the built program into a fresh prefix and runs the whole editing
# story in the real window against it.
#   story.sh BUILD-DIR CLOSE-WINDOW-PROGRAM SCREENSHOT-DIR
set -euo pipefail
build=$1 closer=$2 shots=$3
for tool in python3 Xvfb xdotool import convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool: skipped"; exit 77; }
done
[ -n "$closer" ] || { echo "no window closer was built: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# Under the sanitizers, the system libraries behind the window keep some
# memory to the end; that is not ours to report.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec python3 "$(dirname "$0")/story_test.py" "$prefix" "$closer" "$shots"
