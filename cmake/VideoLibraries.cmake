# The libraries under the video module and its writer tool (included from cmake/Areas.cmake).
# VideoCodecs: libvpx's VP8 decoder, libwebm's callback parser (Debian ships no pkg-config file
# for it) and libvorbis's decoder. The video writer's encoders over libavformat and libavcodec are
# the area VideoEncoders (Tools/VideoWriter/Encoders, declared in cmake/Areas.cmake), which no
# engine area stands on: the tool, the video tests and the fuzz seeds use them.
pkg_check_modules(VIDEO_CODECS REQUIRED IMPORTED_TARGET vpx vorbis ogg)
find_library(WEBM_LIBRARY webm REQUIRED)
find_path(WEBM_INCLUDE_DIR webm/webm_parser.h REQUIRED)
add_library(VideoCodecs INTERFACE)
target_link_libraries(VideoCodecs INTERFACE PkgConfig::VIDEO_CODECS ${WEBM_LIBRARY})
target_include_directories(VideoCodecs SYSTEM INTERFACE ${WEBM_INCLUDE_DIR})

pkg_check_modules(VIDEO_ENCODERS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
# The media playback layer's readers and decoders (PlatformDependent/Linux/AVFoundation).
pkg_check_modules(MEDIA_LAYER REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)

# `video-writer OUT.webm [options]`: a test video from fixed formulas.
add_executable(video-writer ${CMAKE_SOURCE_DIR}/Tools/VideoWriter/VideoWriter.cpp)
target_link_libraries(video-writer PRIVATE VideoEncoders engine_options)

if(ENGINE_BUILD_TESTS)
    # The writer's formulas and encodes, checked through libavformat's reader and libvpx's decoder.
    engine_test_program(VideoWriter_tests ${CMAKE_SOURCE_DIR}/Tools/VideoWriter/Tests/VideoWriterTests.cpp)
    target_link_libraries(VideoWriter_tests PRIVATE VideoEncoders VideoCodecs engine_options GTest::gtest_main)
    engine_discover_tests(VideoWriter_tests PROPERTIES TIMEOUT 300)
    # The tool run twice with each option set: the two files are the same bytes.
    add_test(NAME VideoWriter.SameBytesEveryRun
        COMMAND ${CMAKE_COMMAND} -DVIDEO_WRITER=$<TARGET_FILE:video-writer>
            -DOUT=${CMAKE_BINARY_DIR}/video-writer-check -P ${CMAKE_SOURCE_DIR}/Tools/VideoWriter/SameBytes.cmake)
    set_tests_properties(VideoWriter.SameBytesEveryRun PROPERTIES TIMEOUT 300)
endif()
