# Writes the audio sample's data folder as `make audio` does: the description copied into WORK, its
# sounds made there by MAKE_SOUNDS (python3), then the data builder's run into WORK/out. Variables:
# BUILDER, SAMPLE, MAKE_SOUNDS, WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLE} DESTINATION ${WORK})
execute_process(COMMAND python3 ${MAKE_SOUNDS} ${WORK}/src RESULT_VARIABLE status ERROR_VARIABLE log
    OUTPUT_QUIET TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make-sounds.py exited with ${status}:\n${log}")
endif()
get_filename_component(_name ${SAMPLE} NAME)
execute_process(COMMAND ${BUILDER} ${WORK}/${_name} ${WORK}/out RESULT_VARIABLE status ERROR_VARIABLE log
    OUTPUT_QUIET TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "player-data-builder exited with ${status}:\n${log}")
endif()
