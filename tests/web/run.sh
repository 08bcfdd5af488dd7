#!/usr/bin/env bash
# The browser test as ctest runs it: builds the page into build/web (once:
# a later run finds it up to date) with the data files of the native build
# NATIVE, installs puppeteer-core as package-lock.json locks it, and drives
# the page in Chromium. Without emscripten, node or chromium it skips.
# Usage: run.sh NATIVE
set -uo pipefail
native=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

for tool in emcc node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (make test installs it)"
    exit 77
  fi
done
if [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  echo "SKIP: chromium is missing (make test installs it)"
  exit 77
fi

# npm ci again only when the lock changed since the last install.
if ! cmp -s "$here/package-lock.json" "$here/node_modules/.mbk-installed-lock" 2>/dev/null; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || exit 1
  cp "$here/package-lock.json" "$here/node_modules/.mbk-installed-lock"
fi

"$root/scripts/build-web.sh" "$native" "$root/build/web" || exit 1
cd "$here" && exec node browser_test.mjs "$root/build/web" "$root" "$native"
