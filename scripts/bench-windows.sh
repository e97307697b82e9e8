#!/usr/bin/env bash
# Start-up of the Windows build under Wine beside an empty Qt window built the
# same way, timed by korvane_startup_bench as on Linux (the X server's
# MapNotify and first damage, no polling, alternating rounds, medians).
# korvane.exe and korvane_empty_window.exe run from one copy of the portable
# package's folder, so both load the same DLLs and plugins from beside them
# as on a user's machine; both are started directly by Wine's loader, in one
# Wine prefix whose wineserver stays up for the whole run (wineserver -p):
# no round pays for booting Wine. On a virtual X display of its own.
# Usage: scripts/bench-windows.sh
# STARTUP_ROUNDS (default 40) sets how many rounds; KORVANE_JOBS the build's
# parallel jobs (default: all cores).
source "$(dirname "$0")/lib.sh"
source scripts/wine.sh
repo=$PWD
build=$repo/build-windows
work=$build/bench-run

if ! on_display; then
    install_for bench xserver windows
    jobs=${KORVANE_JOBS:-$(nproc)}
    configure build-bench bench
    cmake --build build-bench --target korvane_startup_bench --parallel "$jobs"
    bash scripts/windows.sh --qt-only
    configure "$build" "$(preset windows)"
    cmake --build "$build" --target korvane_empty_window --parallel "$jobs"
    KORVANE_JOBS=$jobs bash scripts/windows-package.sh >/dev/null

    version=$(windows_cache_value CMAKE_PROJECT_VERSION)
    rm -rf "$work/app"
    mkdir -p "$work"
    cp -r "$build/package/korvane-$version-windows-x64" "$work/app"
    cp "$build/korvane_empty_window.exe" "$work/app/"
    x86_64-w64-mingw32-strip --strip-unneeded "$work/app/korvane_empty_window.exe"  # as the package's
    restart_on_display "1024x768x24 -dpi 96"
fi

wine_env "$work/wineprefix"
wine=$(wine_loader)

wine_prefix
# A server left over from a run cut short, or from making the prefix, would
# keep this run's from starting.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k' EXIT
"$wine" wineboot >/dev/null 2>&1  # the prefix's services, started once for the run

echo
echo "Under Wine $("$wine" --version), wineserver kept up for the run:"
build-bench/bench/korvane_startup_bench "${STARTUP_ROUNDS:-40}" \
    "$work/app/korvane.exe" "$work/app/korvane_empty_window.exe" "$wine"
