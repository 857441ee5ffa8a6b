#!/bin/sh
# Contact sheets of the two animations: every eighth picture as the player
# decodes it (`fli decode --png`), six to a row, each stretched to 320 x 240
# as a VGA monitor shows the 320 x 200 mode. Run by the `contact_sheets`
# target:  contact_sheets.sh FLI DATA_DIR OUT_DIR
set -eu
fli=$1
data=$2
out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in orbit earth; do
  frames=$(cd "$data" && "$fli" info "$name.fli" | awk '$1 == "frames" { print $2 }')
  rows=$(( (frames + 47) / 48 ))
  (cd "$data" && "$fli" decode "$name.fli" --count "$frames" --png "$work/$name")
  ffmpeg -v error -y -start_number 1 -i "$work/$name/%06d.png" \
    -vf "select='not(mod(n\,8))',scale=320:240:flags=neighbor,tile=6x$rows" \
    -frames:v 1 -update 1 "$out/$name-sheet.png"
  echo "$out/$name-sheet.png: every eighth of $frames pictures"
done
