#!/usr/bin/env bash
# Photographs the Windows build under Wine on a virtual X display, the way a
# Windows user gets it: the programs run from a copy of the portable
# package's folder (Qt's DLLs, plugins and Russian texts beside them), in a
# Russian Wine prefix of their own with Wine's fonts.
#  - window.png, window-bottom.png, confirm.png, save-failed.png, the
#    apply-*.png of «Применить к файлам...», the compare*.png of «Сравнить
#    с файлом...» and the undo-*.png of «Отменить последнюю запись...»: the
#    same pictures
#    tools/screenshots.cpp takes on Linux, of the window's contents;
#  - file-dialog.png: the screen under Open's dialog, which on Windows is the
#    system's own (Wine's);
#  - open-failed.png: the screen under the message of a file named on the
#    command line that is missing.
# The pictures go into the folder given (default build-windows/screenshots);
# window.png also replaces docs/window-windows.png, the README's picture.
source "$(dirname "$0")/lib.sh"
source scripts/wine.sh
repo=$PWD
out=$(realpath -m "${1:-build-windows/screenshots}")
build=$repo/build-windows

if ! on_display; then
    install_for windows xserver windows-display
    [ -f "$build/build.ninja" ] || configure "$build" "$(preset windows)"
    cmake --build "$build" --target korvane_screenshots --parallel "${KORVANE_JOBS:-$(nproc)}"
    bash scripts/windows-package.sh >/dev/null
    restart_on_display "1024x768x24 -dpi 96"
fi

version=$(windows_cache_value CMAKE_PROJECT_VERSION)
qt=$(windows_qt)
work=$build/screenshots-run
rm -rf "$work"
mkdir -p "$work" "$out"
app=$work/app
cp -r "$build/package/korvane-$version-windows-x64" "$app"
cp "$build/korvane_screenshots.exe" "$qt/bin/Qt6Test.dll" "$app/"

export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
wine_env "$work/wineprefix"
wine_prefix
windows_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

wine "$(windows_path "$app/korvane_screenshots.exe")" "$(windows_path "$out")" 2>&1 |
    grep -E '^(wrote|could not)' || true

# A few history files for the dialog to list; it opens in the current folder.
data=$work/data
mkdir -p "$data"
head -c $((384 + 60 * 6172)) /dev/zero >"$data/EURUSD60.hst"
head -c $((384 + 60 * 1500)) /dev/zero >"$data/GBPUSD1440.hst"
head -c $((728 + 52 * 100)) /dev/zero >"$data/EURUSD60_0.fxt"

# Starts korvane.exe with the arguments, presses the keys $3 in its window
# (none: ""), waits for a window titled $1, presses the keys $4 there and
# photographs the screen into $2.
shoot() {
    local title=$1 picture=$2 keys=$3 then=$4 main wid
    shift 4
    (cd "$data" && wine "$(windows_path "$app/korvane.exe")" "$@" >/dev/null 2>&1) &
    main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvane$' | head -n 1)
    if [ -n "$keys" ]; then
        sleep 1
        xdotool windowfocus --sync "$main" key "$keys"
    fi
    # Another window than the main one (a message box has its title too).
    wid=
    for _ in $(seq 120); do
        wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -vx "$main" | head -n 1) || true
        [ -n "$wid" ] && break
        sleep 0.5
    done
    sleep 1
    if [ -n "$wid" ] && [ -n "$then" ]; then
        # shellcheck disable=SC2086  # the keys, one word each
        xdotool windowfocus --sync "$wid" key $then
        sleep 1
    fi
    import -window root "$out/$picture"
    echo "wrote $out/$picture${wid:+ (window \"$title\")}"
    if [ -z "$wid" ]; then
        echo "no window \"$title\" appeared" >&2
        missing=$((missing + 1))
    fi
    wineserver -k || true
    wait || true
}
missing=0
shoot '^Выберите файл для перезаписи$' file-dialog.png ctrl+o ''
# The message box, its details opened.
shoot '^Korvane$' open-failed.png '' 'Tab space' "$(windows_path "$data")\\missing.hst"

cp "$out/window.png" docs/window-windows.png
[ "$missing" -eq 0 ]
