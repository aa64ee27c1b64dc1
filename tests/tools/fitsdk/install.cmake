# Installs Garmin's FIT decoder (the FIT tests' independent reader) from the committed lock file
# into TARGET, a folder of the build: its licence allows neither committing nor shipping it.
# `npm ci` checks every package against the lock file's integrity hash and runs no install
# script. Without node or npm, or without the registry, the FIT decoder tests skip; the stamp
# is written only after a whole install, so the next build tries again.
#   cmake -DSOURCE=tests/tools/fitsdk -DTARGET=BUILD/tests/fitsdk -P install.cmake
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${SOURCE}/decode.mjs DESTINATION ${TARGET})
find_program(NODE_PROGRAM NAMES node nodejs)
find_program(NPM_PROGRAM npm)
if(NOT NODE_PROGRAM OR NOT NPM_PROGRAM)
  message(STATUS "fitsdk: node or npm missing; the FIT decoder tests will skip (scripts/bootstrap installs them)")
  return()
endif()
execute_process(
  COMMAND ${NPM_PROGRAM} ci --ignore-scripts --no-audit --no-fund --fetch-retries=1 --fetch-timeout=30000
  WORKING_DIRECTORY ${TARGET}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
if(result EQUAL 0)
  file(TOUCH ${TARGET}/installed.stamp)
else()
  message(WARNING "fitsdk: npm ci failed (${result}); the FIT decoder tests will skip\n${errors}")
endif()
