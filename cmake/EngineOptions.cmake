# Compile options shared by every target of the engine.
add_library(engine_options INTERFACE)
target_include_directories(engine_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(engine_options INTERFACE
    -Wall -Wextra -mcx16 -fno-omit-frame-pointer
    $<$<BOOL:${ENGINE_WERROR}>:-Werror>)
# g++ 12 reports a memcpy of some 2^63 bytes that may overlap inside libstdc++'s own string code
# (basic_string::_M_replace, inlined wherever a literal is assigned to a string or put in front of
# one with operator+): a known false positive of that release's -Wrestrict, gone in g++ 13. Off
# there only; clang and later g++ keep it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(engine_options INTERFACE -Wno-restrict)
endif()
find_package(Threads REQUIRED)
target_link_libraries(engine_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS} atomic)

if(ENGINE_PLAIN_MALLOC)
    target_compile_definitions(engine_options INTERFACE ENGINE_PLAIN_MALLOC=1)
endif()

# Test code (test programs and the test-support areas, marked by engine_test_code) is most of the
# compiling: sanitizer builds compile it at ENGINE_TEST_OPT_LEVEL. -O0 would save a further quarter
# of its compile time, but its frames keep many more stack slots, and stale managed references in
# them hold objects past a test's end-of-test collection under the collector's conservative stack
# scan (the board program's torture run then fails its memory-label check now and then).
set(ENGINE_TEST_OPT_LEVEL "-O1" CACHE STRING "Optimisation of test code in sanitizer builds")

# clang's ThreadSanitizer runtime is linked statically and defines the global operators new and
# delete, which the engine defines too (its memory manager serves them), so no engine program links;
# its shared runtime does not start on this system. g++ links its runtime as a shared library, whose
# operators the program's own replace.
if(ENGINE_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ThreadSanitizer builds are g++ builds (make tsan configures one): with clang the "
                        "engine's global operator new and the sanitizer runtime's are defined twice")
endif()

if(ENGINE_SANITIZE)
    set(_engine_opt "$<IF:$<BOOL:$<TARGET_PROPERTY:ENGINE_TEST_CODE>>,${ENGINE_TEST_OPT_LEVEL},-O1>")
    target_compile_options(engine_options INTERFACE ${_engine_opt} -g -fsanitize=${ENGINE_SANITIZE}
                                                    -fno-sanitize-recover=all)
    target_link_options(engine_options INTERFACE -fsanitize=${ENGINE_SANITIZE})
    target_compile_definitions(engine_options INTERFACE ENGINE_SANITIZER_BUILD=1)
    # Without clang's function-type check, for the reasons the fuzz build gives below (g++ has no
    # such check).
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

if((ENGINE_SANITIZE OR ENGINE_FUZZ) AND ENGINE_LINKER_COMPRESSES_DEBUG)
    target_link_options(engine_options INTERFACE -Wl,--compress-debug-sections=zlib)
endif()

# A target's ENGINE_SANITIZE_OFF property lists checks its code is compiled without (after the
# sanitizer flags above, so it wins); engine_use_rapidjson sets it.
if(ENGINE_SANITIZE OR ENGINE_FUZZ)
    set(_engine_off "$<TARGET_PROPERTY:ENGINE_SANITIZE_OFF>")
    target_compile_options(engine_options INTERFACE
        "$<$<BOOL:${_engine_off}>:-fno-sanitize=$<JOIN:${_engine_off},$<COMMA>>>")
endif()
