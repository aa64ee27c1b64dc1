# Fails when a CTest name holds a memory address or the bytes of an object, as gtest prints a
# parameter it has no printer for ("24-byte object <0C-55 4F-9C ...>") and pointers ("0x55d6...").
# Such names change from run to run, so a failure cannot be run again by its name.
# Run as: cmake -DCTEST=ctest -DBUILD=build-folder -P test_names_check.cmake
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${status})")
endif()
string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listing}")
# The listing must hold this check itself, or it did not list this build's tests.
if(NOT listing MATCHES "test_names_are_readable")
  message(FATAL_ERROR "ctest -N did not list this build's tests:\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(unreadable "")
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: " AND line MATCHES "(0[xX][0-9a-fA-F]+|[0-9]+-byte object|<[0-9A-F][0-9A-F]-[0-9A-F][0-9A-F])")
    string(APPEND unreadable "\n  ${line}")
  endif()
endforeach()
if(unreadable)
  message(FATAL_ERROR "test names holding addresses or object bytes:${unreadable}")
endif()
message(STATUS "${total}: every name is readable")
