// The GPU conversion of decoded frames on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): a playback asked for GPU output keeps the frames' Y, U and V planes, uploads them as
// single-channel textures and draws them into a render texture with the decode pass; the picture
// read back from that render texture is compared, pixel by pixel, with the CPU conversion's picture
// of the same frame from a second playback of the same file.
//
// Tolerance: 1 on every 8-bit channel. Both paths use the same integer formula; the shader reads
// each plane value back from an 8-bit texture as a float, which may round the floored result the
// other way at a step.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPresentationClock.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
// Encodes small WebM files, plays them through the playback manager and checks what reaches a
// present target. The main test runs a CPU and a GPU playback of one file on the same hand-moved
// clock: WriteVideo makes the file, Create opens it, Frame moves the clock and settles the jobs,
// Present fills a target, and Read fetches the drawn picture for a byte-by-byte comparison. The
// other tests follow the plane textures from preparation to release, and what happens without the
// decode material or without a render texture. Register has to run before a GPU playback is
// prepared, because preparation fails when the material cannot be found.
constexpr int kW = 64, kH = 48;
constexpr int kTolerance = 1;

// Time moves only when Frame adds to now, so the frame a playback picks depends on the test's
// steps and not on how fast the machine runs.
struct ManualSource : VideoSourceClock
{
    double now = 0.0;
    double GetCurrentTime() const override { return now; }
};

// CPU pixels, as the player's Texture2D keeps them.
struct CpuTarget : VideoPresentTarget
{
    // Has to stay declared before image, whose initialiser takes pixels.data(), since members are
    // initialised in declaration order. It starts as 64 * 48 * 4 = 12288 zero bytes, and the last
    // test relies on those zeros to see that nothing was written.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kW) * kH * 4, 0);
    // The last value is the row length in bytes, 64 * 4 = 256. With no padding between rows, byte
    // i here is the same pixel and channel as byte i of the readback.
    VideoImage image{pixels.data(), kW, kH, kW * 4};
    VideoImage* GetImage() override { return &image; }
    void Upload(bool) override {}
};

// Offers no CPU image, so a picture can arrive only through the render texture the test assigns.
struct GpuTarget : VideoPresentTarget
{
    RenderTexture* texture = nullptr;
    VideoImage* GetImage() override { return nullptr; }
    void Upload(bool) override {}
    RenderTexture* GetRenderTexture() override { return texture; }
};

// Returns the path of the written file, or an empty string when encoding gives no bytes or the
// write fails. Callers assert on the empty string before they open anything.
std::string WriteVideo(const std::string& name, bool alpha)
{
    videowriter::VideoDescription d;
    d.width = kW;
    d.height = kH;
    d.frames = 12;
    d.alpha = alpha;
    const std::vector<uint8_t> bytes = videowriter::EncodeWebM(d);
    const std::string path = std::string(::testing::TempDir()) + "/" + name + ".webm";
    if (bytes.empty() || !videowriter::WriteFile(path, bytes))
        return std::string();
    return path;
}

class VideoGpuConversionOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kW, kH, true);
        // A fatal assertion inside StartDevice leaves only that function, so SetUp has to stop by
        // itself before it builds on a device that did not start.
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemVideo);
        // The job system comes up before the manager that schedules work on it, and TearDown takes
        // the two down in the opposite order.
        JobSystemCreateWithWorkers(1);
        m_Manager = std::make_unique<VideoPlaybackMgr>();
        m_Manager->SetClipTimeSource(&m_Source);
    }
    void TearDown() override
    {
        // The manager goes first, while the job system and the device its playbacks use are still
        // there. The device is stopped last, after the active target and the decode material are
        // let go.
        m_Manager.reset();
        JobSystemDestroy();
        RenderTextureSetActive(nullptr);
        ReleaseVideoDecodeMaterial();
        StopDevice(false);
    }
    // True only when the shader loaded and the material lookup by name then succeeds, so a test
    // that asserts on it can rely on the GPU path having its material.
    bool Register()
    {
        Shader* shader = LoadSampleShader("video-decode.json", kVideoDecodeShaderName);
        if (shader == nullptr)
            return false;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return GetVideoDecodeMaterial() != nullptr;
    }
    VideoClipPlayback* Create(const std::string& path, bool gpu, bool splitAlpha)
    {
        // A null result stays null through the static_cast, so the callers' null checks still
        // work.
        return static_cast<VideoClipPlayback*>(m_Manager->CreateClipPlayback(
            path.c_str(), "clip", 0, 0, 6, gpu, splitAlpha, nullptr, nullptr, nullptr));
    }
    // One frame on the virtual clock: the manager's update, then the jobs it scheduled finish.
    void Frame(double dt)
    {
        // Waiting before the clock moves lets earlier jobs finish against the old time, and the
        // second wait settles what Update started. Frame(0.0) therefore gives the manager a turn
        // without advancing the video.
        m_Manager->WaitForJobs();
        m_Source.now += dt;
        m_Manager->Update();
        m_Manager->WaitForJobs();
    }
    RenderTexture* MakeTarget()
    {
        RenderTexture* texture = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = kW;
        desc.height = kH;
        desc.depthFormat = kDepthFormatNone;
        texture->SetDescriptor(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    std::vector<uint8_t> Read(RenderTexture* target)
    {
        RenderTextureSetActive(target);
        std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kW, kH, pixels.data(), kW, kH, 0, 0));
        // Leaves no target active, so the next Present does not start with this one still bound.
        RenderTextureSetActive(nullptr);
        return pixels;
    }

    ManualSource m_Source;
    std::unique_ptr<VideoPlaybackMgr> m_Manager;
};

TEST_F(VideoGpuConversionOnGLES, TheGpuPathShowsTheCpuPathsFrames)
{
    ASSERT_TRUE(Register());
    struct Case
    {
        const char* name;
        bool alpha;
    } cases[] = {{"gpu-opaque", false}, {"gpu-alpha", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = WriteVideo(c.name, c.alpha);
        ASSERT_FALSE(path.empty());
        VideoClipPlayback* cpu = Create(path, false, c.alpha);
        VideoClipPlayback* gpu = Create(path, true, c.alpha);
        ASSERT_NE(cpu, nullptr);
        ASSERT_NE(gpu, nullptr);
        // Two turns at time zero: the first opens the file, as the plane test checks, and
        // readiness is asserted after the second.
        Frame(0.0);
        Frame(0.0);
        ASSERT_TRUE(cpu->IsReady());
        ASSERT_TRUE(gpu->IsReady());
        EXPECT_FALSE(cpu->PresentsIntoRenderTexture());
        ASSERT_TRUE(gpu->PresentsIntoRenderTexture());
        EXPECT_EQ(gpu->GetPixelFormat(), cpu->GetPixelFormat());
        cpu->Play();
        gpu->Play();
        RenderTexture* rt = MakeTarget();
        CpuTarget cpuTarget;
        GpuTarget gpuTarget;
        gpuTarget.texture = rt;
        int64_t lastIndex = -1;
        for (int step = 0; step < 10; ++step)
        {
            int64_t cpuIndex = -1, gpuIndex = -1;
            ASSERT_TRUE(cpu->Present(cpuTarget, false, &cpuIndex)) << "step " << step;
            ASSERT_TRUE(gpu->Present(gpuTarget, false, &gpuIndex)) << "step " << step;
            // Has to hold before pixels are compared, otherwise the difference would be between
            // two different pictures.
            ASSERT_EQ(cpuIndex, gpuIndex) << "step " << step;
            lastIndex = gpuIndex;
            const std::vector<uint8_t> pixels = Read(rt);
            int worst = 0, worstAt = -1;
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                const int difference = std::abs(int(pixels[i]) - int(cpuTarget.pixels[i]));
                if (difference > worst)
                {
                    worst = difference;
                    worstAt = int(i);
                }
            }
            // worstAt is a byte index: 50 means pixel 12, channel 2. It stays -1 when the pictures
            // are identical, but then the check passes and the message is not printed.
            EXPECT_LE(worst, kTolerance)
                << "frame " << gpuIndex << ", pixel " << worstAt / 4 << " channel " << worstAt % 4;
            // The clock moves after the comparison, so step 0 is compared at the start time and
            // step 9 after 9/30 = 0.3 s.
            Frame(1.0 / 30.0);
        }
        // Without this the loop could pass by comparing one still picture ten times.
        EXPECT_GE(lastIndex, 5) << "the frames moved on";
        m_Manager->Release(cpu);
        m_Manager->Release(gpu);
        Frame(0.0);
        Frame(0.0);
    }
}

TEST_F(VideoGpuConversionOnGLES, PreparingMakesThePlaneTexturesAndTheOutputDestroysThem)
{
    ASSERT_TRUE(Register());
    // A video with an alpha track keeps the alpha plane beside the picture's Y plane.
    struct Case
    {
        bool alpha;
        int yWidth;
    } cases[] = {{false, kW}, {true, kW * 2}};
    for (const Case& c : cases)
    {
        const std::string path = WriteVideo(c.alpha ? "gpu-planes-alpha" : "gpu-planes", c.alpha);
        ASSERT_FALSE(path.empty());
        VideoClipPlayback* gpu = Create(path, true, false);
        ASSERT_NE(gpu, nullptr);
        Frame(0.0);
        ASSERT_TRUE(gpu->IsOpened());
        auto* output = static_cast<VideoMediaMemoryOutput*>(gpu->GetOutput());
        ASSERT_TRUE(output->UsesGpuConversion());
        // Create was given false for splitAlpha in both cases, so this answer follows the file's
        // alpha track and not the argument.
        EXPECT_EQ(output->HasSplitAlpha(), c.alpha);
        const char* names[3] = {"VideoMediaMemoryOutput_YTex", "VideoMediaMemoryOutput_UTex",
                                "VideoMediaMemoryOutput_VTex"};
        // Alpha widens only the Y plane: 128 x 48 with it and 64 x 48 without, while U and V are
        // 32 x 24 in both cases.
        const int widths[3] = {c.yWidth, kW / 2, kW / 2};
        const int heights[3] = {kH, kH / 2, kH / 2};
        int32_t ids[3] = {};
        for (int plane = 0; plane < 3; ++plane)
        {
            // IDs are kept instead of pointers because the objects are expected to be gone after
            // the release, when a lookup by ID can still be made and should give null.
            ids[plane] = output->GetPlaneTexture(plane);
            Object* object = InstanceIDMapFind(ids[plane]);
            ASSERT_NE(object, nullptr) << names[plane];
            ASSERT_TRUE(object->Is<Texture2D>());
            auto* texture = static_cast<Texture2D*>(object);
            EXPECT_STREQ(texture->GetName(), names[plane]);
            EXPECT_EQ(texture->GetDataWidth(), widths[plane]) << names[plane];
            EXPECT_EQ(texture->GetDataHeight(), heights[plane]) << names[plane];
            EXPECT_EQ(texture->GetTextureFormat(), kTexFormatR8);
            EXPECT_EQ(texture->GetHideFlags(), 61u);
            // Point sampling hands the shader the stored plane values without blending
            // neighbouring texels, which a tolerance of 1 depends on.
            EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterPoint);
        }
        m_Manager->Release(gpu);
        // The textures are checked after several manager turns, not straight after Release.
        for (int i = 0; i < 4; ++i)
            Frame(0.0);
        for (int plane = 0; plane < 3; ++plane)
            EXPECT_EQ(InstanceIDMapFind(ids[plane]), nullptr) << names[plane];
    }
}

TEST_F(VideoGpuConversionOnGLES, WithoutTheMaterialTheGpuPlaybackFailsAndATextureTargetShowsNothing)
{
    const std::string path = WriteVideo("gpu-no-material", false);
    ASSERT_FALSE(path.empty());
    {
        LogCapture capture;
        VideoClipPlayback* gpu = Create(path, true, false);
        ASSERT_NE(gpu, nullptr);
        Frame(0.0);
        // Creation still returns a playback; the missing material shows up as a failed status once
        // the manager has updated.
        EXPECT_EQ(gpu->GetStatus(), VideoPlayback::kStatusFailed);
        EXPECT_EQ(capture.Count("VideoMediaMemoryOutput: the video decode material is not available"), 1u);
        m_Manager->Release(gpu);
        Frame(0.0);
    }
    // With the material, a target without a render texture gets nothing and the frame stays queued.
    ASSERT_TRUE(Register());
    VideoClipPlayback* gpu = Create(path, true, false);
    ASSERT_NE(gpu, nullptr);
    Frame(0.0);
    Frame(0.0);
    ASSERT_TRUE(gpu->IsReady());
    // Taken before Play and compared after the refused Present: a frame dropped without being
    // shown would lower the count.
    const size_t queued = gpu->GetOutput()->GetDecodedFrameCount();
    gpu->Play();
    CpuTarget cpuTarget;
    EXPECT_FALSE(gpu->Present(cpuTarget, false));
    EXPECT_EQ(gpu->GetOutput()->GetDecodedFrameCount(), queued);
    EXPECT_TRUE(
        std::all_of(cpuTarget.pixels.begin(), cpuTarget.pixels.end(), [](uint8_t b) { return b == 0; }));
}
} // namespace
