# The failures clip-run reports, run against the sample's data:
# - a copy of the description whose Bounce shadow curve has one key value changed (0.25 becomes 0.3):
#   exit 1, naming the clip, the other seven clips still checked;
# - a copy that describes a clip the data does not have: exit 1, naming it;
# - a data folder that does not exist: exit 1;
# - an option missing its value: exit 64.
# Variables: CLIP_RUN, DATA, DESCRIPTION, WORK (a folder for the copies).
include(${CMAKE_CURRENT_LIST_DIR}/RunClipRun.cmake)

file(MAKE_DIRECTORY ${WORK})
file(READ ${DESCRIPTION} text)
set(original "[0.5, 0.25, 0, 0]")
string(FIND "${text}" "${original}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the description has no key ${original} to change")
endif()
string(REPLACE "${original}" "[0.5, 0.3, 0, 0]" changed "${text}")
file(WRITE ${WORK}/changed-key.json "${changed}")
run_clip_run(1 output --data ${DATA} --check ${WORK}/changed-key.json)
if(NOT output MATCHES "clip-run: clip 'Bounce': value [0-9]+ at")
    message(FATAL_ERROR "clip-run did not name the clip whose key changed")
endif()
if(NOT output MATCHES "clip-run: 7 clips checked")
    message(FATAL_ERROR "clip-run did not check the other clips")
endif()

string(REPLACE "\"path\": \"animations/old\", \"name\": \"Old\"" "\"path\": \"animations/gone\", \"name\": \"Gone\""
    missing "${text}")
file(WRITE ${WORK}/missing-clip.json "${missing}")
run_clip_run(1 output --data ${DATA} --check ${WORK}/missing-clip.json)
if(NOT output MATCHES "clip-run: clip 'Gone': no animation clip at 'animations/gone'")
    message(FATAL_ERROR "clip-run did not name the missing clip")
endif()

run_clip_run(1 output --data ${WORK}/no-such-folder --check ${DESCRIPTION})
run_clip_run(64 output --data ${DATA} --check)
