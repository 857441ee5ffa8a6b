#!/usr/bin/env bash
# Writes an FLI animation again as FLC, as `fli` makes one: its frames go
# out as PNGs through `fli decode --png` and back in through
# `fli encode --flc` at the same pace (1/70 s ticks to milliseconds).
#
#   bench/flc_form.sh --build DIR IN.fli OUT.flc
set -euo pipefail

[ $# -eq 4 ] && [ "$1" = --build ] || { echo "usage: bench/flc_form.sh --build DIR IN.fli OUT.flc" >&2; exit 2; }
fli="$2/bin/fli"
in=$3
out=$4
[ -x "$fli" ] || { echo "flc_form.sh: $fli not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A little-endian 16-bit field of a file.
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }

frames=$(u16 "$in" 6)
ticks=$(u16 "$in" 16)
"$fli" decode "$in" --count "$frames" --png "$work"
"$fli" encode --flc --ms $(((ticks * 1000 + 35) / 70)) -o "$out" "$work"/*.png
