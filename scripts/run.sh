#!/usr/bin/env bash
# Installs what is missing, builds Korvane in Release and opens the editor.
source "$(dirname "$0")/lib.sh"
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build-release/app/korvane
