#!/usr/bin/env bash
# Packs the Windows cross-build (build-windows, made first if it is missing)
# for Windows users, into build-windows/package:
#   korvane-VERSION-windows-x64.zip  portable: unpack anywhere, start korvane.exe
#   korvane-VERSION-setup.exe        installer for the current user (NSIS)
# Both hold the same files: korvane.exe, korvane.com (its console companion
# for --show and --set), the DLLs they load (found from the
# programs' import tables), the windows platform and style plugins and Qt's
# Russian texts. No qt.conf: finding no ..\lib\libQt6Core.a, Qt6Core.dll
# takes the program's folder for Qt's own and finds the plugins and
# translations\qtbase_ru.qm there.
# KORVANE_JOBS: parallel jobs for the build (default: all cores).
source "$(dirname "$0")/lib.sh"
source scripts/wine.sh
repo=$PWD

install_for windows

build=$repo/build-windows
[ -f "$build/build.ninja" ] || configure "$build" "$(preset windows)"
cmake --build "$build" --target korvane korvane_console --parallel "${KORVANE_JOBS:-$(nproc)}"

version=$(windows_cache_value CMAKE_PROJECT_VERSION)
qt=$(windows_qt)
triple=x86_64-w64-mingw32
objdump=$triple-objdump
strip=$triple-strip

# Whatever is in none of these is Windows' own.
mapfile -t dll_dirs < <(windows_dll_dirs "$qt")
find_dll() {
    local dir
    for dir in "${dll_dirs[@]}"; do
        find "$dir" -maxdepth 1 -type f -iname "$1" -print -quit | grep . && return
    done
    return 0
}

# Qt's Russian texts; a Windows Qt built without translations has none, and
# the .qm files are the same on every platform.
qm=$qt/translations/qtbase_ru.qm
[ -f "$qm" ] || qm=/usr/share/qt6/translations/qtbase_ru.qm

name=korvane-$version-windows-x64
out=$build/package
stage=$out/$name
rm -rf "$stage"
mkdir -p "$stage"/platforms "$stage"/styles "$stage"/translations
cp "$build/korvane.exe" "$build/korvane.com" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qm" "$stage/translations/"

# Every DLL the program and its plugins import, and what those import in turn.
pending=(korvane.exe korvane.com platforms/qwindows.dll styles/qwindowsvistastyle.dll)
system_dlls=()
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -e "$stage/$dll" ] && continue
        found=$(find_dll "$dll")
        if [ -n "$found" ]; then
            cp "$found" "$stage/$dll"
            pending+=("$dll")
        else
            system_dlls+=("$dll")
        fi
    done < <("$objdump" -p "$stage/$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
find "$stage" -name '*.exe' -o -name '*.com' -o -name '*.dll' | while read -r binary; do
    "$strip" --strip-unneeded "$binary"
done
echo "From Windows itself: $(printf '%s\n' "${system_dlls[@]}" | sort -fu | paste -sd ' ')"

rm -f "$out/$name.zip"
(cd "$out" && find "$name" | sort | zip -qX -@ "$name.zip")

# The installer's file lists, from the same folder: what it puts in place is
# exactly what its uninstaller takes away. $INSTDIR is NSIS's, not ours.
nsis=$out/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
# shellcheck disable=SC2016
(
    cd "$stage"
    find . -type d | sort | while read -r dir; do
        dir=${dir#.}
        printf 'SetOutPath "$INSTDIR%s"\n' "${dir//\//\\}"
        find ".$dir" -maxdepth 1 -type f | sort | while read -r file; do
            printf 'File "%s"\n' "$stage/${file#./}"
        done
    done >"$nsis/install.nsh"
    {
        find . -type f | sort | while read -r file; do
            file=${file#./}
            printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
        done
        find . -mindepth 1 -type d | sort -r | while read -r dir; do
            dir=${dir#./}
            printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
        done
    } >"$nsis/uninstall.nsh"
)
setup=$out/korvane-$version-setup.exe
makensis -V2 -DVERSION="$version" -DOUTFILE="$setup" -DFILES="$nsis" dist/windows/korvane.nsi

echo
unzip -l "$out/$name.zip"
ls -l "$out/$name.zip" "$setup"
