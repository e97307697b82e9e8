# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# which Qt needs). Used both to build Qt itself and to build Korvane.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLE}-windres)

# The Windows Qt that scripts/windows.sh builds, used only once its stamp
# says the build finished (and so never while Qt itself is being built). Its
# folder is named where the scripts name it; the environment carries it on
# to the try-compile projects, which read this file again.
if(NOT KORVANE_QT_MINGW)
    if(NOT DEFINED ENV{KORVANE_QT_MINGW})
        execute_process(
            COMMAND bash -c "source \"$0\" && qt_mingw_dir" "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh"
            OUTPUT_VARIABLE qt_mingw OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "No folder for Qt for Windows: is qt6-base-dev installed?")
        endif()
        set(ENV{KORVANE_QT_MINGW} "${qt_mingw}")
    endif()
    set(KORVANE_QT_MINGW "$ENV{KORVANE_QT_MINGW}")
endif()

# Libraries, headers and packages only from the Windows side, never the host's
# Linux Qt; programs (moc, rcc) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLE})
if(EXISTS "${KORVANE_QT_MINGW}/korvane-qt.stamp")
    list(APPEND CMAKE_FIND_ROOT_PATH "${KORVANE_QT_MINGW}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
