# Writes the bars clip with video-writer, plays it with video-run at WORKERS workers and compares the
# standard output with the golden run line by line; any difference (or a status other than 0) fails,
# naming the first differing line. Variables: VIDEO_WRITER, VIDEO_RUN, WORK (a scratch folder),
# WORKERS, GOLDEN. The clip and the run's options are those of `make video` (Tools/Video/bars.args:
# video-writer's options, the run's, then the sound run's). With AUDIO_RUN and WAV_GOLDEN, the sound
# run's --audio-out file is then compared with WAV_GOLDEN by `audio-run --compare` within 4 steps.
# ARGS (default: bars.args beside GOLDEN) and CLIP_SUFFIX (default .webm) choose another clip, such as
# the MP4 one played through the platform playback.
file(MAKE_DIRECTORY ${WORK})
get_filename_component(_dir ${GOLDEN} DIRECTORY)
if(NOT ARGS)
    set(ARGS ${_dir}/bars.args)
endif()
if(NOT CLIP_SUFFIX)
    set(CLIP_SUFFIX .webm)
endif()
file(STRINGS ${ARGS} _lines)
list(GET _lines 0 _writer_args)
list(GET _lines 1 _run_args)
list(GET _lines 2 _sound_args)
separate_arguments(_writer_args UNIX_COMMAND "${_writer_args}")
separate_arguments(_run_args UNIX_COMMAND "${_run_args}")
separate_arguments(_sound_args UNIX_COMMAND "${_sound_args}")
set(_clip ${WORK}/bars-${WORKERS}${CLIP_SUFFIX})
execute_process(COMMAND ${VIDEO_WRITER} ${_clip} ${_writer_args} RESULT_VARIABLE status ERROR_VARIABLE log
    TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "video-writer exited with ${status}:\n${log}")
endif()
execute_process(COMMAND ${VIDEO_RUN} --url ${_clip} --workers ${WORKERS} ${_run_args}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 540)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "video-run exited with ${status} (expected 0):\n${log}")
endif()
file(READ ${GOLDEN} golden)
if(NOT output STREQUAL golden)
    string(REPLACE "\n" ";" got_lines "${output}")
    string(REPLACE "\n" ";" want_lines "${golden}")
    list(LENGTH got_lines got_count)
    list(LENGTH want_lines want_count)
    set(line 0)
    while(line LESS got_count AND line LESS want_count)
        list(GET got_lines ${line} got)
        list(GET want_lines ${line} want)
        if(NOT got STREQUAL want)
            break()
        endif()
        math(EXPR line "${line} + 1")
    endwhile()
    math(EXPR shown "${line} + 1")
    set(got "(none)")
    set(want "(none)")
    if(line LESS got_count)
        list(GET got_lines ${line} got)
    endif()
    if(line LESS want_count)
        list(GET want_lines ${line} want)
    endif()
    message(FATAL_ERROR "video-run at ${WORKERS} workers differs from ${GOLDEN} at line ${shown}:\n"
        "  printed:  ${got}\n  expected: ${want}\n"
        "(${got_count} lines printed, ${want_count} expected; regenerate with `make video-golden` when the "
        "change is meant)")
endif()
if(AUDIO_RUN AND WAV_GOLDEN)
    set(_wav ${WORK}/bars-${WORKERS}.wav)
    execute_process(COMMAND ${VIDEO_RUN} --url ${_clip} --workers ${WORKERS} ${_sound_args} --audio-out ${_wav}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log TIMEOUT 540)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "video-run --audio-out exited with ${status} (expected 0):\n${log}")
    endif()
    execute_process(COMMAND ${AUDIO_RUN} --compare ${_wav} ${WAV_GOLDEN} --tolerance 4
        RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the sound of video-run at ${WORKERS} workers differs from ${WAV_GOLDEN} "
            "(${status}): ${compared}${log}(regenerate with `make video-golden` when the change is meant)")
    endif()
    file(REMOVE ${_wav})
endif()
file(REMOVE ${_clip})
