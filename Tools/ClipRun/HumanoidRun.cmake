# The humanoid run of clip-run against the sample's data:
# - Wave retargeted onto the stick avatar: exit 0 and its line, the muscle round trip a number;
# - a clip without a human pose (Bounce) and a name the data lacks: exit 1, naming the reason;
# - --humanoid without its value, and with --check as well: exit 64.
# Variables: CLIP_RUN, DATA.
include(${CMAKE_CURRENT_LIST_DIR}/RunClipRun.cmake)

set(number "[0-9.]+(e-?[0-9]+)?")
run_clip_run(0 output --data ${DATA} --humanoid Wave)
if(NOT output MATCHES "clip-run: humanoid 'Wave': 11 times, hand to goal at most ${number}, muscle round trip at most ${number}\n")
    message(FATAL_ERROR "clip-run did not print the humanoid line")
endif()

run_clip_run(1 output --data ${DATA} --humanoid Bounce)
if(NOT output MATCHES "clip-run: humanoid 'Bounce': not a humanoid clip")
    message(FATAL_ERROR "clip-run did not refuse a clip without a human pose")
endif()
run_clip_run(1 output --data ${DATA} --humanoid Gone)
if(NOT output MATCHES "clip-run: humanoid 'Gone': no animation clip named 'Gone'")
    message(FATAL_ERROR "clip-run did not name the missing clip")
endif()
run_clip_run(64 output --data ${DATA} --humanoid)
run_clip_run(64 output --data ${DATA} --humanoid Wave --check ${DATA})
