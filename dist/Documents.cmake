# The manual pages, English and Russian, and the licence and release notes
# under share/doc/korvane, compressed as Debian wants them. Made when CMake
# configures, so installing and packaging need no build step of their own.
find_program(KORVANE_GZIP gzip REQUIRED)

# The latest release in the changelog is the project's version, and its
# date is the manual pages' date.
file(STRINGS changelog latest LIMIT_COUNT 1 ENCODING UTF-8)
if(NOT latest MATCHES "^korvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "dist/changelog begins with '${latest}', not with version ${PROJECT_VERSION}")
endif()
file(STRINGS changelog signed REGEX "^ -- " LIMIT_COUNT 1 ENCODING UTF-8)
if(NOT signed MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "dist/changelog: no date in '${signed}'")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^(.)$" "0\\1" month ${month})
string(REGEX REPLACE "^(.)$" "0\\1" day ${day})
set(KORVANE_RELEASE_DATE ${year}-${month}-${day})

# gzip -n: no name or time stamp in the file, so a rebuild gives the same bytes.
function(korvane_gzip source name result)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    execute_process(COMMAND ${KORVANE_GZIP} -9nc ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    set(${result} ${compressed} PARENT_SCOPE)
endfunction()

foreach(language IN ITEMS en ru)
    set(page korvane.1)
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
    if(NOT language STREQUAL en)
        set(page korvane.${language}.1)
        set(destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endif()
    configure_file(man/${page}.in ${page} @ONLY)
    korvane_gzip(${CMAKE_CURRENT_BINARY_DIR}/${page} ${page} compressed)
    install(FILES ${compressed} DESTINATION ${destination} RENAME korvane.1.gz)
endforeach()

# A package built from its own sources: Debian calls it native and wants
# changelog.gz (no .Debian).
korvane_gzip(${CMAKE_CURRENT_SOURCE_DIR}/changelog changelog compressed)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/korvane)
install(FILES ${compressed} DESTINATION ${docdir})
install(FILES copyright DESTINATION ${docdir})
