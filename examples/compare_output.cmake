# Runs a program and fails unless it exits with 0 and prints exactly the
# expected text.
#   cmake -DPROGRAM=path -DEXPECTED=file -P compare_output.cmake
execute_process(COMMAND "${PROGRAM}"
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
file(READ "${EXPECTED}" expected)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}:\n${output}${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed\n${output}${errors}\ninstead of\n${expected}")
endif()
