#pragma once
// Internal to the sdl backend: what happens when the X display goes away under a running program.

namespace velorin::platform::detail {

// When SDL video runs on X11, a lost connection to the display (the server ended, the session
// closed, another client killed the connection) closes the program's windows as at any close, so
// that the program writes its data in their WM_DESTROY (a game its automatic save), then ends the
// program at once with status 1 and one "velorin:" line. Xlib would call exit(), whose handlers shut
// SDL down over the dead connection and spin there for ever; nor may the handler return, since
// Xlib then exits itself.
void endOnDisplayLoss();
// True once the connection is lost: the backend then leaves its native windows alone, since every
// request about them would go to a display that is gone.
bool displayLost();

}  // namespace velorin::platform::detail
