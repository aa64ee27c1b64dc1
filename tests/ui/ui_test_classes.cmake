# Writes the CTest entries of the window's test classes: one a class that
# "mirovan_ui_tests -classes" lists, each running "mirovan_ui_tests -class NAME".
# Run as: cmake -DPROGRAM=mirovan_ui_tests -DOUTPUT=file.cmake -P ui_test_classes.cmake
execute_process(COMMAND ${PROGRAM} -classes OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -classes failed (${status})")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" classes "${listing}")
set(entries "")
foreach(class IN LISTS classes)
  if(NOT class MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${PROGRAM} -classes gave \"${class}\", which is no class name")
  endif()
  string(APPEND entries
    "add_test([=[ui.${class}]=] [=[${PROGRAM}]=] -class ${class})\n"
    "set_tests_properties([=[ui.${class}]=] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)\n")
endforeach()
file(WRITE "${OUTPUT}" "${entries}")
