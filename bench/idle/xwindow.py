#!/usr/bin/env python3
"""Minimises or restores a top-level window through the window manager, as a player's click on the
task bar would: `xwindow.py iconify|activate WINDOW` (an X window id, decimal or 0x hex), on the
display named by DISPLAY. Uses the X library through ctypes, so it needs no tools beyond Python."""
import ctypes
import sys

CLIENT_MESSAGE = 33
SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("iconify", "activate"):
        sys.exit("usage: xwindow.py iconify|activate WINDOW")
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("xwindow.py: cannot open the display")
    root = x.XDefaultRootWindow(display)
    window = int(sys.argv[2], 0)
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.format = 32
    if sys.argv[1] == "iconify":
        # ICCCM: WM_CHANGE_STATE with IconicState (3).
        event.client.message_type = x.XInternAtom(display, b"WM_CHANGE_STATE", 0)
        event.client.data[0] = 3
    else:
        # EWMH: _NET_ACTIVE_WINDOW from a pager (2), which restores a minimised window.
        event.client.message_type = x.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0)
        event.client.data[0] = 2
    x.XSendEvent(display, root, 0, SUBSTRUCTURE_MASKS, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


if __name__ == "__main__":
    main()
