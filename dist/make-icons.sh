#!/usr/bin/env bash
# Renders the PNG icons from the SVGs into the hicolor layout under icons/.
# The PNGs are committed, so a build never needs this; run it after changing
# an SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
fi

for size in 16 32 48 64 128 256; do
    # The large drawing turns to mush below 48 pixels; those sizes have their own.
    source=korvane.svg
    [ "$size" -lt 48 ] && source=korvane-small.svg
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$source" \
        --output "hicolor/${size}x${size}/apps/korvane.png"
done
