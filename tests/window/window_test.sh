#!/usr/bin/env bash
# The real window with the probe program, as ctest runs it: window_test.py
# holds the checks, on the window driver the other window tests use.
# Usage: window_test.sh PROBE OUTPUT-DIR [CLOSE-HELPER]
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 is missing"; exit 77; }
exec python3 "$(dirname "$0")/window_test.py" "$@"
