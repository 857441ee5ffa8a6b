#!/usr/bin/env bash
# What mode13-term costs: the demo in a tmux pane of each size, in
# truecolour and in xterm's 256 colours, for a while each; the program's own
# count (MODE13_TERM_STATS) of passes, pictures shown and skipped, bytes
# written and processor time is printed for each run. tmux stands in for the
# terminal and takes every byte; its own time is not counted.
#
#   bench/term_rate.sh [--build DIR] [--seconds S] [COLSxROWS]...
#   bench/term_rate.sh --pixels [--build DIR] [--seconds S] [--rounds N]
#                      [--compare DIR] [--mode13-only]
#
# Without sizes it measures 80x24 and 200x60.
#
# --pixels sets mode13-term in sixel and in kitty graphics beside chafa,
# timg and mpv (--vo=sixel, --vo=kitty where this mpv has it) showing the
# same recorded pass (mode13-record, 700 passes, made into a 70 fps video
# and a GIF) on a terminal of 80 x 24 cells and 640 x 480 pixels that takes
# every byte at once and answers their questions as xterm -ti vt340 does
# (bench/term_pty.py), the commands alternating round by
# round. Each line: bytes per second written, pictures shown a second and
# bytes a picture (bench/term_pty.py says what counts as one), and processor
# time (the program's own, from wait4) as a share of a core. --compare
# sets another build's mode13-term beside this one's (each of its lines
# marked "other"), in the same rounds; --mode13-only leaves the other
# programs out.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
seconds=20
sizes=()
pixels=0
rounds=2
other=""
only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --pixels) pixels=1; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    --compare) other=$(cd "$2" && pwd); shift 2 ;;
    --mode13-only) only=1; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "term_rate.sh: unknown option $1" >&2; exit 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -eq 0 ] && sizes=(80x24 200x60)

work=$(mktemp -d)
socket="mode13-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

if [ "$pixels" = 1 ]; then
  pty="$root/bench/term_pty.py"
  [ "$only" = 1 ] || "$build/bin/mode13-record" --data "$build/data" --passes 700 -o "$work/run.raw" 2> /dev/null
  [ "$only" = 1 ] || ffmpeg -loglevel error -f rawvideo -pix_fmt pal8 -s 320x200 -r 70 -i "$work/run.raw" \
    -vf scale=640:480:flags=neighbor -c:v ffv1 "$work/run.mkv"
  [ "$only" = 1 ] || "$build/bin/mode13-record" --data "$build/data" --passes 700 --gif "$work/run.gif" 2> /dev/null
  # A timg built without sixel (Debian's 1.4.5) takes -ps for its blocks.
  timg_sixel=""
  probe=""
  [ "$only" = 1 ] || probe=$(timeout 20 timg -ps -g10x5 --frames=1 "$work/run.mkv" 2> /dev/null || true)
  [[ $probe == *$'\eP'* ]] || timg_sixel=" (no sixel: blocks)"
  commands=()
  for graphics in sixel kitty; do
    commands+=("mode13-term --graphics $graphics|$build/bin/mode13-term --data $build/data --graphics $graphics")
    if [ -n "$other" ]; then
      commands+=("mode13-term --graphics $graphics other|$other/bin/mode13-term --data $other/data --graphics $graphics")
    fi
  done
  [ "$only" = 1 ] || commands+=(
    "chafa -f sixels (GIF)|chafa -f sixels $work/run.gif"
    "chafa -f kitty (GIF)|chafa -f kitty $work/run.gif"
    "timg -ps$timg_sixel|timg -ps $work/run.mkv"
    "timg -pk|timg -pk $work/run.mkv"
    "mpv --vo=sixel|mpv --really-quiet --vo=sixel $work/run.mkv"
  )
  if [ "$only" = 0 ]; then
    mpv --vo=help 2> /dev/null | grep -q '^ *kitty ' &&
      commands+=("mpv --vo=kitty|mpv --really-quiet --vo=kitty $work/run.mkv")
    mpv --vo=help 2> /dev/null | grep -q '^ *kitty ' || echo "(this mpv has no --vo=kitty)"
  fi
  for round in $(seq "$rounds"); do
    for entry in "${commands[@]}"; do
      name=${entry%%|*}
      # shellcheck disable=SC2086
      printf 'round %d  %-32s' "$round" "$name"
      python3 "$pty" 80 24 640 480 "$seconds" ${entry#*|}
    done
  done
  exit 0
fi

for size in "${sizes[@]}"; do
  cols=${size%x*}
  rows=${size#*x}
  for colours in truecolor 256; do
    env="MODE13_TERM_STATS=1"
    [ "$colours" = truecolor ] && env="$env COLORTERM=truecolor"
    rm -f "$work/stats" "$work/done"
    tmux -L "$socket" -f /dev/null new-session -d -s bench -x "$cols" -y "$rows" \
      "cd '$build/data' && env -u COLORTERM $env '$build/bin/mode13-term' 2> '$work/stats'; touch '$work/done'; sleep 600"
    sleep "$seconds"
    tmux -L "$socket" send-keys -t bench Escape
    for _ in $(seq 100); do [ -e "$work/done" ] && break; sleep 0.1; done
    printf '%-9s %-9s ' "$size" "$colours"
    cat "$work/stats"
    tmux -L "$socket" kill-server
  done
done
