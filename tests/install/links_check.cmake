cmake_minimum_required(VERSION 3.25)
# Fails when the program loads a Qt, X11 or Wayland library (ldd lists every library it loads).
# cmake -DPROGRAM=... -P links_check.cmake
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT libraries MATCHES "libc\\.so")
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}):\n${libraries}")
endif()
string(REGEX MATCHALL "(libQt|libX11|libxcb|libwayland)[^ \t\n]*" windowing "${libraries}")
if(windowing)
  message(FATAL_ERROR "${PROGRAM} loads window libraries: ${windowing}\n${libraries}")
endif()
