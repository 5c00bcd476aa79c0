# The driver script's Simulate of Warm at its 180th Update against a fresh one: the same sample with
# the driver's simulateAtUpdate set to 1 simulates Warm 1.5 s from a restart at the first frame,
# before Warm has played. Both are played by particle-run for Warm alone (`--system Warm`); Warm is
# paused after its simulation, so its state after frame 180 of the sample must be the state after
# frame 1 of the variant (same seed, same restart), and the sample's first frame must differ from
# it. Variables: PARTICLE_RUN, BUILDER, SAMPLE (the sample's description), DATA (its data), WORK (a
# scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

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
string(JSON json SET "${json}" scene objects ${driver} fields "{\"simulateAtUpdate\": 1}")
file(WRITE ${WORK}/early-simulate.json "${json}")
execute_process(COMMAND ${BUILDER} ${WORK}/early-simulate.json ${WORK}/EarlySimulate RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the early-simulate sample:\n${build_log}")
endif()

# The hash of Warm after frame `frame` of a run.
function(warm_hash data frame out)
    execute_process(COMMAND ${PARTICLE_RUN} --system Warm --frames 200 ${data}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "particle-run --system Warm ${data} exited with ${status}:\n${log}")
    endif()
    if(NOT output MATCHES "\nframe ${frame} particles [0-9]+ hash ([0-9a-f]+)\n")
        message(FATAL_ERROR "particle-run printed no line for frame ${frame}:\n${output}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
warm_hash(${DATA} 180 after_play)
warm_hash(${DATA} 1 first)
warm_hash(${WORK}/EarlySimulate/Data 1 fresh)

if(NOT after_play STREQUAL fresh)
    message(FATAL_ERROR "Warm simulated after playing (${after_play}) differs from a fresh simulation (${fresh})")
endif()
if(first STREQUAL fresh)
    message(FATAL_ERROR "Warm's first frame already holds the simulated state (${fresh}): the check shows nothing")
endif()
message(STATUS "Warm after the driver's Simulate holds the state of a fresh simulation (${fresh})")
