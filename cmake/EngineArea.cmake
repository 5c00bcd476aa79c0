# engine_area(<name> DIRS <folders>... [DEPS <areas>...] [LIBS <libraries>...]
#             [TEST_DEPS <areas>...] [TEST_LIBS <libraries>...])
#
# One OBJECT library per area from the .cpp/.c files directly in its folders. DEPS names the areas
# the area stands on; each must be declared before it, so the list cannot form a cycle. The area's
# closure (itself and everything below it) is what executables link, so every unit's static
# registrars are kept: the objects of an OBJECT library reach only its direct consumers.
#
# The tests in each <folder>/Tests become one gtest executable <Folder>_tests that links the
# area's closure, the TestSupport area, and the closures of TEST_DEPS (areas only the tests use,
# such as the file writer tool, which itself stands on the area under test). Test executables are
# made by engine_finish_areas() once every area is declared. tools/check-layers.py reads the same
# calls to check every include against these rules.
function(engine_area name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;LIBS;TEST_DEPS;TEST_LIBS" ${ARGN})
    set(_srcs)
    foreach(_dir IN LISTS A_DIRS)
        file(GLOB _dsrcs CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${_dir}/*.cpp ${CMAKE_SOURCE_DIR}/${_dir}/*.c)
        list(APPEND _srcs ${_dsrcs})
    endforeach()
    if(NOT _srcs)
        set(_srcs ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    foreach(_dep IN LISTS A_DEPS)
        get_property(_known GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_dep} SET)
        if(NOT _known)
            message(FATAL_ERROR "engine_area(${name}): DEPS names ${_dep}, which is not declared before it")
        endif()
    endforeach()
    add_library(${name} OBJECT ${_srcs})
    target_link_libraries(${name} PUBLIC engine_options ${A_DEPS} ${A_LIBS})

    set(_closure ${name})
    foreach(_dep IN LISTS A_DEPS)
        get_property(_dc GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_dep})
        list(APPEND _closure ${_dc})
    endforeach()
    list(REMOVE_DUPLICATES _closure)
    set_property(GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${name} ${_closure})
    set_property(GLOBAL PROPERTY ENGINE_AREA_DIRS_${name} ${A_DIRS})
    set_property(GLOBAL PROPERTY ENGINE_AREA_TEST_DEPS_${name} ${A_TEST_DEPS})
    set_property(GLOBAL PROPERTY ENGINE_AREA_TEST_LIBS_${name} ${A_TEST_LIBS})
    set_property(GLOBAL APPEND PROPERTY ENGINE_ALL_AREAS ${name})
endfunction()

# engine_area_closure(<out-var> <areas>...): the areas with everything below them, once each.
function(engine_area_closure out)
    set(_all)
    foreach(_area IN LISTS ARGN)
        get_property(_known GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_area} SET)
        if(NOT _known)
            message(FATAL_ERROR "unknown engine area ${_area}")
        endif()
        get_property(_dc GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_area})
        list(APPEND _all ${_dc})
    endforeach()
    list(REMOVE_DUPLICATES _all)
    set(${out} ${_all} PARENT_SCOPE)
endfunction()

# engine_suite_processes(<test program>...): ctest runs each test of a program in a process of its
# own, so process-wide state starts fresh for every test; the programs named here run each gtest
# suite in one process instead (engine_discover_suite_tests). For programs whose start-up (the
# managed runtime and the engine's warm-ups) costs more than most of their tests, and whose tests
# leave nothing behind for the next: their fixtures undo what they set up, the memory-label check
# holds every test to that, and their collect-every-50th runs pass the whole program in one process.
# Call before engine_finish_areas().
function(engine_suite_processes)
    set_property(GLOBAL APPEND PROPERTY ENGINE_SUITE_PROCESS_PROGRAMS ${ARGN})
endfunction()

# engine_discover_tests(<target> [gtest_discover_tests options]): one ctest test per gtest test,
# listed after every build of the program. A parameterised test is named by its case name only
# (without it the listing appends the parameter's bytes to the name), and listing may take a minute
# on a loaded machine.
function(engine_discover_tests target)
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 ${ARGN})
endfunction()

# engine_gl_tests(<test program>...): programs that render through OpenGL ES on the surfaceless EGL
# platform. ctest runs each of their tests three times, at the driver's own version (ES 3.2) and
# with the driver held to ES 3.0 and 2.0 (ctest names "gles32.", "gles30.", "gles20."), with the
# software rasteriser on two threads (none of its own under ThreadSanitizer) and 128-bit vectors so
# results never depend on the machine.
# Call before engine_finish_areas().
function(engine_gl_tests)
    set_property(GLOBAL APPEND PROPERTY ENGINE_GL_TEST_PROGRAMS ${ARGN})
endfunction()

function(engine_discover_gl_tests target)
    # Further arguments are NAME=VALUE entries added to every level's environment.
    foreach(_version IN ITEMS 32 30 20)
        # Under ThreadSanitizer the rasteriser runs on the calling thread alone.
        if(ENGINE_SANITIZE MATCHES "thread")
            set(_env "LP_NUM_THREADS=0;LP_NATIVE_VECTOR_WIDTH=128")
        else()
            set(_env "LP_NUM_THREADS=2;LP_NATIVE_VECTOR_WIDTH=128")
        endif()
        foreach(_extra IN LISTS ARGN)
            list(APPEND _env "${_extra}")
        endforeach()
        if(NOT _version STREQUAL "32")
            string(SUBSTRING ${_version} 0 1 _major)
            string(SUBSTRING ${_version} 1 1 _minor)
            list(APPEND _env "MESA_GLES_VERSION_OVERRIDE=${_major}.${_minor}")
        endif()
        set(_list ${target}_gles${_version})
        gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 TEST_PREFIX "gles${_version}."
            TEST_LIST ${_list} PROPERTIES TIMEOUT 300)
        # The discovery passes one value per property; the environment's list is set once the
        # discovered names are known (this file is read after the discovery's own).
        set(_env_file "${CMAKE_CURRENT_BINARY_DIR}/${_list}_environment.cmake")
        file(WRITE "${_env_file}"
            "if(DEFINED ${_list})\n"
            "  set_tests_properties(\${${_list}} PROPERTIES ENVIRONMENT \"${_env}\")\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_env_file}")
    endforeach()
endfunction()

# engine_discover_suite_tests(<target> TIMEOUT <seconds>): one ctest test per gtest suite of the
# test program, each running the whole suite in one process (cmake/AddSuiteTests.cmake lists the
# suites after every build of the program, as gtest_discover_tests lists its tests).
function(engine_discover_suite_tests target)
    cmake_parse_arguments(S "" "TIMEOUT" "" ${ARGN})
    set(_tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(_include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    add_custom_command(
        TARGET ${target} POST_BUILD
        BYPRODUCTS "${_tests_file}"
        COMMAND "${CMAKE_COMMAND}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                -D "TEST_TIMEOUT=${S_TIMEOUT}"
                -D "DISCOVERY_TIMEOUT=60"
                -D "CTEST_FILE=${_tests_file}"
                -P "${CMAKE_SOURCE_DIR}/cmake/AddSuiteTests.cmake"
        VERBATIM)
    file(WRITE "${_include_file}"
        "if(EXISTS \"${_tests_file}\")\n"
        "  include(\"${_tests_file}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include_file}")
endfunction()

# engine_finish_areas(): the test executables of every declared area.
function(engine_finish_areas)
    if(NOT ENGINE_BUILD_TESTS)
        return()
    endif()
    get_property(_areas GLOBAL PROPERTY ENGINE_ALL_AREAS)
    get_property(_suite_programs GLOBAL PROPERTY ENGINE_SUITE_PROCESS_PROGRAMS)
    get_property(_gl_programs GLOBAL PROPERTY ENGINE_GL_TEST_PROGRAMS)
    foreach(_area IN LISTS _areas)
        get_property(_dirs GLOBAL PROPERTY ENGINE_AREA_DIRS_${_area})
        get_property(_test_deps GLOBAL PROPERTY ENGINE_AREA_TEST_DEPS_${_area})
        get_property(_test_libs GLOBAL PROPERTY ENGINE_AREA_TEST_LIBS_${_area})
        set(_with ${_area} ${_test_deps})
        if(TARGET TestSupport)
            list(APPEND _with TestSupport)
        endif()
        engine_area_closure(_link ${_with})
        foreach(_dir IN LISTS _dirs)
            file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/Tests/*.cpp)
            if(_tests)
                get_filename_component(_leaf ${_dir} NAME)
                # A module's "Public" folder names its program after the module (Modules/Audio/Public:
                # Audio_tests).
                if(_leaf STREQUAL "Public")
                    get_filename_component(_parent ${_dir} DIRECTORY)
                    get_filename_component(_leaf ${_parent} NAME)
                endif()
                set(_exe ${_leaf}_tests)
                # A leaf another area's tests already named takes its parent's name in front
                # (Runtime/Animation/Director: AnimationDirector_tests).
                if(TARGET ${_exe})
                    get_filename_component(_parent ${_dir} DIRECTORY)
                    get_filename_component(_parent ${_parent} NAME)
                    set(_exe ${_parent}${_leaf}_tests)
                endif()
                engine_test_program(${_exe} ${_tests})
                target_link_libraries(${_exe} PRIVATE ${_link} GTest::gmock ${_test_libs})
                if(_exe IN_LIST _gl_programs)
                    engine_discover_gl_tests(${_exe})
                elseif(_exe IN_LIST _suite_programs)
                    engine_discover_suite_tests(${_exe} TIMEOUT 900)
                else()
                    engine_discover_tests(${_exe} PROPERTIES TIMEOUT 300)
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# engine_test_program(<name> <sources>...): a test program; its objects are test code. Every one is
# listed (ENGINE_TEST_PROGRAMS) for the whole-program runs of engine_whole_program_runs.
function(engine_test_program name)
    add_executable(${name} ${ARGN})
    engine_test_code(${name})
    set_property(GLOBAL APPEND PROPERTY ENGINE_TEST_PROGRAMS ${name})
endfunction()

# engine_whole_program(<program> [FILTER <gtest filter>] [PER_TEST] [NOT_OVER_LABELS] [NOT_SHUFFLED]
#                      [FIXTURES <ctest fixture>] [ENVIRONMENT <NAME=VALUE>...] [LABEL_SHARDS <n>]
#                      [SHUFFLED_SHARDS <n>]):
# how engine_whole_program_runs runs a program: with a gtest filter (tests that need what a test
# machine may lack, run elsewhere); after the ctest fixture and with the environment its own tests
# are given; with PER_TEST each test in a process of its own (a program that
# starts the runtime once per process: the call must then be in the program's own folder, after the
# program; FILTER applies to it too); NOT_OVER_LABELS or NOT_SHUFFLED leave a program out of one of
# the runs (a program that does not pass that way yet: the call says why); LABEL_SHARDS splits its
# run over the label map into n entries, "LabelMap.<program>.shardIofN", each running gtest's shard I
# of N (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX: every test in exactly one of them), for a program whose
# whole run there would be the suite's longest entry by far; SHUFFLED_SHARDS splits its shuffled run
# the same way ("Shuffled.<program>.shardIofN", each shard's tests shuffled and repeated as the whole
# run's are). Call before engine_whole_program_runs().
function(engine_whole_program program)
    cmake_parse_arguments(W "PER_TEST;NOT_OVER_LABELS;NOT_SHUFFLED" "FILTER;FIXTURES;LABEL_SHARDS;SHUFFLED_SHARDS"
        "ENVIRONMENT" ${ARGN})
    foreach(_kind LABEL SHUFFLED)
        if(W_${_kind}_SHARDS)
            if(NOT W_${_kind}_SHARDS MATCHES "^[1-9][0-9]*$")
                message(FATAL_ERROR "engine_whole_program(${program}): ${_kind}_SHARDS must be a positive count")
            endif()
            set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_${_kind}_SHARDS_${program} ${W_${_kind}_SHARDS})
        endif()
    endforeach()
    if(W_FILTER)
        set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_FILTER_${program} "${W_FILTER}")
    endif()
    if(W_FIXTURES)
        set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_FIXTURES_${program} "${W_FIXTURES}")
    endif()
    if(W_ENVIRONMENT)
        set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_ENVIRONMENT_${program} "${W_ENVIRONMENT}")
    endif()
    foreach(_leave NOT_OVER_LABELS NOT_SHUFFLED)
        if(W_${_leave})
            set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_${_leave}_${program} ON)
        endif()
    endforeach()
    if(W_PER_TEST)
        set_property(GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_PER_TEST_${program} ON)
        if(ENGINE_PLAIN_MALLOC AND ENGINE_SANITIZE MATCHES "address")
            set(_filter)
            if(W_FILTER)
                set(_filter TEST_FILTER "${W_FILTER}")
            endif()
            gtest_discover_tests(${program} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 TEST_PREFIX "LabelMap."
                TEST_LIST ${program}_label_map ${_filter}
                PROPERTIES ENVIRONMENT VANTOREL_HEAP=labels TIMEOUT 300 LABELS labelmap)
        endif()
    endif()
endfunction()

# engine_whole_program_runs(): every test program once more as a whole, in one process:
# - builds that serve every label from malloc with the address sanitizer run it over the engine's
#   own allocators (VANTOREL_HEAP=labels; ctest "LabelMap.<program>", label labelmap), so the
#   sanitizers see the label map, the size classes, the temporary stacks and the job allocators at
#   work under every suite (the ThreadSanitizer build keeps this to the allocator, job and
#   serialization programs);
# - builds without sanitizers (the Release test build, over the engine's allocators too) run it
#   three times with its tests shuffled (ctest "Shuffled.<program>", label shuffled), so no test
#   depends on another's state or on the order the tests run in. The seed is gtest's own
#   (GTEST_RANDOM_SEED in the environment; none or 0 takes a new one each run, printed by gtest).
# The OpenGL ES programs run at the driver's own version.
function(engine_whole_program_runs)
    if(NOT ENGINE_BUILD_TESTS OR ENGINE_FUZZ)
        return()
    endif()
    get_property(_programs GLOBAL PROPERTY ENGINE_TEST_PROGRAMS)
    get_property(_gl_programs GLOBAL PROPERTY ENGINE_GL_TEST_PROGRAMS)
    if(ENGINE_PLAIN_MALLOC AND ENGINE_SANITIZE MATCHES "address")
        set(_prefix LabelMap)
        set(_leave NOT_OVER_LABELS)
        set(_shuffle)
        set(_env VANTOREL_HEAP=labels)
    elseif(ENGINE_PLAIN_MALLOC)
        set(_prefix LabelMap)
        set(_leave NOT_OVER_LABELS)
        set(_shuffle)
        set(_env VANTOREL_HEAP=labels)
        set(_programs Allocator_tests Jobs_tests Serialize_tests)
    elseif(NOT ENGINE_SANITIZE)
        set(_prefix Shuffled)
        set(_leave NOT_SHUFFLED)
        set(_shuffle --gtest_shuffle --gtest_repeat=3)
        set(_env)
    else()
        return()
    endif()
    string(TOLOWER ${_prefix} _label)
    foreach(_program IN LISTS _programs)
        get_property(_per_test GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_PER_TEST_${_program})
        get_property(_left_out GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_${_leave}_${_program})
        if(_per_test OR _left_out OR NOT TARGET ${_program})
            continue()
        endif()
        get_property(_filter GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_FILTER_${_program})
        set(_args --gtest_brief=1 ${_shuffle})
        if(_filter)
            list(APPEND _args "--gtest_filter=${_filter}")
        endif()
        get_property(_own_env GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_ENVIRONMENT_${_program})
        set(_program_env ${_env} ${_own_env})
        if(_program IN_LIST _gl_programs)
            list(APPEND _program_env LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128)
        endif()
        get_property(_fixtures GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_FIXTURES_${_program})
        if(_prefix STREQUAL "LabelMap")
            get_property(_shards GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_LABEL_SHARDS_${_program})
        else()
            get_property(_shards GLOBAL PROPERTY ENGINE_WHOLE_PROGRAM_SHUFFLED_SHARDS_${_program})
        endif()
        if(NOT _shards)
            set(_shards 1)
        endif()
        foreach(_shard RANGE 1 ${_shards})
            set(_name ${_prefix}.${_program})
            set(_env_shard ${_program_env})
            if(_shards GREATER 1)
                set(_name ${_name}.shard${_shard}of${_shards})
                math(EXPR _index "${_shard} - 1")
                list(APPEND _env_shard GTEST_TOTAL_SHARDS=${_shards} GTEST_SHARD_INDEX=${_index})
            endif()
            add_test(NAME ${_name} COMMAND $<TARGET_FILE:${_program}> ${_args})
            set_tests_properties(${_name} PROPERTIES TIMEOUT 900 LABELS ${_label})
            engine_whole_run_cost(${_name})
            if(_fixtures)
                set_tests_properties(${_name} PROPERTIES FIXTURES_REQUIRED ${_fixtures})
            endif()
            if(_env_shard)
                set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_env_shard}")
            endif()
        endforeach()
    endforeach()
endfunction()

# The order ctest starts tests in when it has no timings of its own (a fresh tree, as CI's): by the
# COST property, highest first, then as declared. Whole-program runs take minutes under the
# sanitizers and end-to-end runs (scenes, players, tools: every test added by add_test) tens of
# seconds, against a fraction of a second for most discovered tests; started last, as their place in
# the declarations put them, they kept the machine waiting on a few of them at the end.
set(ENGINE_WHOLE_RUN_TEST_COST 1000)
set(ENGINE_RUN_TEST_COST 100)

# engine_whole_run_cost(<test>...): tests that run a whole program (or as long) start first.
function(engine_whole_run_cost)
    set_tests_properties(${ARGN} PROPERTIES COST ${ENGINE_WHOLE_RUN_TEST_COST})
endfunction()

# engine_order_costly_tests(): every test added by add_test in the calling folder that has no COST
# of its own is given ENGINE_RUN_TEST_COST. Called last in each folder that adds such tests.
function(engine_order_costly_tests)
    get_property(_tests DIRECTORY PROPERTY TESTS)
    foreach(_test IN LISTS _tests)
        get_test_property(${_test} COST _cost)
        if(NOT _cost)
            set_tests_properties(${_test} PROPERTIES COST ${ENGINE_RUN_TEST_COST})
        endif()
    endforeach()
endfunction()

# engine_test_code(<target>): marks a target's objects as test code, compiled with the test
# options of EngineOptions.cmake (ENGINE_TEST_OPT_LEVEL in sanitizer builds).
function(engine_test_code target)
    set_property(TARGET ${target} PROPERTY ENGINE_TEST_CODE ON)
endfunction()

# engine_build_paths(<target> <NAME> <path> [<NAME> <path>]...): paths the target's code gets from its
# build (checked-in data folders, built programs; generator expressions allowed). A compile definition
# holding a checkout's absolute path would defeat the compiler cache at every new checkout path, so
# each NAME is defined as EngineBuildPath("NAME") (Tests/BuildPaths.h, given to every source with
# -include) and one generated source of the target holds the paths. One call per target.
function(engine_build_paths target)
    get_property(_given TARGET ${target} PROPERTY ENGINE_BUILD_PATHS SET)
    if(_given)
        message(FATAL_ERROR "engine_build_paths(${target}): the target's paths are already given")
    endif()
    set(_args ${ARGN})
    list(LENGTH _args _count)
    math(EXPR _odd "${_count} % 2")
    if(_count EQUAL 0 OR _odd)
        message(FATAL_ERROR "engine_build_paths(${target}): expected NAME path pairs, got '${ARGN}'")
    endif()
    set_property(TARGET ${target} PROPERTY ENGINE_BUILD_PATHS ON)
    set(_body "// Generated by engine_build_paths (cmake/EngineArea.cmake): the build paths of ${target}.\n")
    string(APPEND _body "#include <cstring>\n\nconst char* EngineBuildPath(const char* name)\n{\n")
    while(_args)
        list(POP_FRONT _args _name _path)
        if(NOT _name MATCHES "^[A-Z][A-Z0-9_]*$")
            message(FATAL_ERROR "engine_build_paths(${target}): '${_name}' is not a NAME")
        endif()
        target_compile_definitions(${target} PRIVATE "${_name}=EngineBuildPath(\"${_name}\")")
        string(APPEND _body "    if (std::strcmp(name, \"${_name}\") == 0)\n")
        string(APPEND _body "        return R\"path(${_path})path\";\n")
    endwhile()
    string(APPEND _body "    return \"\";\n}\n")
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/BuildPaths/${target}.cpp)
    file(GENERATE OUTPUT ${_file} CONTENT "${_body}")
    target_sources(${target} PRIVATE ${_file})
    target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/Tests/BuildPaths.h")
endfunction()

# engine_use_rapidjson(<target>): the header-only JSON reader for a tool's, test's or benchmark's
# sources. Its parse stack starts as a null pointer that it offsets before the first allocation,
# which clang's pointer-overflow check reports on every parse; that one check is off for such a
# target (g++'s sanitizer has no such check, so nothing is lost against it).
function(engine_use_rapidjson target)
    find_package(RapidJSON REQUIRED)
    target_include_directories(${target} SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (ENGINE_SANITIZE MATCHES "undefined" OR ENGINE_FUZZ))
        set_property(TARGET ${target} APPEND PROPERTY ENGINE_SANITIZE_OFF pointer-overflow)
    endif()
endfunction()

# engine_link_areas(<target> <areas>...): links the closure of each area into an executable.
function(engine_link_areas target)
    engine_area_closure(_all ${ARGN})
    target_link_libraries(${target} PRIVATE ${_all})
endfunction()

# engine_benchmark(<name> AREAS <areas>... [LIBS <libraries>...]): Benchmarks/<name>.cpp
function(engine_benchmark name)
    cmake_parse_arguments(B "" "" "AREAS;LIBS" ${ARGN})
    add_executable(${name} ${CMAKE_SOURCE_DIR}/Benchmarks/${name}.cpp)
    # A benchmark with the engine's log writes it to standard error: its standard output is the report.
    engine_area_closure(_closure ${B_AREAS})
    if(Foundation IN_LIST _closure)
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Benchmarks/BenchmarkConsole.cpp)
    endif()
    engine_link_areas(${name} ${B_AREAS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# engine_fuzz(<name> AREAS <areas>...): Fuzz/<name>.cpp as a libFuzzer target
# In the test build (no ENGINE_FUZZ) the same call makes `name` an object library of the corpus
# runner instead (Fuzz/FuzzCorpusMain.cpp): the source with its two entries renamed after the
# target, so every target links into that one program; engine_fuzz_corpus_runner makes it.
function(engine_fuzz name)
    cmake_parse_arguments(F "" "" "AREAS;LIBS" ${ARGN})
    if(ENGINE_FUZZ)
        add_executable(${name} ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
        # The sanitizer hooks too: the runner holds them once (its leak suppressions are the
        # running target's own).
        target_compile_definitions(${name} PRIVATE LLVMFuzzerTestOneInput=FuzzCorpusTestOneInput_${name}
                                                   LLVMFuzzerInitialize=FuzzCorpusInitialize_${name}
                                                   __asan_default_options=FuzzCorpusAsanOptions_${name}
                                                   __ubsan_default_options=FuzzCorpusUbsanOptions_${name}
                                                   __lsan_default_suppressions=FuzzCorpusLeakSuppressions_${name})
    endif()
    engine_link_areas(${name} ${F_AREAS})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZ_TARGETS ${name})
endfunction()

# engine_fuzz_corpus_runner(): in the test build, the program `fuzz-corpus` with every target made
# by engine_fuzz, and one ctest per target, FuzzCorpus.<name>, running it over Fuzz/corpus/<name>
# (only its initialisation and the empty input when it has no corpus). A target whose source does
# not define an initialisation gets none (weak entries).
function(engine_fuzz_corpus_runner)
    if(ENGINE_FUZZ)
        return()
    endif()
    get_property(_targets GLOBAL PROPERTY ENGINE_FUZZ_TARGETS)
    set(_table "// Made by engine_fuzz_corpus_runner (cmake/EngineArea.cmake) from the fuzz targets built.\n")
    string(APPEND _table "#include \"Fuzz/FuzzCorpusTargets.h\"\n\n#include <cstring>\n\nextern \"C\"\n{\n")
    foreach(_t IN LISTS _targets)
        string(APPEND _table "int FuzzCorpusTestOneInput_${_t}(const std::uint8_t*, std::size_t);\n")
        string(APPEND _table "__attribute__((weak)) int FuzzCorpusInitialize_${_t}(int*, char***);\n")
        string(APPEND _table "__attribute__((weak)) const char* FuzzCorpusLeakSuppressions_${_t}();\n")
    endforeach()
    string(APPEND _table "}\n\nnamespace\n{\nconst FuzzCorpusTarget kTargets[] = {\n")
    foreach(_t IN LISTS _targets)
        string(APPEND _table "    {\"${_t}\", &FuzzCorpusInitialize_${_t}, &FuzzCorpusTestOneInput_${_t},\n")
        string(APPEND _table "     &FuzzCorpusLeakSuppressions_${_t}},\n")
    endforeach()
    string(APPEND _table "};\n} // namespace\n\n")
    string(APPEND _table "std::span<const FuzzCorpusTarget> FuzzCorpusTargets()\n{\n    return kTargets;\n}\n\n")
    string(APPEND _table "const FuzzCorpusTarget* FindFuzzCorpusTarget(const char* name)\n{\n")
    string(APPEND _table "    for (const FuzzCorpusTarget& target : kTargets)\n")
    string(APPEND _table "        if (std::strcmp(target.name, name) == 0)\n            return &target;\n")
    string(APPEND _table "    return nullptr;\n}\n")
    set(_file ${CMAKE_BINARY_DIR}/generated/FuzzCorpusTargets.cpp)
    file(WRITE ${_file}.in "${_table}")
    configure_file(${_file}.in ${_file} COPYONLY)
    add_executable(fuzz-corpus ${CMAKE_SOURCE_DIR}/Fuzz/FuzzCorpusMain.cpp ${_file})
    # Objects of object libraries reach only a program that links them itself: the targets, and
    # everything they link (their areas' closures, the libraries they share).
    set(_links)
    foreach(_t IN LISTS _targets)
        get_target_property(_l ${_t} LINK_LIBRARIES)
        if(_l)
            list(APPEND _links ${_l})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _links)
    target_link_libraries(fuzz-corpus PRIVATE engine_options ${_targets} ${_links})
    foreach(_t IN LISTS _targets)
        set(_corpus ${CMAKE_SOURCE_DIR}/Fuzz/corpus/${_t})
        if(EXISTS ${_corpus})
            add_test(NAME FuzzCorpus.${_t} COMMAND fuzz-corpus ${_t} ${_corpus})
        else()
            add_test(NAME FuzzCorpus.${_t} COMMAND fuzz-corpus ${_t})
        endif()
        set_tests_properties(FuzzCorpus.${_t} PROPERTIES TIMEOUT 600 LABELS fuzz-corpus)
    endforeach()
endfunction()
