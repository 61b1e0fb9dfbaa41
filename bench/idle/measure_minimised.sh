#!/bin/sh
# What a moving picture costs while nobody sees it: runs the game of moving/ (with the pictures of
# game/) in a window on a virtual X display (Xvfb) under a window manager (openbox), on the software
# renderer ("-fsr") and on the hardware renderer (GL; Mesa's llvmpipe where there is no GPU), and
# reads the process's CPU time over a few seconds each: shown, minimised through the window manager,
# and shown again.
#
#   bench/idle/measure_minimised.sh <velorin binary> [seconds, default 10] [X display number, default 96]
set -eu
binary=$(readlink -f "$1")
seconds=${2:-10}
display=${3:-96}
here=$(dirname "$(readlink -f "$0")")
. "$here/cpu_share.sh"

export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
config=$(mktemp -d)
wm=
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$config"' EXIT
sleep 1
XDG_CONFIG_HOME="$config" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

# The top-level window of process $1 as the window manager lists it (nothing before it is mapped).
window_of() {
    for id in $(xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','); do
        if xprop -id "$id" _NET_WM_PID | grep -q "= $1\$"; then
            echo "$id"
            return
        fi
    done
}

# The window manager's state of window $1: Normal or Iconic.
state_of() { xprop -id "$1" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }

# The share of a core that process $1 takes over the next seconds.
share() {
    before=$(cpu_ticks "$1")
    sleep "$seconds"
    cpu_percent "$before" "$(cpu_ticks "$1")" "$seconds"
}

measure() {
    label=$1
    shift
    work=$(mktemp -d)
    cp -r "$here/game/." "$work"
    cp -r "$here/moving/." "$work"
    VELORIN_PLATFORM=sdl "$binary" --game "$work" "$@" >/dev/null 2>&1 &
    pid=$!
    # Start-up and the first frames are over by then.
    sleep 4
    window=$(window_of "$pid")
    if [ -z "$window" ]; then
        echo "$label: no window"
    else
        shown=$(share "$pid")
        python3 "$here/xwindow.py" iconify "$window"
        sleep 1
        down=$(state_of "$window")
        minimised=$(share "$pid")
        python3 "$here/xwindow.py" activate "$window"
        sleep 1
        up=$(state_of "$window")
        again=$(share "$pid")
        printf '%-9s shown %5s   minimised (%s) %5s   shown again (%s) %5s   %% of a core\n' \
            "$label" "$shown" "$down" "$minimised" "$up" "$again"
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"
}

measure software -fsr
measure hardware
