#!/usr/bin/env bash
# Runs a program of the Windows cross build under Wine: CTest's emulator, and
# by hand. Usage: wine-run.sh PREFIX PROGRAM [ARG...]
# PREFIX names Wine prefixes of the build's own, made quietly on first use;
# the Windows Qt and the MinGW runtime are found on Wine's path, not copied.
set -euo pipefail
source "$(dirname "$0")/../scripts/wine.sh"
# One prefix per locale: Wine keeps the regional settings (decimal point,
# grouping) in the prefix's registry, which every program running in the
# prefix shares, and rewrites them for each program started under another
# locale, so tests under different locales at once would read each other's.
locale=${LC_ALL:-${LANG:-C}}
wine_env "$1-${locale%%.*}"
shift
# Without a console Qt logs to the debugger, and Wine hands QT_* variables on
# to Windows programs only when spelled WINEQT_*.
export WINEQT_FORCE_STDERR_LOGGING=1

WINEPATH=$(windows_dll_dirs "$(qt_mingw_dir)" | sed 's|/|\\|g; s|^|Z:|' | paste -sd ';')
export WINEPATH
wine_prefix
exec "$(wine_loader)" "$@"
