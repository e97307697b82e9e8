#!/usr/bin/env bash
# Installs what Korvane needs to build, run and test, and nothing that is
# already there. Quiet when everything is installed.
set -euo pipefail

packages=(
    g++ cmake ninja-build
    qt6-base-dev qt6-translations-l10n tzdata
    clang libclang-rt-14-dev libbenchmark-dev strace e2fsprogs locales
)
# A caller may need more: scripts/package.sh adds the packaging tools.
packages+=("$@")

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    cat >&2 <<TXT
This system has no apt-get. Install these by hand (names as in Debian):
  ${packages[*]}
that is: a C++20 compiler, CMake 3.25 or newer, Ninja, Qt 6.4 or newer
(Core, Gui, Widgets, Test) and Qt's Russian translations.
TXT
    exit 1
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
# The tests run under these locales, so that system error texts really come
# in Russian and German.
locales=(ru_RU.UTF-8 de_DE.UTF-8 en_US.UTF-8)
absent=()
for name in "${locales[@]}"; do
    short=${name%.UTF-8}.utf8
    locale -a 2>/dev/null | grep -qx "$short" || absent+=("$name")
done
[ ${#missing[@]} -eq 0 ] && [ ${#absent[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "Installing ${missing[*]} ${absent[*]} needs root, and there is no sudo. Run this script as root." >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Listed in /etc/locale.gen, so that a later locale-gen keeps them.
if [ ${#absent[@]} -gt 0 ]; then
    echo "Generating locales: ${absent[*]}"
    for name in "${absent[@]}"; do
        line="$name UTF-8"
        if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
            "${as_root[@]}" sed -i "s/^# *$line\$/$line/" /etc/locale.gen
        elif ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
            echo "$line" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
        fi
    done
    "${as_root[@]}" locale-gen >/dev/null
fi
