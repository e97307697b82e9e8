# Sourced by the scripts beside it (the Windows ones source wine.sh after
# it): works from the repository's root. The build folders and settings are
# the presets' (CMakePresets.json).
set -euo pipefail
script=$(realpath "$0")
script_args=("$@")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Installs what is missing for the groups (or packages) named, see
# scripts/setup.sh. Only that needs root: run as root (su, sudo) in a
# checkout that belongs to someone else, the script then starts again as its
# owner, so that the build folders stay theirs.
install_for() {
    bash scripts/setup.sh "$@"
    [ "$(id -u)" -eq 0 ] || return 0
    local owner
    owner=$(stat -c %U .)
    if [ "$owner" != root ] && [ "$owner" != UNKNOWN ]; then
        echo "Building as $owner, who owns $PWD: root only installs the packages."
        PATH=$PATH:/usr/sbin:/sbin exec runuser -u "$owner" -- bash "$script" "${script_args[@]}"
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

# Configures, builds and tests with the workflow preset $1 (as preset names
# it), the tests on every core unless CTEST_PARALLEL_LEVEL says otherwise.
workflow() {
    CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)} cmake --workflow --preset "$(preset "$1")"
}
