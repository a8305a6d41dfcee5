# Install rules: headers, the libraries, the CMake package PrologEmbed
# (imported targets PrologEmbed::prolog_embed and, beside a shared library,
# PrologEmbed::prolog_embed_static), the pkg-config file prolog-embed.pc,
# the default saved state with the environment it is made from, and the
# licence, the README, the changelog and the API reference.
#
# Every file belongs to one of two parts: the run-time files a host needs
# to run (the shared library, its compiler program, the default state) and
# the development files it needs to be built (the rest). The rules are made twice by
# prolog_embed_install_layout below: once for `cmake --install`, with the
# prefix and directories it is given (components runtime and development),
# and once for the Debian packages (PrologEmbedPackaging.cmake), which are
# always laid out for /usr with the library in the multiarch directory and
# the documents in each package's own directory (components debian_runtime
# and debian_development, left out of a plain install).
include(CMakePackageConfigHelpers)

set(PROLOG_EMBED_DATA_DIR "${CMAKE_INSTALL_DATADIR}/prolog-embed")

write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/PrologEmbedConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)

# prolog_embed_install_layout(NAME
#   LIBDIR dir                   the libraries, the CMake package, the .pc
#   RUNTIME_DOCDIR dir           the documents of the run-time part
#   DEVELOPMENT_DOCDIR dir       the documents of the development part
#   RUNTIME_COMPONENT c DEVELOPMENT_COMPONENT c
#   [LICENSE file] [COPYRIGHT file] [EXCLUDE_FROM_ALL])
# LICENSE is installed under its own name in both document directories,
# COPYRIGHT as "copyright" (the name Debian gives it).
function(prolog_embed_install_layout name)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL"
    "LIBDIR;RUNTIME_DOCDIR;DEVELOPMENT_DOCDIR;RUNTIME_COMPONENT;DEVELOPMENT_COMPONENT;LICENSE;COPYRIGHT" "" ${ARGN})
  set(runtime COMPONENT ${ARG_RUNTIME_COMPONENT})
  set(development COMPONENT ${ARG_DEVELOPMENT_COMPONENT})
  if(ARG_EXCLUDE_FROM_ALL)
    list(APPEND runtime EXCLUDE_FROM_ALL)
    list(APPEND development EXCLUDE_FROM_ALL)
  endif()
  set(libdir "${ARG_LIBDIR}")
  set(cmake_dir "${libdir}/cmake/PrologEmbed")
  set(work "${PROJECT_BINARY_DIR}/install-${name}")

  # The shared library's file and soname link are run-time files, its
  # unversioned link and a static library development files.
  set(libraries prolog_embed)
  if(TARGET prolog_embed_static)
    list(APPEND libraries prolog_embed_static)
  endif()
  install(TARGETS ${libraries}
    EXPORT "PrologEmbedTargets-${name}"
    LIBRARY DESTINATION "${libdir}" ${runtime} NAMELINK_COMPONENT ${ARG_DEVELOPMENT_COMPONENT}
    ARCHIVE DESTINATION "${libdir}" ${development}
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" ${runtime})
  install(FILES "${PROLOG_EMBED_DEFAULT_STATE}" DESTINATION "${PROLOG_EMBED_DATA_DIR}" ${runtime})
  # The compiler program every compilation runs in, where the library looks
  # for it: prolog-embed/ beside the shared library.
  install(TARGETS prolog_embed_compiler RUNTIME DESTINATION "${libdir}/prolog-embed" ${runtime})

  install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/prolog"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" ${development}
    FILES_MATCHING PATTERN "*.h")
  install(FILES "${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/version.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/prolog" ${development})
  install(FILES "${PROJECT_SOURCE_DIR}/environment.pl" DESTINATION "${PROLOG_EMBED_DATA_DIR}" ${development})
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/environment" DESTINATION "${PROLOG_EMBED_DATA_DIR}"
    ${development} FILES_MATCHING PATTERN "*.pl")
  install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/make-state.sh"
    DESTINATION "${PROLOG_EMBED_DATA_DIR}" ${development})

  install(EXPORT "PrologEmbedTargets-${name}"
    FILE PrologEmbedTargets.cmake
    NAMESPACE PrologEmbed::
    DESTINATION "${cmake_dir}" ${development})
  # The package's paths are relative to where its files lie, so each
  # layout has a configuration file of its own.
  configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/PrologEmbedConfig.cmake.in"
    "${work}/PrologEmbedConfig.cmake"
    INSTALL_DESTINATION "${cmake_dir}"
    PATH_VARS PROLOG_EMBED_DATA_DIR)
  install(FILES
    "${work}/PrologEmbedConfig.cmake"
    "${PROJECT_BINARY_DIR}/PrologEmbedConfigVersion.cmake"
    DESTINATION "${cmake_dir}" ${development})

  # prolog-embed.pc names the prefix, which is known only when installing.
  install(CODE "
    set(PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/prolog-embed.pc.in]])
    set(PC_WORK_DIR [[${work}/pkgconfig]])
    set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(PC_INSTALL_LIBDIR [[${libdir}]])
    set(PC_INSTALL_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    set(PC_INSTALL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/PrologEmbedPkgConfigFile.cmake]])
  " ${development})

  foreach(part IN ITEMS RUNTIME DEVELOPMENT)
    set(component ${runtime})
    if(part STREQUAL "DEVELOPMENT")
      set(component ${development})
    endif()
    if(ARG_LICENSE)
      install(FILES "${ARG_LICENSE}" DESTINATION "${ARG_${part}_DOCDIR}" ${component})
    endif()
    if(ARG_COPYRIGHT)
      install(FILES "${ARG_COPYRIGHT}" DESTINATION "${ARG_${part}_DOCDIR}" RENAME copyright ${component})
    endif()
  endforeach()
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    DESTINATION "${ARG_DEVELOPMENT_DOCDIR}" ${development})
  # The reference when it was built: with every build when
  # PROLOG_EMBED_BUILD_DOCS is on, else after `--target docs`.
  if(TARGET "${PROLOG_EMBED_DOCS_TARGET}")
    install(DIRECTORY "${PROLOG_EMBED_DOCS_DIR}/html" DESTINATION "${ARG_DEVELOPMENT_DOCDIR}"
      OPTIONAL ${development})
  endif()
endfunction()

set(PROLOG_EMBED_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/prolog-embed")
prolog_embed_install_layout(install
  LIBDIR "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME_DOCDIR "${PROLOG_EMBED_DOC_DIR}"
  DEVELOPMENT_DOCDIR "${PROLOG_EMBED_DOC_DIR}"
  RUNTIME_COMPONENT runtime
  DEVELOPMENT_COMPONENT development
  LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
