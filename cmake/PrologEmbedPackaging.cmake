# The Debian packages, made by `cpack -G DEB` in the build tree, split as
# Debian ships a library:
#
#   libprolog-embed<major>  the run-time part: the shared library (in the
#                           multiarch directory), its compiler program and
#                           the default saved state; it depends on run-time
#                           packages only;
#   libprolog-embed-dev     the development part: headers, the unversioned
#                           library link and the static library, the CMake
#                           package, prolog-embed.pc, the environment the
#                           state is made from, and the documents.
#
# Both are laid out for /usr whatever prefix the build was configured for
# (their own install rules, see PrologEmbedInstall.cmake), and each has
# its copyright file.

set(CPACK_PACKAGE_NAME "prolog-embed")
set(CPACK_PACKAGE_VENDOR "the prolog-embed developers")
set(CPACK_PACKAGE_CONTACT "the prolog-embed developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Installed as if into /usr, so that paths written at install time (the
# pkg-config file) name /usr and not CPack's staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "${CPACK_PACKAGING_INSTALL_PREFIX}")

set(_runtime_package "libprolog-embed${PROJECT_VERSION_MAJOR}")
set(_development_package "libprolog-embed-dev")
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_debian_libdir "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_debian_libdir "lib")
endif()

# The copyright file in Debian's machine-readable form, with the licence's
# text.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_licence}")
set(_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n+$" "" _licence "${_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REPLACE "\n" "\n " _licence " ${_licence}")
set(_copyright "${PROJECT_BINARY_DIR}/install-debian/copyright")
file(WRITE "${_copyright}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: prolog-embed\n"
  "\n"
  "Files: *\n"
  "Copyright: ${_holders}\n"
  "License: BSD-2-Clause\n"
  "${_licence}\n")

prolog_embed_install_layout(debian
  LIBDIR "${_debian_libdir}"
  RUNTIME_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${_runtime_package}"
  DEVELOPMENT_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${_development_package}"
  RUNTIME_COMPONENT debian_runtime
  DEVELOPMENT_COMPONENT debian_development
  COPYRIGHT "${_copyright}"
  EXCLUDE_FROM_ALL)
# Debian ships libraries without their debugging information: CPack strips
# the shared library (CPACK_STRIP_FILES below), this the static one.
if(TARGET prolog_embed_static OR PROLOG_EMBED_LIBRARY_KIND STREQUAL "STATIC")
  install(CODE "
    execute_process(COMMAND [[${CMAKE_STRIP}]] --strip-debug --enable-deterministic-archives
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_debian_libdir}/libprolog_embed.a\"
      COMMAND_ERROR_IS_FATAL ANY)
  " COMPONENT debian_development EXCLUDE_FROM_ALL)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian_runtime debian_development)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_DEBIAN_RUNTIME_PACKAGE_NAME "${_runtime_package}")
set(CPACK_DEBIAN_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${_development_package}")
set(CPACK_DEBIAN_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
# The long descriptions, below the summary line; CPack indents them.
set(CPACK_DEBIAN_DEBIAN_RUNTIME_DESCRIPTION
  "The shared library, its compiler program and the default saved state,\nfor running hosts.")
set(CPACK_DEBIAN_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Headers, the static library, the CMake package and pkg-config file,\nthe Prolog environment of the default state and the API reference.")
# Debian ships libraries without their debugging symbols.
set(CPACK_STRIP_FILES ON)

# The run-time package: what the library loads, found by dpkg-shlibdeps
# (the engine, Boost, zlib, the C++ runtime), the engine's Prolog packages
# (the library loads library(time) from them), and the engine's saved-state
# ABI, since the default state loads only into an engine of the ABI that
# made it. Its shlibs file lets other packages depend on it the same way.
set(CPACK_DEBIAN_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(_runtime_depends "swi-prolog-core-packages (>= ${SWIPL_VERSION})")
# Debian's engine package provides swi-prolog-abi-states-<hash> for the
# saved states it can load; `swipl --abi-version` ends with that hash.
execute_process(COMMAND "${SWIPL_EXECUTABLE}" --abi-version
  OUTPUT_VARIABLE _prolog_embed_abi OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _prolog_embed_abi_result ERROR_QUIET)
if(_prolog_embed_abi_result EQUAL 0 AND _prolog_embed_abi MATCHES "-([0-9a-f]+)$")
  list(APPEND _runtime_depends "swi-prolog-abi-states-${CMAKE_MATCH_1}")
endif()
list(JOIN _runtime_depends ", " CPACK_DEBIAN_DEBIAN_RUNTIME_PACKAGE_DEPENDS)

# The development package: the run-time package of the same version, and
# the development packages that the public headers (SWI-Prolog.h,
# SWI-cpp.h, Boost's path), the CMake package and the pkg-config file use.
set(_development_depends
  "${_runtime_package} (= ${PROJECT_VERSION})"
  "swi-prolog-core (>= ${SWIPL_VERSION})"
  "swi-prolog-core-packages (>= ${SWIPL_VERSION})"
  "libboost-filesystem-dev (>= ${Boost_VERSION})"
  "libboost-regex-dev"
  "libboost-system-dev"
  "zlib1g-dev"
  "pkg-config")
list(JOIN _development_depends ", " CPACK_DEBIAN_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS)

# CPack gives a package with a library in /usr/lib maintainer scripts that
# run ldconfig; Debian's policy (8.1.1) asks for the ldconfig trigger
# instead, which needs no script. The packages are rebuilt that way.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebianLibraryTrigger.cmake")

include(CPack)
