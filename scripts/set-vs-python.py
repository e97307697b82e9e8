#!/usr/bin/env python3
"""`korvane --set Spred=V` on N files beside a Python loop of the same calls.

Both are whole processes, started the same way and timed by the wall clock
from before the start to the end: Korvane as installed from BUILD_DIR, and
Debian's Python running a loop that per file opens it, takes the header's
lock, reads the 384 bytes, puts the value in, writes them back, flushes
(fdatasync), closes, and prints one line, as --set does. The files (the
sample EURUSD H1 header and 6,000 bytes of bars) and Korvane's journal are
on tmpfs; every process writes a new value into every file. The two take
turns, who goes first alternating; medians.

Usage: set-vs-python.py BUILD_DIR [ROUNDS [N...]]   (default 7 rounds, N = 100 1000 10000)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LOOP = r'''
import fcntl, os, struct, sys
value = struct.pack("<i", int(sys.argv[1]))
lock = struct.pack("hhqqixxxx", fcntl.F_WRLCK, os.SEEK_SET, 0, 384, 0)
out = sys.stdout
for name in sys.argv[2:]:
    fd = os.open(name, os.O_RDWR | os.O_CLOEXEC)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, lock)
    head = bytearray(os.pread(fd, 384, 0))
    head[124:128] = value
    os.pwrite(fd, head, 0)
    os.fdatasync(fd)
    os.close(fd)
    out.write(name + ": Spred\n")
'''


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.realpath(argv[1])
    rounds = int(argv[2]) if len(argv) > 2 else 7
    sizes = [int(n) for n in argv[3:]] or [100, 1000, 10000]
    here = os.path.dirname(os.path.realpath(__file__))
    sample = os.path.join(here, "..", "fuzz", "corpus", "valid-eurusd-h1.hst")
    with open(sample, "rb") as f:
        content = f.read(384) + b"\x5a" * 6000
    work = tempfile.mkdtemp(dir="/dev/shm", prefix="korvane-set-vs-python-")
    try:
        subprocess.run(["cmake", "--install", build, "--prefix", work + "/prefix"], check=True,
                       stdout=subprocess.DEVNULL)
        korvane = work + "/prefix/bin/korvane"
        loop = work + "/loop.py"
        with open(loop, "w") as f:
            f.write(LOOP)
        env = dict(os.environ, XDG_STATE_HOME=work + "/state")
        print("| N | korvane --set | Python loop | ratio |")
        print("|---:|---:|---:|---:|")
        value = 100
        for n in sizes:
            folder = "%s/files%d" % (work, n)
            os.mkdir(folder)
            names = []
            for i in range(n):
                names.append("%s/EURUSD%d.hst" % (folder, i))
                with open(names[-1], "wb") as f:
                    f.write(content)
            times = {"korvane": [], "python": []}
            commands = {"korvane": lambda v: [korvane, "--set", "Spred=%d" % v] + names,
                        "python": lambda v: ["/usr/bin/python3", loop, str(v)] + names}
            for round_ in range(rounds + 1):  # the first round unmeasured
                order = ["korvane", "python"] if round_ % 2 == 0 else ["python", "korvane"]
                for which in order:
                    value = 201 - value  # 100, 101, ...: every file changes
                    started = time.perf_counter()
                    subprocess.run(commands[which](value), check=True, env=env, stdout=subprocess.DEVNULL)
                    if round_:
                        times[which].append(time.perf_counter() - started)
            a, b = statistics.median(times["korvane"]), statistics.median(times["python"])
            print("| %d | %.1f ms | %.1f ms | %.3f |" % (n, a * 1e3, b * 1e3, a / b))
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
