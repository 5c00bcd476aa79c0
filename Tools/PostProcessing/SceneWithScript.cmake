# A scene description with one more script on one of its objects, checked against the scene's own
# golden as Tools/Scenes/SceneFrame.cmake checks it: a script type the scene did not carry before
# changes the instance identifiers of everything loaded after it, so a frame that moves with it
# depends on load order rather than on what the scene shows. Variables: those of SceneFrame.cmake,
# with SCRIPT (the added class) and OBJECT (the index of the object that takes it, 0 when not given).
# With EDIT_PATH (JSON members, '/'-separated, array indices as numbers) and EDIT_VALUE (JSON text)
# the description's value there is replaced instead; SCRIPT may then be left out.
if(NOT DEFINED OBJECT)
    set(OBJECT 0)
endif()
file(READ ${DESCRIPTION} text)
get_filename_component(folder ${DESCRIPTION} DIRECTORY)
get_filename_component(folder_name ${folder} NAME)
get_filename_component(parent ${folder} DIRECTORY)
# The description names its files relative to its folder, its includes also through "..": the
# variant sits in a folder of the same name whose neighbours and entries link to the originals.
set(variant_root ${WORK}-description)
set(variant_folder ${variant_root}/${folder_name})
file(REMOVE_RECURSE ${variant_root})
file(MAKE_DIRECTORY ${variant_folder})
file(GLOB neighbours LIST_DIRECTORIES true RELATIVE ${parent} ${parent}/*)
foreach(entry IN LISTS neighbours)
    if(NOT entry STREQUAL folder_name)
        file(CREATE_LINK ${parent}/${entry} ${variant_root}/${entry} SYMBOLIC)
    endif()
endforeach()
get_filename_component(name ${DESCRIPTION} NAME)
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL name)
        file(CREATE_LINK ${folder}/${entry} ${variant_folder}/${entry} SYMBOLIC)
    endif()
endforeach()

if(DEFINED SCRIPT)
    string(JSON scripts ERROR_VARIABLE noscripts LENGTH "${text}" scene objects ${OBJECT} scripts)
    if(noscripts)
        string(JSON text SET "${text}" scene objects ${OBJECT} scripts "[{\"class\": \"${SCRIPT}\"}]")
    else()
        string(JSON text SET "${text}" scene objects ${OBJECT} scripts ${scripts} "{\"class\": \"${SCRIPT}\"}")
    endif()
endif()
if(DEFINED EDIT_PATH)
    string(REPLACE "/" ";" edit_members "${EDIT_PATH}")
    # The member must exist: a path that names nothing would leave the scene as it was.
    string(JSON old ERROR_VARIABLE missing GET "${text}" ${edit_members})
    if(missing)
        message(FATAL_ERROR "${DESCRIPTION} has nothing at ${EDIT_PATH}: ${missing}")
    endif()
    string(JSON text SET "${text}" ${edit_members} "${EDIT_VALUE}")
endif()
file(WRITE ${variant_folder}/${name} "${text}")
set(DESCRIPTION ${variant_folder}/${name})
include(${CMAKE_CURRENT_LIST_DIR}/../Scenes/SceneFrame.cmake)
