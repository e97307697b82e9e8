#!/usr/bin/env bash
# Installs what Korvane needs to build, run and test, and nothing that is
# already there. Quiet when everything is installed.
set -euo pipefail

packages=(
    g++ cmake ninja-build
    qt6-base-dev qt6-translations-l10n tzdata
    clang libclang-rt-14-dev libbenchmark-dev strace e2fsprogs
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
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "Installing ${missing[*]} needs root, and there is no sudo. Run this script as root." >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
