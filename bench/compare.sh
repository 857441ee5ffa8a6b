#!/usr/bin/env bash
# Side by side: our `fli decode` against FFmpeg's FLIC decoder on the same
# long animation, whole process each time. Each file is looped to at least
# --frames decoded frames (5000 by default): `fli decode --count K` for us,
# `-stream_loop` for FFmpeg, both writing pal8 records to /dev/null. The
# frame counts are checked to match first, the runs then alternate, and the
# medians of wall time (the target) and of processor time (perf's task
# clock, where perf runs) are set against each other; with valgrind, so are
# the instruction counts (callgrind; `perf stat` where it can count them).
#
#   bench/compare.sh [--build DIR] [--runs N] [--frames N] [--no-instr] [FILE.fli|FILE.flc]...
#
# Without files it compares the two animations of the build's data folder.
# Any FLIC file may be named: FLI, or FLC at its own size, whose records
# are width x height index bytes and the 1024-byte palette.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
runs=7
min_frames=5000
instr=1
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --frames) min_frames=$2; shift 2 ;;
    --no-instr) instr=0; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=("$build/data/orbit.fli" "$build/data/earth.fli")
fli="$build/bin/fli"
[ -x "$fli" ] || { echo "compare.sh: $fli not built" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "compare.sh: ffmpeg not found" >&2; exit 1; }

# Nanoseconds, for whole-process wall time.
now() { date +%s%N; }

# Arithmetic on decimals.
calc() { awk "BEGIN { print ($1) }"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Milliseconds of processor time of a whole command, all its threads, from
# perf's task clock; empty where perf cannot run.
cpu_ms() {
  perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '$3 == "task-clock" { print $1 }'
}

# Instructions retired by a whole command: perf where the machine lets it
# count them, else callgrind (every thread counted). Empty when neither can.
instructions() {
  local n
  if n=$(perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '$3 ~ /instructions/ && $1 ~ /^[0-9]+$/ { print $1 }') &&
    [ -n "$n" ]; then
    echo "$n perf"
    return
  fi
  if command -v valgrind >/dev/null; then
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      awk '/Collected :/ { print $NF }')
    [ -n "$n" ] && echo "$n callgrind"
  fi
}

status=0
for file in "${files[@]}"; do
  [ -r "$file" ] || { echo "compare.sh: cannot read $file" >&2; exit 1; }
  # The header's frames field; FFmpeg decodes the ring frame too, so one
  # loop of the file is frames + 1 pictures for it.
  frames=$(od -An -tu2 -j6 -N2 "$file" | tr -d ' ')
  # A record is the picture's index bytes and a 1024-byte palette: 320 x 200
  # for FLI (0xAF11) whatever its header says, the header's size for FLC.
  magic=$(od -An -tu2 -j4 -N2 "$file" | tr -d ' ')
  if [ "$magic" = 44818 ]; then
    width=$(od -An -tu2 -j8 -N2 "$file" | tr -d ' ')
    height=$(od -An -tu2 -j10 -N2 "$file" | tr -d ' ')
  else
    width=320 height=200
  fi
  record_bytes=$((width * height + 1024))
  per_loop=$((frames + 1))
  loops=$(((min_frames + per_loop - 1) / per_loop))
  total=$((loops * per_loop))
  ours=("$fli" decode "$file" --count "$total" -o)
  theirs=(ffmpeg -nostdin -hide_banner -v error -stream_loop $((loops - 1)) -i "$file"
    -f rawvideo -pix_fmt pal8 -y)

  got_ours=$(($("${ours[@]}" - | wc -c) / record_bytes))
  got_theirs=$(($("${theirs[@]}" - | wc -c) / record_bytes))
  ours+=(/dev/null)
  theirs+=(/dev/null)
  echo "$(basename "$file") (${width} x ${height}): $frames frames + ring frame, $loops loops: $total frames decoded"
  if [ "$got_ours" -ne "$total" ] || [ "$got_theirs" -ne "$total" ]; then
    echo "  frame counts differ: fli decode $got_ours, ffmpeg $got_theirs, wanted $total" >&2
    exit 1
  fi

  t_ours=() t_theirs=() c_ours=() c_theirs=()
  for ((i = 0; i < runs; i++)); do
    s=$(now); "${ours[@]}"; e=$(now); t_ours+=("$(calc "$((e - s)) / 1e9")")
    s=$(now); "${theirs[@]}"; e=$(now); t_theirs+=("$(calc "$((e - s)) / 1e9")")
    c=$(cpu_ms "${ours[@]}" || true); [ -n "$c" ] && c_ours+=("$c")
    c=$(cpu_ms "${theirs[@]}" || true); [ -n "$c" ] && c_theirs+=("$c")
  done
  m_ours=$(printf '%s\n' "${t_ours[@]}" | median)
  m_theirs=$(printf '%s\n' "${t_theirs[@]}" | median)
  ratio=$(calc "$m_theirs / $m_ours")
  printf '  whole process, median of %d alternating runs: fli decode %.4f s, ffmpeg %.4f s\n' \
    "$runs" "$m_ours" "$m_theirs"
  met=$(calc "$ratio >= 5")
  printf '  time ratio ffmpeg / fli decode: %.2f (target at least 5: %s)\n' "$ratio" \
    "$([ "$met" = 1 ] && echo met || echo NOT MET)"
  [ "$met" = 1 ] || status=1
  if [ ${#c_ours[@]} -gt 0 ] && [ ${#c_theirs[@]} -gt 0 ]; then
    m_c_ours=$(printf '%s\n' "${c_ours[@]}" | median)
    m_c_theirs=$(printf '%s\n' "${c_theirs[@]}" | median)
    printf '  processor time, median: fli decode %.1f ms, ffmpeg %.1f ms, ratio %.2f\n' \
      "$m_c_ours" "$m_c_theirs" "$(calc "$m_c_theirs / $m_c_ours")"
  fi

  if [ "$instr" = 1 ]; then
    read -r i_ours how < <(instructions "${ours[@]}" || true) || true
    read -r i_theirs _ < <(instructions "${theirs[@]}" || true) || true
    if [ -n "${i_ours:-}" ] && [ -n "${i_theirs:-}" ]; then
      printf '  instructions (%s): fli decode %s, ffmpeg %s, ratio %.2f\n' "$how" "$i_ours" \
        "$i_theirs" "$(calc "$i_theirs / $i_ours")"
    else
      echo "  instructions: neither perf nor valgrind could count them here"
    fi
  fi
done
exit $status
