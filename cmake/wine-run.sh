#!/usr/bin/env bash
# Runs a program of the Windows cross build under Wine: CTest's emulator, and
# by hand. Usage: wine-run.sh PREFIX PROGRAM [ARG...]
# PREFIX names Wine prefixes of the build's own, made quietly on first use;
# the Windows Qt and the MinGW runtime are found on Wine's path, not copied.
set -euo pipefail
# One prefix per locale: Wine keeps the regional settings (decimal point,
# grouping) in the prefix's registry, which every program running in the
# prefix shares, and rewrites them for each program started under another
# locale, so tests under different locales at once would read each other's.
locale=${LC_ALL:-${LANG:-C}}
export WINEPREFIX=$1-${locale%%.*}
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}  # no Mono or Gecko prompts
# Without a console Qt logs to the debugger, and Wine hands QT_* variables on
# to Windows programs only when spelled WINEQT_*.
export WINEQT_FORCE_STDERR_LOGGING=1

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
qt=${KORVANE_QT_MINGW:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane/qt-6.4.2-mingw}
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$runtime");$(windows_path "$pthread")"

# Several tests may start at once on a new prefix; one makes it. A prefix
# made before the fonts were put in gets them too.
ready=$WINEPREFIX/korvane-ready
fonts=$WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf
if [ ! -f "$ready" ] || [ ! -f "$fonts" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$ready" ]; then
        "$wine" wineboot --init >/dev/null 2>&1
    fi
    if [ ! -f "$fonts" ]; then
        bash "$(dirname "$0")/wine-fonts.sh" "$WINEPREFIX"
    fi
    : >"$ready"
    exec 9>&-
fi
exec "$wine" "$@"
