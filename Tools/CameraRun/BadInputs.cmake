# camera-run's refusals: a data folder that does not exist and a first scene without a camera brain
# exit with 1, bad options with 64, each with its message on standard error and nothing on standard
# output. Variables: CAMERA_RUN, BUILDER, DATA (the sample's data), WORK (a scratch folder).
function(expect_status expected pattern)
    execute_process(COMMAND ${CAMERA_RUN} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "camera-run ${ARGN}: exit ${status}, expected ${expected}\n${log}")
    endif()
    if(NOT log MATCHES "${pattern}")
        message(FATAL_ERROR "camera-run ${ARGN}: no message matching '${pattern}' in:\n${log}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "camera-run ${ARGN}: printed on standard output:\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
expect_status(1 "is not a folder" ${WORK}/no-such-folder)
expect_status(64 "unknown option|not an option|--speed" --speed 2 ${DATA})
expect_status(64 "\"--workers\" needs a number from 1 to" --workers 0 ${DATA})
expect_status(64 "\"--frames\" needs a number from 1 to" --frames ten ${DATA})
expect_status(64 "\"--frames\" needs a number from 1 to" --frames 0 ${DATA})
expect_status(64 "\"--frames\" needs a number" ${DATA} --frames)
expect_status(64 "one data folder is needed")
expect_status(64 "one data folder is needed" ${DATA} ${DATA})

# A scene of one object without a brain.
file(WRITE ${WORK}/empty.json
    "{\"scene\": {\"path\": \"Assets/Scenes/Empty.durez\", \"objects\": [{\"name\": \"Nothing\"}]}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/empty.json ${WORK}/Empty RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the empty scene:\n${build_log}")
endif()
expect_status(1 "has no camera brain" ${WORK}/Empty/Data)
