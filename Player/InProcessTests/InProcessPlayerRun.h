#pragma once
// One run of the player in this test program's process (Player/PlayerEntry.h) on the OpenGL ES
// device (surfaceless EGL), with the frames it presents read from the frame sink's memory ring as
// they arrive: the ring holds two frames, and the listener copies out the frames a test asks for by
// their number (1 for the first presented), so a run of hundreds of frames keeps only a few.
// Standard output is captured for the player's lines. What the run leaves under NewDelete is left
// out of the test's memory check (the process ends after the test); every other label balances.
//
// Once per process (the application layer starts the runtime once); ctest runs each test alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/PlayerEntry.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace playerframes
{
// The repository's file at `relative`, found from the working directory upwards ("" when absent).
inline std::string FindRepositoryFile(const std::string& relative)
{
    std::string prefix;
    for (int depth = 0; depth < 8; ++depth)
    {
        const std::string path = prefix + relative;
        if (access(path.c_str(), R_OK) == 0)
            return path;
        prefix += "../";
    }
    return "";
}

// Copies Tools/Shaders/NAME (a shader description or program text the test data names) into the
// folder beside the test's description; false when the repository's file is not found.
inline bool CopyRepositoryShader(const TemporaryDirectory& folder, const std::string& name)
{
    const std::string source = FindRepositoryFile("Tools/Shaders/" + name);
    if (source.empty())
        return false;
    std::ifstream in(source, std::ios::binary);
    folder.Write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    return true;
}

// The ring's size: enough for the listener, which copies each wanted frame as it arrives.
inline constexpr int kFrameRing = 2;

struct PlayerRun
{
    int status = -1;
    std::string out;
    uint64_t presented = 0;
    std::map<uint64_t, FrameImage> frames; // the wanted frames that were presented, by number
};

struct FrameWish
{
    std::set<uint64_t> wanted;
    std::map<uint64_t, FrameImage>* kept = nullptr;
};

inline void KeepWantedFrame(const FrameSink& sink, void* user)
{
    auto& wish = *static_cast<FrameWish*>(user);
    const FrameImage* latest = sink.Recent(0);
    if (latest != nullptr && wish.wanted.count(latest->index) != 0)
        (*wish.kept)[latest->index] = *latest;
}

// Runs the player with `arguments` (the program name is added) and "--frame-ring", with `listener`
// hearing of every presented frame (`user` handed back); the run's status, output and frame count.
inline PlayerRun RunPlayerWithListener(const std::vector<std::string>& arguments,
                                       FramePresentedListener listener, void* user)
{
    // The application layer builds process-wide state once (the managed runtime, its classes, the
    // layer's registries) and keeps it until the process ends, which it does with this test.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    PlayerRun run;
    FrameSink& sink = GetPlayerFrameSink();
    sink.SetPresentedListener(listener, user);
    std::vector<std::string> all = {"vantorel"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back("--frame-ring");
    all.push_back(std::to_string(kFrameRing));
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    run.status = VantorelMain(int(all.size()), argv.data());
    std::fflush(stdout);
    run.out = ::testing::internal::GetCapturedStdout();
    run.presented = sink.FrameCount();
    sink.SetPresentedListener(nullptr, nullptr);
    // The ring's frames are released before the test's memory check.
    sink.SetRingCapacity(0);
    return run;
}

// RunPlayerWithListener keeping the frames numbered in `wanted`.
inline PlayerRun RunPlayerKeepingFrames(const std::vector<std::string>& arguments,
                                        const std::set<uint64_t>& wanted)
{
    std::map<uint64_t, FrameImage> frames;
    FrameWish wish{wanted, &frames};
    PlayerRun run = RunPlayerWithListener(arguments, &KeepWantedFrame, &wish);
    run.frames = std::move(frames);
    return run;
}

struct Rgb
{
    int r, g, b;
};

// x from the left, y from the bottom (the splash's own convention).
inline Rgb At(const FrameImage& image, float x, float y)
{
    const uint32_t p = image.PixelAt(int(x), image.height - 1 - int(y));
    return Rgb{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}

inline ::testing::AssertionResult Near(const Rgb& pixel, const Rgb& expected, int tolerance)
{
    if (std::abs(pixel.r - expected.r) > tolerance || std::abs(pixel.g - expected.g) > tolerance ||
        std::abs(pixel.b - expected.b) > tolerance)
        return ::testing::AssertionFailure()
               << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ") is not (" << expected.r << ", "
               << expected.g << ", " << expected.b << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

// The frame number of the player's "the first scene is active after N frames" line (0 without).
inline size_t FirstSceneFrame(const std::string& out)
{
    const std::string marker = "vantorel: the first scene is active after ";
    const size_t at = out.find(marker);
    return at == std::string::npos ? 0 : std::strtoul(out.c_str() + at + marker.size(), nullptr, 10);
}
// Runs scene(glesVersion) in a fresh process of this test program, the current test alone: the driver
// takes the context level ("MESA_GLES_VERSION_OVERRIDE") when the process opens its EGL display, which
// it does once, so after another run in this process the level would be that run's. `variable` marks
// the fresh process, which runs the scene; a skip there skips here with `skipReason`.
inline void RunSceneInAFreshProcess(const char* variable, void (*scene)(const char*), const char* glesVersion,
                                    const std::string& skipReason, int deadlineSeconds = 240)
{
    if (std::getenv(variable) != nullptr)
    {
        scene(glesVersion);
        return;
    }
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    ASSERT_EQ(setenv(variable, "1", 1), 0);
    const ChildProcessResult child =
        RunChildProcess("/proc/self/exe", {"--gtest_filter=" + name}, deadlineSeconds);
    unsetenv(variable);
    ASSERT_TRUE(child.started) << child.error;
    ASSERT_FALSE(child.timedOut) << "the fresh process did not finish within " << deadlineSeconds << " s\n"
                                 << child.out;
    ASSERT_EQ(child.signal, 0) << child.out << child.err;
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    if (child.out.find("[  SKIPPED ] " + name) != std::string::npos)
        GTEST_SKIP() << skipReason;
    ASSERT_NE(child.out.find("[       OK ] " + name), std::string::npos) << child.out << child.err;
}
} // namespace playerframes
