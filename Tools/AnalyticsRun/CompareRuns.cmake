# Two launches of analytics-run on the analytics sample's data, on one fresh user data folder under
# WORK, with WORKERS workers and the sample's custom events: the first run's standard output must be
# SOURCE/first-run.events and the second's SOURCE/second-run.events (any difference, or a status
# other than 0, fails). With WRITE set, the two outputs become those files instead. Variables:
# ANALYTICS_RUN, DATA, WORKERS, SOURCE, WORK, WRITE.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/cache)
set(ENV{XDG_DATA_HOME} ${WORK}/data)
set(ENV{XDG_CACHE_HOME} ${WORK}/cache)
file(STRINGS ${SOURCE}/custom-events.txt customs)
set(custom_arguments)
foreach(custom IN LISTS customs)
    list(APPEND custom_arguments --custom ${custom})
endforeach()
foreach(run first second)
    execute_process(COMMAND ${ANALYTICS_RUN} --workers ${WORKERS} ${custom_arguments}
            --config ${SOURCE}/config.json ${DATA}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 280)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "analytics-run (${run} run) exited with ${status} (expected 0):\n${log}")
    endif()
    file(WRITE ${WORK}/${run}-run.events "${output}")
    if(WRITE)
        file(WRITE ${SOURCE}/${run}-run.events "${output}")
        continue()
    endif()
    file(READ ${SOURCE}/${run}-run.events golden)
    if(NOT output STREQUAL golden)
        message(FATAL_ERROR "analytics-run's ${run} run at ${WORKERS} workers differs from "
            "${SOURCE}/${run}-run.events:\n--- printed:\n${output}--- expected:\n${golden}"
            "(regenerate with `make analytics-golden` when the change is meant)")
    endif()
endforeach()
