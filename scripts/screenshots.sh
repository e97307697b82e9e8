#!/usr/bin/env bash
# Builds Korvane and photographs the editor window with a sample file open,
# in a real X server (Xvfb): at the first size, scrolled to the bottom, under
# the save confirmation, through «Применить к файлам...» (apply-fields,
# apply-confirm, apply-progress and apply-summary.png) and through «Сравнить с
# файлом...» (compare and compare-taken.png) and «Отменить последнюю запись...»
# (undo-confirm and undo-summary.png). The pictures go into the folder given
# (default: build/screenshots); the first one also replaces docs/window.png,
# the README's picture.
source "$(dirname "$0")/lib.sh"
install_for run xserver
check_writable build
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out" docs
configure build default
cmake --build --preset default --target korvane_screenshots
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    build/tools/korvane_screenshots "$out"
cp "$out/window.png" docs/window.png
