#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds on a copy of its committed seed corpus. Fails on any crash.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in build/fuzz/fuzz/*_fuzzer; do
  name=$(basename "$target")
  seeds="fuzz/corpus/${name%_fuzzer}"
  mkdir -p "$work/$name"
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    status=1
    tail -n 40 "$work/$name.log"
    mkdir -p build/fuzz/crashes && cp "$work/$name"-* build/fuzz/crashes/ 2>/dev/null || true
    echo "FAILED: $name (inputs kept in build/fuzz/crashes)"
  else
    grep -E 'stat::number_of_executed_units|Done' "$work/$name.log" | tail -n 2
  fi
done
exit $status
