#!/usr/bin/env bash
# Whole processes side by side, each against its floor measured in the same
# run, and the goals checked.
#
# fli decode: each file is looped to at least --frames decoded frames (5000
# by default): `fli decode --count K` for us, `-stream_loop` for FFmpeg,
# both writing pal8 records to /dev/null; FFmpeg on one thread (`-threads
# 1`, the fair figure: its default spreads the raw-video output over
# several threads and burns more processor time than it saves) and with its
# default beside it; Pillow (python3-pil) reading the same frames where it
# is installed. The floor is write_floor (bench/write_floor.cpp), a bare C
# program writing the same records to /dev/null, one write() each.
#
# Each of fli and its floor also runs for one frame, so that the start and
# the cost of a frame come apart: a frame's cost is the difference of the
# two runs over the frames between them, the start what is left of the short
# run. At thousands of frames a process this small is mostly start, so
# whole-process ratios against the floor would say little about decoding.
#
# mode13-record: --passes passes (5000 by default) and one pass, to
# /dev/null, against write_floor doing what a pass must at least do: two
# 64000-byte copies and one 65,024-byte write; the same split.
#
# The frame counts are checked first, then all the commands of a file run
# in turn --runs times (bench/alternate, no shell between) and the medians
# are compared (with --instr, instruction counts too). The goals:
#   fli decode at least 6 times as fast as FFmpeg -threads 1, every file;
#   fli decode's start within 0.5 ms of its floor's, every file;
#   mode13-record's pass, start removed, within 1.5 times its floor's.
# A frame against the floor's frame is shown beside them; how near decoding
# comes to the bare walk of the packets is measured in process
# (mode13_bench, BM_PlayLoopChunks and BM_PlayLoopFlcDelta).
# Each goal is printed met or NOT MET; the exit status is 1 if any is not.
#
#   bench/compare.sh [--build DIR] [--runs N] [--frames N] [--passes N]
#                    [--instr] [--no-record] [--no-pillow] [--with-flc]
#                    [FILE.fli|FILE.flc]...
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
pillow=1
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
    --no-pillow) pillow=0; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=("$build/data/orbit.fli" "$build/data/earth.fli")
fli="$build/bin/fli"
floor="$build/bin/write_floor"
recorder="$build/bin/mode13-record"
alternate="$build/bin/alternate"
for p in "$fli" "$floor" "$recorder" "$alternate"; do
  [ -x "$p" ] || { echo "compare.sh: $p not built" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "compare.sh: ffmpeg not found" >&2; exit 1; }
# Debian's python3-pil is for the system's interpreter, which a python3
# earlier on the path may not be.
python=
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import PIL' 2>/dev/null; then python=$p; break; fi
done
if [ "$pillow" = 1 ] && [ -z "$python" ]; then
  echo "compare.sh: Pillow (python3-pil) not installed; its column is left out"
  pillow=0
fi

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

calc() { awk "BEGIN { print ($1) }"; }
met=0 unmet=0
# goal WHAT VALUE OP LIMIT: prints the goal and counts it.
goal() {
  local ok
  ok=$(calc "$2 $3 $4")
  if [ "$ok" = 1 ]; then met=$((met + 1)); else unmet=$((unmet + 1)); fi
  printf '  goal: %s %.2f, %s %s: %s\n' "$1" "$2" "$3" "$4" "$([ "$ok" = 1 ] && echo met || echo NOT MET)"
}

# Runs the named commands (arrays cmd_0, cmd_1, ...) in turn $runs times
# under bench/alternate and sets wall_K (median seconds), least_K and cpu_K
# (median processor seconds).
measure() {
  local n=$1 k
  local -a all=()
  for ((k = 0; k < n; k++)); do
    local -n cmd="cmd_$k"
    [ "$k" -gt 0 ] && all+=(---)
    all+=("${cmd[@]}")
  done
  k=0
  while read -r w l c; do
    printf -v "wall_$k" '%s' "$w"
    printf -v "least_$k" '%s' "$l"
    printf -v "cpu_$k" '%s' "$c"
    k=$((k + 1))
  done < <("$alternate" --runs "$runs" "${all[@]}")
  [ "$k" -eq "$n" ] || { echo "compare.sh: the timed runs failed" >&2; exit 1; }
}

# One line of the table: name, median wall seconds, processor seconds,
# pictures.
row() {
  printf '  %-24s %8.4f s  %7.2f us/picture  processor %8.1f ms\n' "$1" "$2" "$(calc "$2 * 1e6 / $4")" \
    "$(calc "$3 * 1000")"
}

# split NAME LONG SHORT N: the cost of one frame (us) and the start (ms) of
# a command timed over N frames and over one.
split() {
  printf -v "$1_frame" '%s' "$(calc "($2 - $3) * 1e6 / ($4 - 1)")"
  printf -v "$1_start" '%s' "$(calc "($3 - ($2 - $3) / ($4 - 1)) * 1000")"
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
  cmd_4=("$fli" decode "$file" --count 1 -o -)
  cmd_5=("$floor" --records 1 --bytes "$record_bytes")
  # Pillow: every frame of the file, loop after loop, each picture's bytes
  # and its palette written out as a record.
  cmd_6=("$python" -c '
import sys
from PIL import Image
out = sys.stdout.buffer
im = Image.open(sys.argv[1])
for _ in range(int(sys.argv[2])):
    im.seek(0)
    while True:
        out.write(im.tobytes())
        out.write(bytes(im.getpalette("RGB") or b"").ljust(1024, b"\0")[:1024])
        try:
            im.seek(im.tell() + 1)
        except EOFError:
            break
' "$file" "$loops")
  commands=6
  # Pillow reads FLI and FLC files, not every file fli reads (an Animator
  # Pro cel): such a file is compared without it.
  with_pillow=$pillow
  if [ "$pillow" = 1 ] && ! "$python" -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).load()' "$file" 2>/dev/null; then
    with_pillow=0
  fi
  [ "$with_pillow" = 1 ] && commands=7

  echo "$(basename "$file") (${width} x ${height}): $frames frames + ring frame, $loops loops: $total frames decoded"
  [ "$pillow" = 1 ] && [ "$with_pillow" = 0 ] && echo "  (Pillow cannot open this file: compared without it)"
  for ((k = 0; k < commands; k++)); do
    declare -n cmd="cmd_$k"
    want=$total
    [ "$k" = 4 ] || [ "$k" = 5 ] && want=1
    # Pillow gives the frames of the file, without the ring frame.
    [ "$k" = 6 ] && want=$((loops * frames))
    got=$(($("${cmd[@]}" | wc -c) / record_bytes))
    if [ "$got" -ne "$want" ]; then
      echo "  ${cmd[0]} wrote $got records, wanted $want" >&2
      exit 1
    fi
  done
  measure "$commands"
  echo "  whole process to /dev/null, median of $runs runs in turn:"
  row "fli decode" "$wall_0" "$cpu_0" "$total"
  row "ffmpeg -threads 1" "$wall_1" "$cpu_1" "$total"
  row "ffmpeg (default)" "$wall_2" "$cpu_2" "$total"
  [ "$with_pillow" = 1 ] && row "Pillow" "$wall_6" "$cpu_6" "$((loops * frames))"
  row "floor (write_floor)" "$wall_3" "$cpu_3" "$total"
  printf '  ffmpeg default / fli decode: %.2f\n' "$(calc "$wall_2 / $wall_0")"
  [ "$with_pillow" = 1 ] && printf '  Pillow / fli decode, a frame each: %.2f\n' \
    "$(calc "($wall_6 / ($loops * $frames)) / ($wall_0 / $total)")"
  goal "ffmpeg -threads 1 / fli decode" "$(calc "$wall_1 / $wall_0")" ">=" 6
  split fli "$wall_0" "$wall_4" "$total"
  split flo "$wall_3" "$wall_5" "$total"
  printf '  a frame, start removed: fli decode %.2f us, floor %.2f us: %.2f times\n' "$fli_frame" "$flo_frame" \
    "$(calc "$fli_frame / $flo_frame")"
  printf '  start (one frame): fli decode %.3f ms, floor %.3f ms\n' "$fli_start" "$flo_start"
  # The same split of processor time, which a loaded machine moves less
  # than the wall's (time spent waiting for a processor is not in it).
  split fli_cpu "$cpu_0" "$cpu_4" "$total"
  split flo_cpu "$cpu_3" "$cpu_5" "$total"
  printf '  processor time: a frame %.2f us against %.2f, start %.3f ms against %.3f\n' "$fli_cpu_frame" \
    "$flo_cpu_frame" "$fli_cpu_start" "$flo_cpu_start"
  goal "fli decode start - floor start (ms)" "$(calc "$fli_start - $flo_start")" "<=" 0.5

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
  cmd_2=("$recorder" --data "$build/data" --passes 1 -o -)
  cmd_3=("$floor" --records 1 --copies 2 --bytes "$record_bytes")
  echo "mode13-record: $passes passes, one record each"
  got=$(($("${cmd_0[@]}" | wc -c) / record_bytes))
  [ "$got" -eq "$passes" ] || { echo "  mode13-record wrote $got records, wanted $passes" >&2; exit 1; }
  measure 4
  echo "  whole process to /dev/null, median of $runs runs in turn:"
  row "mode13-record" "$wall_0" "$cpu_0" "$passes"
  row "floor (2 copies+write)" "$wall_1" "$cpu_1" "$passes"
  split rec "$wall_0" "$wall_2" "$passes"
  split flo "$wall_1" "$wall_3" "$passes"
  printf '  start (one pass): mode13-record %.3f ms, floor %.3f ms\n' "$rec_start" "$flo_start"
  printf '  a pass, start removed: mode13-record %.2f us, floor %.2f us\n' "$rec_frame" "$flo_frame"
  goal "mode13-record / floor, a pass" "$(calc "$rec_frame / $flo_frame")" "<=" 1.5
fi

echo "goals: $met met, $unmet not met"
[ "$unmet" -eq 0 ]
