# Writes prolog-embed.pc at install time, when the prefix is known (a
# `cmake --install --prefix` or a CPack run may choose another one than the
# configured prefix), with normalised paths: the prefix written out, the
# other directories below it as ${prefix}/... unless they were given as
# absolute paths. pkg-config's --define-prefix relocates a moved tree.
#
# Run from the install script, with PC_TEMPLATE, PC_WORK_DIR,
# PROJECT_DESCRIPTION, PROJECT_VERSION and PC_INSTALL_LIBDIR,
# PC_INSTALL_INCLUDEDIR, PC_INSTALL_DATADIR (the configured project's
# CMAKE_INSTALL_*DIR values) set.

cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE PC_PREFIX)
string(REGEX REPLACE "(.)/$" "\\1" PC_PREFIX "${PC_PREFIX}")

# ${prefix}/dir for a relative dir, the normalised path for an absolute one.
function(prolog_embed_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    cmake_path(NORMAL_PATH dir OUTPUT_VARIABLE path)
  else()
    cmake_path(NORMAL_PATH dir OUTPUT_VARIABLE relative)
    set(path "\${prefix}/${relative}")
  endif()
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

prolog_embed_pc_dir(PC_LIBDIR "${PC_INSTALL_LIBDIR}")
prolog_embed_pc_dir(PC_INCLUDEDIR "${PC_INSTALL_INCLUDEDIR}")
prolog_embed_pc_dir(PC_DATADIR "${PC_INSTALL_DATADIR}/prolog-embed")

# One file per prefix, so that installs to two prefixes at once from the
# same build tree do not write over each other's file.
string(MD5 prefix_key "${PC_PREFIX}")
set(pc_file "${PC_WORK_DIR}/${prefix_key}/prolog-embed.pc")
configure_file("${PC_TEMPLATE}" "${pc_file}" @ONLY)

if(IS_ABSOLUTE "${PC_INSTALL_LIBDIR}")
  set(pc_destination "${PC_INSTALL_LIBDIR}/pkgconfig")
else()
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${PC_INSTALL_LIBDIR}/pkgconfig")
endif()
file(INSTALL DESTINATION "${pc_destination}" TYPE FILE FILES "${pc_file}")
