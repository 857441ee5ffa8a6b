#!/usr/bin/env bash
# Runs mode13-record under valgrind for 1000 passes with key presses (a
# character, a cursor key's two bytes, two keys queued together, Escape in the
# last pass) on the data files of the given build. Fails on any memory error
# and on any block lost (blocks the run keeps to its end by design, such as
# the font and the sprites, are still reachable and not counted).
#
#   fuzz/valgrind.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --log-file="$log" \
  "$build/bin/mode13-record" --data "$build/data" --passes 1000 \
  --key 60:32 --key 200:0 --key 200:72 --key 420:97 --key 420:98 --key 700:13 --key 999:27 \
  -o /dev/null || status=$?
if [ "$status" -ne 0 ] || [ -s "$log" ]; then
  echo "valgrind: mode13-record failed (status $status)"
  cat "$log"
  exit 1
fi
echo "valgrind: mode13-record, 1000 passes with keys: no errors, no leaks"

# The FLIC reader and the FLC chunk decoders at many picture sizes, in the
# test suite's own process.
if [ -x "$build/bin/mode13_tests" ]; then
  status=0
  valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --log-file="$log" \
    "$build/bin/mode13_tests" --gtest_filter='FlicReader.*:WordDeltaModel.*' >/dev/null || status=$?
  if [ "$status" -ne 0 ] || [ -s "$log" ]; then
    echo "valgrind: the FLIC reader's suites failed (status $status)"
    cat "$log"
    exit 1
  fi
  echo "valgrind: the FLIC reader and the word delta at many sizes: no errors, no leaks"
fi
