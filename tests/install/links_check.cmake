cmake_minimum_required(VERSION 3.25)
# Fails when the program links a library it must not load at start: a Qt, X11 or Wayland
# library (a server converts without them), libgsf-1 and the GLib libraries it brings, which
# are loaded only when a journey document is opened, or libzip and the libcrypto and libbz2 it
# brings, loaded only when a KMZ is, or libmtp and libusb, loaded only when devices are looked
# for. ldd lists every library the program loads.
# cmake -DPROGRAM=... -P links_check.cmake
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT libraries MATCHES "libc\\.so")
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}):\n${libraries}")
endif()
string(REGEX MATCHALL "(libQt|libX11|libxcb|libwayland)[^ \t\n]*" windowing "${libraries}")
if(windowing)
  message(FATAL_ERROR "${PROGRAM} loads window libraries: ${windowing}\n${libraries}")
endif()
string(REGEX MATCHALL "(libgsf|libglib|libgobject|libgio)[^ \t\n]*" on_demand "${libraries}")
if(on_demand)
  message(FATAL_ERROR "${PROGRAM} links libraries it should load only for journeys: ${on_demand}\n${libraries}")
endif()
string(REGEX MATCHALL "(libzip|libcrypto|libbz2)[^ \t\n]*" zip_on_demand "${libraries}")
if(zip_on_demand)
  message(FATAL_ERROR "${PROGRAM} links libraries it should load only for KMZ archives: ${zip_on_demand}\n${libraries}")
endif()
string(REGEX MATCHALL "(libmtp|libusb)[^ \t\n]*" mtp_on_demand "${libraries}")
if(mtp_on_demand)
  message(FATAL_ERROR "${PROGRAM} links libraries it should load only when devices are looked for: ${mtp_on_demand}\n${libraries}")
endif()
