# What keeps the build fast as the tree grows: the compiler cache shared across checkouts, the
# fastest linker at hand, and the test programs' own compile options. Included once, before any
# target; configure prints one line naming the launcher and the linker it chose.
#
# The compiler cache. Every compilation goes through ccache when it is installed (ENGINE_CCACHE=OFF
# or the environment's CCACHE_DISABLE=1 turns it off). Three settings make a checkout at another
# path compile from what an earlier one stored, so CI in its fresh clone finds what a session built:
# the cache's base directory is the source root (ccache rewrites absolute paths under it as
# relative ones before hashing), the working directory stays out of the hash, and the paths written
# into debug information and __FILE__ are made relative to the root (-ffile-prefix-map). The cache
# directory is ccache's default for the user, so every checkout on the machine shares it.
#
# The linker. ENGINE_LINKER=auto takes mold, then lld, then the compiler's default; a named linker
# that does not link a program fails configure rather than every link.

option(ENGINE_CCACHE "Compile through ccache when it is installed" ON)
set(ENGINE_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld, then the default), mold, lld or default")
set_property(CACHE ENGINE_LINKER PROPERTY STRINGS auto mold lld default)

set(_launcher "none")
if(ENGINE_CCACHE)
    find_program(CCACHE_PROGRAM ccache)
    find_program(ENV_PROGRAM env)
    if(CCACHE_PROGRAM AND ENV_PROGRAM)
        set(_ccache ${ENV_PROGRAM} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
        set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
        set(_launcher "ccache (base directory ${CMAKE_SOURCE_DIR})")
    endif()
endif()
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

include(CheckLinkerFlag)
function(_engine_pick_linker out)
    if(ENGINE_LINKER STREQUAL "default")
        set(${out} "default" PARENT_SCOPE)
        return()
    endif()
    if(ENGINE_LINKER STREQUAL "auto")
        set(_candidates mold lld)
    else()
        set(_candidates ${ENGINE_LINKER})
    endif()
    foreach(_ld IN LISTS _candidates)
        check_linker_flag(CXX "-fuse-ld=${_ld}" ENGINE_LINKER_WORKS_${_ld})
        if(ENGINE_LINKER_WORKS_${_ld})
            set(${out} ${_ld} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(NOT ENGINE_LINKER STREQUAL "auto")
        message(FATAL_ERROR "ENGINE_LINKER=${ENGINE_LINKER} does not link a program with ${CMAKE_CXX_COMPILER}")
    endif()
    set(${out} "default" PARENT_SCOPE)
endfunction()
_engine_pick_linker(ENGINE_LINKER_USED)
if(NOT ENGINE_LINKER_USED STREQUAL "default")
    add_link_options(-fuse-ld=${ENGINE_LINKER_USED})
endif()
# mold hands the link to a child process and returns while the child may still hold the output
# mapped for writing; a build step that runs the new program at once (the test listing) then fails
# with "Text file busy". Linking in the one process closes that window.
if(ENGINE_LINKER_USED STREQUAL "mold")
    check_linker_flag(CXX "-fuse-ld=mold;-Wl,--no-fork" ENGINE_MOLD_NO_FORK)
    if(ENGINE_MOLD_NO_FORK)
        add_link_options(-Wl,--no-fork)
    endif()
endif()

# Debug information is most of a sanitizer or fuzz build's programs (each of the test programs links
# the engine): written compressed, a test tree takes about 40% less disk and the links stay as fast.
# The sanitizers' symbolizer reads compressed sections. EngineOptions applies it where -g is on.
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" ENGINE_LINKER_COMPRESSES_DEBUG)

message(STATUS "vantorel build: linker ${ENGINE_LINKER_USED}, compiler launcher ${_launcher}")
