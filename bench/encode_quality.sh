#!/usr/bin/env bash
# fli encode against FFmpeg's own palette on real footage: the camera clip
# ../shared/footage/flower.mp4 (640 x 338) and xplanet's earth map panned
# as 320 x 200 frames. For each clip, at 256 colours, in one run:
#
#   quality  FFmpeg's SSIM (ssim filter, frame by frame, against the
#            true-colour frames) of our FLC, decoded by `fli decode`, and of
#            FFmpeg's palettegen (stats_mode=full) + paletteuse at each
#            dither; the goal: ours at least FFmpeg's best
#   size     our FLC against FFmpeg's best-dithered frames packed by the
#            same encoder (`fli encode --flc` of its indexed PNGs, kept
#            exactly); the goal: at most 0.9 x
#   time     the whole `fli encode` against FFmpeg's two passes (palettegen,
#            then paletteuse at its best dither writing its frames),
#            alternating, the median of ROUNDS rounds each; the goal: no
#            slower
#
#   bench/encode_quality.sh [--build DIR] [--rounds N] [--frames N]
#
# Prints a table and "met" or "not met" for each goal; exits 1 when a goal
# is not met. Needs FFmpeg; a clip whose source is missing is skipped.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
rounds=3
frames=0  # 0: the whole clip
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "encode_quality.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
fli="$build/bin/fli"
[ -x "$fli" ] || { echo "encode_quality.sh: $fli not built" >&2; exit 1; }
# The shared folder beside the repository (or beside the worktrees' folder).
footage=${MODE13_FOOTAGE:-}
for f in "$root/../shared/footage/flower.mp4" "$root/../../shared/footage/flower.mp4"; do
  [ -n "$footage" ] || { [ -f "$f" ] && footage=$f; }
done
earth=/usr/share/xplanet/images/earth.jpg
dithers="none bayer floyd_steinberg sierra2_4a"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=()
[ "$frames" -gt 0 ] && limit=(-frames:v "$frames")

ssim_of() {  # INPUT-ARGS... : the SSIM "All" value against $src
  ffmpeg -hide_banner -nostats -v info "$@" -i "$src/%04d.png" -lavfi ssim -f null - 2>&1 |
    sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); awk "BEGIN { print $t1 - $t0 }"; }
median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours_encode() { "$fli" encode --flc --rate 25 -o "$work/ours.flc" "$src"/*.png; }
ffmpeg_two_pass() {
  rm -rf "$work/ff" && mkdir "$work/ff"
  ffmpeg -v error -y -i "$src/%04d.png" -vf palettegen=stats_mode=full "$work/pal.png" &&
    ffmpeg -v error -y -i "$src/%04d.png" -i "$work/pal.png" -lavfi "paletteuse=dither=$1" "$work/ff/%04d.png"
}

failed=0
verdict() {  # CONDITION: sets $said to met / not met
  if awk "BEGIN { exit !($1) }"; then said=met; else said="not met" failed=1; fi
}

measure() {  # NAME
  local name=$1 n size w h
  n=$(ls "$src" | wc -l)
  size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$src/0001.png")
  echo "== $name: $n frames of $size"
  ours_encode
  "$fli" decode "$work/ours.flc" --count "$n" -o "$work/ours.raw"
  local ours_ssim ours_bytes best="" best_ssim=0 best_bytes=0
  ours_ssim=$(ssim_of -f rawvideo -pix_fmt pal8 -s "$size" -i "$work/ours.raw")
  ours_bytes=$(stat -c %s "$work/ours.flc")
  printf '%-26s %10s %12s\n' "" SSIM "FLC bytes"
  printf '%-26s %10s %12s\n' "fli encode" "$ours_ssim" "$ours_bytes"
  for d in $dithers; do
    ffmpeg_two_pass "$d"
    "$fli" encode --flc --rate 25 -o "$work/ff.flc" "$work"/ff/*.png
    local s b
    s=$(ssim_of -i "$work/ff/%04d.png")
    b=$(stat -c %s "$work/ff.flc")
    printf '%-26s %10s %12s\n' "ffmpeg paletteuse $d" "$s" "$b"
    if awk "BEGIN { exit !($s > $best_ssim) }"; then best=$d best_ssim=$s best_bytes=$b; fi
  done
  local ours_t=() ff_t=() i
  for ((i = 0; i < rounds; i++)); do
    ours_t+=("$(seconds ours_encode)")
    ff_t+=("$(seconds ffmpeg_two_pass "$best")")
  done
  local to tf
  to=$(echo "${ours_t[*]}" | median)
  tf=$(echo "${ff_t[*]}" | median)
  echo "FFmpeg's best dither: $best"
  verdict "$ours_ssim >= $best_ssim"
  echo "quality: SSIM $ours_ssim against $best_ssim: $said"
  verdict "$ours_bytes <= 0.9 * $best_bytes"
  echo "size: $ours_bytes bytes, $(awk "BEGIN { printf \"%.3f\", $ours_bytes / $best_bytes }") x FFmpeg's frames packed: $said"
  verdict "$to <= $tf"
  echo "time: ${to} s against ${tf} s (median of $rounds, alternating), $(awk "BEGIN { printf \"%.2f\", $to / $tf }") x: $said"
}

if [ -f "$footage" ]; then
  src="$work/flower" && mkdir "$src"
  ffmpeg -v error -i "$footage" "${limit[@]}" "$src/%04d.png"
  measure "flower.mp4"
  rm -rf "$src"
else
  echo "== flower.mp4: skipped, $footage not found"
fi
if [ -f "$earth" ]; then
  # The map 2048 wide panned 12 pixels a frame behind a 320 x 200 window.
  src="$work/earth" && mkdir "$src"
  count=$frames
  [ "$count" -gt 0 ] || count=144
  ffmpeg -v error -loop 1 -i "$earth" -vf "crop=320:200:x='mod(n*12\,1728)':y=400" -frames:v "$count" \
    "$src/%04d.png"
  measure "earth.jpg panned"
else
  echo "== earth.jpg: skipped, $earth not found"
fi
exit $failed
