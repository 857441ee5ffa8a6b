#!/usr/bin/env bash
# Whole processes side by side, each against its floor measured in the same
# run, and the goals checked.
#
# fli decode: each file is looped to at least --frames decoded frames (5000
# by default): `fli decode --count K` for us, `-stream_loop` for FFmpeg,
# both writing pal8 records to /dev/null. FFmpeg runs on one thread
# (`-threads 1`, the fair figure: its default spreads the raw-video output
# over several threads and burns more processor time than it saves) and with
# its default beside it. The floor is write_floor (bench/write_floor.cpp)
# writing the same records to /dev/null, one write() each, as fli decode does.
# A tiny program is the fairer floor than `head -c`, which would split each
# record into many small writes and so set the floor higher than it is.
#
# mode13-record: --passes passes (5000 by default) to /dev/null against
# write_floor doing what a pass must at least do: two 64000-byte copies and
# one 65,024-byte write.
#
# The frame counts are checked first, then the runs alternate and the medians
# of wall time are compared (processor time too where perf runs; with
# --instr, instruction counts). The goals:
#   fli decode at least 5 times as fast as FFmpeg -threads 1, every file;
#   fli decode within 2 times its floor on orbit.fli, 5 times on earth.fli
#     (whose frames carry 4.5 times the bytes), the same for their FLC
#     forms (orbit.flc, earth.flc); other files: shown only;
#   mode13-record within 1.5 times its floor.
# Each goal is printed met or NOT MET; the exit status is 1 if any is not.
#
#   bench/compare.sh [--build DIR] [--runs N] [--frames N] [--passes N]
#                    [--instr] [--no-record] [--with-flc] [FILE.fli|FILE.flc]...
#
# Without files it compares the two animations of the build's data folder.
# With --with-flc each FLI file is also written as FLC the way fli makes
# one (bench/flc_form.sh) and that form compared after it.
# Any FLIC file may be named: FLI, or FLC at its own size, whose records
# are width x height index bytes and the 1024-byte palette.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
runs=7
min_frames=5000
passes=5000
instr=0
record=1
with_flc=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --frames) min_frames=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    --instr) instr=1; shift ;;
    --no-instr) instr=0; shift ;;
    --no-record) record=0; shift ;;
    --with-flc) with_flc=1; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=("$build/data/orbit.fli" "$build/data/earth.fli")
fli="$build/bin/fli"
floor="$build/bin/write_floor"
recorder="$build/bin/mode13-record"
for p in "$fli" "$floor" "$recorder"; do
  [ -x "$p" ] || { echo "compare.sh: $p not built" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "compare.sh: ffmpeg not found" >&2; exit 1; }

# The FLC forms, each after the FLI it was written from.
if [ "$with_flc" = 1 ]; then
  flc_dir=$(mktemp -d)
  trap 'rm -rf "$flc_dir"' EXIT
  with=()
  for f in "${files[@]}"; do
    with+=("$f")
    case "$f" in
      *.fli)
        out="$flc_dir/$(basename "${f%.fli}").flc"
        bash "$root/bench/flc_form.sh" --build "$build" "$f" "$out" >/dev/null
        with+=("$out")
        ;;
    esac
  done
  files=("${with[@]}")
fi
record_bytes=65024  # 64000 index bytes and a 1024-byte palette per picture

now() { date +%s%N; }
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

met=0 unmet=0
# goal WHAT VALUE OP LIMIT: prints the goal and counts it.
goal() {
  local ok
  ok=$(calc "$2 $3 $4")
  if [ "$ok" = 1 ]; then met=$((met + 1)); else unmet=$((unmet + 1)); fi
  printf '  goal: %s %.2f, %s %s: %s\n' "$1" "$2" "$3" "$4" "$([ "$ok" = 1 ] && echo met || echo NOT MET)"
}

# Runs the named commands (arrays cmd_0, cmd_1, ...) alternately $runs times
# to /dev/null and sets wall_K (median seconds) and cpu_K (median ms, or "").
measure() {
  local n=$1 i k s e
  local -a t c
  for ((k = 0; k < n; k++)); do eval "t_$k=(); c_$k=()"; done
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < n; k++)); do
      local -n cmd="cmd_$k" times="t_$k" cpus="c_$k"
      s=$(now); "${cmd[@]}" >/dev/null; e=$(now); times+=("$(calc "$((e - s)) / 1e9")")
      c=$(cpu_ms "${cmd[@]}" || true); [ -n "$c" ] && cpus+=("$c")
    done
  done
  for ((k = 0; k < n; k++)); do
    local -n times="t_$k" cpus="c_$k"
    printf -v "wall_$k" '%s' "$(printf '%s\n' "${times[@]}" | median)"
    if [ ${#cpus[@]} -gt 0 ]; then printf -v "cpu_$k" '%s' "$(printf '%s\n' "${cpus[@]}" | median)"
    else printf -v "cpu_$k" '%s' ""; fi
  done
}

# One line of the table: name, median wall seconds, processor ms, pictures.
row() {
  printf '  %-22s %8.4f s  %7.2f us/picture' "$1" "$2" "$(calc "$2 * 1e6 / $4")"
  [ -n "$3" ] && printf '  processor %8.1f ms' "$3"
  printf '\n'
}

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
  cmd_0=("$fli" decode "$file" --count "$total" -o -)
  cmd_1=(ffmpeg -nostdin -hide_banner -v error -threads 1 -stream_loop $((loops - 1)) -i "$file"
    -threads 1 -f rawvideo -pix_fmt pal8 -y -)
  cmd_2=(ffmpeg -nostdin -hide_banner -v error -stream_loop $((loops - 1)) -i "$file"
    -f rawvideo -pix_fmt pal8 -y -)
  cmd_3=("$floor" --records "$total" --bytes "$record_bytes")

  echo "$(basename "$file") (${width} x ${height}): $frames frames + ring frame, $loops loops: $total frames decoded"
  for k in 0 1 2 3; do
    declare -n cmd="cmd_$k"
    got=$(($("${cmd[@]}" | wc -c) / record_bytes))
    if [ "$got" -ne "$total" ]; then
      echo "  ${cmd[0]} wrote $got records, wanted $total" >&2
      exit 1
    fi
  done
  measure 4
  echo "  whole process to /dev/null, median of $runs alternating runs:"
  row "fli decode" "$wall_0" "$cpu_0" "$total"
  row "ffmpeg -threads 1" "$wall_1" "$cpu_1" "$total"
  row "ffmpeg (default)" "$wall_2" "$cpu_2" "$total"
  row "floor (write_floor)" "$wall_3" "$cpu_3" "$total"
  printf '  ffmpeg default / fli decode: %.2f\n' "$(calc "$wall_2 / $wall_0")"
  goal "ffmpeg -threads 1 / fli decode" "$(calc "$wall_1 / $wall_0")" ">=" 5
  case "$(basename "$file")" in
    orbit.fli | orbit.flc) goal "fli decode / floor" "$(calc "$wall_0 / $wall_3")" "<=" 2 ;;
    earth.fli | earth.flc) goal "fli decode / floor" "$(calc "$wall_0 / $wall_3")" "<=" 5 ;;
    *) printf '  fli decode / floor: %.2f (no goal for this file)\n' "$(calc "$wall_0 / $wall_3")" ;;
  esac

  if [ "$instr" = 1 ]; then
    read -r i_ours how < <(instructions "${cmd_0[@]}" || true) || true
    read -r i_theirs _ < <(instructions "${cmd_1[@]}" || true) || true
    if [ -n "${i_ours:-}" ] && [ -n "${i_theirs:-}" ]; then
      printf '  instructions (%s): fli decode %s, ffmpeg -threads 1 %s, ratio %.2f\n' "$how" "$i_ours" \
        "$i_theirs" "$(calc "$i_theirs / $i_ours")"
    else
      echo "  instructions: neither perf nor valgrind could count them here"
    fi
  fi
done

if [ "$record" = 1 ]; then
  record_bytes=65024  # the demo's records: 64000 index bytes and the palette
  cmd_0=("$recorder" --data "$build/data" --passes "$passes" --max-size 1000000000000 -o -)
  cmd_1=("$floor" --records "$passes" --copies 2 --bytes "$record_bytes")
  echo "mode13-record: $passes passes, one record each"
  got=$(($("${cmd_0[@]}" | wc -c) / record_bytes))
  [ "$got" -eq "$passes" ] || { echo "  mode13-record wrote $got records, wanted $passes" >&2; exit 1; }
  measure 2
  echo "  whole process to /dev/null, median of $runs alternating runs:"
  row "mode13-record" "$wall_0" "$cpu_0" "$passes"
  row "floor (2 copies+write)" "$wall_1" "$cpu_1" "$passes"
  goal "mode13-record / floor" "$(calc "$wall_0 / $wall_1")" "<=" 1.5
fi

echo "goals: $met met, $unmet not met"
[ "$unmet" -eq 0 ]
