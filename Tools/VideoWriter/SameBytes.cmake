# Runs video-writer twice for each option set and fails unless both files are the same bytes.
# -DVIDEO_WRITER=<program> -DOUT=<scratch folder>
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(_cases "plain|webm|--size|64x48|--frames|6"
           "alpha|webm|--size|48x32|--frames|5|--alpha"
           "tone|webm|--size|32x32|--frames|10|--rate|30000/1001|--tone|440"
           "both|webm|--size|40x24|--frames|4|--alpha|--tone|300|--channels|2|--audio-rate|48000"
           "mp4|mp4|--mp4|--size|64x48|--frames|10|--tone|440"
           "mov|mov|--mov-alpha|--size|48x32|--frames|5|--tone|300|--channels|2")
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _args "${_case}")
    list(POP_FRONT _args _name _ext)
    foreach(_run 1 2)
        execute_process(COMMAND ${VIDEO_WRITER} ${OUT}/${_name}-${_run}.${_ext} ${_args} RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
            message(FATAL_ERROR "video-writer ${_name} run ${_run} failed: ${_rc}")
        endif()
    endforeach()
    file(SHA256 ${OUT}/${_name}-1.${_ext} _first)
    file(SHA256 ${OUT}/${_name}-2.${_ext} _second)
    file(SIZE ${OUT}/${_name}-1.${_ext} _size)
    if(NOT _first STREQUAL _second OR _size LESS 100)
        message(FATAL_ERROR "video-writer ${_name}: runs differ (${_first} / ${_second}) or the file is short (${_size})")
    endif()
    message(STATUS "${_name}: ${_size} bytes, ${_first}")
endforeach()
file(REMOVE_RECURSE ${OUT})
