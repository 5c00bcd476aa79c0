cmake_policy(SET CMP0007 NEW)
# Runs gi-run on the GI room's data with THREADS GI threads and compares its standard output with the
# golden run line by line; any difference (or a status other than 0) fails, naming the first
# differing line. The run must also have had THREADS "EnlightenWorker" threads (its last log line).
# Variables: GI_RUN, DATA, THREADS, GOLDEN.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
        ${GI_RUN} --threads ${THREADS} --frames 200 ${DATA}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 840)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gi-run exited with ${status} (expected 0):\n${log}")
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
    message(FATAL_ERROR "gi-run at ${THREADS} threads differs from ${GOLDEN} at line ${shown}:\n"
        "  printed:  ${got}\n  expected: ${want}\n"
        "(${got_count} lines printed, ${want_count} expected; regenerate with `make gi-golden` when the "
        "change is meant)")
endif()
if(NOT log MATCHES "gi-run: ${THREADS} EnlightenWorker threads for ${THREADS} processors\n")
    message(FATAL_ERROR "gi-run at ${THREADS} threads did not run on ${THREADS} EnlightenWorker threads; "
        "the log was:\n${log}")
endif()
