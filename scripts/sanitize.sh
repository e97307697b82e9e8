#!/usr/bin/env bash
# Builds Korvane and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs the whole suite; any
# report fails it. The benchmarks are built here too, so that CI keeps them
# compiling; they are run by scripts/bench.sh only.
source "$(dirname "$0")/lib.sh"
install_for test bench sanitize
check_writable build-asan
workflow build-asan asan
