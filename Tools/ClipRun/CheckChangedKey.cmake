# Runs clip-run against a copy of the description whose Bounce shadow curve has one key value changed
# (0.25 becomes 0.3): the data no longer matches, so clip-run must exit 1 and name the clip.
# Variables: CLIP_RUN, DATA, DESCRIPTION, CHANGED (the copy to write).
file(READ ${DESCRIPTION} text)
set(original "[0.5, 0.25, 0, 0]")
string(FIND "${text}" "${original}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the description has no key ${original} to change")
endif()
string(REPLACE "${original}" "[0.5, 0.3, 0, 0]" changed "${text}")
file(WRITE ${CHANGED} "${changed}")
execute_process(COMMAND ${CLIP_RUN} --data ${DATA} --check ${CHANGED}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT status EQUAL 1)
    message(FATAL_ERROR "clip-run exited ${status}, not 1, on a changed key")
endif()
if(NOT output MATCHES "clip-run: clip 'Bounce': value [0-9]+ at")
    message(FATAL_ERROR "clip-run did not name the clip whose key changed")
endif()
if(NOT output MATCHES "clip-run: 5 clips checked")
    message(FATAL_ERROR "clip-run did not check the other clips")
endif()
