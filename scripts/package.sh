#!/usr/bin/env bash
# Installs what is missing, builds Korvane in Release, makes the Debian
# package build-package/korvane_<version>_<arch>.deb (or in the build
# directory given as the first argument) and checks it with lintian, which
# must report no error and no warning.
source "$(dirname "$0")/lib.sh"
# dpkg-shlibdeps (dpkg-dev) and file work out the package's dependencies;
# desktop-file-validate checks the menu entry before it goes in.
bash scripts/setup.sh dpkg-dev file desktop-file-utils lintian
desktop-file-validate dist/korvane.desktop
build=${1:-build-package}
# Only the program goes into the package, so only the program is built.
cmake --preset release -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target korvane
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/korvane_*.deb | head -n 1)
lintian --fail-on error,warning "$deb"
echo "$deb"
