# The controller run: the sample's "Cube" controller played for 120 frames at 60 a second with its
# trigger "Go" set before frame 30. Idle's transition to Spin takes 0.1 of Idle's 1 s (six frames);
# Spin starts at 0 on frame 30 and reaches its exit time 1 sixty frames later, then takes six frames
# back to Idle. A controller the data lacks or a trigger it does not have exits 1; bad counts exit 64.
# Variables: CLIP_RUN, DATA.
include(${CMAKE_CURRENT_LIST_DIR}/RunClipRun.cmake)

run_clip_run(0 output --data ${DATA} --controller Cube --frames 120 --trigger Go@30)
set(expected
    "frame 30 layer 0 transition Idle -> Spin\nframe 36 layer 0 state Spin\nframe 90 layer 0 transition Spin -> Idle\nframe 96 layer 0 state Idle\nGo consumed at frame 30\n")
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "--controller Cube printed\n${output}\nnot\n${expected}")
endif()

# Without the trigger nothing changes, and the trigger is reported unconsumed when set after the run.
run_clip_run(0 output --data ${DATA} --controller Cube --frames 60)
if(NOT output STREQUAL "")
    message(FATAL_ERROR "--controller Cube without a trigger printed\n${output}")
endif()
run_clip_run(0 output --data ${DATA} --controller Cube --frames 10 --trigger Go@20)
if(NOT output STREQUAL "Go not consumed\n")
    message(FATAL_ERROR "a trigger past the last frame printed\n${output}")
endif()

run_clip_run(1 output --data ${DATA} --controller Gone --frames 10)
if(NOT output MATCHES "no animator controller 'Gone'")
    message(FATAL_ERROR "clip-run did not name the missing controller")
endif()
run_clip_run(1 output --data ${DATA} --controller Cube --frames 10 --trigger Stop@1)
if(NOT output MATCHES "has no trigger or bool 'Stop'")
    message(FATAL_ERROR "clip-run did not name the unknown trigger")
endif()
run_clip_run(64 output --data ${DATA} --controller Cube --frames many)
run_clip_run(64 output --data ${DATA} --controller Cube --frames 10 --trigger Go)
run_clip_run(64 output --data ${DATA} --controller Cube)
