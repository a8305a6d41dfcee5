# The API reference: target `docs` runs doxygen over the public headers
# (and the README as its front page) into ${PROJECT_BINARY_DIR}/docs/html.
# A warning about a public header fails the target, so every class and
# function of the interface stays documented, and so does a link of the
# reference that leads nowhere. In a parent project the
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
# The markdown pages of the reference: the README is its front page.
set(PROLOG_EMBED_DOC_PAGES
  "${PROJECT_SOURCE_DIR}/README.md"
  "${PROJECT_SOURCE_DIR}/CONTRIBUTING.md"
  "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  "${PROJECT_SOURCE_DIR}/bench/README.md"
  "${PROJECT_SOURCE_DIR}/fuzz/README.md")
file(GLOB _prolog_embed_doc_dir_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
list(APPEND PROLOG_EMBED_DOC_PAGES ${_prolog_embed_doc_dir_pages})
# Files of the repository that the pages link to and that are no page
# themselves: copied beside the pages, at the same place relative to them,
# so that the links hold in the reference as they do in the repository.
set(PROLOG_EMBED_DOC_FILES
  LICENSE
  environment.pl
  examples/host_example.cpp
  scripts/dependencies.txt)
list(JOIN PROLOG_EMBED_DOC_PAGES " \\\n                         " PROLOG_EMBED_DOXYGEN_PAGES)
configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${PROLOG_EMBED_DOCS_DIR}/Doxyfile" @ONLY)
file(GLOB _prolog_embed_doc_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/include/prolog/*.h")

set(_prolog_embed_copy_doc_files "")
set(_prolog_embed_doc_file_sources "")
foreach(file IN LISTS PROLOG_EMBED_DOC_FILES)
  cmake_path(GET file PARENT_PATH dir)
  list(APPEND _prolog_embed_copy_doc_files
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROLOG_EMBED_DOCS_DIR}/html/${dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${file}" "${PROLOG_EMBED_DOCS_DIR}/html/${dir}")
  list(APPEND _prolog_embed_doc_file_sources "${PROJECT_SOURCE_DIR}/${file}")
endforeach()

set(_prolog_embed_docs_stamp "${PROLOG_EMBED_DOCS_DIR}/html/index.html")
add_custom_command(
  OUTPUT "${_prolog_embed_docs_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E remove_directory "${PROLOG_EMBED_DOCS_DIR}/html"
  COMMAND Doxygen::doxygen "${PROLOG_EMBED_DOCS_DIR}/Doxyfile"
  COMMAND "${CMAKE_COMMAND}"
          "-DLOG=${PROLOG_EMBED_DOCS_DIR}/warnings.log"
          "-DHEADER_DIRS=${PROJECT_SOURCE_DIR}/include/prolog/;${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/"
          -P "${PROJECT_SOURCE_DIR}/cmake/CheckDoxygenWarnings.cmake"
  ${_prolog_embed_copy_doc_files}
  COMMAND "${CMAKE_COMMAND}"
          "-DHTML_DIR=${PROLOG_EMBED_DOCS_DIR}/html"
          "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "-DPAGES=${PROLOG_EMBED_DOC_PAGES}"
          -P "${PROJECT_SOURCE_DIR}/cmake/CheckReferenceLinks.cmake"
  DEPENDS "${PROLOG_EMBED_DOCS_DIR}/Doxyfile"
          "${PROLOG_EMBED_GENERATED_INCLUDE_DIR}/prolog/version.h"
          "${PROJECT_SOURCE_DIR}/cmake/CheckDoxygenWarnings.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/CheckReferenceLinks.cmake"
          ${PROLOG_EMBED_DOC_PAGES}
          ${_prolog_embed_doc_file_sources}
          ${_prolog_embed_doc_headers}
  COMMENT "Making the API reference with doxygen"
  VERBATIM)

if(PROLOG_EMBED_BUILD_DOCS)
  add_custom_target(${PROLOG_EMBED_DOCS_TARGET} ALL DEPENDS "${_prolog_embed_docs_stamp}")
else()
  add_custom_target(${PROLOG_EMBED_DOCS_TARGET} DEPENDS "${_prolog_embed_docs_stamp}")
endif()
