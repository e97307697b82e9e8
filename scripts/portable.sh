#!/usr/bin/env bash
# Builds Korvane and its tests with only the portable POSIX file calls
# (fstat, fsync, flock, no O_TMPFILE), as on macOS, in build-portable, and
# runs the whole suite, so those paths stay honest on Linux.
source "$(dirname "$0")/lib.sh"
install_for test
check_writable build-portable
workflow build-portable portable
