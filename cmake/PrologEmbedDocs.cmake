# The API reference: target `docs` runs doxygen over the public headers
# (and the README as its front page) into ${PROJECT_BINARY_DIR}/docs/html.
# A warning about a public header fails the target, so every class and
# function of the interface stays documented. In a parent project the
# target is prolog_embed_docs, and there only when PROLOG_EMBED_BUILD_DOCS
# asks for it.
if(PROJECT_IS_TOP_LEVEL)
  set(PROLOG_EMBED_DOCS_TARGET docs)
elseif(PROLOG_EMBED_BUILD_DOCS)
  set(PROLOG_EMBED_DOCS_TARGET prolog_embed_docs)
else()
  return()
endif()

find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "doxygen not found: no API reference (target docs)")
  return()
endif()

set(PROLOG_EMBED_DOCS_DIR "${PROJECT_BINARY_DIR}/docs")
configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${PROLOG_EMBED_DOCS_DIR}/Doxyfile" @ONLY)
file(GLOB _prolog_embed_doc_inputs CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/include/prolog/*.h"
  "${PROJECT_SOURCE_DIR}/docs/*.md")

set(_prolog_embed_docs_stamp "${PROLOG_EMBED_DOCS_DIR}/html/index.html")
add_custom_command(
  OUTPUT "${_prolog_embed_docs_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E remove_directory "${PROLOG_EMBED_DOCS_DIR}/html"
  COMMAND Doxygen::doxygen "${PROLOG_EMBED_DOCS_DIR}/Doxyfile"
  COMMAND "${CMAKE_COMMAND}"
          "-DLOG=${PROLOG_EMBED_DOCS_DIR}/warnings.log"
          "-DHEADER_DIRS=${PROJECT_SOURCE_DIR}/include/prolog/;${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/"
          -P "${PROJECT_SOURCE_DIR}/cmake/CheckDoxygenWarnings.cmake"
  DEPENDS "${PROLOG_EMBED_DOCS_DIR}/Doxyfile"
          "${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/version.h"
          "${PROJECT_SOURCE_DIR}/README.md"
          "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
          "${PROJECT_SOURCE_DIR}/cmake/CheckDoxygenWarnings.cmake"
          ${_prolog_embed_doc_inputs}
  COMMENT "Making the API reference with doxygen"
  VERBATIM)

if(PROLOG_EMBED_BUILD_DOCS)
  add_custom_target(${PROLOG_EMBED_DOCS_TARGET} ALL DEPENDS "${_prolog_embed_docs_stamp}")
else()
  add_custom_target(${PROLOG_EMBED_DOCS_TARGET} DEPENDS "${_prolog_embed_docs_stamp}")
endif()
