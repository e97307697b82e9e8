# Fewer of our own pages resident as the window starts. The kernel maps a
# program's file 64 KiB at a time around each page it touches, so start-up
# code spread through a binary makes most of it resident, and read-only data
# that sits before the unwind tables brings them in too, though they are read
# only when an exception is thrown. So, with GNU ld on ELF:
# - the functions the window's start runs (an order file beside the target,
#   made by scripts/start-order.sh) go first in .text, right after the PLT,
#   with the static initialisers and the C runtime's start;
# - .rodata goes into the first read-only segment, with the symbol and
#   relocation tables the loader reads whole at start anyway;
# - relative relocations are packed (DT_RELR), so that segment is smaller.
# Both are done on the linker's own default script (as `--verbose` prints it
# for these flags); anything else, or a script that does not read as
# expected, links as before.

include(CheckLinkerFlag)

set(KORVANE_START_ORDER OFF)
if(NOT WIN32 AND NOT APPLE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -Wl,--version OUTPUT_VARIABLE linker_version
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND linker_version MATCHES "GNU ld")
        set(KORVANE_START_ORDER ON)
    endif()
endif()
if(KORVANE_START_ORDER)
    # One section per function, so that the linker can place each.
    add_compile_options(-ffunction-sections)
    check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" KORVANE_PACK_RELATIVE_RELOCS)
endif()

# Links `target` (an executable or a module) with its start functions first;
# `order_file` names them, one symbol a line, `#` starting a comment.
function(korvane_start_order target order_file)
    if(NOT KORVANE_START_ORDER)
        return()
    endif()
    if(KORVANE_PACK_RELATIVE_RELOCS)
        target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
    endif()
    # Segments on 64 KiB boundaries, and so the binary loaded on one: the
    # kernel's windows of pages then start where each segment does.
    target_link_options(${target} PRIVATE "LINKER:-z,max-page-size=0x10000")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(kind -pie)
        set(flags ${CMAKE_EXE_LINKER_FLAGS})
    else()
        set(kind -shared)
        set(flags ${CMAKE_MODULE_LINKER_FLAGS})
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(script_flags)
    if(KORVANE_PACK_RELATIVE_RELOCS)
        set(script_flags -Wl,-z,pack-relative-relocs)
    endif()
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/${target}-script-probe)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${kind} ${flags} ${script_flags} -Wl,--verbose -o ${probe}
                    OUTPUT_VARIABLE printed ERROR_QUIET)
    file(REMOVE ${probe})
    string(REGEX MATCH "\n=+\n(.*)\n=+\n" script "${printed}")
    set(script "${CMAKE_MATCH_1}")
    set(rodata "  .rodata         : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n")
    set(before_init "  . = ALIGN(CONSTANT (MAXPAGESIZE));\n  .init           :")
    set(text_start "  .text           :\n  {\n    *(.text.unlikely .text.*_unlikely .text.unlikely.*)\n")
    foreach(piece rodata before_init text_start)
        string(FIND "${script}" "${${piece}}" at)
        if(at EQUAL -1)
            message(STATUS "${target}: the linker's default script reads otherwise; linked as it is")
            return()
        endif()
    endforeach()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${order_file})
    file(STRINGS ${order_file} symbols REGEX "^[^#]")
    set(first "    *(.text.startup .text.startup.*)\n    *(.text.hot .text.hot.*)\n")
    foreach(symbol IN LISTS symbols)
        string(APPEND first "    *(.text.${symbol})\n")
    endforeach()
    string(APPEND first "    *crt1.o(.text .text.*)\n    *crtbegin*.o(.text .text.*)\n")
    if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
        # The rest in a segment of its own, so that the start's pages end
        # where its code does, however large the page cache's folios around
        # it: ld begins a new segment where addresses skip a page (two here,
        # as ld 2.40 needs; address space only, the file has no gap). Only
        # without debug information: valgrind takes an object's .text alone
        # as its code, and would not place the rest.
        string(CONCAT first "${first}"
            "  }\n"
            "  . = ALIGN(CONSTANT (MAXPAGESIZE)) + CONSTANT (MAXPAGESIZE) + (. & (CONSTANT (MAXPAGESIZE) - 1));\n"
            "  .text.rest      :\n  {\n")
    endif()
    string(APPEND first "    *(.text.unlikely .text.*_unlikely .text.unlikely.*)\n")
    string(PREPEND first "  .text           :\n  {\n")
    string(REPLACE "${rodata}" "" script "${script}")
    string(REPLACE "${before_init}" "${rodata}${before_init}" script "${script}")
    string(REPLACE "${text_start}" "${first}" script "${script}")

    set(written ${CMAKE_CURRENT_BINARY_DIR}/${target}-start.ld)
    file(WRITE ${written}.new "${script}\n")
    file(COPY_FILE ${written}.new ${written} ONLY_IF_DIFFERENT)
    file(REMOVE ${written}.new)
    target_link_options(${target} PRIVATE "LINKER:-T,${written}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${written})
endfunction()
