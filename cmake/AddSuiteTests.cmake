# Run after a test program is built (cmake -P, from engine_discover_suite_tests): lists the program's
# tests and writes one ctest test per gtest suite, which runs every test of the suite in one process
# (--gtest_filter=<Suite>.*). The test is named "<Suite>.*", so `ctest -R` finds a suite as it finds
# its tests. gtest names each failing test and its assertions in the output, so a failure still
# names the test, and the case or entry of a parameterised one.
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_TIMEOUT (seconds a suite may take),
# DISCOVERY_TIMEOUT, CTEST_FILE (the file written).
cmake_minimum_required(VERSION 3.25)

# A program whose link has only just ended can still be open for writing in a process that is
# ending ("Text file busy"); that is retried a few times, a second apart, before it counts.
foreach(_attempt RANGE 1 5)
    execute_process(
        COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${TEST_WORKING_DIR}"
        TIMEOUT ${DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE _listing
        RESULT_VARIABLE _result)
    if(NOT _result MATCHES "Text file busy")
        break()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
endforeach()
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${_result}):\n${_listing}")
endif()

# Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."); test lines
# are indented. Parameter texts may hold list separators and brackets, which are cut first.
string(REGEX REPLACE "[][;]" " " _listing "${_listing}")
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\.( [^\n]*)?" _lines "${_listing}")
set(_script "")
set(_count 0)
foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^\n?([A-Za-z0-9_/]+)\\..*$" "\\1" _suite "${_line}")
    set(_name "${_suite}.*")
    string(APPEND _script
        "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
        " TIMEOUT ${TEST_TIMEOUT})\n")
    if(_suite MATCHES "(^|/)DISABLED_")
        string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    math(EXPR _count "${_count} + 1")
endforeach()
if(_count EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suites:\n${_listing}")
endif()
file(WRITE "${CTEST_FILE}" "${_script}")
