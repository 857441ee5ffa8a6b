#!/usr/bin/env bash
# The hardening checks, run by `make check-hardening`:
#   1. the whole test suite once more, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan/), every report fatal;
#   2. valgrind on a recorded run of the normal build;
#   3. each fuzz target for FUZZ_SECONDS (default 60) from its corpus.
# Any failure, sanitizer report or fuzz finding fails the whole check.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
asan=${ASAN_BUILD:-build-asan}

echo "== test suite under AddressSanitizer and UBSan ($asan)"
# The web page is WebAssembly, not this build's code; its tests run once, in
# the normal build.
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DMODE13_SANITIZE=ON -DMODE13_BENCH=OFF -DMODE13_WEB_TESTS=OFF >/dev/null
cmake --build "$asan" -j "$jobs"
# A distinct exit status keeps a sanitizer report apart from the demo's own
# status 1 in the tests that run the programs.
export ASAN_OPTIONS=detect_leaks=1:exitcode=86:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window host's tests run too, with leak detection: only the block that
# D-Bus keeps from SDL's start-up to the end is let pass (fuzz/lsan.supp).
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
(cd "$asan" && ctest -j "$jobs" --output-on-failure)
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== valgrind"
bash fuzz/valgrind.sh build

echo "== fuzzing, $fuzz_seconds s per target"
bash fuzz/run.sh "$fuzz_seconds" "$jobs"
