# The Debian package, built by `cpack -G DEB` in a build directory
# (scripts/package.sh does it all). Nothing here runs in an ordinary build.
set(CPACK_PACKAGE_NAME korvane)
# The maintainer is the one the About box names.
set(CPACK_PACKAGE_VENDOR "Разработчики Korvane")
set(CPACK_PACKAGE_CONTACT "Разработчики Korvane <korvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the header of MetaTrader history files")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane is a small desktop editor, with a Russian user interface, for the\n"
    "fixed 384-byte header at the start of MetaTrader history files. It shows\n"
    "the header's fields in one window, lets you change any of them and writes\n"
    "the header back in place, into the same file or another one. The bar data\n"
    "after the header are never read or changed.\n"
    "\n"
    "The file manager offers Korvane for *.hst and *.fxt files, and\n"
    "`korvane FILE` opens a file from the command line. `korvane --show` and\n"
    "`korvane --set` print and set header fields of many files from a terminal\n"
    "or a script, with no window and no display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
# The modes Debian expects, whatever the umask of whoever builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the linked libraries (Qt Widgets, Gui, Core, the C++
# runtime); the platform plugins and Qt's Russian texts are loaded at run time,
# so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# Packed relative relocations (cmake/StartOrder.cmake) need the loader of
# glibc 2.36, a version need with no symbol, which dpkg-shlibdeps passes over.
if(KORVANE_PACK_RELATIVE_RELOCS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.36)")
endif()

include(CPack)
