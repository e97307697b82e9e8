#!/usr/bin/env bash
# Installs what is missing, builds Korvane and runs every test.
# With CI=true compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
strict=OFF
[ "${CI:-}" = true ] && strict=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WARNINGS_AS_ERRORS=$strict >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
