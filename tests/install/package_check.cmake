cmake_minimum_required(VERSION 3.25)
# Builds the Debian packages of the build, checks what each holds and needs, unpacks them into
# a scratch root and runs both programs from there: the command line converting a file, the
# window program as far as it goes without a display. lintian must find no error and no
# warning that an installed override, with its reason, does not explain.
# cmake -DBUILD_DIR=... -DSCRATCH=... -DVERSION=... -DEXAMPLE=... -DMODULE_DIR=... -P package_check.cmake
foreach(tool dpkg-deb dpkg-shlibdeps file lintian)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("mirovan_packages skipped: ${tool} is not installed")
    return()
  endif()
endforeach()
set(dpkg_deb "${found_dpkg-deb}")

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}/packages"
  WORKING_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}\n${log}")
endif()
file(GLOB packages "${SCRATCH}/packages/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected the two packages mirovan and mirovan-window, got: ${packages}")
endif()

function(field package name result)
  execute_process(COMMAND "${dpkg_deb}" --field "${package}" ${name} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${result} "${value}" PARENT_SCOPE)
endfunction()
function(expect_contents package)
  execute_process(COMMAND "${dpkg_deb}" --contents "${package}" OUTPUT_VARIABLE contents)
  foreach(path IN LISTS ARGN)
    string(FIND "${contents}" " ./usr/${path}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${package} lacks /usr/${path}:\n${contents}")
    endif()
  endforeach()
endfunction()

foreach(package IN LISTS packages)
  field("${package}" Package name)
  field("${package}" Depends depends)
  field("${package}" Version version)
  if(NOT version STREQUAL "${VERSION}-1")
    message(FATAL_ERROR "${name}: version ${version}, expected ${VERSION}-1")
  endif()
  if(name STREQUAL "mirovan")
    # dpkg-shlibdeps ran (the C library is named) and found no Qt; libgsf-1 and libzip, which
    # mirovan loads only for journeys and KMZ archives and dpkg-shlibdeps cannot see, are named
    # all the same.
    string(TOLOWER "${depends}" lower)
    if(NOT depends MATCHES "libc6" OR NOT depends MATCHES "(^|, )libgsf-1-[0-9]+" OR NOT depends MATCHES "(^|, )libzip[0-9]+"
       OR lower MATCHES "libqt|libx11|libxcb|libwayland")
      message(FATAL_ERROR "mirovan depends on: ${depends}")
    endif()
    if(NOT depends MATCHES "(^|, )libsimdjson[0-9]+")
      message(FATAL_ERROR "mirovan does not depend on simdjson, which its GeoJSON module needs: ${depends}")
    endif()
    expect_contents("${package}" bin/mirovan ${MODULE_DIR}/mirovan-geojson.so
                    share/man/man1/mirovan.1.gz share/man/fr/man1/mirovan.1.gz
                    share/bash-completion/completions/mirovan share/doc/mirovan/copyright
                    share/doc/mirovan/changelog.Debian.gz)
  elseif(name STREQUAL "mirovan-window")
    string(FIND "${depends}" "mirovan (= ${VERSION}-1)" on_cli)
    # libsqlite3 reads the map files; the image format plugins decode their WebP tiles.
    if(on_cli EQUAL -1 OR NOT depends MATCHES "libqt6widgets6" OR NOT depends MATCHES "libsqlite3-0"
       OR NOT depends MATCHES "qt6-image-formats-plugins")
      message(FATAL_ERROR "mirovan-window depends on: ${depends}")
    endif()
    expect_contents("${package}" bin/mirovan-window share/man/man1/mirovan-window.1.gz
                    share/applications/mirovan.desktop share/icons/hicolor/scalable/apps/mirovan.svg
                    share/doc/mirovan-window/copyright share/doc/mirovan-window/changelog.Debian.gz)
  else()
    message(FATAL_ERROR "unexpected package ${name} (${package})")
  endif()
  execute_process(COMMAND "${dpkg_deb}" -x "${package}" "${SCRATCH}/root" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${package} failed")
  endif()
endforeach()

# lintian as Debian's archive runs it: any error or warning fails, unless an override of the
# package explains it; every override says why on the comment lines just above it.
execute_process(COMMAND "${found_lintian}" --fail-on error,warning ${packages}
  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings (status ${status}):\n${out}${errors}")
endif()
file(GLOB overrides "${SCRATCH}/root/usr/share/lintian/overrides/*")
foreach(override IN LISTS overrides)
  file(STRINGS "${override}" lines)
  set(explained FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#")
      set(explained TRUE)
    elseif(line MATCHES "[^ \t]")
      if(NOT explained)
        message(FATAL_ERROR "${override}: the override \"${line}\" has no reason on a comment line above it")
      endif()
      set(explained FALSE)
    endif()
  endforeach()
endforeach()

function(run_unpacked expected_status)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY LANG=C ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}\n${out}${errors}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

set(bin "${SCRATCH}/root/usr/bin")
file(COPY "${EXAMPLE}" DESTINATION "${SCRATCH}/work")
get_filename_component(example_name "${EXAMPLE}" NAME_WE)
run_unpacked(0 --unset=QT_QPA_PLATFORM "${bin}/mirovan" "${SCRATCH}/work/${example_name}.itn" gpx)
file(READ "${SCRATCH}/work/${example_name}.gpx" written)
if(NOT written MATCHES "<rtept")
  message(FATAL_ERROR "the unpacked mirovan wrote no route:\n${written}")
endif()

# GeoJSON goes through the module, which the unpacked program finds beside itself.
run_unpacked(0 --unset=QT_QPA_PLATFORM "${bin}/mirovan" "${SCRATCH}/work/${example_name}.gpx" geojson)
run_unpacked(0 --unset=QT_QPA_PLATFORM "${bin}/mirovan" --output "${SCRATCH}/work/back.itn"
             "${SCRATCH}/work/${example_name}.geojson" itn)
file(READ "${SCRATCH}/work/back.itn" written)
if(NOT written MATCHES "\\|")
  message(FATAL_ERROR "the unpacked mirovan read no GeoJSON route:\n${written}")
endif()

run_unpacked(0 QT_QPA_PLATFORM=offscreen "${bin}/mirovan-window" --version)
if(NOT out STREQUAL "mirovan ${VERSION}\n")
  message(FATAL_ERROR "mirovan-window --version printed: ${out}")
endif()
# Without a display, the unpacked mirovan runs the unpacked window program, which says so.
run_unpacked(2 --unset=QT_QPA_PLATFORM "${bin}/mirovan")
if(NOT errors MATCHES "no display" OR NOT errors MATCHES "mirovan PATTERN EXT")
  message(FATAL_ERROR "mirovan without a display said: ${errors}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
