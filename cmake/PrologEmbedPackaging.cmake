# The Debian package, made by `cpack -G DEB` in the build tree: one package,
# prolog-embed, with everything the install rules install, under /usr.
#
# Its dependencies: what dpkg-shlibdeps finds for the library (the engine,
# Boost, zlib, the C++ runtime), the development packages that the public
# headers and the CMake package need, and the engine's saved-state ABI,
# since the default state loads only into an engine of the ABI that made it.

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

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
# The long description, below the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The library, its headers, its CMake package and pkg-config file, a default\nsaved state and the API reference.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships libraries without their debugging symbols.
set(CPACK_STRIP_FILES ON)

set(_prolog_embed_depends
  "swi-prolog-core (>= ${SWIPL_VERSION})"
  "swi-prolog-core-packages"
  "libboost-filesystem-dev (>= ${Boost_VERSION})"
  "libboost-regex-dev"
  "libboost-system-dev"
  "zlib1g-dev"
  "pkg-config")
# Debian's engine package provides swi-prolog-abi-states-<hash> for the
# saved states it can load; `swipl --abi-version` ends with that hash.
execute_process(COMMAND "${SWIPL_EXECUTABLE}" --abi-version
  OUTPUT_VARIABLE _prolog_embed_abi OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _prolog_embed_abi_result ERROR_QUIET)
if(_prolog_embed_abi_result EQUAL 0 AND _prolog_embed_abi MATCHES "-([0-9a-f]+)$")
  list(APPEND _prolog_embed_depends "swi-prolog-abi-states-${CMAKE_MATCH_1}")
endif()
list(JOIN _prolog_embed_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
