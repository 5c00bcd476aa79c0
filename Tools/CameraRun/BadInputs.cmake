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

# Stored stage values beyond their inspector ranges are refused by the data builder, naming the field
# and the range: a transposer's damping above 20 and a composer's soft zone above 2.
function(expect_refused name fields pattern)
    file(WRITE ${WORK}/${name}.json "{\"scripting\": {\"assemblies\": [{\"name\": \"RazezAraruz.dll\", \"type\": 2},
        {\"name\": \"RazezAraruz.CoreModule.dll\", \"type\": 2}, {\"name\": \"Vevazuraduz.dll\", \"type\": 0}]},
      \"scene\": {\"path\": \"Assets/Scenes/Bad.durez\", \"objects\": [{\"name\": \"Cam\",
        \"scripts\": [{\"class\": \"Vevazuraduz.VevazuraduzVirtualCamera\"}],
        \"pipeline\": [${fields}]}]}}\n")
    execute_process(COMMAND ${BUILDER} ${WORK}/${name}.json ${WORK}/${name} RESULT_VARIABLE built
        OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
    if(NOT built EQUAL 1 OR NOT build_log MATCHES "${pattern}")
        message(FATAL_ERROR "the data builder took ${name} (exit ${built}):\n${build_log}")
    endif()
endfunction()
expect_refused(damping "{\"class\": \"Vevazuraduz.Transposer\", \"fields\": {\"m_DampingY\": 25}}"
    "pipeline.scripts\\[0\\].fields.m_DampingY: .* takes a number from 0 to 20 \\(its inspector range\\), not 25")
expect_refused(soft "{\"class\": \"Vevazuraduz.Transposer\"}, {\"class\": \"Vevazuraduz.Composer\", \"fields\": {\"m_SoftZoneWidth\": 2.5}}"
    "pipeline.scripts\\[1\\].fields.m_SoftZoneWidth: .* takes a number from 0 to 2 \\(its inspector range\\), not 2.5")
