# gi-run's refusals: a data folder that does not exist and a first scene without realtime GI systems
# exit with 1, bad options with 64, each with its message on standard error and nothing on standard
# output. Variables: GI_RUN, BUILDER, DATA (the GI room's data), WORK (a scratch folder).
function(expect_status expected pattern)
    execute_process(COMMAND ${GI_RUN} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "gi-run ${ARGN}: exit ${status}, expected ${expected}\n${log}")
    endif()
    if(NOT log MATCHES "${pattern}")
        message(FATAL_ERROR "gi-run ${ARGN}: no message matching '${pattern}' in:\n${log}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "gi-run ${ARGN}: printed on standard output:\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
expect_status(1 "is not a folder" ${WORK}/no-such-folder)
expect_status(64 "unknown option|not an option|--thread" --thread 2 ${DATA})
expect_status(64 "\"--threads\" needs a number from 1 to 64, not '0'" --threads 0 ${DATA})
expect_status(64 "\"--threads\" needs a number from 1 to 64, not '65'" --threads 65 ${DATA})
expect_status(64 "\"--threads\" needs a number from 1 to 64, not '2x'" --threads 2x ${DATA})
expect_status(64 "\"--frames\" needs a number from 1 to" --frames ten ${DATA})
expect_status(64 "\"--frames\" needs a number" ${DATA} --frames)
expect_status(64 "\"--gles\" needs 2.0, 3.0 or 3.2, not '4.0'" --gles 4.0 ${DATA})
expect_status(64 "\"--colours\" needs frame numbers from 1 to 1000000 separated by commas, not '40,,100'"
    --colours 40,,100 ${DATA})
expect_status(64 "\"--colours\" needs frame numbers from 1 to" --colours 0 ${DATA})
expect_status(64 "\"--colours\" names frame 201, past the 200 frames run" --colours 40,201 ${DATA})
expect_status(64 "\"--colours\" names frame 20, past the 10 frames run" --frames 10 --colours 20 ${DATA})
expect_status(64 "\"--colours\" needs frame numbers" ${DATA} --colours)
expect_status(64 "one data folder is needed")
expect_status(64 "one data folder is needed" ${DATA} ${DATA})

# A scene of one object and no realtime GI.
file(WRITE ${WORK}/empty.json
    "{\"scene\": {\"path\": \"Assets/Scenes/Empty.durez\", \"objects\": [{\"name\": \"Nothing\"}]}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/empty.json ${WORK}/Empty RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the empty scene:\n${build_log}")
endif()
expect_status(1 "has no realtime GI system" ${WORK}/Empty/Data)
