#pragma once
// Internal to the sdl backend: what happens when the X display goes away under a running program.

namespace velorin::platform::detail {

// When SDL video runs on X11, a lost connection to the display (the server ended, the session
// closed) ends the program at once with status 1 and one "velorin:" line. Xlib would call exit(),
// whose handlers shut SDL down over the dead connection and spin there for ever. Nothing of the
// game is lost that exit() would have kept: its data are written when its window closes, and files
// are only ever renamed into place whole.
void endOnDisplayLoss();

}  // namespace velorin::platform::detail
