#!/bin/sh
# measure_idle.sh on a copy of its game without one of its pictures: it must end with status 1 and
# name what is missing, before any figure.
#
# Usage: missing_picture_test.sh <velorin binary>
set -u
here=$(dirname "$(readlink -f "$0")")
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
cp -r "$here/game"/. "$game"
rm "$game/hero.png"

output=$(VELORIN_BENCH_GAME="$game" sh "$here/measure_idle.sh" "$1" 1 2>&1)
status=$?
echo "$output"
[ "$status" -eq 1 ] || { echo "FAIL: exit $status, expected 1"; exit 1; }
case $output in
*"of a core"*) echo "FAIL: a figure was reported"; exit 1 ;;
*"measure_idle: the game names what is not there"*) echo "measure_idle: fails as it must" ;;
*) echo "FAIL: the reason is not given"; exit 1 ;;
esac
