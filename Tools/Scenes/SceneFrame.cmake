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
# With SNAPSHOTS_WRITTEN the run is make's own: the input script is played with --snapshots-only only
# when it takes snapshots, every snapshot the run wrote is compared with SNAPSHOT_GOLDEN (SNAP in
# place of its '%'), and a run that wrote none compares its last frame with GOLDEN. LEVEL_TAG (es2 or
# es31) makes a golden G-golden.png give way to G-<tag>-golden.png where that file exists, as make's
# golden rule does for a level's own frame.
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
if(DEFINED INPUT AND SNAPSHOTS_WRITTEN)
    # As make plays it: a script that takes no snapshot has its frames written and the last one compared.
    file(STRINGS ${INPUT} takes REGEX "^snapshot ")
    set(run --input-script ${INPUT})
    if(takes)
        list(APPEND run --snapshots-only)
    endif()
elseif(DEFINED INPUT)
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
# The user's data and cache folders are the run's own, as make gives them (a scene's console history
# or preferences never reach the user's home or the next run); the GL driver's shader cache stays
# where it was, as the test programs keep it (it holds no user data).
set(shader_cache $ENV{MESA_SHADER_CACHE_DIR})
if(NOT shader_cache AND "$ENV{XDG_CACHE_HOME}" MATCHES "^/")
    set(shader_cache $ENV{XDG_CACHE_HOME}/mesa_shader_cache)
elseif(NOT shader_cache AND "$ENV{HOME}" MATCHES "^/")
    set(shader_cache $ENV{HOME}/.cache/mesa_shader_cache)
endif()
set(player_env XDG_DATA_HOME=${WORK}/home/data XDG_CACHE_HOME=${WORK}/home/cache)
if(shader_cache)
    list(APPEND player_env MESA_SHADER_CACHE_DIR=${shader_cache})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MESA_GLES_VERSION_OVERRIDE=${GLES} LP_NUM_THREADS=2
        LP_NATIVE_VECTOR_WIDTH=128 ${player_env}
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
# The level's own golden for G-golden.png, where LEVEL_TAG names a level that has one.
function(level_golden var golden)
    if(DEFINED LEVEL_TAG AND golden MATCHES "-golden\\.png$")
        string(REGEX REPLACE "-golden\\.png$" "-${LEVEL_TAG}-golden.png" own "${golden}")
        if(EXISTS ${own})
            set(golden ${own})
        endif()
    endif()
    set(${var} ${golden} PARENT_SCOPE)
endfunction()
if(SNAPSHOTS_WRITTEN)
    file(GLOB written RELATIVE ${WORK}/frames ${WORK}/frames/*.png)
    list(FILTER written EXCLUDE REGEX "^frame-[0-9]+\\.png$")
    list(SORT written)
    foreach(snapshot IN LISTS written)
        string(REGEX REPLACE "\\.png$" "" snapshot "${snapshot}")
        string(REPLACE "%" "${snapshot}" golden "${SNAPSHOT_GOLDEN}")
        level_golden(golden ${golden})
        if(NOT EXISTS ${golden})
            message(FATAL_ERROR "snapshot '${snapshot}' has no golden ${golden} at OpenGL ES ${GLES}")
        endif()
        execute_process(COMMAND ${FRAME_RUN} --compare ${WORK}/frames/${snapshot}.png ${golden} ${compare_options}
            RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "snapshot '${snapshot}' differs from ${golden} at OpenGL ES ${GLES}:\n${compared}${log}")
        endif()
        message(STATUS "snapshot '${snapshot}': ${compared}")
    endforeach()
    if(written)
        return()
    endif()
elseif(DEFINED INPUT)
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
level_golden(GOLDEN ${GOLDEN})
execute_process(COMMAND ${FRAME_RUN} --compare ${last} ${GOLDEN} ${compare_options}
    RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${last} differs from ${GOLDEN} at OpenGL ES ${GLES}:\n${compared}${log}")
endif()
message(STATUS "${compared}")
