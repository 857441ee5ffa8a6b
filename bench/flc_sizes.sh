#!/usr/bin/env bash
# The encoder's sizes and speed. Every real FLIC file in the samples folder
# (Animator's FLI, Animator Pro's cels, which are FLC) is decoded to PNGs
# and encoded again from them by `fli encode` in its own form at its own
# pace, beside the original; the demo's two animations are encoded as FLI
# and as FLC from the same frames. With --ref DIR, the `fli` in DIR (an
# earlier build) encodes the same frames in the same run, for a side by side
# column. Goals: at most 0.95 x each original (all were written by Animator
# or Animator Pro); each FLC no larger than the FLI of the same 320 x 200
# frames; earth.fli's 240 frames encoded as FLC in under 3 s (the best of
# three runs, PNG reading included).
#
#   bench/flc_sizes.sh [--build DIR] [--ref DIR] [--samples DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
ref=""
samples="${MODE13_FLIC_SAMPLES:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --ref) ref=$(cd "$2" && pwd); shift 2 ;;
    --samples) samples=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "flc_sizes.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$samples" ]; then
  for d in "$root/../shared/flic-samples" "$root/../../shared/flic-samples"; do
    [ -d "$d" ] && samples=$(cd "$d" && pwd) && break
  done
fi
fli="$build/bin/fli"
[ -x "$fli" ] || { echo "flc_sizes.sh: $fli not built" >&2; exit 1; }
reffli=""
[ -n "$ref" ] && reffli="$ref/fli"
[ -z "$ref" ] || [ -x "$reffli" ] || reffli="$ref/bin/fli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
ratio() { awk "BEGIN { printf \"%.3f\", $1 / $2 }"; }
goal() {  # name, met (0/1)
  if [ "$2" = 1 ]; then echo "  goal met: $1"; else echo "  GOAL NOT MET: $1"; status=1; fi
}

# Frames 1..N of a file as PNGs in $work/png (the ring frame left out), and
# the encode options that keep its form and pace.
frames_of() {
  rm -rf "$work/png" && mkdir -p "$work/png"
  "$fli" decode "$1" --count "$(u16 "$1" 6)" --png "$work/png" >/dev/null
  if [ "$(u16 "$1" 4)" = 44817 ]; then opts=(--speed "$(u16 "$1" 16)"); else opts=(--flc --ms "$(u32 "$1" 16)"); fi
}

if [ -n "$samples" ] && [ -d "$samples" ]; then
  echo "Real files encoded again from their decoded frames (bytes):"
  printf '%-30s %6s %9s %9s %6s' file frames original fli ratio
  [ -n "$reffli" ] && printf ' %9s' before
  echo
  for f in "$samples"/*.FLI "$samples"/Pro_*.CEL; do
    [ -f "$f" ] || continue
    if ! frames_of "$f" 2>/dev/null || [ -z "$(ls "$work/png")" ]; then
      echo "$(basename "$f"): not decodable, left out"
      continue
    fi
    "$fli" encode "${opts[@]}" -o "$work/out" "$work"/png/*.png
    a=$(stat -c %s "$f")
    b=$(stat -c %s "$work/out")
    printf '%-30s %6s %9s %9s %6s' "$(basename "$f")" "$(u16 "$f" 6)" "$a" "$b" "$(ratio "$b" "$a")"
    if [ -n "$reffli" ]; then
      "$reffli" encode "${opts[@]}" -o "$work/ref" "$work"/png/*.png
      printf ' %9s' "$(stat -c %s "$work/ref")"
    fi
    echo
    goal "$(basename "$f") at most 0.95 x the original" "$(awk "BEGIN { print ($b <= 0.95 * $a) }")"
  done
else
  echo "no samples folder (../shared/flic-samples or --samples): real files left out"
fi

echo
echo "The demo's animations, the same frames as FLI and as FLC (bytes):"
printf '%-10s %6s %9s %9s %7s' file frames FLI FLC FLC/FLI
[ -n "$reffli" ] && printf ' %11s %11s' "FLI before" "FLC before"
echo
for name in orbit earth; do
  f="$build/data/$name.fli"
  frames_of "$f"
  ms=$((($(u16 "$f" 16) * 1000 + 35) / 70))
  "$fli" encode --speed "$(u16 "$f" 16)" -o "$work/a.fli" "$work"/png/*.png
  "$fli" encode --flc --ms "$ms" -o "$work/a.flc" "$work"/png/*.png
  a=$(stat -c %s "$work/a.fli")
  b=$(stat -c %s "$work/a.flc")
  printf '%-10s %6s %9s %9s %7s' "$name" "$(u16 "$f" 6)" "$a" "$b" "$(ratio "$b" "$a")"
  if [ -n "$reffli" ]; then
    "$reffli" encode --speed "$(u16 "$f" 16)" -o "$work/r.fli" "$work"/png/*.png
    "$reffli" encode --flc --ms "$ms" -o "$work/r.flc" "$work"/png/*.png
    printf ' %11s %11s' "$(stat -c %s "$work/r.fli")" "$(stat -c %s "$work/r.flc")"
  fi
  echo
  goal "$name: FLC no larger than FLI" "$(awk "BEGIN { print ($b <= $a) }")"
  if [ "$name" = earth ]; then
    best=""
    for run in 1 2 3; do
      for prog in "$fli" ${reffli:+"$reffli"}; do
        t0=$(date +%s.%N)
        "$prog" encode --flc --ms "$ms" -o "$work/t.flc" "$work"/png/*.png
        t=$(awk "BEGIN { printf \"%.3f\", $(date +%s.%N) - $t0 }")
        if [ "$prog" = "$fli" ]; then
          [ -z "$best" ] || [ "$(awk "BEGIN { print ($t < $best) }")" = 1 ] && best=$t
        else
          [ -z "${refbest:-}" ] || [ "$(awk "BEGIN { print ($t < $refbest) }")" = 1 ] && refbest=$t
        fi
      done
    done
    echo "earth as FLC, $(u16 "$f" 6) frames: ${best} s (best of 3)${refbest:+, before: ${refbest} s}"
    goal "earth as FLC in under 3 s" "$(awk "BEGIN { print ($best < 3) }")"
  fi
done
exit $status
