#!/usr/bin/env bash
# Builds the editor's web page into OUT (build/web): index.html, page.js,
# mbkedit.js, mbkedit.wasm and mbkedit.data, static files for any web
# server. The data files and the built-in font come from the native build
# NATIVE (build/release), which is brought up to date first.
# Usage: build-web.sh [NATIVE [OUT]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-$root/build/release}")
out=$(realpath -m "${2:-$root/build/web}")
jobs=${JOBS:-6}

for tool in emcmake emcc node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build-web: $tool is missing (the emscripten and nodejs packages bring it)" >&2
    exit 77
  fi
done
# Debian's emscripten finds its JavaScript tools (acorn) among Debian's
# node modules, which a node from elsewhere does not look in by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j "$jobs" --target mbk_data mbk_builtin_font

build=$out-build
# The web build reads the native files from a copy of its own that changes
# only when they do, so that any native build (debug, release, asan) may
# hand them over without the page being built again.
inputs=$build/native
mkdir -p "$inputs/data" "$inputs/generated"
for file in "$native"/data/*; do cmake -E copy_if_different "$file" "$inputs/data/"; done
cmake -E copy_if_different "$native/generated/builtin_font.cpp" "$inputs/generated/"
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$root/web" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMBK_NATIVE_BUILD="$inputs" \
    -DMBK_WEB_OUT="$out" >/dev/null
fi
cmake --build "$build" -j "$jobs"
echo "build-web: the page is in $out"
