# Sourced by the Windows scripts (after lib.sh) and by cmake/wine-run.sh: where
# Qt for Windows lives, how Wine is set up and how a script moves onto a
# virtual X display, each written once. Defines functions only.

# Qt for Windows is built from the qt6-base source package that the Linux
# build's qt6-base-dev comes from, into a cache folder named by its version.
qt_source_version() {
    dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null ||
        { echo "qt6-base-dev is not installed: bash scripts/setup.sh" >&2; return 1; }
}
qt_mingw_dir() {
    if [ -n "${KORVANE_QT_MINGW:-}" ]; then
        echo "$KORVANE_QT_MINGW"
        return
    fi
    local version
    version=$(qt_source_version) || return 1
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/korvane/qt-${version%%[+~-]*}-mingw"
}

# Where the DLLs a Windows program of the build imports come from, besides
# Windows itself: the Windows Qt in $1 and MinGW's C++ and thread runtimes.
windows_dll_dirs() {
    local gxx=x86_64-w64-mingw32-g++-posix
    echo "$1/bin"
    dirname "$($gxx -print-file-name=libstdc++-6.dll)"
    dirname "$($gxx -print-file-name=libwinpthread-1.dll)"
}

# A value from the Windows build's CMake cache (run from the repository's
# root), and the Windows Qt that build uses.
windows_cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" build-windows/CMakeCache.txt
}
windows_qt() {
    local dir
    dir=$(windows_cache_value Qt6_DIR)
    echo "${dir%/lib/cmake/Qt6}"
}

# Wine quiet in the prefix $1: no debug output, no Mono or Gecko prompts, no
# Linux menu entries made from Start-menu shortcuts, and nothing on Wine's path
# (a caller that wants the Windows Qt there sets WINEPATH afterwards).
wine_env() {
    export WINEPREFIX=$1 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset WINEPATH
}

# Wine's loader itself: the `wine` shell wrapper adds its own start to each run.
wine_loader() {
    if command -v wine64; then
        return
    elif [ -x /usr/lib/wine/wine64 ]; then
        echo /usr/lib/wine/wine64
    else
        echo wine
    fi
}

# Makes $WINEPREFIX on first use, with Wine's fonts; when several programs
# start at once on a new prefix (CTest's), one makes it. A prefix made before
# the fonts were put in gets them too.
wine_prefix() {
    local ready=$WINEPREFIX/korvane-ready fonts=$WINEPREFIX/drive_c/windows/Fonts
    [ -f "$ready" ] && [ -f "$fonts/tahoma.ttf" ] && return
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [ -f "$ready" ] || "$(wine_loader)" wineboot --init >/dev/null 2>&1
        # Wine's own fonts (Debian's fonts-wine) go where Windows keeps Tahoma,
        # the face Wine gives "MS Shell Dlg 2". This Wine does not load them
        # from its data folder; without them Qt falls back to the first face it
        # lists, DejaVu Math TeX Gyre, whose lines GDI makes 47 px high at 8 pt:
        # a line edit's text falls outside the field.
        if [ ! -f "$fonts/tahoma.ttf" ]; then
            [ -f /usr/share/wine/fonts/tahoma.ttf ] ||
                { echo "Wine's fonts are missing: bash scripts/setup.sh windows" >&2; exit 1; }
            cp -n /usr/share/wine/fonts/*.ttf "$fonts/"
        fi
        : >"$ready"
    ) 9>"$WINEPREFIX.lock"
}

# The calling script (lib.sh's $script) runs again on a virtual X display of
# its own, screen $1 ("1024x768x24 -dpi 96"): on_display is false until then,
# so what comes before the restart (building, packing) runs once.
# shellcheck disable=SC2154 # $script and $script_args are lib.sh's
on_display() {
    [ "${KORVANE_DISPLAY_FOR:-}" = "$script" ]
}
# shellcheck disable=SC2154
restart_on_display() {
    KORVANE_DISPLAY_FOR=$script exec xvfb-run -a -s "-screen 0 $1" bash "$script" "${script_args[@]}"
}
