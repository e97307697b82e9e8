#!/usr/bin/env bash
# Checks the packages that scripts/windows-package.sh made, under Wine on a
# virtual X display, in a fresh Wine prefix of their own
# (build-windows/package-check/wineprefix), with no Windows Qt on Wine's path:
#  - the installer runs silently (/S) for the user and puts every packed file,
#    the Start-menu entry, the uninstall entry and the Open-with entries in
#    place, leaving the user's default program for .hst as it was;
#  - the installed korvane.exe shows its window and reads Qt's Russian texts
#    from beside itself; the unpacked zip does the same;
#  - the silent uninstaller takes away every file and registry key the
#    installer made: the prefix's files and keys are as before the install.
# The screenshots are left in build-windows/package-check/*.png.
source "$(dirname "$0")/lib.sh"
source scripts/wine.sh
repo=$PWD

if ! on_display; then
    install_for windows xserver windows-display
    restart_on_display 1280x1024x24
fi

build=$repo/build-windows
version=$(windows_cache_value CMAKE_PROJECT_VERSION)
setup=$build/package/korvane-$version-setup.exe
zip=$build/package/korvane-$version-windows-x64.zip
stage=$build/package/korvane-$version-windows-x64
for artefact in "$setup" "$zip"; do
    [ -f "$artefact" ] || { echo "$artefact is missing: run scripts/windows-package.sh" >&2; exit 1; }
done

work=$build/package-check
rm -rf "$work"
mkdir -p "$work"
# No Windows Qt on Wine's path: the packages bring their own.
wine_env "$work/wineprefix"

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        failed=$((failed + 1))
    fi
}
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
# Wine's text output ends its lines with CR.
wine_text() { wine "$@" 2>/dev/null | tr -d '\r'; }

# Each file of the prefix's C: drive, and each registry key, as a sorted list
# (Wine writes the registry out when its server stops).
snapshot() {
    wineserver -w
    (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 | sort) >"$work/$1.files"
    cat "$WINEPREFIX"/{system,user,userdef}.reg | sed -n 's/^\(\[[^]]*\]\).*/\1/p' | sort >"$work/$1.keys"
}

# The Windows programs and DLLs packed, and those (not Wine's own) that a
# trace shows loaded, each relative to FOLDER when inside it.
packed_programs() {
    (cd "$stage" && find . -type f \( -name '*.exe' -o -name '*.dll' \) | sed 's|^\./||; s|/|\\|g' | LC_ALL=C sort | paste -sd ' ')
}
loaded_from() {
    sed -n 's/.*loaddll:build_module Loaded L"\(.*\)" at [0-9A-Fa-f]*: native$/\1/p' "$2" |
        sed 's/\\\\/\\/g' | while read -r path; do
            printf '%s\n' "${path#"$1\\"}"
        done | LC_ALL=C sort | paste -sd ' '
}

# Starts Korvane (LABEL FOLDER COMMAND...), waits for its window, photographs
# it with a field's context menu open, and checks that Qt's Russian texts came
# from the program's folder. Then ends it.
look_at() {
    local label=$1 folder=$2 started wid
    shift 2
    started=$(milliseconds)
    WINEDEBUG=trace+file,+loaddll wine "$@" >"$work/$label.trace" 2>&1 &
    wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvane$' | head -n 1) || true
    check "$label: korvane.exe shows its window" test -n "$wid"
    if [ -n "$wid" ]; then
        echo "    window after $(($(milliseconds) - started)) ms"
        sleep 1
        import -window root "$work/$label.png"
        # The first field, "Версия": its menu is Qt's own, in Russian when
        # qtbase_ru.qm was loaded.
        xdotool mousemove --window "$wid" 230 43 click 3
        sleep 1
        import -window root "$work/$label-menu.png"
    fi
    # Wine's trace doubles each backslash.
    # shellcheck disable=SC1003
    local qm='\\?\'"$folder"'\translations\qtbase_ru.qm'
    check "$label: Qt's Russian texts read from $folder\\translations" \
        grep -aqF "CreateFileW L\"${qm//\\/\\\\}\"" "$work/$label.trace"
    check "$label: every program and DLL packed is the one loaded, none from elsewhere" \
        equals "$(loaded_from "$folder" "$work/$label.trace")" "$(packed_programs)"
    wineserver -k || true
    wait || true
    rm -f "$work/$label.trace"
}

started=$(milliseconds)
wine_prefix
echo "Fresh Wine prefix in $(($(milliseconds) - started)) ms"
# A default program the user chose for .hst; the installer must leave it.
wine reg add 'HKCU\Software\Classes\.hst' /ve /d Other.hst /f >/dev/null 2>&1
snapshot before

started=$(milliseconds)
status=0
wine "$setup" /S || status=$?
check "installer exits with 0" test $status -eq 0
wineserver -w
echo "Installed in $(($(milliseconds) - started)) ms"

local_app_data=$(wine_text cmd /c echo '%LOCALAPPDATA%')
programs=$(wine_text cmd /c echo '%APPDATA%')'\Microsoft\Windows\Start Menu\Programs'
install_dir=$local_app_data'\Programs\Korvane'
install_unix=$(wine_text winepath -u "$install_dir")
install_unix=${install_unix%/}
shortcut_unix=$(wine_text winepath -u "$programs\\Korvane.lnk")

drive_c=$(realpath "$WINEPREFIX/drive_c")
programs_folder=./$(realpath --relative-to="$drive_c" "$install_unix/..")
temp_folder=./$(realpath --relative-to="$drive_c" "$(wine_text winepath -u "$(wine_text cmd /c echo '%TEMP%')")")

installed_all() {
    local file status=0
    while read -r file; do
        cmp -s "$stage/$file" "$install_unix/$file" || { echo "    not installed: $file"; status=1; }
    done < <(cd "$stage" && find . -type f | sed 's|^\./||')
    return $status
}
check "every packed file installed in $install_dir" installed_all
check "installer adds only the uninstaller beside them" \
    test "$(cd "$install_unix" && find . -type f | wc -l)" -eq $(($(cd "$stage" && find . -type f | wc -l) + 1)) -a -f "$install_unix/uninstall.exe"
check "Start-menu shortcut" test -f "$shortcut_unix"

# reg query prints "    NAME    REG_TYPE    DATA".
value() { wine_text reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
default_value() {
    wine_text reg query "$1" /ve | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p' | sed 's/^(value not set)$//'
}
equals() { [ "$1" = "$2" ] || { echo "    '$1' is not '$2'"; return 1; }; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
check "uninstall entry: name, version, publisher" equals \
    "$(value "$uninstall_key" DisplayName)|$(value "$uninstall_key" DisplayVersion)|$(value "$uninstall_key" Publisher)" \
    "Korvane|$version|Korvane developers"
check "uninstall entry: uninstaller, quiet uninstaller, folder, icon" equals \
    "$(value "$uninstall_key" UninstallString)|$(value "$uninstall_key" QuietUninstallString)|$(value "$uninstall_key" InstallLocation)|$(value "$uninstall_key" DisplayIcon)" \
    "\"$install_dir\\uninstall.exe\"|\"$install_dir\\uninstall.exe\" /S|$install_dir|$install_dir\\korvane.exe,0"
check "uninstall entry: no modify, no repair, estimated size in KiB" equals \
    "$(value "$uninstall_key" NoModify)|$(value "$uninstall_key" NoRepair)|$(($(value "$uninstall_key" EstimatedSize)))" \
    "0x1|0x1|$(find "$install_unix" -type f -printf '%s\n' | awk '{ bytes += $1 } END { print int(bytes / 1024) }')"
app_key='HKCU\Software\Classes\Applications\korvane.exe'
check "Open with: the program, its command and types" equals \
    "$(value "$app_key" FriendlyAppName)|$(default_value "$app_key\\shell\\open\\command")|$(value "$app_key\\SupportedTypes" .hst)|$(value "$app_key\\SupportedTypes" .fxt)" \
    "Korvane|\"$install_dir\\korvane.exe\" \"%1\"||"
for ext in .hst .fxt; do
    check "Open with: offered for $ext" equals \
        "$(wine_text reg query "HKCU\\Software\\Classes\\$ext\\OpenWithProgids" /v Korvane.HistoryFile | grep -c Korvane.HistoryFile)|$(wine_text reg query "HKCU\\Software\\Classes\\$ext\\OpenWithList\\korvane.exe" | grep -c korvane.exe)" \
        "1|1"
done
check "Open with: the user's default program for .hst kept" equals "$(default_value 'HKCU\Software\Classes\.hst')" Other.hst
check "Open with: no default program set for .fxt" equals "$(default_value 'HKCU\Software\Classes\.fxt')" ""

check "korvane.exe carries its icon and version $version" equals \
    "$(x86_64-w64-mingw32-windres -i "$install_unix/korvane.exe" -O rc | grep -cE 'RT_GROUP_ICON|VALUE "(File|Product)Version", "'"$version"'"')" 3
# Through the Start-menu shortcut, which must lead to the installed program.
look_at installed "$install_dir" start /unix "$shortcut_unix"

# `korvane` typed in cmd in the program's folder is korvane.com, the console
# companion: cmd waits for it and passes on its exit status and its Russian
# texts (UTF-8 into a pipe).
sample=$work/sample.hst
# A history header: zeros but for the symbol ЕВРО in Windows-1251 and the period 60.
head -c 384 /dev/zero >"$sample"
printf '\xc5\xc2\xd0\xce\0\0\0\0\0\0\0\0' | dd of="$sample" bs=1 seek=68 conv=notrunc status=none
printf '\x3c\0\0\0\0\0\0\0' | dd of="$sample" bs=1 seek=80 conv=notrunc status=none
sample_dos=$(wine_text winepath -w "$sample")
companion() { (cd "$install_unix" && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine cmd /c korvane "$@" 2>&1; echo "status=$?") | tr -d '\r'; }
shown=$(companion --show "$sample_dos")
check "korvane.com: --show prints Russian texts and exits with 0" \
    grep -q "^Symbol *ЕВРО$" <<<"$shown"
check "korvane.com: --show of every file exits with 0" grep -q '^status=0$' <<<"$shown"
check "korvane.com: a misuse exits with 2 and says why" equals \
    "$(companion --set Символы=1 "$sample_dos" | sed -n '1p;$p' | paste -sd '|')" "korvane: нет поля «Символы»; может быть, «Символ»?|status=2"
check "korvane.com: --set writes and exits with 0" equals \
    "$(companion --set Spred=20 "$sample_dos" | paste -sd '|')" "$sample_dos: записан|status=0"
check "korvane.com: a file that cannot be read exits with 1" \
    grep -q '^status=1$' <<<"$(companion --show "$sample_dos.missing")"
# In a console (a pseudo-terminal, so that Wine's console is a real one),
# cmd's own tools read a pipe or a file in the console's code page: after
# chcp 65001 they show the UTF-8 the program wrote; in 866 the same bytes
# read «╨Х╨Т╨а╨Ю», as they would from any program.
in_console() {
    (cd "$install_unix" && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
        script -qec "wine cmd /c 'chcp $1 >nul & korvane --show $sample_dos $2'" /dev/null </dev/null 2>&1) | tr -d '\r'
}
check "cmd after chcp 65001: korvane --show | more shows the Cyrillic" \
    grep -q "Symbol *ЕВРО" <<<"$(in_console 65001 '| more')"
check "cmd after chcp 65001: korvane --show > file, then type, shows the Cyrillic" \
    grep -q "Symbol *ЕВРО" <<<"$(in_console 65001 "> $(wine_text winepath -w "$work")\\shown.txt & type $(wine_text winepath -w "$work")\\shown.txt")"
check "cmd in 866: the pipe's UTF-8 read as 866, as cmd's tools read any" \
    grep -q "Symbol *╨Х╨Т╨а╨Ю" <<<"$(in_console 866 '| more')"

# The README's examples with patterns, typed in cmd as they are, in a folder
# of history files: cmd hands *.hst over and korvane expands it.
data=$work/data
mkdir -p "$data"
for name in EURUSD1.hst EURUSD60.hst GBPUSD60.hst; do cp "$sample" "$data/$name"; done
data_dos=$(wine_text winepath -w "$data")
typed() { (cd "$data" && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine cmd /c "set PATH=%PATH%;$install_dir& $1" 2>&1; echo "status=$?") | tr -d '\r'; }
typed 'korvane --show --json *.hst > headers.json' >/dev/null
check "cmd: korvane --show --json *.hst > headers.json holds the three files" equals \
    "$(tr -d '\r' <"$data/headers.json" | sed -n 's/^ *"file": "\(.*\)",$/\1/p' | paste -sd '|')" \
    "$(for name in EURUSD1 EURUSD60 GBPUSD60; do echo "${data_dos//\\/\\\\}\\\\$name.hst"; done | paste -sd '|')"
check "cmd: --set --dry-run EURUSD*.hst tells both and writes nothing" equals \
    "$(typed 'korvane --set Spred=20 --set Comiss=0.5 --set ComissType=Pips --dry-run EURUSD*.hst' | grep -v '^  ' | paste -sd '|')|$(cat "$data"/*.hst | md5sum)" \
    "$data_dos\\EURUSD1.hst: будет записан|$data_dos\\EURUSD60.hst: будет записан|status=0|$(cat "$sample" "$sample" "$sample" | md5sum)"
check "cmd: --set EURUSD*.hst writes both, GBPUSD60.hst left alone" equals \
    "$(typed 'korvane --set Spred=20 --set Comiss=0.5 --set ComissType=Pips EURUSD*.hst' | paste -sd '|')|$(cmp -s "$sample" "$data/GBPUSD60.hst" && echo kept)" \
    "$data_dos\\EURUSD1.hst: записан|$data_dos\\EURUSD60.hst: записан|status=0|kept"
check "cmd: a pattern matching nothing is told, exit 1" equals \
    "$(typed 'korvane --show *.fxt' | paste -sd '|')" \
    "korvane: $data_dos\\*.fxt: ни один файл не подходит под этот шаблон|status=1"

# With no option it starts korvane.exe for the window and returns at once.
status=0
(cd "$install_unix" && wine cmd /c korvane >/dev/null 2>&1) || status=$?
check "korvane.com with no option returns 0 while the window stays" test $status -eq 0
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvane$' | head -n 1) || true
check "korvane.com with no option starts korvane.exe's window" test -n "$wid"
wineserver -k || true

portable=$work/portable
unzip -q "$zip" -d "$portable"
portable_dir=$(wine_text winepath -w "$portable/korvane-$version-windows-x64")
look_at portable "$portable_dir" "$portable_dir\\korvane.exe"

started=$(milliseconds)
wine "$install_dir\\uninstall.exe" /S
# The uninstaller runs on from a copy in the temporary folder; Wine's server
# ends when it has.
wineserver -w
echo "Uninstalled in $(($(milliseconds) - started)) ms"
check "uninstaller removes the program's folder" test ! -e "$install_unix"
check "uninstaller removes the Start-menu shortcut" test ! -e "$shortcut_unix"
snapshot after

# The uninstaller's own copy in the temporary folder is removed at the next
# Windows start, which a Wine prefix never has. The user's folder for programs
# stays, as on Windows, which makes it when a program first needs it.
left() { comm -13 "$work/before.$1" "$work/after.$1" | grep -v "^$temp_folder/" || true; }
check "no file or folder left but the uninstaller's temporary copy and $programs_folder" \
    equals "$(left files | paste -sd ' ')" "$programs_folder"
check "no registry key left" equals "$(left keys | paste -sd ' ')" ""
check "Open with: the user's default program for .hst still kept" \
    equals "$(default_value 'HKCU\Software\Classes\.hst')" Other.hst
wineserver -k 2>/dev/null || true

echo "windows-package-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
