#!/usr/bin/env bash
# Launch to first picture of the demo in a window under Xvfb, RUNS times (default 11), for the
# binary given (default: this tree's build). Prints each run's milliseconds to the window's map and
# to its first non-black picture, then the medians. Needs xvfb and libx11-dev.
#   bench/core/window_first_frame.sh [BINARY] [RUNS] [extra velorin words, e.g. -fsr]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
binary="${1:-$root/build/src/velorin}"
runs="${2:-11}"
shift $(( $# > 2 ? 2 : $# ))
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cc -O2 -o "$work/probe" "$here/first_frame_probe.c" -lX11
cp -r "$root/examples/demo" "$work/demo"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
for _ in $(seq "$runs"); do
  DISPLAY="$display" SDL_AUDIODRIVER=dummy "$work/probe" "$binary" --game "$work/demo" "$@"
  sleep 0.3
done | tee "$work/times"
sort -n -k1 "$work/times" | awk '{a[NR]=$1} END {printf "median to map: %.1f ms\n", a[int((NR+1)/2)]}'
sort -n -k2 "$work/times" | awk '{a[NR]=$2} END {printf "median to first picture: %.1f ms\n", a[int((NR+1)/2)]}'
