# Compile options shared by every target of the engine.
add_library(engine_options INTERFACE)
target_include_directories(engine_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(engine_options INTERFACE
    -Wall -Wextra -mcx16 -fno-omit-frame-pointer
    $<$<BOOL:${ENGINE_WERROR}>:-Werror>)
find_package(Threads REQUIRED)
target_link_libraries(engine_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS} atomic)

if(ENGINE_PLAIN_MALLOC)
    target_compile_definitions(engine_options INTERFACE ENGINE_PLAIN_MALLOC=1)
endif()

# Test code (test programs and the test-support areas, marked by engine_test_code) runs little of
# the work and is most of the compiling: sanitizer builds compile it at ENGINE_TEST_OPTIMIZE while
# the engine code the tests drive keeps -O1. The sanitizers instrument both alike.
set(ENGINE_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation of test code in sanitizer builds")
# Test programs' sources compiled in jumbo units of this many sources (1: one unit per source).
set(ENGINE_TEST_JUMBO "1" CACHE STRING "Sources per jumbo unit of a test program")
option(ENGINE_TEST_PCH "Precompile the heavy common headers of each test program" OFF)
set(ENGINE_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <functional>
    <map> <unordered_map> <algorithm>)

if(ENGINE_SANITIZE)
    set(_engine_opt "$<IF:$<BOOL:$<TARGET_PROPERTY:ENGINE_TEST_CODE>>,${ENGINE_TEST_OPTIMIZE},-O1>")
    target_compile_options(engine_options INTERFACE ${_engine_opt} -g -fsanitize=${ENGINE_SANITIZE}
                                                    -fno-sanitize-recover=all)
    target_link_options(engine_options INTERFACE -fsanitize=${ENGINE_SANITIZE})
    target_compile_definitions(engine_options INTERFACE ENGINE_SANITIZER_BUILD=1)
    # clang's function-type check: internal calls reach bindings declared with the plain object
    # pointer through pointers typed with the managed classes (one pointer either way), which it
    # reports on every such call, and clang 14 cannot emit it for C++20 coroutines ("Cannot
    # represent a difference across sections"). g++ has no such check.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND ENGINE_SANITIZE MATCHES "undefined")
        target_compile_options(engine_options INTERFACE -fno-sanitize=function)
    endif()
endif()

if(ENGINE_FUZZ)
    # Without clang's function-type check: internal calls reach bindings declared with the plain
    # object pointer through pointers typed with the managed classes (one pointer either way), which
    # it reports on every such call, and clang 14 cannot emit it for C++20 coroutines once coverage
    # counters are on ("Cannot represent a difference across sections").
    target_compile_options(engine_options INTERFACE -g -O1 -fsanitize=fuzzer-no-link,address,undefined
                                                    -fno-sanitize=function)
    target_link_options(engine_options INTERFACE -fsanitize=address,undefined)
endif()
