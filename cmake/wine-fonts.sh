#!/usr/bin/env bash
# Puts Wine's own fonts (Debian's fonts-wine) into a Wine prefix's font
# folder, where Windows keeps Tahoma, the face Wine gives "MS Shell Dlg 2".
# This Wine does not load them from its data folder; without them Qt falls
# back to the first face it lists, DejaVu Math TeX Gyre, whose lines GDI
# makes 47 px high at 8 pt: a line edit's text falls outside the field.
# Usage: wine-fonts.sh PREFIX (after wineboot).
set -euo pipefail
fonts=/usr/share/wine/fonts
[ -f "$fonts/tahoma.ttf" ] || { echo "Wine's fonts are missing: apt-get install fonts-wine" >&2; exit 1; }
cp -n "$fonts"/*.ttf "$1/drive_c/windows/Fonts/"
