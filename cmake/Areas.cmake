# The area list is the architecture: each area links only the areas named before it.

# Shared test support (test main, fixtures).
if(ENGINE_BUILD_TESTS)
    add_library(engine_test_support OBJECT
        ${CMAKE_SOURCE_DIR}/Tests/TestMain.cpp
        ${CMAKE_SOURCE_DIR}/Tests/LogCapture.cpp)
    target_link_libraries(engine_test_support PUBLIC engine_options GTest::gtest)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
add_subdirectory(${CMAKE_SOURCE_DIR}/ThirdParty/lzma ${CMAKE_BINARY_DIR}/ThirdParty/lzma)

# The runtime foundation: memory, logging, threads, strings, callback arrays, runtime statics,
# hash tables and the platform pieces they stand on. These units call one another (the allocator
# logs, the log allocates, both lock), so they form one area.
engine_area(Runtime_Core
    DIRS
        Runtime/Allocator
        Runtime/Logging
        Runtime/Threads
        Runtime/Utilities
        Runtime/BaseClasses
        Runtime/Serialize
        Runtime/Transform
        Runtime/Math
        Runtime/Geometry
        Runtime/Profiler
        Runtime/File
        Runtime/Misc
        Runtime/Scripting
        Runtime/Jobs
        PlatformDependent/iPhonePlayer
    LIBS PkgConfig::XXHASH PkgConfig::LZ4 PkgConfig::UUID ThirdParty_lzma_dec
    TEST_LIBS ThirdParty_lzma_enc)

# The managed scripting runtime: a kit of its own with no dependency on the engine.
if(EXISTS ${CMAKE_SOURCE_DIR}/External/ScriptingRuntime/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/External/ScriptingRuntime
        ${CMAKE_BINARY_DIR}/External/ScriptingRuntime)
endif()

# Development tools built with the engine (serialized-file writer and dump).
if(EXISTS ${CMAKE_SOURCE_DIR}/Tools/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/Tools ${CMAKE_BINARY_DIR}/Tools)
endif()
