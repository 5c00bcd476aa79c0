# Builds the game (DESCRIPTION) with the data builder, plays its first start (INPUT, the first-run
# script) in batch mode on the virtual clock with the player's --audio-out, its user folders new
# under WORK, then prints the WAV's levels by windows of 0.5 s with audio-run and compares them with
# LEVELS within 1 dB: the printed lines must be a line a window and end with audio-run's "levels
# within" line. Any status other than 0 fails, naming what differed. Variables: BUILDER, PLAYER,
# AUDIO_RUN, DESCRIPTION, INPUT, LEVELS, WORK, WORKERS; with MAKE_SOUNDS and SOUNDS the sounds'
# writer must write the game's sound files (SOUNDS) byte for byte first.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(MAKE_SOUNDS)
    find_program(_python python3 REQUIRED)
    execute_process(COMMAND ${_python} ${MAKE_SOUNDS} ${WORK}/sounds
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log TIMEOUT 120)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${MAKE_SOUNDS} exited with ${status}:\n${log}")
    endif()
    file(GLOB _written RELATIVE ${WORK}/sounds ${WORK}/sounds/*.wav)
    file(GLOB _kept RELATIVE ${SOUNDS} ${SOUNDS}/*.wav)
    list(SORT _written)
    list(SORT _kept)
    if(NOT _written STREQUAL _kept)
        message(FATAL_ERROR "${MAKE_SOUNDS} writes ${_written}; ${SOUNDS} holds ${_kept}")
    endif()
    foreach(_sound IN LISTS _written)
        file(SHA256 ${WORK}/sounds/${_sound} _made)
        file(SHA256 ${SOUNDS}/${_sound} _held)
        if(NOT _made STREQUAL _held)
            message(FATAL_ERROR "${SOUNDS}/${_sound} is not what ${MAKE_SOUNDS} writes (run it again)")
        endif()
    endforeach()
endif()
execute_process(COMMAND ${BUILDER} ${DESCRIPTION} ${WORK}/game
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the data builder exited with ${status} on ${DESCRIPTION}:\n${log}")
endif()
set(_wav ${WORK}/game.wav)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home/data XDG_CACHE_HOME=${WORK}/home/cache
        ${PLAYER} --data-dir ${WORK}/game/Data -batchmode --workers ${WORKERS} --input-script ${INPUT}
        --audio-out ${_wav}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player exited with ${status} (expected 0):\n${output}\n${log}")
endif()
# Every clip must have been made: a clip the sound kit cannot open is logged, not fatal.
string(FIND "${output}${log}" "Cannot create SoundKit::Sound" _failed)
if(NOT _failed EQUAL -1)
    message(FATAL_ERROR "the player could not make a clip's sound:\n${output}\n${log}")
endif()
execute_process(COMMAND ${AUDIO_RUN} --levels ${_wav} --window 0.5 --expect ${LEVELS} --level-tolerance 1
    RESULT_VARIABLE status OUTPUT_VARIABLE levels ERROR_VARIABLE log TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "audio-run --levels exited with ${status} (expected 0):\n${levels}${log}"
        "(regenerate with `make game-audio-golden` when the change is meant)")
endif()
file(STRINGS ${LEVELS} _expected)
list(LENGTH _expected _windows)
string(REPLACE "\n" ";" _lines "${levels}")
list(FILTER _lines EXCLUDE REGEX "^$")
list(LENGTH _lines _count)
math(EXPR _want "${_windows} + 1")
if(NOT _count EQUAL _want)
    message(FATAL_ERROR "audio-run printed ${_count} lines, expected ${_windows} windows and the verdict:\n${levels}")
endif()
foreach(_line IN LISTS _lines)
    list(FIND _lines "${_line}" _at)
    math(EXPR _last "${_count} - 1")
    if(_at LESS _last AND NOT _line MATCHES "^window [0-9]+\\.[0-9][0-9]-[0-9]+\\.[0-9][0-9] s: -?[0-9]+\\.[0-9] dB$")
        message(FATAL_ERROR "audio-run printed \"${_line}\" where a window's level belongs:\n${levels}")
    endif()
endforeach()
list(GET _lines -1 _verdict)
if(NOT _verdict STREQUAL "audio-run: levels within 1 dB of ${LEVELS}")
    message(FATAL_ERROR "audio-run ended with \"${_verdict}\"\n${levels}")
endif()
# The game's sound must be heard: some window louder than -60 dB.
string(REGEX MATCHALL "s: -[1-5][0-9]\\.[0-9] dB" _loud "${levels}")
if(NOT _loud)
    message(FATAL_ERROR "no window of the game's sound is louder than -60 dB:\n${levels}")
endif()
