# A video player's sound heard through an audio source in a running scene: the data builder
# (BUILDER) writes DESCRIPTION (Tools/Scenes/video-sound.json: a clip with a 440 Hz tone played by
# a player whose only track goes to the audio source on its object, at volume 0.5) into WORK, the
# player (PLAYER) runs it in batch mode on the virtual clock for FRAMES frames with WORKERS workers
# and writes the mixer's output to WORK/sound.wav, and audio-run (AUDIO_RUN) measures its level
# every 0.25 s. Every window must be within TOLERANCE_TENTHS tenths of a dB of the level the tone
# has after the source: the writer's tone is a sine of amplitude 0.5, whose RMS 0.5 / sqrt(2) is
# -9.03 dB of full scale, and the source's volume 0.5 takes 20 log10(0.5) = -6.02 dB off: -15.05 dB.
# A silent route, a track that skips or starves, or a sound that bypasses the source's volume
# (-9.03 dB) all fail. Variables: BUILDER, PLAYER, AUDIO_RUN, DESCRIPTION, WORK, FRAMES, WORKERS.
set(expected_tenths -150) # -15.05 dB, to the tenths audio-run prints
set(TOLERANCE_TENTHS 5)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BUILDER} ${DESCRIPTION} ${WORK}/scene
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the data builder could not write ${DESCRIPTION}: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home/data XDG_CACHE_HOME=${WORK}/home/cache
        ${PLAYER} --data-dir ${WORK}/scene/Data -batchmode --virtual-clock --frames ${FRAMES}
        --workers ${WORKERS} --audio-out ${WORK}/sound.wav
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player could not run the scene: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${AUDIO_RUN} --levels ${WORK}/sound.wav --window 0.25
    RESULT_VARIABLE status OUTPUT_VARIABLE levels ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "audio-run could not read ${WORK}/sound.wav: exit ${status}\n${levels}${log}")
endif()
string(REGEX MATCHALL "window [^\n]*" windows "${levels}")
list(LENGTH windows count)
# The run is about 3.9 s of game time: at least 15 windows.
if(count LESS 15)
    message(FATAL_ERROR "the sound has ${count} windows of 0.25 s, fewer than 15:\n${levels}")
endif()
foreach(window IN LISTS windows)
    if(NOT window MATCHES ": (-?[0-9]+)\\.([0-9]) dB$")
        message(FATAL_ERROR "audio-run printed an unexpected line '${window}'")
    endif()
    set(whole ${CMAKE_MATCH_1})
    set(tenth ${CMAKE_MATCH_2})
    if(whole LESS 0 OR whole STREQUAL "-0")
        math(EXPR tenths "${whole} * 10 - ${tenth}")
    else()
        math(EXPR tenths "${whole} * 10 + ${tenth}")
    endif()
    math(EXPR off "${tenths} - (${expected_tenths})")
    if(off LESS 0)
        math(EXPR off "-(${off})")
    endif()
    if(off GREATER TOLERANCE_TENTHS)
        message(FATAL_ERROR "${window}: not within 0.${TOLERANCE_TENTHS} dB of -15.05 dB (the tone through the source)\n${levels}")
    endif()
endforeach()
message(STATUS "${count} windows within 0.${TOLERANCE_TENTHS} dB of -15.05 dB")
