#!/usr/bin/env bash
# Installs what is missing, builds Korvane and opens the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target korvane
exec ./build/app/korvane
