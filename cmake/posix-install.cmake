# Included by CMakeLists.txt on every system but Windows: where `cmake --install` puts each
# file, and the Debian package that `cpack -G DEB` makes of them.

# Installation: programs in bin/, manual pages in share/man/manN/ (compressed, as Debian
# wants them, with the project's version in their title line), the README and the file
# formats (doc/formats.md) in share/doc/zumcat/, the bash completion in share/bash-completion/completions/. A sibling tool
# adds one line to each list.
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip)

function(zum_install_man_page page)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section "${name}")
  # @PROJECT_VERSION@ in the page becomes the version.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/man-source/${name})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${source} @ONLY)
  if(NOT GZIP_PROGRAM)
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    return()
  endif()
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${name}"
    VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

install(TARGETS zumcat zumcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
zum_install_man_page(doc/zumcat.1)
zum_install_man_page(doc/zumcheck.1)
install(FILES README.md doc/formats.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Bash completion, where bash-completion looks for a command's when it first completes it: the
# one script under each command's name.
set(bash_completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completion/zumcat DESTINATION ${bash_completion_dir})
install(FILES completion/zumcat DESTINATION ${bash_completion_dir} RENAME zumcheck)
# The licence, in a component of its own: the Debian package holds it as its copyright file
# instead (below); every other installation, a later archive's too, gets it as it is.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# The Debian package: `cpack -G DEB` in the build directory.
set(ZUMCAT_MAINTAINER "zumcat developers <zumcat@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zumcat)
set(CPACK_PACKAGE_CONTACT "${ZUMCAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "concatenate several 3-D models into one")
set(CPACK_PACKAGE_DESCRIPTION "zumcat reads models made of a description file (.zum), a
polygon file (.ply), a material file (.mat), a group file (.grp) and a
texture list, and writes one model that holds them all, with every vertex,
normal, polygon and texture index shifted into the merged numbering and one
group added for each input. zumcheck, beside it, checks models for
inconsistencies before and after a merge.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A native package, the project's own, versioned as the project: no Debian revision.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# What Debian asks of every package beside the programs: /usr/share/doc/zumcat/copyright, the
# licence in the machine-readable form (Debian's name for the MIT licence is Expat), and the
# changelog of a native package, changelog.gz. Both are made from LICENSE and the project's
# version, in a component that only the package installs.
set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license_text}")
set(license_holders "${CMAKE_MATCH_1}")
string(FIND "${license_text}" "Permission is hereby granted" license_start)
if(NOT copyright_line OR license_start LESS 0)
  message(FATAL_ERROR "LICENSE holds no 'Copyright (c) ...' line or no MIT licence text")
endif()
string(SUBSTRING "${license_text}" ${license_start} -1 license_body)
string(STRIP "${license_body}" license_body)
# Every line of a field's text starts with a blank; an empty one is written " .".
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
file(CONFIGURE OUTPUT ${debian_dir}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zumcat

Files: *
Copyright: ${license_holders}
License: Expat
 ${license_body}
")
# The entry's date: the configuration's, or SOURCE_DATE_EPOCH for a reproducible package.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${debian_dir}/changelog @ONLY CONTENT
"zumcat (${PROJECT_VERSION}) unstable; urgency=medium

  * zumcat ${PROJECT_VERSION}, packaged by CPack from the project's sources.

 -- ${ZUMCAT_MAINTAINER}  ${changelog_date}
")
install(FILES ${debian_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${debian_dir}/changelog
    DEPENDS ${debian_dir}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.gz)
  install(FILES ${debian_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()
# The Debian package is one package of every component but the licence's. Archive generators
# (a later ZIP) stay monolithic: they take what cmake --install takes, LICENSE included.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# Depends is computed from the programs' shared libraries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
