# Runs xr-run on the XR sample's data with WORKERS workers and compares its standard output with
# the golden run line by line; any difference (or a status other than 0) fails, naming the first
# differing line. Variables: XR_RUN, DATA, WORKERS, FRAMES, GOLDEN.
execute_process(COMMAND ${XR_RUN} --workers ${WORKERS} --frames ${FRAMES} ${DATA}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "xr-run exited with ${status} (expected 0):\n${log}")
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
    message(FATAL_ERROR "xr-run at ${WORKERS} workers differs from ${GOLDEN} at line ${shown}:\n"
        "  printed:  ${got}\n  expected: ${want}\n"
        "(${got_count} lines printed, ${want_count} expected; regenerate with `make xr-plugin-golden` when the "
        "change is meant)")
endif()
