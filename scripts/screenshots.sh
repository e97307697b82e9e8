#!/usr/bin/env bash
# Builds Korvane and takes screenshots of the editor window with a sample
# file loaded, in a real X server (Xvfb): at the first size and scrolled to
# the bottom. Writes window.png and window-bottom.png into the folder given
# (default: docs/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
build=${BUILD_DIR:-build}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb" >&2; exit 1; }
mkdir -p "$out"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target korvane_screenshots
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$build/tests/korvane_screenshots" "$out"
