# A scene's frame against its golden, as `make scene-frame` checks it: the data builder (BUILDER)
# writes the scene DESCRIPTION into WORK, the player (PLAYER) renders four frames of it on a virtual
# clock on OpenGL ES GLES and writes them into WORK/frames, the run must print every line of EXPECT
# (a list, each a regular expression), and frame-run (FRAME_RUN) compares the last frame with
# GOLDEN under the flat frames' rule (--tolerance 2). Variables: BUILDER, PLAYER, FRAME_RUN,
# DESCRIPTION, GOLDEN, GLES, WORK, EXPECT.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/frames)
execute_process(COMMAND ${BUILDER} ${DESCRIPTION} ${WORK}/scene
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the data builder could not write ${DESCRIPTION}: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MESA_GLES_VERSION_OVERRIDE=${GLES} LP_NUM_THREADS=2
        LP_NATIVE_VECTOR_WIDTH=128
        ${PLAYER} --data-dir ${WORK}/scene/Data --virtual-clock --frames 4 --workers 2 --write-frames ${WORK}/frames
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player could not run the scene at OpenGL ES ${GLES}: exit ${status}\n${output}${log}")
endif()
foreach(line IN LISTS EXPECT)
    if(NOT "${output}${log}" MATCHES "${line}")
        message(FATAL_ERROR "the player's run at OpenGL ES ${GLES} did not print '${line}'\n${output}${log}")
    endif()
endforeach()
file(GLOB frames ${WORK}/frames/frame-*.png)
list(SORT frames COMPARE NATURAL)
list(LENGTH frames count)
if(count EQUAL 0)
    message(FATAL_ERROR "the player wrote no frame into ${WORK}/frames\n${output}${log}")
endif()
list(GET frames -1 last)
execute_process(COMMAND ${FRAME_RUN} --compare ${last} ${GOLDEN} --tolerance 2
    RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${last} differs from ${GOLDEN} at OpenGL ES ${GLES}:\n${compared}${log}")
endif()
message(STATUS "${compared}")
