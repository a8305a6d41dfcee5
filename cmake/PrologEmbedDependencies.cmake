# Finds what the library is built against: SWI-Prolog (through pkg-config,
# as Debian ships it), Boost filesystem/regex/system and zlib.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SWIPL REQUIRED IMPORTED_TARGET swipl>=9.0)
# The library reads and places the engine's compiled form (QLF) itself,
# and that layout is proven on SWI-Prolog 9.0 alone (QLF version 68): the
# build, the CMake package and prolog-embed.pc all ask for 9.0.x.
if(SWIPL_VERSION VERSION_GREATER_EQUAL 9.1)
  message(FATAL_ERROR "SWI-Prolog ${SWIPL_VERSION} found: prolog-embed is proven on SWI-Prolog 9.0 "
                      "(swipl >= 9.0, < 9.1), whose compiled-program layout it reads and places")
endif()

# The engine's headers are not ours to keep warning-free.
get_target_property(_swipl_includes PkgConfig::SWIPL INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::SWIPL PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_swipl_includes}")

find_program(SWIPL_EXECUTABLE swipl REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS filesystem regex system)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
