# Runs the test cases of a build labelled memcheck under valgrind memcheck,
# one valgrind process per test executable with a filter naming its cases
# (a process per case would start the engine under valgrind a hundred
# times). Cases also labelled no_sanitizer are left out. Valgrind reports
# every error on standard error; a case that fails or an error found fails
# the run.
#   cmake -DBUILD_DIR=build -P scripts/memcheck.cmake
cmake_minimum_required(VERSION 3.25)
cmake_path(GET CMAKE_COMMAND PARENT_PATH cmake_bin)
execute_process(
  COMMAND "${cmake_bin}/ctest" --show-only=json-v1 -L "^memcheck$" -LE "^no_sanitizer$"
  WORKING_DIRECTORY "${BUILD_DIR}"
  OUTPUT_VARIABLE json
  COMMAND_ERROR_IS_FATAL ANY)

# The cases by executable.
set(programs "")
string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "no test case is labelled memcheck in ${BUILD_DIR}")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  string(JSON program GET "${json}" tests ${i} command 0)
  string(JSON filter ERROR_VARIABLE no_filter GET "${json}" tests ${i} command 1)
  if(no_filter OR NOT filter MATCHES "^--gtest_filter=")
    message(FATAL_ERROR "${name} is labelled memcheck but is no gtest case")
  endif()
  string(REGEX REPLACE "^--gtest_filter=" "" case "${filter}")
  string(MD5 key "${program}")
  if(NOT program IN_LIST programs)
    list(APPEND programs "${program}")
    set(cases_${key} "")
    set(directory_${key} "${BUILD_DIR}")
    string(JSON properties LENGTH "${json}" tests ${i} properties)
    math(EXPR last_property "${properties} - 1")
    foreach(p RANGE ${last_property})
      string(JSON property GET "${json}" tests ${i} properties ${p} name)
      if(property STREQUAL "WORKING_DIRECTORY")
        string(JSON directory_${key} GET "${json}" tests ${i} properties ${p} value)
      endif()
    endforeach()
  endif()
  list(APPEND cases_${key} "${case}")
endforeach()

set(failed "")
foreach(program IN LISTS programs)
  string(MD5 key "${program}")
  list(LENGTH cases_${key} cases)
  list(JOIN cases_${key} ":" filter)
  cmake_path(GET program FILENAME program_name)
  set(log "${BUILD_DIR}/memcheck-${program_name}.log")
  message(STATUS "memcheck: ${program_name}, ${cases} cases")
  execute_process(
    COMMAND valgrind -q --error-exitcode=1 --leak-check=no "${program}" "--gtest_filter=${filter}"
    WORKING_DIRECTORY "${directory_${key}}"
    OUTPUT_FILE "${log}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND failed "${program_name} (${log})")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "memcheck failed:\n  ${failed}")
endif()
message(STATUS "memcheck: no errors")
