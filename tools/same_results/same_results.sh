#!/bin/sh
# Plays the same nights with two builds of the game and says whether they came out the same:
# the bot's reports over three nights, the scene at the end of a bot night and of a scripted
# night (walk_night.txt), for each seed. What the reports measure of the machine (memory, frame
# times) is left out of the comparison; everything else must match byte for byte.
#
#   tools/same_results/same_results.sh BEFORE_NIGHTYARD AFTER_NIGHTYARD [SEED...]   (default seeds: 1 2 3 13)
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BEFORE AFTER [SEED...]" >&2; exit 2; }
before=$1
after=$2
shift 2
seeds=${*:-1 2 3 13}
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../../data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strip() {
  # The machine's share of a report: resident memory, heap, frame times.
  grep -v -e '"rss_kb' -e '"heap_kb' -e '"frames"' -e '"median"' -e '"p95"' -e '"max"' "$1"
}
play() {  # program side seed
  d="$work/$2/$3"
  mkdir -p "$d"
  "$1" --headless --data "$data" --store "$d/bot.sqlite" --bot --seed "$3" --nights 3 \
    --report "$d/report.json" --log-level error >/dev/null 2>&1 || true
  "$1" --headless --data "$data" --store "$d/bot1.sqlite" --bot --seed "$3" --nights 1 \
    --dump-scene "$d/bot_night.json" --log-level error >/dev/null 2>&1 || true
  "$1" --headless --data "$data" --store "$d/walk.sqlite" --seed "$3" --scene "GameScene 1" \
    --script "$here/walk_night.txt" --dump-scene "$d/walk_night.json" --log-level error \
    >/dev/null 2>&1 || true
  strip "$d/report.json" >"$d/report.game.json"
}
status=0
for s in $seeds; do
  play "$before" before "$s"
  play "$after" after "$s"
  for f in report.game.json bot_night.json walk_night.json; do
    if [ ! -s "$work/before/$s/$f" ]; then
      echo "seed $s: $f: the first build wrote nothing"
      status=1
    elif cmp -s "$work/before/$s/$f" "$work/after/$s/$f"; then
      echo "seed $s: $f the same ($(wc -c <"$work/before/$s/$f") bytes)"
    else
      echo "seed $s: $f DIFFERS"
      diff "$work/before/$s/$f" "$work/after/$s/$f" | head -20
      status=1
    fi
  done
done
exit $status
