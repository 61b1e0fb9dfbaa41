#pragma once
// SIGINT and SIGTERM. The platform installs its own handlers when a backend starts (SDL is told not
// to install its own): the first signal asks the foreground window to close, as the window's close
// box does, the next time the program reads its messages, so the game may still ask the player. A
// second signal, or the first one left kForceStopMs without the program ending, closes every
// top-level window without asking (its WM_DESTROY runs, so the main window writes what a normal exit
// writes) and leaves the message loop. A program that does not come back to its messages within
// kStopGraceMs of a signal (a frame that never ends), or that is still running kExitGraceMs after it
// was closed without asking, is ended: one "velorin:" line on stderr naming what it was doing, and
// exit status 128 + the signal (130 for SIGINT, 143 for SIGTERM).
#include <cstdint>
#include <functional>
#include <string>

namespace velorin::platform {

constexpr uint32_t kStopGraceMs = 2000;
constexpr uint32_t kForceStopMs = 3000;
// The way out after a close without asking writes the automatic save and the global and system data,
// then tears down; on a slow or busy disk that takes seconds, and cutting it short would lose the
// player's last data. A frame that never ends is still caught within kStopGraceMs.
constexpr uint32_t kExitGraceMs = 10000;

// Names what the program is doing for that line, such as the engine's script position
// "main.iet(12)" (game charset; empty when there is nothing to name). It is called only in a copy
// of the process taken when the grace time has run out (see stop_signals.cpp), so it may read state
// that the stuck thread owns; it must not wait for that thread. An empty function removes it.
using StopPositionReporter = std::function<std::string()>;
void setStopPositionReporter(StopPositionReporter reporter);

}  // namespace velorin::platform
