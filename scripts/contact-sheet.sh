#!/usr/bin/env bash
# Makes the data files and writes docs/pictures.png: every block and creature
# picture at 4x, labelled. Run it after changing a picture, and commit the
# sheet with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug -j 4 --target mbk_data
mkdir -p docs
build/debug/tools/mbkassets sheet build/debug/data docs/pictures.png
echo "wrote docs/pictures.png"
