#!/usr/bin/env bash
# Installs the Debian packages a script needs, and nothing that is already
# there; quiet when everything is installed. Only this needs root.
# Usage: scripts/setup.sh [GROUP | PACKAGE]...
# What building and running Korvane needs always comes; a group below adds
# what one script needs, and any other name is a package of its own.
#        scripts/setup.sh --root-command COMMAND
# prints how this user runs the shell command COMMAND as root.
# lib.sh puts root's tools on PATH, also under `su -c`.
source "$(dirname "$0")/lib.sh"

# sudo only for a user who may use it: anyone else would be asked for a
# password in vain.
may_sudo() {
    command -v sudo >/dev/null 2>&1 &&
        { sudo -n true 2>/dev/null || id -nG | grep -qwE 'sudo|admin|wheel'; }
}
root_command() {
    if may_sudo; then echo "sudo $1"; else echo "su -c '$1'"; fi
}
if [ "${1:-}" = --root-command ]; then
    root_command "$2"
    exit 0
fi

declare -A group_packages group_purpose
purposes=()
group() {
    group_purpose[$1]=$2
    purposes+=("$2")
    group_packages[$1]="${*:3}"
}
group run      "building and running Korvane" \
               g++ cmake ninja-build qt6-base-dev qt6-translations-l10n
group test     "the tests (locales, time zones; strace, chattr and ntfs-3g for the file-system faults)" \
               locales tzdata strace e2fsprogs ntfs-3g
# Debian's default LLVM, whose clang++ and llvm-symbolizer the presets name.
group sanitize "function names in sanitizer reports (llvm-symbolizer)" \
               llvm
group fuzz     "the fuzzer (clang, its sanitizer runtimes, llvm-symbolizer)" \
               clang libclang-rt-dev llvm
# The X benchmarks watch the server with the DAMAGE extension.
group bench    "the benchmarks (Google Benchmark, Xlib's DAMAGE)" \
               libbenchmark-dev libx11-dev libxdamage-dev
group xserver  "a virtual X server (the window's pictures, the start-up benchmarks)" \
               xvfb xauth
# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies.
group package  "the Debian package and its checks" \
               dpkg-dev file desktop-file-utils lintian
# Qt for Windows is built from Debian's qt6-base source package (dpkg-dev,
# xz-utils, perl unpack it).
group windows  "the Windows build, its tests under Wine and its zip and installer" \
               g++-mingw-w64-x86-64-posix wine64 wine fonts-wine dpkg-dev xz-utils perl nsis zip
group windows-display "driving and photographing the Windows program on a virtual X display" \
               xvfb xauth xdotool x11-utils imagemagick unzip

# Each asked-for package, with the purpose it is listed under.
declare -A purpose_of asked
packages=()
want() {
    local package
    for package in "$@"; do
        [ -n "${purpose_of[$package]:-}" ] && continue
        purpose_of[$package]=$purpose
        packages+=("$package")
    done
}
purpose=${group_purpose[run]}
# shellcheck disable=SC2086 # a group's packages are one word each
want ${group_packages[run]}
for name in "$@"; do
    if [ -n "${group_packages[$name]:-}" ]; then
        asked[$name]=1
        purpose=${group_purpose[$name]}
        # shellcheck disable=SC2086
        want ${group_packages[$name]}
    else
        purpose="asked for"
        want "$name"
    fi
done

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
absent=()
if [ -n "${asked[test]:-}" ]; then
    for name in ru_RU.UTF-8 de_DE.UTF-8 en_US.UTF-8; do
        locale -a 2>/dev/null | grep -qx "${name%.UTF-8}.utf8" || absent+=("$name")
    done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#absent[@]} -eq 0 ] && exit 0

# What is about to happen, in one line and then by purpose.
task=()
[ ${#missing[@]} -gt 0 ] && task+=("installing ${#missing[@]} package$([ ${#missing[@]} -eq 1 ] || echo s)")
[ ${#missing[@]} -gt 0 ] && [ ${#absent[@]} -gt 0 ] && task+=(and)
[ ${#absent[@]} -gt 0 ] && task+=("generating the locale$([ ${#absent[@]} -eq 1 ] || echo s) ${absent[*]}")
plan() {
    local purpose package listed
    for purpose in "${purposes[@]}" "asked for"; do
        listed=()
        for package in "${missing[@]}"; do
            [ "${purpose_of[$package]}" = "$purpose" ] && listed+=("$package")
        done
        [ ${#listed[@]} -gt 0 ] || continue
        if [ "$purpose" = "asked for" ]; then
            echo "  asked for by name: ${listed[*]}"
        else
            echo "  for $purpose: ${listed[*]}"
        fi
    done
}
# Root's command for this very run; setup finds root's tools itself, so a
# plain `su -c` does.
again="bash $(printf '%q' "$script")"
[ $# -gt 0 ] && again+=" $(printf '%q ' "$@")" && again=${again% }
# Ubuntu's root has no password, so there only a user who may use sudo can
# install.
needs_root() {
    {
        echo "setup: ${task[*]} needs root:"
        plan
        echo "Run  su -c '$again'  then this command again (where root has no password, as on Ubuntu: a user in the sudo group runs  sudo $again )."
    } >&2
    exit 1
}
# sudo itself has said why (no terminal to ask in, wrong passwords); what
# works on Debian and Ubuntu alike is sudo again, in a terminal (su -c
# needs root's password, which Ubuntu's root has none of).
sudo_refused() {
    local user
    user=$(id -un)
    if ( : </dev/tty ) 2>/dev/null; then
        echo "setup: sudo did not let $user in: run  sudo $again  with $user's own password (or have a user in the sudo group run it), then this command again." >&2
    else
        echo "setup: sudo has no terminal here to ask for the password: run  sudo $again  in a terminal, then this command again." >&2
    fi
    exit 1
}

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
    how="as root"
elif may_sudo; then
    as_root=(sudo)
    how="as root through sudo"
else
    needs_root
fi
echo "setup: ${task[*]} $how:"
plan
# sudo asks for the password only once the plan is on the screen.
if [ ${#as_root[@]} -gt 0 ] && ! sudo true; then
    sudo_refused
fi

# apt's progress figures (its status lines, on standard output), on a terminal
# on one line that keeps changing; everything else it and dpkg say is dropped.
progress() {
    if [ -t 1 ]; then
        awk -F: '/^(dl|pm)status:/ { printf "\r  %3d%%  %-60.60s", $3, $4; fflush() }
                 END { printf "\r%80s\r", "" }'
    else
        cat >/dev/null
    fi
}

start=$SECONDS
if [ ${#missing[@]} -gt 0 ]; then
    apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -y -o DPkg::Lock::Timeout=600)
    echo "setup: updating the package lists"
    "${apt[@]}" update
    # apt's own sums: what is new, and what has to come over the network.
    new=$("${apt[@]}" --simulate install --no-install-recommends "${missing[@]}" | grep -c '^Inst ' || true)
    bytes=$("${apt[@]}" --print-uris install --no-install-recommends "${missing[@]}" |
        awk '/^\x27/ { sum += $3 } END { print sum + 0 }')
    echo "setup: $new packages with what they need; downloading $(( (bytes + 500000) / 1000000 )) MB"
    "${apt[@]}" -o APT::Status-Fd=1 --download-only install --no-install-recommends "${missing[@]}" | progress
    echo "setup: installing"
    # debconf's note that it has no apt-utils to configure packages early is no news.
    "${apt[@]}" -o APT::Status-Fd=1 install --no-install-recommends "${missing[@]}" \
        2> >(grep -v '^debconf: delaying package configuration' >&2) | progress
fi

# Listed in /etc/locale.gen, so that a later locale-gen keeps them.
if [ ${#absent[@]} -gt 0 ]; then
    echo "setup: generating the locales ${absent[*]}"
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
echo "setup: done in $(( SECONDS - start )) s"
