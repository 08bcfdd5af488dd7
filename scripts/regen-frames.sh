#!/bin/sh
# Rewrites the reference frames of the tests from what the program draws
# now. Run it only when a change to a frame is intended, and look at the
# pictures beside the frames before committing them.
set -eu
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug -j4
MBK_REGENERATE_FRAMES=1 build/debug/tests/mbk_tests --gtest_filter='*Frame*'
git status --short -- 'tests/*/frames'
