# Runs one replay (REPLAY, over CORPUS, with --max-len=MAX_LEN) with its temporary folder set to
# SCRATCH, emptied first, and fails when the replay fails or leaves anything there: every run
# removes its scratch folder as it ends.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${SCRATCH}" "${REPLAY}" "--max-len=${MAX_LEN}" "${CORPUS}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${REPLAY} failed: ${status}")
endif()
file(GLOB left "${SCRATCH}/*")
if(left)
  message(FATAL_ERROR "${REPLAY} left behind: ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
