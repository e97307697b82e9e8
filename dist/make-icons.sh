#!/usr/bin/env bash
# Renders the PNG icons from the SVGs into the hicolor layout under icons/,
# and packs the PNGs into windows/korvane.ico for the Windows program.
# Both are committed, so a build never needs this; run it after changing an
# SVG. Needs rsvg-convert, optipng and icotool (Debian: librsvg2-bin,
# optipng, icoutils).
set -euo pipefail
cd "$(dirname "$0")/icons"

for tool in rsvg-convert:librsvg2-bin optipng:optipng icotool:icoutils; do
    if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
        echo "${tool%%:*} is missing: apt-get install ${tool#*:}" >&2
        exit 1
    fi
done

for size in 16 32 48 64 128 256; do
    # The large drawing turns to mush below 48 pixels; those sizes have their own.
    source=korvane.svg
    [ "$size" -lt 48 ] && source=korvane-small.svg
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$source" \
        --output "hicolor/${size}x${size}/apps/korvane.png"
    # optipng stores a size of at most 256 colours (all of them so far) as a
    # palette, losslessly: the same pixels, a quarter of the bytes to inflate
    # and unfilter when the window decodes all six at start-up.
    optipng -quiet -o7 -strip all "hicolor/${size}x${size}/apps/korvane.png"
done

# Windows picks the size it needs from one file: bitmaps up to 128 pixels,
# the 256-pixel one stored as PNG, as Windows Vista and later read it.
icotool --create --output ../windows/korvane.ico \
    hicolor/{16x16,32x32,48x48,64x64,128x128}/apps/korvane.png \
    --raw=hicolor/256x256/apps/korvane.png
