# The mesh colliders' sample (Tools/Physics/meshes.json) built twice: as described, its meshes'
# collision meshes baked by the data builder ("bakeCollision") and stored with them, and with the
# "bakeCollision" lines left out, so that the player cooks them when it loads the meshes. Both runs at
# WORKERS workers must print the golden run; the baked data must hold the cooked bytes and its run
# must hand them to the physics module (no "baked collision data was dropped" warning).
# Variables: PHYSICS_RUN, BUILDER, DUMP (serialized-file-dump), DESCRIPTION, GOLDEN, WORKERS, WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${DESCRIPTION} _text)
# Each kind a "bakeCollision" list names is one stored collision mesh.
string(REGEX MATCHALL "\"bakeCollision\": \\[[^]\n]*\\]" _bakes "${_text}")
string(REGEX MATCHALL "\"(triangle|convex)\"" _kinds "${_bakes}")
list(LENGTH _kinds _baking)
if(_baking EQUAL 0)
    message(FATAL_ERROR "${DESCRIPTION} bakes no mesh")
endif()
string(REGEX REPLACE "[^\n]*\"bakeCollision\"[^\n]*\n" "" _cooked "${_text}")
file(WRITE ${WORK}/cooked.json "${_cooked}")

foreach(_form baked cooked)
    if(_form STREQUAL "baked")
        set(_description ${DESCRIPTION})
    else()
        set(_description ${WORK}/cooked.json)
    endif()
    execute_process(COMMAND ${BUILDER} ${_description} ${WORK}/${_form} RESULT_VARIABLE built
        OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "the data builder refused the ${_form} meshes:\n${build_log}")
    endif()
    execute_process(COMMAND ${DUMP} --objects ${WORK}/${_form}/Data/resources.assets RESULT_VARIABLE dumped
        OUTPUT_VARIABLE dump ERROR_VARIABLE dump_log TIMEOUT 300)
    if(NOT dumped EQUAL 0)
        message(FATAL_ERROR "serialized-file-dump failed on the ${_form} meshes:\n${dump_log}")
    endif()
    string(REGEX MATCHALL "m_Baked(Convex|Triangle)CollisionMesh \\(vector\\): [1-9][0-9]* elements" _stored
        "${dump}")
    list(LENGTH _stored _stored_count)
    if(_form STREQUAL "baked" AND NOT _stored_count EQUAL _baking)
        message(FATAL_ERROR "the baked data stores ${_stored_count} collision meshes, not ${_baking}:\n${dump}")
    elseif(_form STREQUAL "cooked" AND NOT _stored_count EQUAL 0)
        message(FATAL_ERROR "the data built without baking stores collision meshes:\n${dump}")
    endif()
    set(DATA ${WORK}/${_form}/Data)
    include(${CMAKE_CURRENT_LIST_DIR}/CompareRun.cmake)
    if(log MATCHES "baked collision data was dropped")
        message(FATAL_ERROR "the ${_form} run dropped baked collision data:\n${log}")
    endif()
endforeach()
