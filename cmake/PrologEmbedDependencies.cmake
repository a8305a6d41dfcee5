# Finds what the library is built against: SWI-Prolog (through pkg-config,
# as Debian ships it), Boost filesystem/regex/system and zlib.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SWIPL REQUIRED IMPORTED_TARGET swipl>=9)

# The engine's headers are not ours to keep warning-free.
get_target_property(_swipl_includes PkgConfig::SWIPL INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::SWIPL PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_swipl_includes}")

find_program(SWIPL_EXECUTABLE swipl REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS filesystem regex system)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
