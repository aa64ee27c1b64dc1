cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks that the executable, the desktop entry
# and the icon are where desktops look for them.
# cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(installed bin/mirovan share/applications/mirovan.desktop share/icons/hicolor/scalable/apps/mirovan.svg)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/mirovan.desktop" entry)
if(NOT "Exec=mirovan %f" IN_LIST entry OR NOT "Icon=mirovan" IN_LIST entry)
  message(FATAL_ERROR "the desktop entry does not start mirovan with its icon")
endif()
file(REMOVE_RECURSE "${PREFIX}")
