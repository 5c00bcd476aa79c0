# The mix run: Rise1 and Rise3 (a cube's m_LocalPosition.y from 0 to 1 and to 3 over 1 s, linear keys)
# under one mixer. Expected values worked out by hand from the described keys: Rise1 is t, Rise3 is 3t,
# the default 0; a total weight below 1 is completed by the default, one above 1 is taken as it is.
# A clip the data lacks exits 1 naming it; a weight that does not read exits 64.
# Variables: CLIP_RUN, DATA.
include(${CMAKE_CURRENT_LIST_DIR}/RunClipRun.cmake)

# mix | times | expected lines, each ending its line, separated by "#"
set(cases
    "Rise1:0.25,Rise3:0.75|0.5,1|mix at 0.5: Cube m_LocalPosition.y 1.25#mix at 1: Cube m_LocalPosition.y 2.5"
    "Rise1:0.5,Rise3:0.5|0.5|mix at 0.5: Cube m_LocalPosition.y 1"
    "Rise3:0.5|1|mix at 1: Cube m_LocalPosition.y 1.5"
    "Rise1:1,Rise3:1|1|mix at 1: Cube m_LocalPosition.y 4"
    "Rise1:1|0.25|mix at 0.25: Cube m_LocalPosition.y 0.25")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 mix)
    list(GET parts 1 times)
    list(GET parts 2 lines)
    string(REPLACE "#" ";" expected "${lines}")
    run_clip_run(0 output --data ${DATA} --mix ${mix} --times ${times})
    foreach(line IN LISTS expected)
        string(FIND "${output}" "clip-run: ${line}\n" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "--mix ${mix} --times ${times} did not print 'clip-run: ${line}'")
        endif()
    endforeach()
    string(FIND "${output}" "m_LocalPosition.x 0\n" x)
    if(x EQUAL -1)
        message(FATAL_ERROR "--mix ${mix}: the unanimated x component is not 0")
    endif()
endforeach()

run_clip_run(1 output --data ${DATA} --mix Rise1:0.5,Gone:0.5 --times 1)
if(NOT output MATCHES "clip-run: mix: no animation clip 'Gone'")
    message(FATAL_ERROR "clip-run did not name the missing clip")
endif()
run_clip_run(64 output --data ${DATA} --mix Rise1:heavy --times 1)
run_clip_run(64 output --data ${DATA} --mix Rise1:1)
