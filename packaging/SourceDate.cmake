# SPDX-License-Identifier: MIT
# Read by cpack before it makes the package: unless SOURCE_DATE_EPOCH is set,
# it becomes the time of the source's last commit, so that every file and
# archive in the package carries that time instead of the build's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CPACK_COINGRAB_SOURCE_DIR}/packaging/source-date epoch REGEX "^[0-9]+$")
  if(NOT epoch)
    execute_process(COMMAND git log -1 --format=%ct
                    WORKING_DIRECTORY ${CPACK_COINGRAB_SOURCE_DIR}
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "Neither a commit nor SOURCE_DATE_EPOCH gives the source's time: "
                    "the package carries the time it is made")
  endif()
endif()
