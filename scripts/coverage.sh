#!/usr/bin/env bash
# `make coverage`: line and branch coverage of the core and the platform
# (run/, anim/, flic/, gfx/, screen/, platform/) by the test suite and, apart, by the
# fuzz corpus in fuzz/corpus/. A clang build with source-based coverage in
# build-coverage/; every process the suite starts writes its own profile. The
# web page is WebAssembly, not this build's code: its tests run in the normal build.
#
#   scripts/coverage.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-coverage}
jobs=${JOBS:-$(nproc)}
profiles=$PWD/$out/profiles

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMODE13_COVERAGE=ON -DMODE13_BENCH=OFF -DMODE13_WEB_TESTS=OFF >/dev/null
rm -rf "$profiles"
mkdir -p "$profiles/build"
# The data makers are instrumented too; what they write is not measured.
LLVM_PROFILE_FILE="$profiles/build/%p.profraw" cmake --build "$out" -j "$jobs" >/dev/null

mkdir -p "$profiles/suite" "$profiles/fuzz"
(cd "$out" && LLVM_PROFILE_FILE="$profiles/suite/%p.profraw" ctest -j "$jobs" >"$profiles/ctest.log" 2>&1) ||
  { tail -20 "$profiles/ctest.log"; echo "coverage: the suite failed"; exit 1; }
for t in fli flic cel text; do
  LLVM_PROFILE_FILE="$profiles/fuzz/$t-%p.profraw" "$out/bin/replay_$t" "fuzz/corpus/$t" >/dev/null
done

sources=$(find run anim flic gfx screen platform -name '*.cpp' -o -name '*.h' | sort)
report() {  # name, profile folder, programs...
  local name=$1 dir=$2
  shift 2
  llvm-profdata merge -sparse "$dir"/*.profraw -o "$dir.profdata"
  local objects=()
  for p in "$@"; do
    [ -x "$out/bin/$p" ] || continue
    # The first program is llvm-cov's own argument, the others come with -object.
    if [ ${#objects[@]} -eq 0 ]; then objects+=("$out/bin/$p"); else objects+=(-object "$out/bin/$p"); fi
  done
  echo "== $name"
  # shellcheck disable=SC2086
  llvm-cov report "${objects[@]}" -instr-profile="$dir.profdata" $sources |
    awk 'NR == 1 || /^TOTAL/ || /^(run|anim|flic|gfx|screen|platform)\// { print }
         /^(run|anim|flic|gfx|screen)\// { lines += $8; missed += $9; branches += $11; bmissed += $12 }
         END { printf "core (run, anim, flic, gfx, screen): lines %.2f %% of %d, branches %.2f %% of %d\n",
                      100 * (lines - missed) / lines, lines, 100 * (branches - bmissed) / branches, branches }'
}
report "the test suite" "$profiles/suite" mode13_tests mode13-record fli mode13
report "the fuzz corpus" "$profiles/fuzz" replay_fli replay_cel replay_text
