#!/usr/bin/env bash
# Launch to first picture of the demo in a window under Xvfb, RUNS times (default 11), for the
# binary given (default: this tree's build). Prints each run's milliseconds to the window's map and
# to its first non-black picture, then the medians. Needs xvfb and libx11-dev. A run that shows no
# window or no picture within 30 s ends the script with status 1 instead of medians.
#   bench/core/window_first_frame.sh [BINARY] [RUNS] [extra velorin words, e.g. -fsr]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
binary="${1:-$root/build/src/velorin}"
runs="${2:-11}"
shift $(( $# > 2 ? 2 : $# ))
work="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cc -O2 -o "$work/probe" "$here/first_frame_probe.c" -lX11
cp -r "$root/examples/demo" "$work/demo"
# The X server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "window_first_frame: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$work/display")"
for _ in $(seq "$runs"); do
  DISPLAY="$display" SDL_AUDIODRIVER=dummy "$work/probe" "$binary" --game "$work/demo" "$@" ||
    { echo "window_first_frame: no window or no picture within 30 s" >&2; exit 1; }
  sleep 0.3
done | tee "$work/times"
sort -n -k1 "$work/times" | awk '{a[NR]=$1} END {printf "median to map: %.1f ms\n", a[int((NR+1)/2)]}'
sort -n -k2 "$work/times" | awk '{a[NR]=$2} END {printf "median to first picture: %.1f ms\n", a[int((NR+1)/2)]}'
