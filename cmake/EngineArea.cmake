# engine_area(<name> DIRS <folders>... [DEPS <areas>...] [LIBS <libraries>...] [TEST_LIBS <libraries>...])
#
# One OBJECT library per area from the .cpp/.c files directly in its folders; the tests in each
# <folder>/Tests become one gtest executable <Folder>_tests with every test discovered by ctest.
# Executables link the area's closure (the area and everything below it) so every unit's
# static registrars are kept.
function(engine_area name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;LIBS;TEST_LIBS" ${ARGN})
    set(_srcs)
    foreach(_dir IN LISTS A_DIRS)
        file(GLOB _dsrcs CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${_dir}/*.cpp ${CMAKE_SOURCE_DIR}/${_dir}/*.c)
        list(APPEND _srcs ${_dsrcs})
    endforeach()
    if(NOT _srcs)
        set(_srcs ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    add_library(${name} OBJECT ${_srcs})
    target_link_libraries(${name} PUBLIC engine_options ${A_DEPS} ${A_LIBS})

    set(_closure ${name})
    foreach(_dep IN LISTS A_DEPS)
        get_property(_dc GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_dep})
        list(APPEND _closure ${_dc})
    endforeach()
    list(REMOVE_DUPLICATES _closure)
    set_property(GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${name} ${_closure})
    set_property(GLOBAL APPEND PROPERTY ENGINE_ALL_AREAS ${name})

    if(ENGINE_BUILD_TESTS)
        foreach(_dir IN LISTS A_DIRS)
            file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/Tests/*.cpp)
            if(_tests)
                get_filename_component(_leaf ${_dir} NAME)
                set(_exe ${_leaf}_tests)
                add_executable(${_exe} ${_tests})
                target_link_libraries(${_exe} PRIVATE ${_closure} engine_test_support
                    GTest::gmock ${A_TEST_LIBS})
                gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
            endif()
        endforeach()
    endif()
endfunction()

# engine_link_areas(<target> <areas>...): links the closure of each area into an executable.
function(engine_link_areas target)
    set(_all)
    foreach(_area IN LISTS ARGN)
        get_property(_dc GLOBAL PROPERTY ENGINE_AREA_CLOSURE_${_area})
        list(APPEND _all ${_dc})
    endforeach()
    list(REMOVE_DUPLICATES _all)
    target_link_libraries(${target} PRIVATE ${_all})
endfunction()

# engine_benchmark(<name> AREAS <areas>... [LIBS <libraries>...]): Benchmarks/<name>.cpp
function(engine_benchmark name)
    cmake_parse_arguments(B "" "" "AREAS;LIBS" ${ARGN})
    add_executable(${name} ${CMAKE_SOURCE_DIR}/Benchmarks/${name}.cpp)
    engine_link_areas(${name} ${B_AREAS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# engine_fuzz(<name> AREAS <areas>...): Fuzz/<name>.cpp as a libFuzzer target
function(engine_fuzz name)
    cmake_parse_arguments(F "" "" "AREAS;LIBS" ${ARGN})
    add_executable(${name} ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
    engine_link_areas(${name} ${F_AREAS})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZ_TARGETS ${name})
endfunction()
