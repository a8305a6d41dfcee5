# PROLOG_EMBED_SANITIZE: a comma-separated list of sanitizers (for example
# "address,undefined") that every target of this build is compiled and
# linked with, for a build directory of its own. Each program of such a
# build also carries the sanitizer options it runs with
# (tests/support/sanitizer_defaults.cpp).
set(PROLOG_EMBED_SANITIZE "" CACHE STRING
  "Sanitizers to build everything with, such as address,undefined (empty: none)")
if(PROLOG_EMBED_SANITIZE)
  add_compile_options("-fsanitize=${PROLOG_EMBED_SANITIZE}" -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options("-fsanitize=${PROLOG_EMBED_SANITIZE}")
  add_library(prolog_embed_sanitizer_defaults OBJECT
    "${PROJECT_SOURCE_DIR}/tests/support/sanitizer_defaults.cpp")
  link_libraries(prolog_embed_sanitizer_defaults)
endif()
