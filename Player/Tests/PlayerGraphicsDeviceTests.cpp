// The player's graphics device, run as a process: without -batchmode it makes the OpenGL ES device
// on the surfaceless EGL platform and renders its frames; with -batchmode it keeps the null device;
// without an EGL driver the selection falls back to the null device with the EGL error logged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Player/Tests/PlayerTestData.h"

namespace
{
const char* const kPlayer = VANTOREL_PATH;
constexpr int kPlayerDeadlineSeconds = 240;

bool Has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

class PlayerGraphicsDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The software rasteriser on two threads with 128-bit vectors, as every GL test (unless the
        // run chose its own, as ThreadSanitizer runs do).
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        const std::string built = BuildPlayerTestData(folder);
        ASSERT_EQ(built, "");
    }
    void TearDown() override { unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES"); }

    ChildProcessResult Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--data-dir", folder.Path() + "/Data"});
        return RunChildProcess(kPlayer, arguments, kPlayerDeadlineSeconds);
    }

    TemporaryDirectory folder{"player-gfx"};
};
}  // namespace

TEST_F(PlayerGraphicsDevice, WithoutBatchModeTheOpenGLESDeviceRendersTheFrames)
{
    const ChildProcessResult run = Run({"--frames", "30"});
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "OPENGL LOG: Creating OpenGL ES ")) << run.out;
    // The driver's own 3.2 runs the OpenGL ES 3 entry at ES 3.1 (its vertex shaders read storage
    // buffers); a driver held to 3.0 at ES 3.0.
    const bool ownVersion = std::getenv("MESA_GLES_VERSION_OVERRIDE") == nullptr;
    EXPECT_TRUE(Has(run.out, ownVersion ? "; Context level  <OpenGL ES 3.1> ; Context handle "
                                        : "; Context level  <OpenGL ES 3.0> ; Context handle "))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Renderer: ")) << run.out;
    EXPECT_TRUE(Has(run.out, "vantorel: graphics device renderer 11 (rendering API OpenGL ES 3), threading mode 0"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "vantorel: ran 30 frames")) << run.out;
    EXPECT_FALSE(Has(run.out + run.err, "GPU not supported")) << run.out;
}

TEST_F(PlayerGraphicsDevice, BatchModeKeepsTheNullDevice)
{
    const ChildProcessResult run = Run({"-batchmode", "--frames", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "graphics device renderer 4 (rendering API none)")) << run.out;
    EXPECT_FALSE(Has(run.out, "OPENGL LOG")) << run.out;
}

TEST_F(PlayerGraphicsDevice, WithoutAnEGLDriverTheNullDeviceServes)
{
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
    const ChildProcessResult run = Run({"--frames", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string all = run.out + run.err;
    EXPECT_TRUE(Has(all, "EGL: ")) << all;
    EXPECT_TRUE(Has(all, "the OpenGL ES context could not be created or made current")) << all;
    EXPECT_TRUE(Has(run.out, "graphics device renderer 4 (rendering API none)")) << run.out;
    EXPECT_FALSE(Has(run.out, "OPENGL LOG")) << run.out;
}

// Without -batchmode the frames are presented through the display's OpenGL ES surface: the device
// renders into the surface's framebuffer and the surface's present writes each frame.
TEST_F(PlayerGraphicsDevice, WriteFramesWritesEachPresentedFrameAsAPNG)
{
    TemporaryDirectory frames("player-frames");
    const ChildProcessResult run = Run({"--frames", "6", "--write-frames", frames.Path()});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const char presentedLine[] = "vantorel: the OpenGL ES surface presented ";
    const size_t at = run.out.find(presentedLine);
    ASSERT_NE(at, std::string::npos) << run.out;
    const int presented = std::atoi(run.out.c_str() + at + std::strlen(presentedLine));
    // The frames that rebuild the surface at the game view's first showing are not presented.
    ASSERT_GE(presented, 1) << run.out;
    ASSERT_LE(presented, 6) << run.out;
    FrameImage first, last;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/frame-1.png").c_str(), first)) << run.out;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/frame-" + std::to_string(presented) + ".png").c_str(), last))
        << run.out;
    EXPECT_GT(first.width, 0);
    EXPECT_EQ(first.width, last.width);
    EXPECT_EQ(first.height, last.height);
    // The test scene draws nothing: every frame is the frame's clear, opaque black, the same everywhere
    // and in every frame (never what the buffer held before).
    const uint32_t corner = last.PixelAt(0, 0);
    EXPECT_EQ(corner, 0x000000FFu);
    EXPECT_EQ(last.PixelAt(last.width - 1, last.height - 1), corner);
    EXPECT_EQ(last.PixelAt(last.width / 2, last.height / 3), corner);
    EXPECT_EQ(first.PixelAt(first.width / 2, first.height / 2), corner);
    FrameImage beyond;
    EXPECT_FALSE(ReadFramePNG((frames.Path() + "/frame-" + std::to_string(presented + 1) + ".png").c_str(), beyond))
        << "one file per presented frame, none from the device beside the surface";
    // The screen's size (the test profile's 750 x 1334 points at its scale).
    EXPECT_EQ(first.width * 1334, first.height * 750) << first.width << " x " << first.height;

    const ChildProcessResult missing = Run({"--write-frames", frames.Path() + "/absent"});
    EXPECT_EQ(missing.exitCode, 64) << missing.err;
    EXPECT_TRUE(Has(missing.err, "\"--write-frames\" needs an existing folder")) << missing.err;
}

// An input script's snapshot writes the next presented frame also under its own name, beside the
// numbered frames (the same pixels as one of them), and says so. Snapshots need a frames folder
// (bad usage without one); one that no frame reaches (batch mode presents nothing) fails the run.
TEST_F(PlayerGraphicsDevice, ASnapshotWritesTheNextPresentedFrameUnderItsName)
{
    TemporaryDirectory frames("player-snapshot");
    const std::string script = folder.Write("snap.input", "wait frames 3\nsnapshot first-frame\nwait frames 2\n");
    const ChildProcessResult run = Run({"--input-script", script, "--write-frames", frames.Path()});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "vantorel: snapshot 'first-frame' written\n")) << run.out;
    FrameImage snapshot;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/first-frame.png").c_str(), snapshot)) << run.out;
    bool sameAsANumberedFrame = false;
    for (int n = 1; n <= 8 && !sameAsANumberedFrame; ++n)
    {
        FrameImage numbered;
        if (ReadFramePNG((frames.Path() + "/frame-" + std::to_string(n) + ".png").c_str(), numbered))
            sameAsANumberedFrame = numbered.width == snapshot.width && numbered.height == snapshot.height &&
                                   numbered.pixels.size() == snapshot.pixels.size() &&
                                   std::memcmp(numbered.pixels.data(), snapshot.pixels.data(),
                                               snapshot.pixels.size()) == 0;
    }
    EXPECT_TRUE(sameAsANumberedFrame);

    const ChildProcessResult noFolder = Run({"--input-script", script});
    EXPECT_EQ(noFolder.exitCode, 64) << noFolder.err;
    EXPECT_TRUE(Has(noFolder.err, "the input script's \"snapshot\" lines need \"--write-frames DIR\"")) << noFolder.err;

    const ChildProcessResult batch = Run({"-batchmode", "--input-script", script, "--write-frames", frames.Path()});
    EXPECT_EQ(batch.exitCode, 2) << batch.out << batch.err;
    EXPECT_TRUE(Has(batch.out + batch.err,
                    "vantorel: snapshot 'first-frame' was not written: no frame was presented within 60 frames"))
        << batch.out << batch.err;
}

// With --snapshots-only the script's snapshots are written and no numbered frame; the option
// needs the frames folder.
TEST_F(PlayerGraphicsDevice, SnapshotsOnlyWritesTheSnapshotsAndNoNumberedFrame)
{
    TemporaryDirectory frames("player-snapshots-only");
    const std::string script =
        folder.Write("snaps.input", "wait frames 2\nsnapshot first\nwait frames 3\nsnapshot second\nwait frames 1\n");
    const ChildProcessResult run =
        Run({"--input-script", script, "--write-frames", frames.Path(), "--snapshots-only"});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "vantorel: snapshot 'first' written\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "vantorel: snapshot 'second' written\n")) << run.out;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(frames.Path()))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"first.png", "second.png"}));
    FrameImage first;
    FrameImage second;
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/first.png").c_str(), first));
    ASSERT_TRUE(ReadFramePNG((frames.Path() + "/second.png").c_str(), second));
    EXPECT_GT(first.width, 0);
    EXPECT_EQ(first.width, second.width);

    const std::string plain = folder.Write("plain.input", "wait frames 1\n");
    const ChildProcessResult noFolder = Run({"--input-script", plain, "--snapshots-only"});
    EXPECT_EQ(noFolder.exitCode, 64) << noFolder.err;
    EXPECT_TRUE(Has(noFolder.err, "\"--snapshots-only\" needs \"--write-frames DIR\"")) << noFolder.err;
}

// The ring the frame sink keeps in memory is small and bounded: a count from 1 to 16 or a usage error.
TEST_F(PlayerGraphicsDevice, FrameRingSizesOutsideOneToSixteenAreUsageErrors)
{
    for (const char* value : {"0", "17", "-1", "2x", ""})
    {
        const ChildProcessResult run = Run({"--frame-ring", value});
        EXPECT_EQ(run.exitCode, 64) << value << ": " << run.err;
        if (value[0] != '\0')
        {
            EXPECT_TRUE(Has(run.err, "\"--frame-ring\" needs a number from 1 to 16")) << run.err;
        }
    }
}
