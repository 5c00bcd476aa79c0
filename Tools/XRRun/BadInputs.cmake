# xr-run's refusals: a data folder that does not exist and one that declares no XR descriptor exit
# with 1, bad options with 64, each with its message on standard error and nothing on standard
# output; the data builder refuses bad "xrPlugins" entries. Variables: XR_RUN, BUILDER, SAMPLE (the
# XR sample's description), WORK (a scratch folder).
function(expect_status expected pattern)
    execute_process(COMMAND ${XR_RUN} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "xr-run ${ARGN}: exit ${status}, expected ${expected}\n${log}")
    endif()
    if(NOT log MATCHES "${pattern}")
        message(FATAL_ERROR "xr-run ${ARGN}: no message matching '${pattern}' in:\n${log}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "xr-run ${ARGN}: printed on standard output:\n${output}")
    endif()
endfunction()

function(expect_build_refused name text pattern)
    file(WRITE ${WORK}/${name}.json "${text}")
    execute_process(COMMAND ${BUILDER} ${WORK}/${name}.json ${WORK}/${name} RESULT_VARIABLE built
        OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
    if(built EQUAL 0)
        message(FATAL_ERROR "the data builder took ${name}.json:\n${text}")
    endif()
    if(NOT build_log MATCHES "${pattern}")
        message(FATAL_ERROR "the data builder refused ${name}.json without '${pattern}':\n${build_log}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
expect_status(1 "is not a folder" ${WORK}/no-such-folder)
expect_status(64 "unknown option|not an option|--speed" --speed 2 ${WORK})
expect_status(64 "\"--workers\" needs a number from 1 to" --workers 0 ${WORK})
expect_status(64 "\"--frames\" needs a number from 1 to" --frames 0 ${WORK})
expect_status(64 "\"--frames\" needs a number from 1 to" --frames ten ${WORK})
expect_status(64 "\"--frames\" needs a number" ${WORK} --frames)
expect_status(64 "one data folder is needed")
expect_status(64 "one data folder is needed" ${WORK} ${WORK})

# A scene without plug-ins: the engine starts, the scan finds nothing.
set(scene "\"scene\": {\"path\": \"Assets/Scenes/Empty.durez\", \"objects\": [{\"name\": \"Nothing\"}]}")
file(WRITE ${WORK}/empty.json "{${scene}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/empty.json ${WORK}/Empty RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the empty scene:\n${build_log}")
endif()
expect_status(1 "declares no XR subsystem descriptor" ${WORK}/Empty/Data)

# "xrPlugins" entries the builder refuses: not an object, a manifest that is not an object, folder
# names that leave the plug-in folder.
expect_build_refused(list "{${scene}, \"xrPlugins\": []}" "xrPlugins")
expect_build_refused(text "{${scene}, \"xrPlugins\": {\"A\": \"x\"}}" "xrPlugins.A")
expect_build_refused(up "{${scene}, \"xrPlugins\": {\"..\": {}}}" "not a plain folder name")
expect_build_refused(nested "{${scene}, \"xrPlugins\": {\"a/b\": {}}}" "not a plain folder name")
expect_build_refused(empty "{${scene}, \"xrPlugins\": {\"\": {}}}" "not a plain folder name")

# A written manifest is the described one, member for member.
file(WRITE ${WORK}/one.json "{${scene}, \"xrPlugins\": {\"One\": {\"name\": \"One\", \"libraryName\": \"L\", \"inputs\": [{\"id\": \"I\"}]}}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/one.json ${WORK}/One RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused one.json:\n${build_log}")
endif()
file(READ ${WORK}/One/Data/DurezSubsystems/One/DurezSubsystemsManifest.json written)
if(NOT written STREQUAL "{\"name\":\"One\",\"libraryName\":\"L\",\"inputs\":[{\"id\":\"I\"}]}")
    message(FATAL_ERROR "the written manifest is not the described one:\n${written}")
endif()
