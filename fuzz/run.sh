#!/usr/bin/env bash
# Runs every libFuzzer target for the given number of seconds and prints, for
# each, its executions and its findings. Exits 1 when any target found
# anything (a crash, a sanitizer report, a leak, a timeout or an overflow of
# memory); the input that caused it is kept under build-fuzz/findings/.
#
#   fuzz/run.sh [SECONDS] [JOBS]     (defaults: 600 seconds, all targets at once)
#
# Needs the data files of the normal build (build/data) for the seeds. The
# working corpus in build-fuzz/corpus grows from run to run. fuzz/corpus/TARGET
# is the minimised corpus kept in the repository, so that a short run (CI's)
# starts from what earlier long runs reached; with FUZZ_REFRESH=1 (as `make
# fuzz` sets) a run that found nothing rewrites it with libFuzzer's -merge=1.
set -euo pipefail
cd "$(dirname "$0")/.."
run_for=${1:-600}
jobs=${2:-0}
out=${FUZZ_BUILD:-build-fuzz}
data=${FUZZ_DATA:-build/data}

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DMODE13_FUZZ=ON -DMODE13_WINDOW=OFF -DMODE13_TESTS=OFF \
  -DMODE13_BENCH=OFF >/dev/null
targets=()
for t in fli flic check cel text picture; do
  [ -f "fuzz/${t}_fuzz.cpp" ] && grep -q "fuzz_${t} " fuzz/CMakeLists.txt && targets+=("$t")
done
build_targets=(fuzz_seeds)
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$out" -j "$(nproc)" --target "${build_targets[@]}" >/dev/null
# Only the targets whose code is there were configured.
present=()
for t in "${targets[@]}"; do [ -x "$out/bin/fuzz_$t" ] && present+=("$t"); done

rm -rf "$out/seeds"
"$out/bin/fuzz_seeds" "$out/seeds" "$data"

declare -A max_len=([fli]=140000 [flic]=70000 [check]=70000 [cel]=70000 [text]=12000 [picture]=70000)
run_one() {
  local t=$1 corpus="$out/corpus/$1" found="$out/findings/$1"
  mkdir -p "$corpus" "$found" "$out/seeds/$t" "fuzz/corpus/$t"
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$out/bin/fuzz_$t" -max_total_time="$run_for" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$t]}" "${dict[@]}" -print_final_stats=1 \
    -artifact_prefix="$found/" "$corpus" "$out/seeds/$t" "fuzz/corpus/$t" \
    >"$out/logs/$t.log" 2>&1 || true
}

mkdir -p "$out/logs"
rm -rf "$out/findings"
echo "fuzzing ${present[*]} for ${run_for} s each"
pids=()
running=0
for t in "${present[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$jobs" -gt 0 ] && [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-6s %12s %10s %8s %s\n' target executions exec/s corpus findings
for t in "${present[@]}"; do
  log="$out/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$out/corpus/$t" -type f | wc -l)
  findings=$(find "$out/findings/$t" -type f | wc -l)
  printf '%-6s %12s %10s %8s %s\n' "$t" "${execs:-?}" "${rate:-?}" "$corpus" "$findings"
  if [ "$findings" -ne 0 ] || [ -z "$execs" ]; then
    failed=1
    find "$out/findings/$t" -type f -printf '  %p\n'
    grep -m1 -E 'ERROR|SUMMARY|check failed' "$log" | sed 's/^/  /' || true
    echo "  log: $log"
  fi
done
# The kept corpus: the fewest inputs that reach every edge that the old kept
# corpus, this run's corpus and the seeds reach. Edges alone count (not hit
# counts), and small inputs are taken first, with a large one kept only for an
# edge no small one reaches, so that the corpus stays a few hundred KB.
refresh_corpus() {
  local t=$1 small="$out/merge/$t/small" merged="$out/merge/$t/merged"
  rm -rf "$out/merge/$t"
  mkdir -p "$small" "$merged"
  find "fuzz/corpus/$t" "$out/corpus/$t" "$out/seeds/$t" -type f -size -4096c -exec cp {} "$small/" \;
  "$out/bin/fuzz_$t" -merge=1 -use_counters=0 "$merged" "$small" >"$out/logs/$t.merge.log" 2>&1
  "$out/bin/fuzz_$t" -merge=1 -use_counters=0 "$merged" "fuzz/corpus/$t" "$out/corpus/$t" "$out/seeds/$t" \
    >>"$out/logs/$t.merge.log" 2>&1
  rm -rf "fuzz/corpus/$t"
  cp -r "$merged" "fuzz/corpus/$t"
  printf '%-6s kept corpus: %s inputs, %s bytes\n' "$t" "$(find "fuzz/corpus/$t" -type f | wc -l)" \
    "$(cat "fuzz/corpus/$t"/* | wc -c)"
}
if [ "${FUZZ_REFRESH:-0}" = 1 ] && [ "$failed" = 0 ]; then
  for t in "${present[@]}"; do refresh_corpus "$t"; done
fi
exit $failed
