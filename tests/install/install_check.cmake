cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks that everything is where Linux users and
# their desktops look for it: the two programs and the GeoJSON module, the manual pages
# (readable by man, without warnings), the bash completion (which completes what mirovan
# accepts), the desktop entry and the icon.
# cmake -DBUILD_DIR=... -DPREFIX=... -DMODULE_DIR=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(installed
    bin/mirovan bin/mirovan-window ${MODULE_DIR}/mirovan-geojson.so
    share/man/man1/mirovan.1.gz share/man/fr/man1/mirovan.1.gz share/man/man1/mirovan-window.1.gz
    share/bash-completion/completions/mirovan
    share/applications/mirovan.desktop share/icons/hicolor/scalable/apps/mirovan.svg)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/mirovan.desktop" entry)
if(NOT "Exec=mirovan-window %f" IN_LIST entry OR NOT "Icon=mirovan" IN_LIST entry)
  message(FATAL_ERROR "the desktop entry does not start mirovan-window with its icon")
endif()

# The manual pages: each says every option of --help in its language, and man reads it cleanly.
find_program(MAN man)
foreach(page_and_language "man1/mirovan.1.gz;LANG_ENGLISH;OPTIONS" "fr/man1/mirovan.1.gz;LANG_FRENCH;SYNOPSIS"
                          "man1/mirovan-window.1.gz;LANG_ENGLISH;OPTIONS")
  list(GET page_and_language 0 page)
  list(GET page_and_language 1 language)
  list(GET page_and_language 2 heading)
  execute_process(COMMAND "${PREFIX}/bin/mirovan" ${language} --help OUTPUT_VARIABLE help)
  string(REGEX MATCHALL "--[a-z-]+" help_options "${help}")
  if(MAN)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 MANPAGER=cat PAGER=cat
      "${MAN}" --warnings -l "${PREFIX}/share/man/${page}"
      WORKING_DIRECTORY "${PREFIX}/share/man"
      OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "man ${page}: ${status}\n${warnings}")
    endif()
    string(ASCII 8 backspace)
    string(REGEX REPLACE ".${backspace}" "" shown "${shown}")  # overstrike bold and underline
    foreach(option IN LISTS help_options ITEMS "${heading}")
      string(FIND "${shown}" "${option}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${page} does not show ${option}:\n${shown}")
      endif()
    endforeach()
  endif()
endforeach()

# The completion: the word under the cursor, what may complete it.
set(completions
  "mirovan --f|--formats --force --from"
  "mirovan --dev|--devices --device --device-root"
  "mirovan --from cs|csv"
  "mirovan --output out route.gpx to|tomtom"
  "mirovan --device Edge --to|--tolerance --to-device"
  "mirovan LANG_|LANG_FRENCH LANG_ENGLISH"
  "mirovan route.gpx to|tomtom"
  "mirovan LANG_FRENCH route.gpx k|kml kmz"
  "mirovan route.gpx geo|geojson"
  "mirovan --force route.gpx oz|ozi ozice"
  "mirovan route.gpx itn --max-|--max-waypoints"
  "mirovan --elev|--elevation --elevation-replace"
  "mirovan --elevation srtm route.gpx to|tomtom"
  "mirovan --info --j|--json")
foreach(case IN LISTS completions)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 line)
  list(GET case 1 expected)
  execute_process(COMMAND bash -c
    "source \"$0\"; COMP_WORDS=(${line}); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _mirovan; printf '%s' \"\${COMPREPLY[*]}\""
    "${PREFIX}/share/bash-completion/completions/mirovan"
    OUTPUT_VARIABLE offered RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT offered STREQUAL expected)
    message(FATAL_ERROR "completing \"${line}\": offered \"${offered}\", expected \"${expected}\"")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
