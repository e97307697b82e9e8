# Sourced by the scripts beside it: works from the repository's root and
# installs what is missing. The build folders and settings are the presets'
# (CMakePresets.json).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh

# "ON" under CI (CI=true), where compiler warnings are errors.
strict() {
    if [ "${CI:-}" = true ]; then echo ON; else echo OFF; fi
}

# Runs the test preset $1 on every core unless CTEST_PARALLEL_LEVEL says otherwise.
run_tests() {
    ctest --preset "$1" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
}
