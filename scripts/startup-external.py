#!/usr/bin/env python3
"""Start-up of two programs timed from outside, as the X server reports it.

A watcher of its own (Xlib and the DAMAGE extension through ctypes, no code
shared with bench/startup.cpp) launches each program, blocks on the X
connection for the MapNotify of the root's child titled "Korvane" and for
the first damage in it, closes it 300 ms later as a window manager would
(WM_DELETE_WINDOW) and takes its peak memory from wait4. The programs take
turns, who goes first alternating, after one unmeasured start of each.

Usage: startup-external.py ROUNDS PROGRAM REFERENCE [LABEL]
       startup-external.py --shot PREFIX PROGRAM [ARGUMENT...]
--shot stops the program at its first damage (SIGSTOP), saves the window as
the server holds it then (ImageMagick's import) in PREFIX-first.png, lets
it go on, and saves it 1.5 s later (PREFIX-settled.png, with the md5 of its
_NET_WM_ICON in PREFIX-icon.md5) and scrolled to the bottom with the scroll
bar's arrow (PREFIX-bottom.png).
Needs DISPLAY: an X server (Xvfb), with or without a window manager.
"""

import ctypes
import hashlib
import os
import select
import signal
import statistics
import subprocess
import sys
import time

X = ctypes.CDLL("libX11.so.6")
XD = ctypes.CDLL("libXdamage.so.1")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XPending.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XConnectionNumber.argtypes = [ctypes.c_void_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XFree.argtypes = [ctypes.c_void_p]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
X.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X.XSetErrorHandler.argtypes = [ERROR_HANDLER]
XD.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
XD.XDamageCreate.restype = ctypes.c_ulong
XD.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

CREATE_NOTIFY, MAP_NOTIFY, CLIENT_MESSAGE = 16, 19, 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
DAMAGE_REPORT_NON_EMPTY = 3
TIMEOUT_S = 10.0
SETTLE_S = 0.3

# Windows come and go under us; requests on gone ones fail harmlessly.
IGNORE = ERROR_HANDLER(lambda display, error: 0)


def ulong_at(event, offset):
    return ctypes.c_ulong.from_buffer(event, offset).value


class Watcher:
    def __init__(self):
        self.display = X.XOpenDisplay(None)
        if not self.display:
            sys.exit("Cannot open the X display %r." % os.environ.get("DISPLAY", ""))
        X.XSetErrorHandler(IGNORE)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not XD.XDamageQueryExtension(self.display, ctypes.byref(base), ctypes.byref(error)):
            sys.exit("The X server has no DAMAGE extension.")
        self.damage_notify = base.value  # XDamageNotify is the extension's event 0
        self.root = X.XDefaultRootWindow(self.display)
        self.names = [X.XInternAtom(self.display, b"_NET_WM_NAME", 0), 39]  # 39: XA_WM_NAME
        self.protocols = X.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete = X.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        X.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        X.XSync(self.display, 0)
        self.fd = X.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        self.environment = dict(os.environ, QT_QPA_PLATFORM="xcb")

    def next_event(self, deadline):
        """The next event, or None once the deadline has passed; never polls."""
        while not X.XPending(self.display):
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)
        X.XNextEvent(self.display, self.event)
        return ctypes.c_int.from_buffer(self.event, 0).value

    def drain(self):
        X.XSync(self.display, 0)
        while X.XPending(self.display):
            X.XNextEvent(self.display, self.event)

    def is_ours(self, window):
        for name in self.names:
            kind, fmt = ctypes.c_ulong(), ctypes.c_int()
            count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            if X.XGetWindowProperty(self.display, window, name, 0, 64, 0, 0, ctypes.byref(kind),
                                    ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                    ctypes.byref(data)) == 0 and data.value:
                text = ctypes.string_at(data.value, count.value)
                X.XFree(data)
                if fmt.value == 8 and text == b"Korvane":
                    return True
        return False

    def close(self, window):
        message = ctypes.create_string_buffer(192)
        ctypes.c_int.from_buffer(message, 0).value = CLIENT_MESSAGE
        ctypes.c_ulong.from_buffer(message, 32).value = window
        ctypes.c_ulong.from_buffer(message, 40).value = self.protocols
        ctypes.c_int.from_buffer(message, 48).value = 32
        ctypes.c_long.from_buffer(message, 56).value = self.delete
        X.XSendEvent(self.display, window, 0, 0, message)
        X.XFlush(self.display)

    def run(self, program, shot=None, arguments=()):
        """(mapped ms, drawn ms, peak MiB) of one start, or None."""
        self.drain()
        launched = time.monotonic()
        pid = os.posix_spawn(program, [program, *arguments], self.environment)
        deadline = launched + TIMEOUT_S
        window, mapped, drawn = None, None, None
        while drawn is None:
            kind = self.next_event(deadline)
            if kind is None:
                break
            now = time.monotonic()
            if kind == CREATE_NOTIFY and ulong_at(self.event, 32) == self.root:
                # Watched from its creation, so that no drawing escapes; and
                # its own map seen, which a window manager does inside its
                # frame, out of the root's sight.
                created = ulong_at(self.event, 40)
                XD.XDamageCreate(self.display, created, DAMAGE_REPORT_NON_EMPTY)
                X.XSelectInput(self.display, created, STRUCTURE_NOTIFY_MASK)
                X.XFlush(self.display)
            elif kind == MAP_NOTIFY and window is None and self.is_ours(ulong_at(self.event, 40)):
                window, mapped = ulong_at(self.event, 40), now
            elif kind == self.damage_notify and window is not None and ulong_at(self.event, 32) == window:
                drawn = now
        if drawn is not None and shot:
            self.photograph(pid, window, shot)
        if drawn is not None:
            until = time.monotonic() + SETTLE_S
            while self.next_event(until) is not None:
                pass
            self.close(window)
        status, usage = self.reap(pid)
        if drawn is None or status != 0:
            return None
        return (mapped - launched) * 1e3, (drawn - launched) * 1e3, usage.ru_maxrss / 1024.0

    def photograph(self, pid, window, prefix):
        """The window at its first damage, 1.5 s later, and scrolled down."""
        os.kill(pid, signal.SIGSTOP)
        subprocess.run(["import", "-window", hex(window), prefix + "-first.png"], check=True)
        os.kill(pid, signal.SIGCONT)
        time.sleep(1.5)
        subprocess.run(["import", "-window", hex(window), prefix + "-settled.png"], check=True)
        # Every size's every pixel, as numbers (xprop otherwise draws them).
        icon = subprocess.run(["xprop", "-len", "100000000", "-id", str(window), "-notype",
                               "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], check=True, capture_output=True).stdout
        with open(prefix + "-icon.md5", "w") as f:
            f.write("%s  _NET_WM_ICON, %d bytes as xprop prints it\n" % (hashlib.md5(icon).hexdigest(), len(icon)))
        # The scroll bar's lower arrow, in the window's bottom right corner,
        # clicked until the form can go no further.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                  check=True, capture_output=True, text=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(int(size["WIDTH"]) - 6),
                        str(int(size["HEIGHT"]) - 6), "click", "--repeat", "60", "--delay", "20", "1"],
                       check=True)
        time.sleep(0.5)
        subprocess.run(["import", "-window", hex(window), prefix + "-bottom.png"], check=True)
        self.drain()

    @staticmethod
    def reap(pid):
        """The exit status and resource use once the process ends by itself."""
        end = time.monotonic() + TIMEOUT_S
        while True:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                return status, usage
            if time.monotonic() > end:
                os.kill(pid, signal.SIGKILL)
                os.wait4(pid, 0)
                return -1, None
            time.sleep(0.005)


def main(argv):
    if len(argv) >= 4 and argv[1] == "--shot":
        watcher = Watcher()
        return 0 if watcher.run(argv[3], shot=argv[2], arguments=argv[4:]) else 1
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    rounds, program, reference = int(argv[1]), argv[2], argv[3]
    label = argv[4] if len(argv) > 4 else ""
    watcher = Watcher()
    watcher.run(program)  # one unmeasured start of each fills the caches
    watcher.run(reference)
    ours, theirs, failed = [], [], 0
    for round_ in range(rounds):
        order = [(program, ours), (reference, theirs)]
        if round_ % 2:
            order.reverse()
        for which, into in order:
            start = watcher.run(which)
            if start is None:
                failed += 1
            else:
                into.append(start)
    print("\n%s: medians of %d alternating rounds (%d starts failed)\n" % (label or "start-up", rounds, failed))
    print("| From launch to | Korvane | empty window | ratio |")
    print("|---|---:|---:|---:|")
    for index, (what, unit) in enumerate([("window mapped", "ms"), ("first drawn", "ms"), ("peak memory", "MiB")]):
        a = statistics.median(s[index] for s in ours)
        b = statistics.median(s[index] for s in theirs)
        print("| %s | %.1f %s | %.1f %s | %.3f |" % (what, a, unit, b, unit, a / b))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
