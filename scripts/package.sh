#!/usr/bin/env bash
# Installs what is missing, builds Korvane in Release, makes the Debian
# package build-package/korvane_<version>_<arch>.deb (or in the build
# directory given as the first argument) and checks it with lintian, which
# must report no error and no warning.
source "$(dirname "$0")/lib.sh"
install_for package
build=${1:-build-package}
check_writable "$build"
# The menu entry is checked before it goes in.
desktop-file-validate dist/korvane.desktop
# Only the program goes into the package, so only the program is built.
configure "$build" release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" --target korvane
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/korvane_*.deb | head -n 1)
# lintian warns when it runs as root; here root owns the checkout (the build
# would otherwise run as its owner), so nobody checks a copy.
if [ "$(id -u)" -eq 0 ]; then
    check=$(mktemp -d)
    trap 'rm -rf "$check"' EXIT
    cp "$deb" "$check/"
    chown -R nobody: "$check"
    (cd "$check" && runuser -u nobody -- env HOME="$check" lintian --fail-on error,warning "${deb##*/}")
else
    lintian --fail-on error,warning "$deb"
fi
echo "$deb"
