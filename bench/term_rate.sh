#!/usr/bin/env bash
# What mode13-term costs: the demo in a tmux pane of each size, in
# truecolour and in xterm's 256 colours, for a while each; the program's own
# count (MODE13_TERM_STATS) of passes, pictures shown and skipped, bytes
# written and processor time is printed for each run. tmux stands in for the
# terminal and takes every byte; its own time is not counted.
#
#   bench/term_rate.sh [--build DIR] [--seconds S] [COLSxROWS]...
#
# Without sizes it measures 80x24 and 200x60.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
seconds=20
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "term_rate.sh: unknown option $1" >&2; exit 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -eq 0 ] && sizes=(80x24 200x60)

work=$(mktemp -d)
socket="mode13-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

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
