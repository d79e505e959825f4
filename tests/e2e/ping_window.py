#!/usr/bin/python3
"""Pings an X window as a window manager does (_NET_WM_PING) and waits for the answer. A
toolkit answers from its event loop, so once the answer is back the app has handled every
input event sent to it before the ping.

    ping_window.py WINDOW_ID [TIMEOUT]    exits 1 without an answer within TIMEOUT (10) seconds
    or, from Python: listen(display), then ping(display, window, serial) and pong(display,
    serial, timeout)"""
import sys
import time

from Xlib import X, display, protocol


def listen(d):
    """The answer is sent to the root window for the window manager: toolkits address it to
    those selecting structure (Qt) or substructure (others) events there."""
    d.screen().root.change_attributes(event_mask=X.StructureNotifyMask |
                                      X.SubstructureNotifyMask)


def ping(d, window, serial):
    protocols = d.intern_atom("WM_PROTOCOLS")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols,
        data=(32, [d.intern_atom("_NET_WM_PING"), serial, window.id, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


def pong(d, serial, timeout):
    """Waits up to timeout seconds for the answer to ping number serial; the seconds it took,
    or None. Other events are read and dropped."""
    protocols, net_wm_ping = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("_NET_WM_PING")
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        while d.pending_events():
            e = d.next_event()
            if (e.type == X.ClientMessage and e.client_type == protocols
                    and e.data[1][0] == net_wm_ping and e.data[1][1] == serial):
                return time.monotonic() - start
        time.sleep(0.002)
    return None


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        sys.exit(print(__doc__.strip()))
    d = display.Display()
    listen(d)
    ping(d, d.create_resource_object("window", int(sys.argv[1], 0)), 1)
    sys.exit(0 if pong(d, 1, float(sys.argv[2]) if len(sys.argv) > 2 else 10) is not None else 1)
