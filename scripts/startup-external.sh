#!/usr/bin/env bash
# The start-up timed from outside: Korvane installed as a user gets it
# (bin/korvane and its window module in libexec/korvane) beside the empty
# reference window, in an Xvfb of its own, by a watcher that shares no code
# with the benchmarks (scripts/startup-external.py). Each run is done twice:
# without a session D-Bus (Qt's accessibility bridge finds no bus) and under
# a session D-Bus with the accessibility bus up and the bridge on.
# Usage: scripts/startup-external.sh [BUILD_DIR [ROUNDS [RUNS]]]
#   BUILD_DIR  a configured and built tree (default build-bench: the bench preset)
#   ROUNDS     alternating rounds per run (default 30), RUNS runs (default 1)
# A11Y=off or A11Y=on for one kind only. SHOTS=DIR also saves, before the
# rounds, the installed program's window as the server got it: its first
# frame (the program stopped at its first damage), 1.5 s later and scrolled
# to the bottom (plain-first, -settled, -bottom.png; a11y-*.png with the
# accessibility bus; file-*.png with a sample file given to open). Pin it to cores with
#   taskset -c 8-11 scripts/startup-external.sh ...
# (everything it starts, the X server too, inherits the pinning).
# WM=openbox runs a window manager in each X server first (as on a desktop,
# it frames and activates each window as it maps; `bash scripts/setup.sh
# openbox` installs it, see scripts/window-manager.sh).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/window-manager.sh"

if [ "${1:-}" = --inside ]; then
    # In the X server: $2 a11y off|on, then the watcher's arguments.
    shift
    a11y=$1
    shift
    if [ -n "${WM:-}" ] && [ -z "${WM_STARTED:-}" ]; then
        with_window_manager bash "$0" --inside "$a11y" "$@"
        exit
    fi
    if [ "$a11y" = off ]; then
        exec env -u DBUS_SESSION_BUS_ADDRESS -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
            python3 "$here/startup-external.py" "$@"
    fi
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        # The daemons' chatter (fd limits, activations) left out.
        exec dbus-run-session -- bash "$0" --inside on "$@" \
            2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
    fi
    # Asking for the bus's address starts it (at-spi-bus-launcher, by D-Bus
    # activation); the first program started then starts the registry.
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.05
    done
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 python3 "$here/startup-external.py" "$@"
    exit
fi

check_window_manager
build=$(realpath "${1:-build-bench}")
rounds=${2:-30}
runs=${3:-1}
kinds=${A11Y:-off on}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
program=$work/prefix/bin/korvane
reference=$build/bench/korvane_empty_window
[ -x "$program" ] && [ -x "$reference" ] || { echo "no $program or $reference" >&2; exit 1; }
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

xvfb() {
    env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$0" --inside "$@"
}

source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
echo "Korvane: $program, built from $source ($(git -C "$source" rev-parse --short HEAD 2>/dev/null || echo ?) as checked out now); reference: $reference"
echo "CPUs: $(taskset -pc $$ | sed 's/.*: //'); load: $(cut -d' ' -f1-3 /proc/loadavg); window manager: ${WM:-none}"
if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    xvfb off --shot "$(realpath "$SHOTS")/plain" "$program"
    xvfb on --shot "$(realpath "$SHOTS")/a11y" "$program"
    cp "$here/../fuzz/corpus/valid-eurusd-h1.hst" "$work/EURUSD60.hst"
    xvfb off --shot "$(realpath "$SHOTS")/file" "$program" "$work/EURUSD60.hst"
fi
for run in $(seq "$runs"); do
    for kind in $kinds; do
        label="run $run, accessibility bus $kind, window manager ${WM:-none}, $(date -u +%H:%M), load $(cut -d' ' -f1 /proc/loadavg)"
        xvfb "$kind" "$rounds" "$program" "$reference" "$label"
    done
done
