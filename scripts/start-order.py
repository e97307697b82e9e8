#!/usr/bin/env python3
"""The functions of korvane and korvane-window.so that the window's start runs.

Starts the program under callgrind, as startup-external.py starts it (its
watcher, in the X server of DISPLAY), lets it run until its window has been
drawn and everything after the first frame is done, closes it as a window
manager would, and writes, for each of our two binaries, the symbols of the
functions that ran, in the order they have in it now: the order files that
cmake/StartOrder.cmake places first in the binary's code. Run by
scripts/start-order.sh.

Usage: start-order.py PROGRAM OUT_FOLDER [ARGUMENT...]
Writes OUT_FOLDER/korvane.symbols and OUT_FOLDER/korvane-window.symbols; run
again with other arguments into the same folder, it adds the functions that
were not there yet after those that were.
"""

import bisect
import collections
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
_found = importlib.util.spec_from_file_location("startup_external", os.path.join(HERE, "startup-external.py"))
external = importlib.util.module_from_spec(_found)
_found.loader.exec_module(external)
# Under callgrind the program runs some 50 times slower.
external.TIMEOUT_S = 300.0
external.SETTLE_S = 8.0

BINARIES = ("korvane", "korvane-window.so")


def functions(binary):
    """Start address -> (size, names) of the binary's functions."""
    table = collections.defaultdict(lambda: [0, set()])
    listing = subprocess.run(["nm", "-S", "--defined-only", binary], check=True, capture_output=True,
                             text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW":
            entry = table[int(parts[0], 16)]
            entry[0] = max(entry[0], int(parts[1], 16))
            entry[1].add(parts[3])
    return table


def executed(profile, object_name, table):
    """Start addresses of the functions of `object_name` that ran."""
    names = {"ob": {}, "fn": {}}
    current_object, current_function, address, first = "", "", 0, False
    by_name = {name: start for start, (_, names_at) in table.items() for name in names_at}
    seen = collections.defaultdict(set)
    votes = collections.Counter()
    # Code outside the binary's .text section (its later code, in a segment
    # of its own in Release builds) callgrind counts under no object: such
    # functions are known by their names.
    unplaced = set()
    for line in open(profile, encoding="utf-8", errors="replace"):
        head = line[:1]
        if head in "0+-":
            word = line.split(maxsplit=1)[0] if line.strip() else ""
            if word.startswith("0x"):
                address = int(word, 16)
            elif re.fullmatch(r"[+-]\d+", word):
                address += int(word)
            else:
                continue
            if current_object == "???":
                unplaced.add(current_function)
            elif current_object.endswith("/" + object_name):
                seen[current_function].add(address)
                # Callgrind gives addresses as loaded: the binary's own
                # are found from the functions whose names it knows.
                if first and current_function in by_name:
                    votes[address - by_name[current_function]] += 1
            first = False
            continue
        match = re.match(r"(c?)(ob|fn)=\((\d+)\)\s*(.*)", line.rstrip("\n"))
        if not match:
            continue
        called, kind, number, name = match.groups()
        if name:
            names[kind][number] = name
        if not called:
            if kind == "ob":
                current_object = names["ob"].get(number, "")
            else:
                current_function, first = names["fn"].get(number, ""), True
    ran = {by_name[name] for name in unplaced if name in by_name}
    if not votes:
        return ran
    base = votes.most_common(1)[0][0]
    starts = sorted(table)
    for addresses in seen.values():
        for loaded in addresses:
            at = loaded - base
            i = bisect.bisect_right(starts, at) - 1
            if i >= 0 and at < starts[i] + max(table[starts[i]][0], 1):
                ran.add(starts[i])
    return ran


def symbols_of(table, starts):
    """The section names' symbols, in the binary's order; cold parts stay apart."""
    out = []
    for start in sorted(starts):
        for name in sorted(table[start][1]):
            if not name.endswith(".cold") and not name.startswith("_GLOBAL__sub_I_"):
                out.append(name)
    return out


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, out = os.path.realpath(argv[1]), argv[2]
    folder = os.path.dirname(program)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        profile = os.path.join(work, "callgrind.out")
        valgrind = shutil.which("valgrind")
        watcher = external.Watcher()
        arguments = ["-q", "--tool=callgrind", "--dump-instr=yes", "--demangle=no", "--callgrind-out-file=" + profile,
                     program, *argv[3:]]
        if watcher.run(valgrind, arguments=arguments) is None:
            print("The window did not start, or did not end well, under callgrind.", file=sys.stderr)
            return 1
        for binary in BINARIES:
            table = functions(os.path.join(folder, binary))
            ran = symbols_of(table, executed(profile, binary, table))
            path = os.path.join(out, binary.split(".")[0] + ".symbols")
            known = open(path).read().split() if os.path.exists(path) else []
            with open(path, "w") as f:
                for name in known + [name for name in ran if name not in set(known)]:
                    f.write(name + "\n")
            print("%s: %d functions ran" % (binary, len(ran)))
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
