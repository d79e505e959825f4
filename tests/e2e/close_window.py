#!/usr/bin/python3
"""Asks an X window to close, as a window manager does when the user clicks its close button:
sends it WM_DELETE_WINDOW. (xdotool's windowclose destroys the window instead.)

    close_window.py WINDOW_ID      or, from Python, close(display, window)"""
import sys

from Xlib import X, display, protocol


def close(d, window):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        sys.exit(print(__doc__.strip()))
    d = display.Display()
    close(d, d.create_resource_object("window", int(sys.argv[1])))
