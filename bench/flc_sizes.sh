#!/usr/bin/env bash
# Sizes of FLI animations written again as FLC (bench/flc_form.sh: each
# file's frames out as PNGs and back in through `fli encode --flc` at the
# same pace). Frame 1 and the palette packets come out the same size in
# both forms, so the difference is the later frames' picture chunks: FLI's
# byte delta against FLC's word delta (byte runs, copy and black being the
# same in both).
#
#   bench/flc_sizes.sh [--build DIR] [FILE.fli]...
#
# Without files it measures the two animations of the build's data folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "flc_sizes.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -gt 0 ] || files=("$build/data/orbit.fli" "$build/data/earth.fli")
fli="$build/bin/fli"
[ -x "$fli" ] || { echo "flc_sizes.sh: $fli not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-12s %7s %10s %10s %8s\n' file frames FLI FLC FLC/FLI
for f in "${files[@]}"; do
  frames=$(od -An -tu2 -j6 -N2 "$f" | tr -d ' ')
  bash "$root/bench/flc_form.sh" --build "$build" "$f" "$work/out.flc" >/dev/null
  a=$(stat -c %s "$f")
  b=$(stat -c %s "$work/out.flc")
  printf '%-12s %7s %10s %10s %8s\n' "$(basename "$f")" "$frames" "$a" "$b" "$(awk "BEGIN { printf \"%.3f\", $b / $a }")"
done
