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

if(ENGINE_SANITIZE)
    target_compile_options(engine_options INTERFACE -O1 -g -fsanitize=${ENGINE_SANITIZE} -fno-sanitize-recover=all)
    target_link_options(engine_options INTERFACE -fsanitize=${ENGINE_SANITIZE})
    target_compile_definitions(engine_options INTERFACE ENGINE_SANITIZER_BUILD=1)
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
