# Install rules: headers, the library, the CMake package
# PrologEmbed (imported target PrologEmbed::prolog_embed), the pkg-config
# file prolog-embed.pc, the default saved state, and under
# share/doc/prolog-embed the licence, the README, the changelog and the API
# reference.
include(CMakePackageConfigHelpers)

set(PROLOG_EMBED_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/PrologEmbed")
set(PROLOG_EMBED_DATA_DIR "${CMAKE_INSTALL_DATADIR}/prolog-embed")

install(TARGETS prolog_embed
  EXPORT PrologEmbedTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/prolog"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  FILES_MATCHING PATTERN "*.h")
install(FILES "${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/version.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/prolog")

install(FILES "${PROLOG_EMBED_DEFAULT_STATE}" DESTINATION "${PROLOG_EMBED_DATA_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/environment.pl" DESTINATION "${PROLOG_EMBED_DATA_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/environment" DESTINATION "${PROLOG_EMBED_DATA_DIR}"
  FILES_MATCHING PATTERN "*.pl")
install(PROGRAMS "${PROJECT_SOURCE_DIR}/scripts/make-state.sh"
  DESTINATION "${PROLOG_EMBED_DATA_DIR}")

install(EXPORT PrologEmbedTargets
  NAMESPACE PrologEmbed::
  DESTINATION "${PROLOG_EMBED_CMAKE_DIR}")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/PrologEmbedConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/PrologEmbedConfig.cmake"
  INSTALL_DESTINATION "${PROLOG_EMBED_CMAKE_DIR}"
  PATH_VARS PROLOG_EMBED_DATA_DIR)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/PrologEmbedConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/PrologEmbedConfig.cmake"
  "${PROJECT_BINARY_DIR}/PrologEmbedConfigVersion.cmake"
  DESTINATION "${PROLOG_EMBED_CMAKE_DIR}")

# prolog-embed.pc names the prefix, which is known only when installing.
install(CODE "
  set(PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/prolog-embed.pc.in]])
  set(PC_WORK_DIR [[${PROJECT_BINARY_DIR}/pkgconfig]])
  set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  set(PC_INSTALL_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
  set(PC_INSTALL_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(PC_INSTALL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
  include([[${PROJECT_SOURCE_DIR}/cmake/PrologEmbedPkgConfigFile.cmake]])
")

set(PROLOG_EMBED_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/prolog-embed")
install(FILES
  "${PROJECT_SOURCE_DIR}/LICENSE"
  "${PROJECT_SOURCE_DIR}/README.md"
  "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${PROLOG_EMBED_DOC_DIR}")
# The reference when it was built: with every build when
# PROLOG_EMBED_BUILD_DOCS is on, else after `--target docs`.
if(TARGET "${PROLOG_EMBED_DOCS_TARGET}")
  install(DIRECTORY "${PROLOG_EMBED_DOCS_DIR}/html" DESTINATION "${PROLOG_EMBED_DOC_DIR}" OPTIONAL)
endif()
