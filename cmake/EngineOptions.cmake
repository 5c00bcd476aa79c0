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
    target_compile_options(engine_options INTERFACE -g -O1 -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(engine_options INTERFACE -fsanitize=address,undefined)
endif()
