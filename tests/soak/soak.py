#!/usr/bin/python3
"""Random input for minutes on end, the way users give it, into the real app's window on the X
display of $DISPLAY (no window manager), with checks that it stays alive, answers, stays small
and says nothing on stderr. The input is drawn from a seeded generator: --seed N gives the same
actions again.

    soak.py [--seed N] [--minutes M] [--pictures DIR] [--out DIR] APP [ARG...]

Every few actions: the process is alive; it answers the window manager's ping (_NET_WM_PING)
within --ping-limit seconds; its resident memory is under --rss-limit-mb; its stderr is empty
(a Qt warning is a fault). Every --rest-every actions the app is taken back to its first screen
at one window size and given a rest before its memory is read: the growth figure is measured
on those samples. At the end the window is asked to close as a window manager does: the app
must exit with status 0 within --close-limit seconds. On a failure it prints the seed and the
last actions, and exits 1. Figures go to stdout as "name value" lines.
"""
import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import time

from Xlib import X, XK, display, error, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from close_window import close  # noqa: E402
from ping_window import listen, ping, pong  # noqa: E402

# Spanish text as sellers type it.
WORDS = ["Café", "artesanía", "ñandú", "pan dulce", "¿Dónde?", "¡Oferta!", "canción", "güero",
         "12,50", "Mamá Pía", "acción", "Ñoño", "reloj", "Élite", "piñata", "Último"]
# Where controls are, as fractions of the window (the back arrow: pixels from the corner).
KNOWN = {"comprar": (0.275, 0.68), "vender": (0.725, 0.68), "picture area": (0.5, 0.2),
         "name field": (0.5, 0.36), "description field": (0.5, 0.45), "price field": (0.5, 0.55),
         "publish": (0.17, 0.67), "first card": (0.2, 0.3), "second card": (0.5, 0.3)}
# The window's size whenever memory is compared (see Soak.settle).
SETTLED_SIZE = (1280, 800)
# Alt+Left presses that reach the first screen from the deepest page (a store's profile, over
# the catalog), with one to spare.
BACK_TO_FIRST_SCREEN = 3
KEYS = ["Tab", "Tab", "Return", "space", "Escape", "BackSpace", "Left", "Right", "Up", "Down",
        "Page_Down", "Page_Up", "Home", "End"]


class Failure(Exception):
    pass


class Soak:
    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.d = display.Display()
        self.root = self.d.screen().root
        listen(self.d)  # for the answers to the window manager's ping
        self.net_wm_pid = self.d.intern_atom("_NET_WM_PID")
        self.recent = collections.deque(maxlen=40)
        self.actions = 0
        self.longest_ping = 0.0
        self.ping_serial = 0
        self.rss = []  # (seconds since start, KiB)
        self.settled = []  # (seconds since start, KiB) at the same window size, after a rest
        self.spare = self.spare_keycodes()
        self.map_characters("".join(WORDS))

    # --- the app -------------------------------------------------------------------------
    def start(self):
        os.makedirs(self.args.out, exist_ok=True)
        self.stderr_path = os.path.join(self.args.out, "app.stderr")
        self.stderr = open(self.stderr_path, "wb")
        env = dict(os.environ, HOME=self.args.home)
        self.app = subprocess.Popen(self.args.app, stdout=subprocess.DEVNULL, stderr=self.stderr,
                                    env=env)
        self.window = self.wait_for(self.main_window, 120, "window")
        self.pid = self.window_pid(self.window) or self.app.pid
        self.started = time.monotonic()

    def main_window(self):
        for w in self.top_windows():
            try:
                if w.get_wm_name() == "Tarvelo" and self.app_owns(w):
                    return w
            except error.XError:  # gone meanwhile
                pass
        return None

    def top_windows(self):
        found = []
        for child in self.root.query_tree().children:
            try:
                if child.get_attributes().map_state == X.IsViewable:
                    found.append(child)
            except error.XError:  # gone meanwhile
                pass
        return found

    def window_pid(self, w):
        try:
            prop = w.get_full_property(self.net_wm_pid, X.AnyPropertyType)
            return int(prop.value[0]) if prop else None
        except error.XError:
            return None

    def app_owns(self, w):
        pid = getattr(self, "pid", None) or self.app.pid
        return self.window_pid(w) in (pid, None) or self.args.any_pid

    def others(self):
        """The app's other windows that wait for an answer, bottom to top: dialogs (managed
        windows) and popup menus (unmanaged, taller than a tool tip). Tool tips are left alone."""
        result = []
        for w in self.top_windows():
            if w.id == self.window.id:
                continue
            pid = self.window_pid(w)
            # Under Wine a window may be shown before its process id is set on it.
            if pid != self.pid and not (pid is None and self.args.any_pid):
                continue
            try:
                popup = w.get_attributes().override_redirect
                if popup and w.get_geometry().height < 60:
                    continue
            except error.XError:
                continue
            result.append(w)
        return result

    def wait_for(self, condition, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = condition()
            if found:
                return found
            if self.app.poll() is not None:
                raise Failure("the app ended with status %d before its %s showed"
                              % (self.app.returncode, what))
            time.sleep(0.1)
        raise Failure("no %s within %.0f s" % (what, timeout))

    # --- input ---------------------------------------------------------------------------
    def note(self, text):
        self.actions += 1
        self.recent.append("%d %s" % (self.actions, text))

    def geometry(self):
        g = self.window.get_geometry()
        return g.width, g.height

    def move_to(self, x, y):
        # Motion is absolute on the screen; the window sits at its origin (no window manager).
        origin = self.window.translate_coords(self.root, 0, 0)
        xtest.fake_input(self.d, X.MotionNotify, x=x - origin.x, y=y - origin.y)

    def button(self, number, x, y, clicks=1):
        self.move_to(x, y)
        for _ in range(clicks):
            xtest.fake_input(self.d, X.ButtonPress, number)
            xtest.fake_input(self.d, X.ButtonRelease, number)
        self.d.sync()

    def key(self, name, modifiers=()):
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()

    def spare_keycodes(self):
        """The keyboard's keycodes: which keysym each gives plain and with Shift, and which
        give none (free to map to any character)."""
        first = self.d.display.info.min_keycode
        count = self.d.display.info.max_keycode - first + 1
        self.keymap = {}
        spare = []
        for i, syms in enumerate(self.d.get_keyboard_mapping(first, count)):
            if not any(syms):
                spare.append(first + i)
            for level, sym in enumerate(syms[:2]):
                if sym:
                    self.keymap.setdefault(sym, (first + i, level))
        return spare

    def map_characters(self, text):
        """Gives the characters of text that the layout lacks (accents, ¿, ¡) free keycodes
        of their own (Latin-1 keysyms are the characters' own codes), once, before the app
        starts: Wine's keyboard goes wrong when the mapping changes while a Windows dialog
        is being made."""
        others = sorted({c for c in text if ord(c) not in self.keymap})
        if len(others) > len(self.spare):
            raise Failure("too few free keycodes to type %r" % "".join(others))
        for c, code in zip(others, self.spare):
            self.d.change_keyboard_mapping(code, [(ord(c), ord(c))])
            self.keymap[ord(c)] = (code, 0)
        self.d.sync()

    def type_text(self, text):
        """Types text as a keyboard would, with Shift where needed."""
        shift = self.d.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
        for c in text:
            code, level = self.keymap[ord(c)]
            if level:
                xtest.fake_input(self.d, X.KeyPress, shift)
            xtest.fake_input(self.d, X.KeyPress, code)
            xtest.fake_input(self.d, X.KeyRelease, code)
            if level:
                xtest.fake_input(self.d, X.KeyRelease, shift)
        self.d.sync()

    # --- actions -------------------------------------------------------------------------
    def point(self):
        w, h = self.geometry()
        return self.random.randrange(max(1, w)), self.random.randrange(max(1, h))

    def act(self):
        dialogs = self.others()
        if dialogs:
            return self.answer(dialogs[-1])  # the topmost: a message over the file dialog
        r = self.random
        kinds = ["click", "known", "double", "wheel", "drag", "key", "back key", "back button",
                 "type", "resize", "minimize", "drop", "pause"]
        weights = [0 if kind in self.args.without else weight for kind, weight in
                   zip(kinds, [18, 16, 4, 8, 4, 22, 3, 3, 6, 4, 1, 3, 3])]
        choice = r.choices(kinds, weights=weights)[0]
        w, h = self.geometry()
        if choice == "click":
            x, y = self.point()
            self.note("click %d,%d" % (x, y))
            self.button(1, x, y)
        elif choice == "known":
            name = r.choice(list(KNOWN) + ["back arrow"])
            x, y = (28, 28) if name == "back arrow" else (int(KNOWN[name][0] * w),
                                                         int(KNOWN[name][1] * h))
            self.note("click %s at %d,%d" % (name, x, y))
            self.button(1, x, y)
        elif choice == "double":
            x, y = self.point()
            self.note("double click %d,%d" % (x, y))
            self.button(1, x, y, clicks=2)
        elif choice == "wheel":
            x, y = self.point()
            direction = r.choice([4, 5, 5, 6, 7])
            turns = r.randint(1, 12)
            self.note("wheel %d x%d at %d,%d" % (direction, turns, x, y))
            self.button(direction, x, y, clicks=turns)
        elif choice == "drag":
            (x0, y0), (x1, y1) = self.point(), self.point()
            self.note("drag %d,%d -> %d,%d" % (x0, y0, x1, y1))
            self.move_to(x0, y0)
            xtest.fake_input(self.d, X.ButtonPress, 1)
            for i in range(1, 9):
                self.move_to(x0 + (x1 - x0) * i // 8, y0 + (y1 - y0) * i // 8)
                self.d.sync()
                time.sleep(0.01)
            xtest.fake_input(self.d, X.ButtonRelease, 1)
            self.d.sync()
        elif choice == "key":
            name = r.choice(KEYS)
            shift = r.random() < 0.15
            self.note("key %s%s" % ("Shift+" if shift else "", name))
            self.key(name, ("Shift_L",) if shift else ())
        elif choice == "back key":
            self.note("key Alt+Left")
            self.key("Left", ("Alt_L",))
        elif choice == "back button":
            x, y = self.point()
            self.note("mouse back button at %d,%d" % (x, y))
            self.button(8, x, y)
        elif choice == "type":
            text = " ".join(r.sample(WORDS, r.randint(1, 3)))
            self.note("type %r" % text)
            self.type_text(text)
        elif choice == "resize":
            size = r.choice([(1, 1), (2, 300), (300, 2), (320, 240), (640, 480), (1280, 800),
                             (1600, 1200), (4000, 3000),
                             (r.randint(1, 4000), r.randint(1, 3000))])
            self.note("resize %dx%d" % size)
            self.window.configure(width=size[0], height=size[1])
            self.d.sync()
        elif choice == "minimize":
            # As a window manager minimizes and restores: unmapped, then mapped again.
            pause = r.uniform(0.1, 2.0)
            self.note("minimize for %.1f s" % pause)
            self.window.unmap()
            self.d.sync()
            time.sleep(pause)
            self.window.map()
            self.d.sync()
        elif choice == "drop":
            name = r.choice(["buena.jpg", "buena.png", "rota.jpg", "vacia.png", "texto.jpg",
                             "no-esta.jpg", "enorme.png"])
            x, y = (int(KNOWN["picture area"][0] * w), int(KNOWN["picture area"][1] * h)) \
                if r.random() < 0.7 else self.point()
            self.note("drop %s at %d,%d" % (name, x, y))
            self.drop(os.path.join(self.args.pictures, name), x, y)
        else:
            pause = r.uniform(0.2, 2.5)
            self.note("pause %.1f s" % pause)
            time.sleep(pause)
        time.sleep(r.uniform(0.0, 0.15))

    def answer(self, window):
        """A dialog (the picture chooser) or a popup menu is open: the menu is closed; the
        dialog cancelled, or answered with a good picture, a bad one or one that is not there.
        Nothing else is sent to it, so random input never works the file system through it."""
        r = self.random
        try:
            popup = window.get_attributes().override_redirect
        except error.XError:
            return
        if not popup:
            self.focus(window)
        if not popup and r.random() < 0.75:
            name = r.choice(["buena.jpg", "buena.png", "rota.jpg", "vacia.png", "texto.jpg",
                             "no-esta.jpg", "enorme.png"])
            path = self.dialog_path(os.path.join(self.args.pictures, name))
            self.note("file dialog: %s" % path)
            # Over what the name box holds, as a user types a new name: appended, a few paths
            # overflow a buffer of 260 characters in Wine 8's dialog (itemdlg.c,
            # on_default_action), which then crashes.
            self.key("Home")
            self.key("End", ["Shift_L"])
            self.type_text(path)
            time.sleep(0.05)
            self.key("Return")
            time.sleep(0.5)
            if any(w.id == window.id for w in self.others()):  # not there: the dialog stays
                self.note("file dialog: Escape")
                self.key("Escape")
        else:
            self.note("Escape on the %s" % ("popup" if popup else "dialog"))
            self.key("Escape")
        time.sleep(0.2)
        others = self.others()
        if not popup:
            self.focus(others[-1] if others else self.window)

    def focus(self, window):
        """Gives window the keyboard, as a window manager does for a new dialog and for the
        main window once the dialog is gone. (Under Wine moving the X focus breaks Wine's
        input: the dialog is clicked instead, as a user would.)"""
        if self.args.windows_paths:
            # Wine gives the keyboard to a window it activates: a click on the dialog's
            # top-left corner, an empty spot of Windows' dialogs, does that.
            if window.id != self.window.id:
                try:
                    origin = window.translate_coords(self.root, 0, 0)
                    xtest.fake_input(self.d, X.MotionNotify, x=4 - origin.x, y=4 - origin.y)
                    xtest.fake_input(self.d, X.ButtonPress, 1)
                    xtest.fake_input(self.d, X.ButtonRelease, 1)
                    self.d.sync()
                except error.XError:  # gone meanwhile
                    pass
                time.sleep(0.1)
            return
        try:
            window.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.d.sync()
        except error.XError:  # gone meanwhile
            pass
        time.sleep(0.05)

    def dialog_path(self, path):
        # Windows' file dialog (under Wine) takes the Unix file system as drive Z:.
        return "Z:" + path.replace("/", "\\") if self.args.windows_paths else path

    def drop(self, path, x, y):
        """Drags a file from another program and drops it at x, y of the window, through the
        X drag-and-drop protocol (XDND), as a file manager does."""
        a = self.d.intern_atom
        if not hasattr(self, "source"):
            self.source = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        uri = ("file://" + path + "\r\n").encode()
        uri_list, selection = a("text/uri-list"), a("XdndSelection")
        self.source.set_selection_owner(selection, X.CurrentTime)
        origin = self.window.translate_coords(self.root, 0, 0)
        at = ((x - origin.x) << 16) | (y - origin.y)

        def send(name, data):
            event = protocol.event.ClientMessage(window=self.window, client_type=a(name),
                                                 data=(32, [self.source.id] + data))
            self.window.send_event(event, event_mask=X.NoEventMask)
            self.d.flush()

        def wait(answer, timeout=2.0):
            """Serves the dropped data when asked; returns the first ClientMessage named answer."""
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                while self.d.pending_events():
                    e = self.d.next_event()
                    if e.type == X.SelectionRequest and e.selection == selection:
                        e.requestor.change_property(e.property, e.target, 8, uri)
                        notify = protocol.event.SelectionNotify(
                            time=e.time, requestor=e.requestor, selection=e.selection,
                            target=e.target, property=e.property)
                        e.requestor.send_event(notify, event_mask=X.NoEventMask)
                        self.d.flush()
                    elif e.type == X.ClientMessage and e.client_type == a(answer):
                        return e
                time.sleep(0.005)
            return None

        send("XdndEnter", [5 << 24, uri_list, 0, 0])
        send("XdndPosition", [0, at, X.CurrentTime, a("XdndActionCopy")])
        status = wait("XdndStatus")
        if status is None or not status.data[1][1] & 1:  # not accepted there
            send("XdndLeave", [0, 0, 0, 0])
            return
        send("XdndDrop", [0, X.CurrentTime, 0, 0])
        wait("XdndFinished")

    # --- checks --------------------------------------------------------------------------
    def ping(self):
        """Sends _NET_WM_PING as a window manager does and waits for the reply; returns the
        seconds it took, or None past the limit."""
        self.ping_serial += 1
        ping(self.d, self.window, self.ping_serial)
        return pong(self.d, self.ping_serial, self.args.ping_limit)

    def late_answer(self):
        """After a ping went unanswered: whether the app was slow or has stopped."""
        late = pong(self.d, self.ping_serial, 10)
        return ("it came %.1f s after the ping" % (self.args.ping_limit + late)
                if late is not None else "none within another 10 s")

    def resident_kb(self):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def check(self):
        if self.app.poll() is not None:
            raise Failure("the app ended, status %d" % self.app.returncode)
        try:
            os.kill(self.pid, 0)  # the window's own process, where it is not the one started
        except ProcessLookupError:
            raise Failure("the app's process %d is gone" % self.pid)
        took = self.ping()
        if took is None:
            raise Failure("no answer to the window manager's ping within %.1f s (%s)"
                          % (self.args.ping_limit, self.late_answer()))
        self.longest_ping = max(self.longest_ping, took)
        if took > self.args.ping_limit / 2:
            print("slow answer: %.0f ms, after %s" % (took * 1000, self.recent[-1] if self.recent
                                                        else "the start"), flush=True)
        kb = self.resident_kb()
        self.rss.append((time.monotonic() - self.started, kb))
        if kb > self.args.rss_limit_mb * 1024:
            raise Failure("resident memory %d MiB, over %d" % (kb // 1024, self.args.rss_limit_mb))
        self.check_stderr()

    def check_stderr(self):
        with open(self.stderr_path, "rb") as f:
            written = f.read()
        lines = [line for line in written.decode("utf-8", "replace").splitlines() if line.strip()
                 and not any(re.search(allowed, line) for allowed in self.args.allow_stderr)]
        if lines:
            raise Failure("the app wrote to stderr:\n" + "\n".join(lines))

    def finish(self):
        # A dialog open at the end is cancelled first: a window manager cannot close a window
        # that a modal dialog blocks either.
        for _ in range(10):
            others = self.others()
            if not others:
                time.sleep(0.5)  # one more look: Wine may show the next dialog a moment later
                if not self.others():
                    break
                continue
            self.focus(others[-1])
            self.key("Escape")
            time.sleep(0.5)
        if self.others():
            raise Failure("a dialog or menu of the app does not close with Escape")
        if self.window.get_attributes().map_state != X.IsViewable:
            self.window.map()
        close(self.d, self.window)
        start = time.monotonic()
        try:
            status = self.app.wait(timeout=self.args.close_limit)
        except subprocess.TimeoutExpired:
            raise Failure("the app did not exit within %.0f s of the close" % self.args.close_limit)
        self.close_seconds = time.monotonic() - start
        if status != 0:
            raise Failure("the app exited with status %d after the close" % status)
        self.check_stderr()

    @staticmethod
    def growth_per_10_min(samples, warm_up, robust=True):
        """Slope of the samples after the warm-up, in KiB per 10 minutes: the median of the
        slopes between every two samples (Theil-Sen), which one stray sample cannot move as it
        moves a least-squares line (robust=False)."""
        points = [(t, kb) for t, kb in samples if t >= warm_up]
        if len(points) < 2 or points[-1][0] - points[0][0] < 30:
            return 0.0
        if robust:
            slopes = sorted((k1 - k0) / (t1 - t0) for i, (t0, k0) in enumerate(points)
                            for t1, k1 in points[i + 1:] if t1 > t0)
            middle = len(slopes) // 2
            slope = (slopes[middle] if len(slopes) % 2
                     else (slopes[middle - 1] + slopes[middle]) / 2)
            return slope * 600
        n = len(points)
        mt = sum(t for t, _ in points) / n
        mk = sum(kb for _, kb in points) / n
        slope = (sum((t - mt) * (kb - mk) for t, kb in points) /
                 sum((t - mt) ** 2 for t, _ in points))
        return slope * 600

    def settle(self):
        """Memory is compared on one screen at one window size after a rest: a 4000 x 3000
        window holds tens of MiB of backing store and photographs decoded at its size for a
        moment, and a catalog full of photographs holds more than the welcome screen; either
        would hide a slow leak among samples taken wherever the input left the app."""
        if self.others():
            return  # a dialog is open; the next round settles
        self.note("rest on the first screen at %dx%d" % SETTLED_SIZE)
        if self.window.get_attributes().map_state != X.IsViewable:
            self.window.map()
        self.window.configure(width=SETTLED_SIZE[0], height=SETTLED_SIZE[1])
        self.d.sync()
        for _ in range(BACK_TO_FIRST_SCREEN):
            self.key("Left", ("Alt_L",))
            time.sleep(0.4)  # the page's slide ends
        time.sleep(1.5)
        self.check()
        self.settled.append(self.rss[-1])

    def write_memory(self):
        """The memory series so far, to memory.tsv (at the end, and on a failure)."""
        settled = set(self.settled)
        with open(os.path.join(self.args.out, "memory.tsv"), "w") as f:
            f.write("seconds\tresident_kib\tat_rest\n")
            f.writelines("%.1f\t%d\t%d\n" % (t, kb, (t, kb) in settled) for t, kb in self.rss)

    def run(self):
        self.start()
        end = self.started + self.args.minutes * 60
        self.check()
        self.settled.append(self.rss[-1])
        next_rest = self.args.rest_every
        while time.monotonic() < end:
            for _ in range(self.args.check_every):
                self.act()
            self.check()
            if self.actions >= next_rest:
                self.settle()
                next_rest = self.actions + self.args.rest_every
        self.finish()
        self.write_memory()
        minutes = (time.monotonic() - self.started) / 60
        # Caches fill up to their bounds first (photographs decoded at each size the window
        # takes): growth is measured after the first third of the run, ten minutes at most,
        # on the samples taken at rest.
        warm_up = min(600.0, self.args.minutes * 60 / 3)
        after = [kb for t, kb in self.settled if t >= warm_up] or [self.settled[-1][1]]
        print("soak_seed %d" % self.args.seed)
        print("soak_minutes %.1f" % minutes)
        print("soak_actions %d" % self.actions)
        print("soak_actions_per_minute %.0f" % (self.actions / minutes))
        print("soak_memory_start_mb %.1f" % (self.settled[0][1] / 1024))
        print("soak_memory_after_warm_up_mb %.1f" % (after[0] / 1024))
        print("soak_memory_end_mb %.1f" % (self.settled[-1][1] / 1024))
        print("soak_memory_peak_mb %.1f" % (max(kb for _, kb in self.rss) / 1024))
        print("soak_growth_per_10_min_mb %.2f"
              % (self.growth_per_10_min(self.settled, warm_up) / 1024))
        print("soak_growth_per_10_min_least_squares_mb %.2f"
              % (self.growth_per_10_min(self.settled, warm_up, robust=False) / 1024))
        print("soak_longest_unresponsive_ms %.0f" % (self.longest_ping * 1000))
        print("soak_close_ms %.0f" % (self.close_seconds * 1000))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=None)
    # Narrows a fault down: these kinds of action are never drawn (e.g. --without resize).
    parser.add_argument("--without", action="append", default=[],
                        help="a kind of action left out (repeatable)")
    parser.add_argument("--minutes", type=float, default=2)
    parser.add_argument("--check-every", type=int, default=5)
    parser.add_argument("--rest-every", type=int, default=250,
                        help="actions between the memory samples taken at rest, at one size")
    parser.add_argument("--ping-limit", type=float, default=1.0)
    parser.add_argument("--rss-limit-mb", type=int, default=1024)
    parser.add_argument("--close-limit", type=float, default=2.0)
    parser.add_argument("--pictures", required=True, help="folder of pictures to choose")
    parser.add_argument("--home", required=True, help="the app's HOME")
    parser.add_argument("--out", required=True, help="folder for the app's stderr")
    parser.add_argument("--any-pid", action="store_true",
                        help="the window's _NET_WM_PID may differ from the started process "
                             "(under Wine)")
    parser.add_argument("--allow-stderr", action="append", default=[], metavar="REGEX",
                        help="a line of the app's stderr that is not a fault (repeatable)")
    parser.add_argument("--windows-paths", action="store_true",
                        help="answer the file dialog with Z:\\ paths (under Wine)")
    parser.add_argument("app", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.app[:1] == ["--"]:
        args.app = args.app[1:]
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1, 2**31)
    print("soak: seed %d (replay with --seed %d)" % (args.seed, args.seed), flush=True)
    soak = Soak(args)
    try:
        soak.run()
    except (Failure, OSError, error.XError) as failure:
        print("FAIL: %s" % failure)
        if soak.rss:
            soak.write_memory()
        app = getattr(soak, "app", None)
        if app and app.poll() is not None and not isinstance(failure, Failure):
            # The window went with its process: what the driver tripped over is the exit.
            print("the app had ended, status %d" % app.returncode)
        stderr_path = getattr(soak, "stderr_path", None)
        if stderr_path and os.path.getsize(stderr_path):
            with open(stderr_path, errors="replace") as f:
                print("its stderr ends with:\n" + "".join(f.readlines()[-10:]).rstrip())
        print("seed %d; the last actions:" % args.seed)
        for line in soak.recent:
            print("  " + line)
        print("replay: soak.py --seed %d ..." % args.seed)
        if getattr(soak, "window", None) and app and app.poll() is None:
            shot = os.path.join(args.out, "failure.png")
            try:
                # (import waits for ever on a window that has gone meanwhile)
                taken = subprocess.run(["import", "-window", str(soak.window.id), shot],
                                       stderr=subprocess.DEVNULL, timeout=30).returncode == 0
            except subprocess.TimeoutExpired:
                taken = False
            if taken:
                print("the window at the failure: %s" % shot)
        # Alive and not answering, or not showing: where each of its threads is. (Under Wine
        # also Wine's debugger, which names the Windows modules and functions on each stack.)
        pid = str(getattr(soak, "pid", app.pid) if app else 0)
        debuggers = [["gdb", "-p", pid, "-batch", "-ex", "thread apply all bt 30"]]
        if args.windows_paths:
            debuggers.append(["winedbg", "--command", "bt all"])
        if app and app.poll() is None:
            stacks = os.path.join(args.out, "stacks.txt")
            with open(stacks, "w") as f:
                for debugger in debuggers:
                    if not shutil.which(debugger[0]):
                        continue
                    f.write("$ %s\n" % " ".join(debugger))
                    f.flush()
                    try:
                        subprocess.run(debugger, stdout=f, stderr=subprocess.STDOUT, timeout=120)
                    except subprocess.TimeoutExpired:
                        f.write("%s did not finish within 120 s\n" % debugger[0])
            print("the app's threads at the failure: %s" % stacks)
        if app and app.poll() is None:
            app.kill()
            app.wait()
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
