# physics-run's refusals: a data folder that does not exist and a first scene without a physics
# component exit with 1, bad options with 64, each with its message on standard error and nothing on
# standard output. Variables: PHYSICS_RUN, BUILDER, DATA (the sample's data), WORK (a scratch folder).
function(expect_status expected pattern)
    execute_process(COMMAND ${PHYSICS_RUN} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "physics-run ${ARGN}: exit ${status}, expected ${expected}\n${log}")
    endif()
    if(NOT log MATCHES "${pattern}")
        message(FATAL_ERROR "physics-run ${ARGN}: no message matching '${pattern}' in:\n${log}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "physics-run ${ARGN}: printed on standard output:\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
expect_status(1 "is not a folder" ${WORK}/no-such-folder)
expect_status(64 "unknown option|not an option|--speed" --speed 2 ${DATA})
expect_status(64 "\"--workers\" needs a number from 1 to" --workers 0 ${DATA})
expect_status(64 "\"--steps\" needs a number from 1 to" --steps ten ${DATA})
expect_status(64 "\"--steps\" needs a number from 1 to" --steps 0 ${DATA})
expect_status(64 "\"--steps\" needs a number" ${DATA} --steps)
expect_status(64 "one data folder is needed")
expect_status(64 "one data folder is needed" ${DATA} ${DATA})
expect_status(64 "\"--queries\" needs a file" ${DATA} --queries)
expect_status(64 "\"--multithreading\" needs on or off, not 'yes'" --multithreading yes ${DATA})
expect_status(64 "\"--multithreading\" needs on or off" ${DATA} --multithreading)
expect_status(1 "cannot read the queries file" --queries ${WORK}/no-such-queries.txt ${DATA})
# Bad query lines: each refused with its line number before the engine starts.
set(_bad_queries
    "1 raycast 0 0 0 0 -1 0 inf\n0 raycast 0 0 0 0 -1 0 1|line 2: the step must be a number from 1 to 300"
    "# comment\n\n301 overlap-sphere 0 0 0 1|line 3: the step must be a number from 1 to 300"
    "5 sweep 0 0 0 1|line 1: unknown query 'sweep'"
    "5 raycast 0 0 0 0 -1 0|line 1: 'raycast' takes 7 arguments, not 6"
    "5 overlap-sphere 0 0 nan 1|line 1: 'nan' is not a finite number or inf"
    "5 closest-point Floor x 2 3|line 1: 'x' is not a finite number"
    "5 raycast2d 0 0 1 0|line 1: 'raycast2d' takes 5 arguments, not 4"
    "5 overlap-point 0 nan|line 1: 'nan' is not a finite number or inf"
    "5|line 1: a query kind is needed")
set(_index 0)
foreach(_case IN LISTS _bad_queries)
    string(REPLACE "|" ";" _parts "${_case}")
    list(GET _parts 0 _text)
    list(GET _parts 1 _message)
    string(REPLACE "\\n" "\n" _text "${_text}")
    file(WRITE ${WORK}/bad-queries-${_index}.txt "${_text}\n")
    expect_status(64 "${_message}" --queries ${WORK}/bad-queries-${_index}.txt ${DATA})
    math(EXPR _index "${_index} + 1")
endforeach()

# A scene of one object without a physics component.
file(WRITE ${WORK}/empty.json
    "{\"scene\": {\"path\": \"Assets/Scenes/Empty.durez\", \"objects\": [{\"name\": \"Nothing\"}]}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/empty.json ${WORK}/Empty RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the empty scene:\n${build_log}")
endif()
expect_status(1 "has no physics component" ${WORK}/Empty/Data)
