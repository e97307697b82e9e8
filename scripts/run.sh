#!/usr/bin/env bash
# Installs what is missing for building and running Korvane, builds it in
# Release and opens the editor; arguments go to the editor (a FILE to open).
source "$(dirname "$0")/lib.sh"
install_for run
check_writable build-release
configure build-release release
cmake --build --preset release >&2
exec ./build-release/app/korvane "$@"
