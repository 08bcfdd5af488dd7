#!/usr/bin/env bash
# Runs the whole editing story in the real window and keeps its screenshots
# for the README in docs/screenshots/. Run it on purpose, after `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
tests/window/story.sh build/debug build/debug/tests/mbk_close_window "$shots"
mkdir -p docs/screenshots
for name in start-up creatures menu test-view analysis save-dialogue block-info help; do
  cp "$shots/$name.png" docs/screenshots/
done
ls -l docs/screenshots
