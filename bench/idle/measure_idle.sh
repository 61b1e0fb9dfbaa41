#!/bin/sh
# What a still click wait costs the machine: runs bench/idle/game in a window on a virtual X display
# (Xvfb), on the software renderer ("-fsr") and on the hardware renderer (GL; Mesa's llvmpipe where
# there is no GPU), lets the scene settle, then reads the process's CPU time over a few seconds, its
# thread count and its resident memory.
#
#   bench/idle/measure_idle.sh <velorin binary> [seconds, default 10] [X display number, default 97]
set -eu
binary=$(readlink -f "$1")
seconds=${2:-10}
display=${3:-97}
here=$(dirname "$(readlink -f "$0")")
game=$here/game
. "$here/cpu_share.sh"

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1

measure() {
    label=$1
    shift
    work=$(mktemp -d)
    cp -r "$game"/. "$work"
    DISPLAY=":$display" VELORIN_PLATFORM=sdl "$binary" --game "$work" "$@" >/dev/null 2>&1 &
    pid=$!
    # Start-up, the first frames and the text's fade-in are over by then.
    sleep 4
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    rss=$(awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"
    percent=$(cpu_percent "$before" "$after" "$seconds")
    printf '%-10s %6s %% of a core  %3s threads  %4s MB resident\n' "$label" "$percent" "$threads" "$rss"
}

measure software -fsr
measure hardware
