# Plays the audio sample's scene (DATA) with audio-run for 180 frames at WORKERS workers and compares
# its standard output with the golden run line by line; any difference (or a status other than 0)
# fails, naming the first differing line. The WAV it writes must match WAV_GOLDEN within 4 steps
# (audio-run --compare). With SAME_AS (a worker count), the scene is played again at that count and
# the two WAV files must be the same bytes. LOG_LINES (optional, a list): lines the engine's log must
# hold, each after the one before. Variables: AUDIO_RUN, DATA, WORK, WORKERS, GOLDEN, WAV_GOLDEN.
file(MAKE_DIRECTORY ${WORK})
set(_wav ${WORK}/audio-${WORKERS}.wav)
# With RELATIVE set the data folder is given relative to the run's working folder (WORK): the clips'
# resource files must open all the same.
set(_data ${DATA})
if(RELATIVE)
    file(RELATIVE_PATH _data ${WORK} ${DATA})
endif()
execute_process(COMMAND ${AUDIO_RUN} --data ${_data} --workers ${WORKERS} --frames 180 --out ${_wav}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "audio-run exited with ${status} (expected 0):\n${log}")
endif()
file(READ ${GOLDEN} golden)
if(NOT output STREQUAL golden)
    string(REPLACE "\n" ";" got_lines "${output}")
    string(REPLACE "\n" ";" want_lines "${golden}")
    list(LENGTH got_lines got_count)
    list(LENGTH want_lines want_count)
    set(line 0)
    while(line LESS got_count AND line LESS want_count)
        list(GET got_lines ${line} got)
        list(GET want_lines ${line} want)
        if(NOT got STREQUAL want)
            break()
        endif()
        math(EXPR line "${line} + 1")
    endwhile()
    math(EXPR shown "${line} + 1")
    set(got "(none)")
    set(want "(none)")
    if(line LESS got_count)
        list(GET got_lines ${line} got)
    endif()
    if(line LESS want_count)
        list(GET want_lines ${line} want)
    endif()
    message(FATAL_ERROR "audio-run at ${WORKERS} workers differs from ${GOLDEN} at line ${shown}:\n"
        "  printed:  ${got}\n  expected: ${want}\n"
        "(${got_count} lines printed, ${want_count} expected; regenerate with `make audio-golden` when the "
        "change is meant)")
endif()

set(from 0)
foreach(expected IN LISTS LOG_LINES)
    string(SUBSTRING "${log}" ${from} -1 rest)
    string(FIND "${rest}" "${expected}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "audio-run at ${WORKERS} workers did not log \"${expected}\" after the lines "
            "before it; the log was:\n${log}")
    endif()
    string(LENGTH "${expected}" length)
    math(EXPR from "${from} + ${at} + ${length}")
endforeach()

execute_process(COMMAND ${AUDIO_RUN} --compare ${_wav} ${WAV_GOLDEN} --tolerance 4
    RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the WAV at ${WORKERS} workers is not ${WAV_GOLDEN} within 4 steps (status ${status}): "
        "${compared}${log}(regenerate with `make audio-golden` when the change is meant)")
endif()

if(DEFINED SAME_AS)
    set(_other ${WORK}/audio-${WORKERS}-against-${SAME_AS}.wav)
    execute_process(COMMAND ${AUDIO_RUN} --data ${DATA} --workers ${SAME_AS} --frames 180 --out ${_other}
        RESULT_VARIABLE status OUTPUT_VARIABLE other_output ERROR_VARIABLE log TIMEOUT 540)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "audio-run at ${SAME_AS} workers exited with ${status}:\n${log}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${_wav} ${_other} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0 OR NOT other_output STREQUAL output)
        message(FATAL_ERROR "audio-run writes other bytes (or lines) at ${WORKERS} and at ${SAME_AS} workers")
    endif()
endif()
