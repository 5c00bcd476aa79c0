# run_clip_run(STATUS OUTPUT_VAR ARGS...): runs ${CLIP_RUN} with ARGS, prints its standard output, fails
# unless it exits with STATUS, and hands the output back in OUTPUT_VAR.
function(run_clip_run expected_status output_var)
    execute_process(COMMAND ${CLIP_RUN} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message("${output}")
    if(NOT status EQUAL ${expected_status})
        message(FATAL_ERROR "clip-run ${ARGN} exited ${status}, not ${expected_status}\n${errors}")
    endif()
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()
