#!/usr/bin/python3
"""Times "Comprar" to the first photograph on screen, in the real app's window on the X display
of $DISPLAY (no window manager): starts the app, waits for its welcome screen, presses Space
(the welcome screen's focus is on "Comprar"), then reads the window's pixels every 20 ms until
a photograph shows. The app's own colours are white, greys and near-black; a photograph is the
first thing on screen with many strongly coloured pixels. Then asks the window to close, as a
window manager does, and waits for the app to end. Prints the milliseconds, or "timeout".

    first_photo.py [--timeout SECONDS] APP [ARG...]
"""
import argparse
import os
import subprocess
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from close_window import close  # noqa: E402

STEP = 8  # sample every 8th pixel of every 8th row
COLOURFUL = 60  # max - min of a sample's channels, above any grey of the app's own
ENOUGH = 0.02  # share of colourful samples that is a photograph (a focus ring is far less)


def app_window(d):
    for child in d.screen().root.query_tree().children:
        try:
            if child.get_wm_name() == "Tarvelo" and child.get_attributes().map_state == X.IsViewable:
                return child
        except Exception:  # a window that went away meanwhile
            continue
    return None


def samples(window):
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    data, stride = image.data, geometry.width * 4
    for y in range(STEP // 2, geometry.height, STEP):
        row = y * stride
        for x in range(STEP // 2, geometry.width, STEP):
            i = row + x * 4
            yield data[i + 2], data[i + 1], data[i]  # BGRX


def colourful_share(window):
    total = colourful = 0
    for r, g, b in samples(window):
        total += 1
        if max(r, g, b) - min(r, g, b) > COLOURFUL:
            colourful += 1
    return colourful / max(1, total)


def light(window):
    values = [sum(rgb) / 3 for rgb in samples(window)]
    return values and sum(values) / len(values) > 200


def wait_for(condition, timeout, interval=0.02):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(interval)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("app", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    d = display.Display()
    app = subprocess.Popen(args.app, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = "timeout"
    try:
        window = wait_for(lambda: app_window(d), 120, 0.1)
        # The welcome screen painted (its light background), then a moment for it to settle.
        if not window:
            print("no window", file=sys.stderr)
        elif not wait_for(lambda: light(window), 60, 0.1):
            print("the welcome screen was not painted", file=sys.stderr)
        else:
            time.sleep(0.5)
            space = d.keysym_to_keycode(XK.string_to_keysym("space"))
            start = time.monotonic()
            xtest.fake_input(d, X.KeyPress, space)
            xtest.fake_input(d, X.KeyRelease, space)
            d.sync()
            if wait_for(lambda: colourful_share(window) >= ENOUGH, args.timeout):
                result = "%.0f" % ((time.monotonic() - start) * 1000)
            else:
                print("no photograph within %.0f s" % args.timeout, file=sys.stderr)
        if window:
            close(d, window)
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
    print(result)
    return 0 if result != "timeout" else 1


if __name__ == "__main__":
    sys.exit(main())
