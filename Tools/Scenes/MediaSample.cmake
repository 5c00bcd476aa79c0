# The media sample against its goldens, as `make media` and the MediaSample ctest run it: the sounds
# of Tools/Audio/make-sounds.py (PYTHON) and Tools/Scenes/media.json (its shaders from
# Tools/Shaders) are laid out in WORK and written by the data builder (BUILDER); then for each worker
# count of WORKERS (a list) the player (PLAYER) plays Tools/Scenes/media.input on the virtual clock
# on OpenGL ES GLES (3.0 when not given), writing its frames and its sound (--audio-out). Each run's
# snapshots (start, mid) must match Tools/Scenes/media-SNAP-golden.png under the flat frames' rule
# (frame-run, FRAME_RUN, --tolerance 2), its WAV Tools/Scenes/media-golden.wav within 4 steps
# (audio-run, AUDIO_RUN), and every run's snapshots and WAV must be the same bytes as the first
# run's. Then analytics-run (ANALYTICS_RUN) plays the same data for 180 frames on a fresh user data
# folder with each worker count, the remote configuration Tools/Analytics/config.json served from its
# loopback server and a custom event "mediaMark" at 1 s (frame 60) and at 2 s (frame 120): the events
# its server receives must be Tools/Scenes/media.events. With GOLDEN=1 the first run's snapshots, WAV
# and events are written as the goldens instead.
# Variables: SOURCE (the tree), BUILDER, PLAYER, FRAME_RUN, AUDIO_RUN, ANALYTICS_RUN, PYTHON, WORK,
# WORKERS, GLES.
if(NOT DEFINED GLES)
    set(GLES 3.0)
endif()
if(NOT DEFINED WORKERS)
    set(WORKERS 2)
endif()
set(snapshots start mid)
set(scenes ${SOURCE}/Tools/Scenes)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${scenes}/media.json DESTINATION ${WORK})
file(CREATE_LINK ${SOURCE}/Tools/Shaders ${WORK}/Shaders SYMBOLIC)
execute_process(COMMAND ${PYTHON} ${SOURCE}/Tools/Audio/make-sounds.py ${WORK}/src
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make-sounds.py could not write the sounds: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${BUILDER} ${WORK}/media.json ${WORK}/scene
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the data builder could not write media.json: exit ${status}\n${output}${log}")
endif()
# Each run has folders of its own, named by its place in the list as well as its worker count: a
# count given twice (`make media WORKERS=8` plays 8 and 8) is played twice from fresh folders, and
# its second run is compared with the first, not with itself.
set(first "")
set(place 0)
foreach(workers IN LISTS WORKERS)
    math(EXPR place "${place} + 1")
    set(run ${WORK}/run${place}-w${workers})
    file(MAKE_DIRECTORY ${run}/frames)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${run}/home/data XDG_CACHE_HOME=${run}/home/cache
            MESA_GLES_VERSION_OVERRIDE=${GLES} LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
            ${PLAYER} --data-dir ${WORK}/scene/Data --virtual-clock --input-script ${scenes}/media.input
            --workers ${workers} --write-frames ${run}/frames --audio-out ${run}/media.wav
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 600)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the player could not play the media sample with ${workers} workers: exit ${status}\n${output}${log}")
    endif()
    foreach(snapshot IN LISTS snapshots)
        if(NOT EXISTS ${run}/frames/${snapshot}.png)
            message(FATAL_ERROR "the player wrote no snapshot '${snapshot}' with ${workers} workers\n${output}${log}")
        endif()
    endforeach()
    if(NOT EXISTS ${run}/media.wav)
        message(FATAL_ERROR "the player wrote no sound with ${workers} workers\n${output}${log}")
    endif()
    if(GOLDEN)
        foreach(snapshot IN LISTS snapshots)
            file(COPY_FILE ${run}/frames/${snapshot}.png ${scenes}/media-${snapshot}-golden.png)
        endforeach()
        file(COPY_FILE ${run}/media.wav ${scenes}/media-golden.wav)
        message(STATUS "wrote media-start-golden.png, media-mid-golden.png and media-golden.wav")
        break()
    endif()
    foreach(snapshot IN LISTS snapshots)
        execute_process(COMMAND ${FRAME_RUN} --compare ${run}/frames/${snapshot}.png
                ${scenes}/media-${snapshot}-golden.png --tolerance 2
            RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "snapshot '${snapshot}' with ${workers} workers differs from media-${snapshot}-golden.png:\n${compared}${log}")
        endif()
        string(STRIP "${compared}" compared)
        message(STATUS "workers ${workers}, snapshot '${snapshot}': ${compared}")
    endforeach()
    execute_process(COMMAND ${AUDIO_RUN} --compare ${run}/media.wav ${scenes}/media-golden.wav --tolerance 4
        RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the sound with ${workers} workers differs from media-golden.wav:\n${compared}${log}")
    endif()
    string(STRIP "${compared}" compared)
    message(STATUS "workers ${workers}, sound: ${compared}")
    if(first STREQUAL "")
        set(first ${run})
    else()
        foreach(file frames/start.png frames/mid.png media.wav)
            execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${run}/${file}
                RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "${file} with ${workers} workers is not the same bytes as ${first}/${file}")
            endif()
        endforeach()
        message(STATUS "workers ${workers}: the snapshots and the sound are the same bytes as ${first}'s")
    endif()
endforeach()

# The sample's connect settings in test mode, its events sent to analytics-run's loopback server.
set(place 0)
foreach(workers IN LISTS WORKERS)
    math(EXPR place "${place} + 1")
    set(user ${WORK}/analytics-run${place}-w${workers})
    file(MAKE_DIRECTORY ${user}/data ${user}/cache)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${user}/data XDG_CACHE_HOME=${user}/cache
            ${ANALYTICS_RUN} --workers ${workers} --frames 180 --custom mediaMark:at=1s@60
            --custom mediaMark:at=2s@120 --config ${SOURCE}/Tools/Analytics/config.json ${WORK}/scene/Data
        RESULT_VARIABLE status OUTPUT_VARIABLE events ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "analytics-run on the media sample exited with ${status} (${workers} workers):\n${log}")
    endif()
    file(WRITE ${user}/media.events "${events}")
    if(GOLDEN)
        file(WRITE ${scenes}/media.events "${events}")
        message(STATUS "wrote media.events")
        break()
    endif()
    file(READ ${scenes}/media.events golden)
    if(NOT events STREQUAL golden)
        message(FATAL_ERROR "the media sample's events at ${workers} workers differ from media.events:\n"
            "--- received:\n${events}--- expected:\n${golden}")
    endif()
    message(STATUS "workers ${workers}: the events match media.events")
endforeach()
