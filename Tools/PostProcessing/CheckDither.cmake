# The layer's dithering with the stack's own resources (Tools/Scenes/Tests/postfx-dither.json): the
# data builder (BUILDER) builds DESCRIPTION into WORK, the player (PLAYER) renders ten frames of a
# grey-cleared camera with the layer at OpenGL ES GLES, and Samples.DitherProbe's lines must show the
# eight blue-noise textures of the resources taken in turn from the second (index 1 ... 7, then 0,
# then 1 again). Two frames dithered with different textures must differ (the noise reached the
# picture), by at most 2 levels (each pixel within one level of the grey), as frame-run (FRAME_RUN)
# measures them, and the runs at 1 and 4 workers write the same bytes.
# Usage: cmake -DBUILDER=... -DPLAYER=... -DFRAME_RUN=... -DDESCRIPTION=... -DGLES=... -DWORK=... -P CheckDither.cmake
# BUILDER_OPTIONS (a list) goes to the data builder before the description.
foreach(_var BUILDER PLAYER FRAME_RUN DESCRIPTION GLES WORK)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "CheckDither.cmake needs -D${_var}=...")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${BUILDER}" ${BUILDER_OPTIONS} "${DESCRIPTION}" "${WORK}/scene" RESULT_VARIABLE _built
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 300)
if(NOT _built EQUAL 0)
    message(FATAL_ERROR "the data builder failed (${_built}):\n${_out}${_err}")
endif()
# The same run at 1 and at 4 workers: the dither's random offsets come from the engine's generator,
# which a frame-exact run seeds the same way every time, so the frames are the same bytes.
foreach(_workers 1 4)
    file(MAKE_DIRECTORY "${WORK}/frames-${_workers}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MESA_GLES_VERSION_OVERRIDE=${GLES} LP_NUM_THREADS=2
            LP_NATIVE_VECTOR_WIDTH=128
            "${PLAYER}" --data-dir "${WORK}/scene/Data" --virtual-clock --frames 10 --workers ${_workers}
            --write-frames "${WORK}/frames-${_workers}"
        RESULT_VARIABLE _ran OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 600)
    set(_log "${_out}${_err}")
    if(NOT _ran EQUAL 0)
        message(FATAL_ERROR "the player failed at OpenGL ES ${GLES}, ${_workers} workers (${_ran}):\n${_log}")
    endif()
endforeach()
file(GLOB _frames RELATIVE "${WORK}/frames-1" "${WORK}/frames-1/frame-*.png")
foreach(_name IN LISTS _frames)
    file(SHA256 "${WORK}/frames-1/${_name}" _one)
    if(NOT EXISTS "${WORK}/frames-4/${_name}")
        message(FATAL_ERROR "the run at 4 workers wrote no ${_name}")
    endif()
    file(SHA256 "${WORK}/frames-4/${_name}" _four)
    if(NOT _one STREQUAL _four)
        message(FATAL_ERROR "${_name} differs between 1 and 4 workers")
    endif()
endforeach()
set(_frame 1)
foreach(_index 1 2 3 4 5 6 7 0 1)
    set(_line "dither frame ${_frame}: post-blue-noise-${_index} (index ${_index} of 8)")
    string(FIND "${_log}" "${_line}" _at)
    if(_at LESS 0)
        message(FATAL_ERROR "the run did not print '${_line}':\n${_log}")
    endif()
    math(EXPR _frame "${_frame} + 1")
endforeach()
file(GLOB _frames "${WORK}/frames-1/frame-*.png")
list(LENGTH _frames _count)
if(_count LESS 4)
    message(FATAL_ERROR "the run wrote ${_count} frames, not 10:\n${_log}")
endif()
list(SORT _frames COMPARE NATURAL)
list(GET _frames 2 _first)
list(GET _frames 3 _second)
execute_process(COMMAND "${FRAME_RUN}" --compare "${_first}" "${_second}" --tolerance 2
    RESULT_VARIABLE _compared OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 300)
if(NOT _compared EQUAL 0)
    message(FATAL_ERROR "two dithered frames differ by more than 2 levels:\n${_out}${_err}")
endif()
if(NOT _out MATCHES "max difference ([0-9]+) ")
    message(FATAL_ERROR "frame-run printed no difference:\n${_out}${_err}")
endif()
if(CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "two frames dithered with different noise are the same picture")
endif()
message(STATUS "dithered frames differ by at most ${CMAKE_MATCH_1} levels")
