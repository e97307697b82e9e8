#!/usr/bin/env bash
# Cross-builds Korvane for 64-bit Windows and runs every test under Wine.
#
# The first run also builds Qt's qtbase for Windows from Debian's own qt6-base
# source package (the very Qt version the Linux build uses) into a cache
# outside the repo; later runs reuse it:
#   KORVANE_QT_MINGW  the cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/korvane/qt-VERSION-mingw)
#   KORVANE_QT_JOBS   parallel jobs for the Qt build (default: all cores)
#   KORVANE_JOBS      parallel jobs for Korvane's build and tests (default: all cores)
# Options: --qt-only builds the cache and stops; --no-test skips the tests.
source "$(dirname "$0")/lib.sh"
source scripts/wine.sh
repo=$PWD

qt_only=false
run_tests=true
for arg in "$@"; do
    case $arg in
        --qt-only) qt_only=true ;;
        --no-test) run_tests=false ;;
        *) echo "usage: $0 [--qt-only] [--no-test]" >&2; exit 2 ;;
    esac
done

install_for windows
check_writable build-windows

qt_source_version=$(qt_source_version)
KORVANE_QT_MINGW=$(qt_mingw_dir)
export KORVANE_QT_MINGW
qt_jobs=${KORVANE_QT_JOBS:-$(nproc)}
jobs=${KORVANE_JOBS:-$(nproc)}

qt_configure=(
    -release -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-feature-sql -no-feature-network
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -no-icu
)
# Debian's source has no wintab.h, which tablet support needs.
qt_cmake=(-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_tabletevent=OFF)
qt_stamp=$KORVANE_QT_MINGW/korvane-qt.stamp
qt_stamp_text="qt6-base $qt_source_version ${qt_configure[*]} ${qt_cmake[*]}"

# The machine's apt sources as deb-src lines, in a list and state folder of our
# own: the system's apt configuration stays as it is.
fetch_qt_source() {
    local into=$1 apt=$1/apt f
    mkdir -p "$apt"/sources.list.d "$apt"/lists/partial "$apt"/archives/partial
    : >"$apt/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '/^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb" || $i == "deb-src") { print "Types: deb-src"; next } }
             { print }' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    local options=(
        -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache::Archives="$apt/archives"
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    )
    # apt's download user could not write into our private folder.
    [ "$(id -u)" -eq 0 ] && options+=(-o APT::Sandbox::User=root)
    apt-get "${options[@]}" -qq update
    (cd "$into" && apt-get "${options[@]}" -qq source "qt6-base=$qt_source_version")
}

# A line a minute, while this script runs, on the Qt build in $1: how far it
# is, with the share of Ninja's steps done ("[done/all]" lines in its log).
qt_progress() {
    local work=$1 start=$2 next=$((SECONDS + 60)) log=$1/build.log step finished all state
    while kill -0 $$ 2>/dev/null; do
        sleep 1
        [ $SECONDS -ge $next ] || continue
        next=$((next + 60))
        step=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1 || true)
        if grep -q '^-- Install configuration' "$log" 2>/dev/null; then
            state="installing"
        elif [ -n "$step" ]; then
            IFS=/ read -r finished all <<<"${step//[][]/}"
            state="$((100 * finished / all))% built ($finished of $all steps)"
        elif [ -d "$work/build" ]; then
            state="configuring"
        else
            state="fetching the source"
        fi
        echo "  Qt for Windows: $state after $(( (SECONDS - start) / 60 )) min; log: $log"
    done
}

# The stamp is written last, after a complete install: a cache without it (an
# interrupted build or install) is removed and built again.
build_qt() {
    if [ -f "$qt_stamp" ] && [ "$(cat "$qt_stamp")" = "$qt_stamp_text" ]; then
        return
    fi
    local work=$KORVANE_QT_MINGW.work start=$SECONDS
    local log=$work/build.log  # kept in the cache once the build succeeds
    echo "Building Qt $qt_source_version for Windows into $KORVANE_QT_MINGW (log: $log)"
    rm -rf "$KORVANE_QT_MINGW"
    mkdir -p "$work"
    : >"$log"
    trap 'echo "The Qt build failed; its log: $log" >&2' ERR
    qt_progress "$work" "$start" &
    local reporter=$!
    (
        source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
        if [ -z "$source" ]; then
            fetch_qt_source "$work"
            source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
        fi
        mkdir -p "$work/build"
        cd "$work/build"
        "$source/configure" -prefix "$KORVANE_QT_MINGW" "${qt_configure[@]}" -- \
            -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" "${qt_cmake[@]}"
        cmake --build . --parallel "$qt_jobs"
        cmake --install .
    ) >>"$log" 2>&1
    kill "$reporter"
    mv "$log" "$KORVANE_QT_MINGW/korvane-qt-build.log"
    printf '%s\n' "$qt_stamp_text" >"$qt_stamp"
    trap - ERR
    rm -rf "$work"
    echo "Qt for Windows built in $((SECONDS - start)) s"
}

build_qt
$qt_only && exit 0

start=$SECONDS
configure build-windows "$(preset windows)"
cmake --build --preset windows --parallel "$jobs"
echo "Korvane for Windows built in $((SECONDS - start)) s: build-windows/korvane.exe"
if $run_tests; then
    start=$SECONDS
    # Under load Wine now and then leaves a finished program hanging at its
    # exit, which a test sees as no output; a test that fails is run once more
    # (ctest prints both runs).
    ctest --preset windows -j "$jobs" --repeat until-pass:2
    echo "Tests under Wine took $((SECONDS - start)) s"
fi
bash scripts/windows-package.sh
