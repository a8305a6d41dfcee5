# Run by CPack after it has made the Debian packages (CPACK_PACKAGE_FILES):
# a package whose maintainer scripts only run ldconfig, as CPack writes
# them for a library in /usr/lib, is rebuilt with the ldconfig trigger
# (DEBIAN/triggers: activate-noawait ldconfig) in their place, as Debian's
# policy asks (8.1.1). Any other maintainer script is left as it is.
cmake_minimum_required(VERSION 3.25)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(rebuild FALSE)
  foreach(script IN ITEMS postinst postrm)
    set(file "${tree}/DEBIAN/${script}")
    if(EXISTS "${file}")
      file(STRINGS "${file}" lines)
      list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[\t ]*ldconfig|fi|)$")
      if(NOT lines)
        file(REMOVE "${file}")
        set(rebuild TRUE)
      endif()
    endif()
  endforeach()
  if(rebuild)
    file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
