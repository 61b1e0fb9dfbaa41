#!/bin/sh
# What a still click wait costs the machine: runs bench/idle/game in a window on a virtual X display
# (Xvfb, on a display number it picks free), on the software renderer ("-fsr") and on the hardware
# renderer (GL; Mesa's llvmpipe where there is no GPU), lets the scene settle, then reads the
# process's CPU time over a few seconds, its thread count and its resident memory.
#
# Before measuring, the game is played once headless at log level 2: a run that fails, or a picture
# or layer it names that is not there (a line of tests/docs/refused_lines.txt in its log), ends the
# script with status 1 and the reason instead of figures, as does a game that ends before it is
# measured. VELORIN_BENCH_GAME names another game folder (a test gives one with a picture missing).
#
#   bench/idle/measure_idle.sh <velorin binary> [seconds, default 10]
set -eu
here=$(dirname "$(readlink -f "$0")")
binary=$(readlink -f "$1")
seconds=${2:-10}
game=${VELORIN_BENCH_GAME:-$here/game}
refused=$here/../../tests/docs/refused_lines.txt
. "$here/cpu_share.sh"
work=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "measure_idle: $*" >&2
    exit 1
}

# The set-up check: one headless run that clicks nothing and closes the window.
cp -r "$game"/. "$work/check"
sed -i 's/^\[WINDOWS\]\r\?$/&\nDEBUG_MODE=1\nDEBUG_LEVEL=2/' "$work/check/system.ini"
echo "60f close" >"$work/input.txt"
VELORIN_PLATFORM=headless VELORIN_INPUT="$work/input.txt" "$binary" --game "$work/check" >"$work/log" 2>&1 ||
    fail "the game's headless run failed: $(tail -n 5 "$work/log")"
grep -v '^#' "$refused" >"$work/refused"
if grep -F -f "$work/refused" "$work/log" >"$work/found"; then
    fail "the game names what is not there: $(head -n 3 "$work/found")"
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "Xvfb did not start"
    sleep 0.1
done
display=":$(cat "$work/display")"

measure() {
    label=$1
    shift
    rm -rf "$work/run"
    cp -r "$game"/. "$work/run"
    DISPLAY="$display" VELORIN_PLATFORM=sdl "$binary" --game "$work/run" "$@" >/dev/null 2>&1 &
    pid=$!
    # Start-up, the first frames and the text's fade-in are over by then.
    sleep 4
    kill -0 "$pid" 2>/dev/null || fail "the game ended before it was measured ($label)"
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    rss=$(awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    percent=$(cpu_percent "$before" "$after" "$seconds")
    printf '%-10s %6s %% of a core  %3s threads  %4s MB resident\n' "$label" "$percent" "$threads" "$rss"
}

measure software -fsr
measure hardware
