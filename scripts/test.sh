#!/usr/bin/env bash
# Installs what is missing, builds Korvane and runs every test.
# With CI=true compiler warnings are errors.
source "$(dirname "$0")/lib.sh"
install_for test
check_writable build
workflow build default
