# Sourced by the scripts beside it (the Windows ones source wine.sh after
# it): works from the repository's root. The build folders and settings are
# the presets' (CMakePresets.json).
set -euo pipefail
script=$(realpath "$0")
script_args=("$@")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Root's tools (runuser, ldconfig, locale-gen, mkntfs) for every script and
# what it starts: under `su -c` root keeps the user's PATH, which lacks them.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

# Installs what is missing for the groups (or packages) named, see
# scripts/setup.sh. Only that needs root: run as root (su, sudo) in a
# checkout that belongs to someone else, the script then starts again as its
# owner, so that the build folders stay theirs.
install_for() {
    # On standard error, so that what a script's program prints stays alone
    # on standard output.
    bash scripts/setup.sh "$@" >&2
    [ "$(id -u)" -eq 0 ] || return 0
    local owner
    owner=$(stat -c %U .)
    if [ "$owner" != root ] && [ "$owner" != UNKNOWN ]; then
        echo "Building as $owner, who owns $PWD: root only installs the packages." >&2
        exec runuser -u "$owner" -- bash "$script" "${script_args[@]}"
    fi
}

# Stops with the fix in one line when the build folder $1 (or something in it)
# is not the user's to write, as one left by an earlier run as root is.
check_writable() {
    local dir=$1 blocker user fix
    user=$(id -un)
    if [ -e "$dir" ]; then
        blocker=$(find "$dir" \( ! -writable -o ! -readable \) -print -quit 2>/dev/null || true)
    elif [ ! -w . ]; then
        blocker=.
    else
        return 0
    fi
    [ -n "$blocker" ] || return 0
    fix="chown -R $user: $(realpath "$dir")"
    [ "$blocker" = . ] && fix="chown $user: $PWD"
    fix=$(bash scripts/setup.sh --root-command "$fix")
    echo "$blocker belongs to $(stat -c %U "$blocker"), not to $user (an earlier run as root?): run  $fix  or remove $dir as root, then this command again." >&2
    exit 1
}

# The preset $1 as this run builds it: under CI (CI=true) its variant $1-ci,
# where compiler warnings are errors.
preset() {
    if [ "${CI:-}" = true ]; then echo "$1-ci"; else echo "$1"; fi
}

# Configures the build folder $1 with the preset $2 (and any cmake arguments
# after it), quietly: what cmake says (its searches, "Could NOT find" for
# what Korvane does not need) goes to $1/configure.log, shown if it fails.
configure() {
    local dir=$1 name=$2
    mkdir -p "$dir"
    if ! cmake --preset "$name" -B "$dir" "${@:3}" >"$dir/configure.log" 2>&1; then
        tail -n 25 "$dir/configure.log" >&2
        echo "Configuring $dir failed: cmake's whole output is in $(realpath "$dir")/configure.log" >&2
        exit 1
    fi
}

# Configures (quietly, as above), builds and tests the build folder $1 with
# the preset $2 (as preset names it), the tests on every core unless
# CTEST_PARALLEL_LEVEL says otherwise.
workflow() {
    local name
    name=$(preset "$2")
    configure "$1" "$name"
    cmake --build --preset "$name"
    CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)} ctest --preset "$name"
}
