#!/usr/bin/env bash
# Makes app/korvane.order and app/korvane-window.order again: the functions
# the window's start runs in each binary, which cmake/StartOrder.cmake places
# first in its code. Run it when the start's code has changed much (the
# functions not named simply go where the linker puts them), then build and
# compare our pages resident at start (docs/performance.md).
# The build tree's program, started under callgrind in an Xvfb of its own
# (scripts/start-order.py): once without a session D-Bus, once under one with
# the accessibility bus and Qt's bridge on, and once under a window manager
# (openbox, where installed), which activates the window as a desktop does:
# the first field then takes the focus, and gives it up as the window closes.
# Usage: scripts/start-order.sh [BUILD_DIR]   (default build)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source=$(dirname "$here")
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb() {
    env -u QT_QPA_PLATFORM -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work" \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$@"
}
xvfb python3 "$here/start-order.py" "$build/app/korvane" "$work"
xvfb dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 python3 "$@"' a11y "$here/start-order.py" "$build/app/korvane" "$work" \
    2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
if command -v openbox >/dev/null; then
    xvfb env WM=openbox bash -c 'source "$1"; shift; with_window_manager python3 "$@"' wm \
        "$here/window-manager.sh" "$here/start-order.py" "$build/app/korvane" "$work"
else
    echo "No openbox (bash scripts/setup.sh openbox): the order leaves out what only a window manager's activation runs." >&2
fi
for name in korvane korvane-window; do
    {
        echo "# The functions of $name that the window's start runs, in the binary's"
        echo "# order: placed first in its code (cmake/StartOrder.cmake). Made by"
        echo "# scripts/start-order.sh; a name no longer there is passed over."
        cat "$work/$name.symbols"
    } > "$source/app/$name.order"
    echo "app/$name.order: $(grep -vc '^#' "$source/app/$name.order") functions"
done
