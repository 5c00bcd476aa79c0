# A scene's log against its golden: builds the scene description DESCRIPTION into WORK with the data
# builder BUILDER, runs the player PLAYER on it in batch mode on the virtual clock with each worker
# count of WORKERS (one, or several joined by commas), playing INPUT when it is set and exists, else 8 frames, and keeps the
# player's standard output without the lines that differ between runs of the same build (the scene
# unload's time and the lightmap baker's thread addresses, below) or between builds (the source line
# a logged error names). MODE=compare (the default) diffs
# each run's log with GOLDEN (`diff -u`) and fails when any differs; MODE=golden writes the first
# worker count's log to GOLDEN. Nothing is printed when every log matches; a failing step prints its
# output and fails the script (exit 1).
#
# A scene may be played more than once per worker count: NAME.runs beside NAME.json lists the runs,
# one a line, each "run" followed by the player arguments it adds (a run that names --frames or
# --input-script plays those in place of INPUT); blank lines and lines starting with '#' are skipped.
# The runs' logs are joined in their order, each after a line "-- run N: ARGUMENTS" ("-- run N" when
# it adds none). Without the file the scene is played once, with no added arguments and no such line.
#
# PLUGINS (optional, a list): native plug-in libraries copied into the data folder's Plugins, where the
# player loads the libraries the data's XR plug-in manifests name.
# BUILDER_OPTIONS (optional, a list) goes to the data builder before the description.

if(NOT DEFINED MODE)
    set(MODE compare)
endif()
foreach(_required BUILDER PLAYER DESCRIPTION GOLDEN WORK WORKERS)
    if(NOT DEFINED ${_required})
        message(FATAL_ERROR "SceneLog.cmake: ${_required} is not set")
    endif()
endforeach()
if(NOT MODE STREQUAL "compare" AND NOT MODE STREQUAL "golden")
    message(FATAL_ERROR "SceneLog.cmake: MODE is compare or golden, not '${MODE}'")
endif()
if(MODE STREQUAL "compare" AND NOT EXISTS ${GOLDEN})
    message(FATAL_ERROR "no golden log ${GOLDEN}: write it with `make scene-log-golden`")
endif()

# Lines that change from run to run of one build, matched whole; and the source line a logged error
# names, which differs between the compilers' builds (a call written over two lines is named by its
# first line in one and by its last in the other).
set(_run_specific
    "^UnloadTime: [0-9.]+ ms$"
    "^  Thread -> id: [0-9a-f]+ -> priority: [0-9]+ ?$"
    "^\\(Filename: .* Line: -?[0-9]+\\)$")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BUILDER} ${BUILDER_OPTIONS} ${DESCRIPTION} ${WORK}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output TIMEOUT 300)
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "the data builder exited with ${_status} on ${DESCRIPTION}:\n${_output}")
endif()

foreach(_plugin IN LISTS PLUGINS)
    file(COPY ${_plugin} DESTINATION ${WORK}/Data/Plugins)
endforeach()

set(_run_input --frames 8)
if(DEFINED INPUT AND NOT INPUT STREQUAL "" AND EXISTS ${INPUT})
    set(_run_input --input-script ${INPUT})
endif()

# The runs: each entry of _runs is an index into _run_arguments_N / _run_line_N.
set(_runs)
get_filename_component(_scene_dir ${DESCRIPTION} DIRECTORY)
get_filename_component(_scene_name ${DESCRIPTION} NAME_WE)
set(_runs_file ${_scene_dir}/${_scene_name}.runs)
if(EXISTS ${_runs_file})
    file(STRINGS ${_runs_file} _run_lines)
    set(_count 0)
    foreach(_run_line IN LISTS _run_lines)
        string(STRIP "${_run_line}" _run_line)
        if(_run_line STREQUAL "" OR _run_line MATCHES "^#")
            continue()
        endif()
        if(NOT _run_line MATCHES "^run( +(.*))?$")
            message(FATAL_ERROR
                "${_runs_file}: a line is \"run\" and the player arguments it adds, not '${_run_line}'")
        endif()
        math(EXPR _count "${_count} + 1")
        set(_run_line_${_count} "${CMAKE_MATCH_2}")
        separate_arguments(_run_arguments_${_count} UNIX_COMMAND "${CMAKE_MATCH_2}")
        list(APPEND _runs ${_count})
    endforeach()
    if(NOT _runs)
        message(FATAL_ERROR "${_runs_file} lists no run")
    endif()
    set(_labelled TRUE)
else()
    set(_runs 1)
    set(_run_line_1 "")
    set(_run_arguments_1)
    set(_labelled FALSE)
endif()

string(REPLACE "," ";" _worker_counts "${WORKERS}")
set(_failed)
foreach(_workers IN LISTS _worker_counts)
    set(_kept "")
    foreach(_run IN LISTS _runs)
        set(_arguments ${_run_arguments_${_run}})
        set(_input ${_run_input})
        list(FIND _arguments --frames _frames_at)
        list(FIND _arguments --input-script _script_at)
        if(NOT _frames_at EQUAL -1 OR NOT _script_at EQUAL -1)
            set(_input)
        endif()
        execute_process(COMMAND ${PLAYER} --data-dir ${WORK}/Data -batchmode --virtual-clock --workers ${_workers}
                ${_input} ${_arguments}
            RESULT_VARIABLE _status OUTPUT_VARIABLE _log ERROR_VARIABLE _errors TIMEOUT 540)
        if(NOT _status EQUAL 0)
            message(FATAL_ERROR
                "the player exited with ${_status} at ${_workers} workers (run ${_run}):\n${_log}${_errors}")
        endif()
        if(_labelled)
            if(_run_line_${_run} STREQUAL "")
                string(APPEND _kept "-- run ${_run}\n")
            else()
                string(APPEND _kept "-- run ${_run}: ${_run_line_${_run}}\n")
            endif()
        endif()
        # Line by line, keeping every byte of the lines kept (cmake lists would fold ';' and '[').
        set(_rest "${_log}")
        while(NOT _rest STREQUAL "")
            string(FIND "${_rest}" "\n" _end)
            if(_end EQUAL -1)
                set(_line "${_rest}")
                set(_rest "")
                set(_newline "")
            else()
                string(SUBSTRING "${_rest}" 0 ${_end} _line)
                math(EXPR _next "${_end} + 1")
                string(SUBSTRING "${_rest}" ${_next} -1 _rest)
                set(_newline "\n")
            endif()
            set(_drop FALSE)
            foreach(_pattern IN LISTS _run_specific)
                if(_line MATCHES "${_pattern}")
                    set(_drop TRUE)
                endif()
            endforeach()
            if(NOT _drop)
                string(APPEND _kept "${_line}${_newline}")
            endif()
        endwhile()
    endforeach()
    set(_actual ${WORK}/scene-${_workers}-workers.log)
    file(WRITE ${_actual} "${_kept}")
    if(MODE STREQUAL "golden")
        file(WRITE ${GOLDEN} "${_kept}")
        return()
    endif()
    execute_process(COMMAND diff -u ${GOLDEN} ${_actual} RESULT_VARIABLE _differs)
    if(NOT _differs EQUAL 0)
        list(APPEND _failed ${_workers})
    endif()
endforeach()
if(_failed)
    message(FATAL_ERROR "the scene's log differs from ${GOLDEN} at ${_failed} workers (the diff is above; "
        "`make scene-log-golden` writes the golden when the change is meant)")
endif()
