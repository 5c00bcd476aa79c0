# A scene's frame against its golden, as `make scene-frame` checks it: the data builder (BUILDER)
# writes the scene DESCRIPTION into WORK, the player (PLAYER) renders four frames of it on a virtual
# clock on OpenGL ES GLES and writes them into WORK/frames, the run must print every line of EXPECT
# (a list, each a regular expression), and frame-run (FRAME_RUN) compares the last frame with
# GOLDEN under the flat frames' rule (--tolerance 2). Variables: BUILDER, PLAYER, FRAME_RUN,
# DESCRIPTION, GOLDEN, GLES, WORK, EXPECT.
# With INPUT (an input script) the player plays it instead of the four frames, and each name of
# SNAPSHOTS (a list) must have been written as a snapshot and match GOLDEN with the name in place of
# its '%' (or FALLBACK_GOLDEN with the name, when given and GOLDEN's file is missing). TOLERANCE
# (2 when not given), OUTLIERS and WORKERS (2) are passed on as make passes them. BUILDER_OPTIONS (a
# list) goes to the data builder before the description (--no-glsl-check, for one).
if(NOT DEFINED TOLERANCE)
    set(TOLERANCE 2)
endif()
if(NOT DEFINED WORKERS)
    set(WORKERS 2)
endif()
set(compare_options --tolerance ${TOLERANCE})
if(DEFINED OUTLIERS)
    list(APPEND compare_options --outliers ${OUTLIERS})
endif()
if(DEFINED INPUT)
    # Only the snapshots are compared: the frames between them are neither read back nor written.
    set(run --input-script ${INPUT} --snapshots-only)
else()
    set(run --frames 4)
endif()
# The player's bound is a hang's, not a speed limit: a long scene on a loaded machine (the showroom
# at ES 3.2 took over five minutes beside two full builds) must still finish; a ctest entry's own
# TIMEOUT stops it first.
set(player_timeout 1800)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/frames)
execute_process(COMMAND ${BUILDER} ${BUILDER_OPTIONS} ${DESCRIPTION} ${WORK}/scene
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the data builder could not write ${DESCRIPTION}: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MESA_GLES_VERSION_OVERRIDE=${GLES} LP_NUM_THREADS=2
        LP_NATIVE_VECTOR_WIDTH=128
        ${PLAYER} --data-dir ${WORK}/scene/Data --virtual-clock ${run} --workers ${WORKERS} --write-frames ${WORK}/frames
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT ${player_timeout})
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player could not run the scene at OpenGL ES ${GLES}: exit ${status}\n${output}${log}")
endif()
foreach(line IN LISTS EXPECT)
    if(NOT "${output}${log}" MATCHES "${line}")
        message(FATAL_ERROR "the player's run at OpenGL ES ${GLES} did not print '${line}'\n${output}${log}")
    endif()
endforeach()
if(DEFINED INPUT)
    foreach(snapshot IN LISTS SNAPSHOTS)
        string(REPLACE "%" "${snapshot}" golden "${GOLDEN}")
        # A level's own golden where there is one, else FALLBACK_GOLDEN's (the same picture at
        # every level), as make's golden rule takes them.
        if(NOT EXISTS ${golden} AND DEFINED FALLBACK_GOLDEN)
            string(REPLACE "%" "${snapshot}" golden "${FALLBACK_GOLDEN}")
        endif()
        if(NOT EXISTS ${WORK}/frames/${snapshot}.png)
            message(FATAL_ERROR "the player wrote no snapshot '${snapshot}' into ${WORK}/frames\n${output}${log}")
        endif()
        execute_process(COMMAND ${FRAME_RUN} --compare ${WORK}/frames/${snapshot}.png ${golden} ${compare_options}
            RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "snapshot '${snapshot}' differs from ${golden} at OpenGL ES ${GLES}:\n${compared}${log}")
        endif()
        message(STATUS "snapshot '${snapshot}': ${compared}")
    endforeach()
    return()
endif()
file(GLOB frames ${WORK}/frames/frame-*.png)
list(SORT frames COMPARE NATURAL)
list(LENGTH frames count)
if(count EQUAL 0)
    message(FATAL_ERROR "the player wrote no frame into ${WORK}/frames\n${output}${log}")
endif()
list(GET frames -1 last)
execute_process(COMMAND ${FRAME_RUN} --compare ${last} ${GOLDEN} ${compare_options}
    RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${last} differs from ${GOLDEN} at OpenGL ES ${GLES}:\n${compared}${log}")
endif()
message(STATUS "${compared}")
