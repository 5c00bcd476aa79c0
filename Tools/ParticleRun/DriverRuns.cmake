# The driver script's calls against variants of the sample that move them, each played by particle-run
# for one system alone (`--system NAME`):
# - Simulate: with the driver's simulateAtUpdate at 1, Warm is simulated 1.5 s from a restart at the
#   first frame, before it has played. Warm is paused after its simulation, so its state after frame
#   180 of the sample must be the state after frame 1 of the variant (same seed, same restart), and
#   the sample's first frame must differ from it.
# - Emit: with emitAtUpdate past the run, Burst never emits. Both runs are the same up to frame 89;
#   in frame 90 the sample's Burst has the variant's count (the same particles, the same deaths)
#   plus the 25 emitted, none of which can die in their first frame.
# Variables: PARTICLE_RUN, BUILDER, SAMPLE (the sample's description), DATA (its data), WORK (a
# scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The variants are written beside copies of the texture files the sample names beside itself.
get_filename_component(sample_folder ${SAMPLE} DIRECTORY)
file(GLOB sample_images ${sample_folder}/*.png)
if(sample_images)
    file(COPY ${sample_images} DESTINATION ${WORK})
endif()

file(READ ${SAMPLE} json)
string(JSON objects LENGTH "${json}" scene objects)
math(EXPR last_object "${objects} - 1")
set(driver "")
foreach(o RANGE ${last_object})
    string(JSON scripts ERROR_VARIABLE none LENGTH "${json}" scene objects ${o} scripts)
    if(none)
        continue()
    endif()
    math(EXPR last_script "${scripts} - 1")
    foreach(s RANGE ${last_script})
        string(JSON class GET "${json}" scene objects ${o} scripts ${s} class)
        if(class STREQUAL "Samples.ParticleDriver")
            set(driver ${o} scripts ${s})
        endif()
    endforeach()
endforeach()
if(driver STREQUAL "")
    message(FATAL_ERROR "${SAMPLE} has no Samples.ParticleDriver script")
endif()
# The sample with the driver's fields set to `fields` (a JSON object), built into ${WORK}/<name>.
function(build_variant name fields)
    string(JSON variant SET "${json}" scene objects ${driver} fields "${fields}")
    file(WRITE ${WORK}/${name}.json "${variant}")
    execute_process(COMMAND ${BUILDER} ${WORK}/${name}.json ${WORK}/${name} RESULT_VARIABLE built
        OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "the data builder refused the ${name} sample:\n${build_log}")
    endif()
endfunction()
build_variant(EarlySimulate "{\"simulateAtUpdate\": 1}")
build_variant(NoEmit "{\"emitAtUpdate\": 100000}")

# The particle count and hash of system `system` after frame `frame` of a run.
function(frame_state data system frame count_out hash_out)
    execute_process(COMMAND ${PARTICLE_RUN} --system ${system} --frames 200 ${data}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "particle-run --system ${system} ${data} exited with ${status}:\n${log}")
    endif()
    if(NOT output MATCHES "\nframe ${frame} particles ([0-9]+) hash ([0-9a-f]+)\n")
        message(FATAL_ERROR "particle-run printed no line for frame ${frame}:\n${output}")
    endif()
    set(${count_out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${hash_out} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

frame_state(${DATA} Warm 180 count after_play)
frame_state(${DATA} Warm 1 count first)
frame_state(${WORK}/EarlySimulate/Data Warm 1 count fresh)

if(NOT after_play STREQUAL fresh)
    message(FATAL_ERROR "Warm simulated after playing (${after_play}) differs from a fresh simulation (${fresh})")
endif()
if(first STREQUAL fresh)
    message(FATAL_ERROR "Warm's first frame already holds the simulated state (${fresh}): the check shows nothing")
endif()

frame_state(${DATA} Burst 89 before_emit before_hash)
frame_state(${WORK}/NoEmit/Data Burst 89 before_plain before_plain_hash)
frame_state(${DATA} Burst 90 emitted emitted_hash)
frame_state(${WORK}/NoEmit/Data Burst 90 plain plain_hash)
if(NOT before_hash STREQUAL before_plain_hash)
    message(FATAL_ERROR "Burst differs before the emission (${before_hash} against ${before_plain_hash})")
endif()
math(EXPR expected "${plain} + 25")
if(NOT emitted EQUAL expected)
    message(FATAL_ERROR "Burst holds ${emitted} particles after the emission; ${plain} without it, so "
        "${expected} were expected")
endif()
message(STATUS "Warm after the driver's Simulate holds the state of a fresh simulation (${fresh}); "
    "Burst holds ${plain} + 25 particles after Emit(25)")
