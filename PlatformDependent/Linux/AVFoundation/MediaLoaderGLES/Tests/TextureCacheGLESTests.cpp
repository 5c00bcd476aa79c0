// The platform playback's frame delivery on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): the texture cache's in-use list and release queue with fences the test holds, the
// blitter's flip passes on pictures of known pixels, and whole clips drawn into render textures
// compared with the CPU path's pictures of the same frames.
//
// Tolerance: 1 on every 8-bit channel (the passes sample 8-bit textures with the nearest filter and
// write 8-bit targets, so the pictures are expected exact; 1 allows a rasteriser's rounding).

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/ReadBufferPool.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/TextureCache.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
constexpr int kTolerance = 1;
constexpr double kPoll = 0.010;

// Fences the test signals by hand.
struct HeldFences
{
    std::deque<bool> signalled;
    int removed = 0;
};
HeldFences* g_Held = nullptr;

const TextureCacheFenceOps kHeldOps{
    [] {
        g_Held->signalled.push_back(false);
        return static_cast<void*>(&g_Held->signalled.back());
    },
    [](void* fence) { return *static_cast<bool*>(fence); },
    [](void*) { ++g_Held->removed; },
};

std::shared_ptr<AVPixelBuffer> Picture(uint32_t width, uint32_t height, const std::vector<uint32_t>& bgra)
{
    auto buffer = std::make_shared<AVPixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    for (uint32_t value : bgra)
        for (int c = 0; c < 4; ++c)
            buffer->bytes.push_back(uint8_t(value >> (24 - 8 * c)));
    return buffer;
}

std::shared_ptr<AVPixelBuffer> Flat(uint32_t width, uint32_t height, uint8_t shade)
{
    auto buffer = std::make_shared<AVPixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->bytes.assign(size_t(width) * height * 4, shade);
    return buffer;
}

// A device that reports the Metal renderer (it draws nothing).
struct MetalRendererDevice : GfxDeviceNull
{
    GfxDeviceRenderer GetRenderer() const override { return GfxDeviceRenderer::Metal; }
};

struct ImageTarget : VideoPresentTarget
{
    ImageTarget(int width, int height)
        : pixels(size_t(width) * height * 4, 0), image{pixels.data(), width, height, width * 4}
    {
    }
    VideoImage* GetImage() override { return &image; }
    void Upload(bool) override {}
    std::vector<uint8_t> pixels;
    VideoImage image;
};

struct GpuTarget : VideoPresentTarget
{
    RenderTexture* texture = nullptr;
    VideoImage* GetImage() override { return nullptr; }
    void Upload(bool) override {}
    RenderTexture* GetRenderTexture() override { return texture; }
};

class PlatformFramesOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(128, 96, true);
        if (HasFatalFailure())
            return;
        m_Clock.Install();
        NSRunLoop::Main().SetVirtualClock(&m_Clock);
        g_Held = &m_Fences;
    }
    void TearDown() override
    {
        SetTextureCacheFenceOps(nullptr);
        g_Held = nullptr;
        if (m_Manager)
        {
            m_Manager.reset();
            JobSystemDestroy();
            ReadBufferPool::FreeIdleBuffers();
            ReadBufferPool::SetTimerEnabled(true);
            ReadBufferPool::FreeIdleBuffers();
        }
        // Releases still pending complete (the fences are the GL ones again), the caches with them.
        for (int i = 0; i < 100 && NSRunLoop::Main().NextDeadline() != NSRunLoopSource::kNever; ++i)
            Turn();
        while (NSRunLoop::Main().RunOnce())
        {
        }
        NSRunLoop::Main().SetVirtualClock(nullptr);
        m_Clock.Uninstall();
        RenderTextureSetActive(nullptr);
        ReleaseVideoDecodeMaterial();
        StopDevice(false);
    }
    bool Register()
    {
        Shader* shader = LoadSampleShader("video-decode.json", kVideoDecodeShaderName);
        if (shader == nullptr)
            return false;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return GetVideoDecodeMaterial() != nullptr;
    }
    // One poll interval on the run loop's clock, then one turn.
    void Turn()
    {
        m_Clock.Advance(kPoll);
        NSRunLoop::Main().RunOnce();
    }
    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        desc.depthFormat = kDepthFormatNone;
        texture->SetDescriptor(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // Rows bottom first, as GL reads them.
    std::vector<uint8_t> Read(RenderTexture* target, int width, int height)
    {
        RenderTextureSetActive(target);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, width, height, pixels.data(), width, height, 0, 0));
        RenderTextureSetActive(nullptr);
        return pixels;
    }
    void StartPlayback()
    {
        ExemptMemoryLabelFromThisTest(kMemVideo);
        JobSystemCreateWithWorkers(1);
        ReadBufferPool::SetTimerEnabled(false);
        m_Manager = std::make_unique<VideoPlaybackMgr>();
        m_Manager->SetPlatformFactory(&AVFoundationPlaybackFactory::Instance());
    }
    AVFoundationVideoPlayback* OpenReady(const std::string& path, uint64_t offset, uint64_t size, bool split)
    {
        VideoPlayback* p = offset == 0 && size == 0
                               ? m_Manager->CreateUrlPlayback(path.c_str(), true, nullptr, nullptr, nullptr)
                               : m_Manager->CreateClipPlayback(path.c_str(), "clip", offset, size, 0, true,
                                                               split, nullptr, nullptr, nullptr);
        if (!p)
            return nullptr;
        for (int i = 0; i < 8 && !p->IsReady(); ++i)
            m_Manager->Update();
        return dynamic_cast<AVFoundationVideoPlayback*>(p);
    }

    VirtualClock m_Clock;
    HeldFences m_Fences;
    TemporaryDirectory m_Folder;
    std::unique_ptr<VideoPlaybackMgr> m_Manager;
};

// The worst channel difference, and where.
std::string Compare(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int& worst)
{
    worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (std::abs(int(got[i]) - int(want[i])) > worst)
        {
            worst = std::abs(int(got[i]) - int(want[i]));
            at = i;
        }
    return "pixel " + std::to_string(at / 4) + " channel " + std::to_string(at % 4) + ": " +
           std::to_string(int(got[at])) + " instead of " + std::to_string(int(want[at]));
}
} // namespace

TEST_F(PlatformFramesOnGLES, ThreeFramesInFlightAreReleasedOldestFirstAsTheirFencesSignal)
{
    SetTextureCacheFenceOps(&kHeldOps);
    TextureCache* cache = CreateTextureCache(false);
    ASSERT_TRUE(cache->HasNativeCache());
    std::weak_ptr<AVPixelBuffer> watch[3];
    for (int i = 0; i < 3; ++i)
    {
        std::shared_ptr<AVPixelBuffer> buffer = Flat(4, 4, uint8_t(40 * i));
        watch[i] = buffer;
        EXPECT_NE(cache->GetTexture(std::move(buffer), 4, 4), 0u);
        cache->ReleaseTexture();
    }
    EXPECT_EQ(cache->GetInUseCount(), 3u);
    EXPECT_EQ(cache->GetPendingReleaseCount(), 3u);
    ASSERT_EQ(m_Fences.signalled.size(), 3u) << "a fence behind each frame";
    // Unsignalled fences are polled again every interval, releasing nothing and never waiting.
    for (int turn = 0; turn < 3; ++turn)
    {
        Turn();
        EXPECT_EQ(cache->GetInUseCount(), 3u);
    }
    EXPECT_TRUE(static_cast<TextureCacheImp<false>*>(cache)->IsPolling());
    // A later fence signalled first releases nothing: the oldest goes first.
    m_Fences.signalled[1] = true;
    Turn();
    EXPECT_EQ(cache->GetInUseCount(), 3u);
    m_Fences.signalled[0] = true;
    Turn();
    EXPECT_EQ(cache->GetInUseCount(), 1u);
    EXPECT_TRUE(watch[0].expired());
    EXPECT_TRUE(watch[1].expired());
    EXPECT_FALSE(watch[2].expired());
    EXPECT_EQ(cache->GetOldestInUse(), watch[2].lock());
    EXPECT_EQ(m_Fences.removed, 2);
    m_Fences.signalled[2] = true;
    Turn();
    EXPECT_EQ(cache->GetInUseCount(), 0u);
    EXPECT_TRUE(watch[2].expired());
    EXPECT_FALSE(static_cast<TextureCacheImp<false>*>(cache)->IsPolling()) << "nothing left to poll";
    cache->ScheduleRelease(&TextureCache::Destroy);
    m_Fences.signalled[3] = true;
    Turn();
    // The leak check of the video label sees the cache gone.
}

TEST_F(PlatformFramesOnGLES, TheFlipPassesTurnTheBufferUprightAndTheSplitPassJoinsItsHalves)
{
    ASSERT_TRUE(Register());
    // Rows top first: B, G, R, A packed high byte first.
    const std::vector<uint32_t> plain = {0x102030FF, 0x405060FF, 0x708090FF, 0xA0B0C0FF};
    // 4 x 2 for split alpha: colour on the left, alpha (red) on the right.
    const std::vector<uint32_t> split = {0x102030FF, 0x405060FF, 0x00004400, 0x00008800,
                                         0x708090FF, 0xA0B0C0FF, 0x0000CC00, 0x0000FF00};
    const struct
    {
        const char* name;
        bool split;
        // Read back bottom row first, RGBA.
        std::vector<uint8_t> expected;
    } cases[] = {
        {"plain", false, {0x90, 0x80, 0x70, 0xFF, 0xC0, 0xB0, 0xA0, 0xFF, 0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF}},
        {"split", true, {0x90, 0x80, 0x70, 0xCC, 0xC0, 0xB0, 0xA0, 0xFF, 0x30, 0x20, 0x10, 0x44, 0x60, 0x50, 0x40, 0x88}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* target = MakeTarget(2, 2);
        auto blitter = std::make_unique<PixelBufferBlitter>();
        std::shared_ptr<AVPixelBuffer> buffer = c.split ? Picture(4, 2, split) : Picture(2, 2, plain);
        std::weak_ptr<AVPixelBuffer> watch = buffer;
        ASSERT_TRUE(blitter->BlitPixelBuffer(std::move(buffer), *target, c.split));
        EXPECT_EQ(blitter->GetLastPass(), c.split ? kVideoPassFlipRGBASplitToRGBA : kVideoPassFlipRGBAToRGBA);
        ASSERT_NE(blitter->GetTexture(), nullptr);
        EXPECT_EQ(blitter->GetTexture()->GetHideFlags(), 61u);
        EXPECT_EQ(blitter->GetTexture()->GetSettings().m_FilterMode, kTexFilterPoint);
        int worst = 0;
        const std::string where = Compare(Read(target, 2, 2), c.expected, worst);
        EXPECT_LE(worst, kTolerance) << where;
        // The buffer stays with the cache until the GPU is done with it.
        EXPECT_FALSE(watch.expired());
        EXPECT_EQ(blitter->GetTextureCache()->GetInUseCount(), 1u);
        for (int i = 0; i < 50 && !watch.expired(); ++i)
            Turn();
        EXPECT_TRUE(watch.expired());
    }
}

TEST_F(PlatformFramesOnGLES, ABlitterDestroyedWithFramesInFlightLeavesItsCacheUntilTheQueueDrains)
{
    ASSERT_TRUE(Register());
    SetTextureCacheFenceOps(&kHeldOps);
    RenderTexture* target = MakeTarget(4, 4);
    auto blitter = std::make_unique<PixelBufferBlitter>();
    std::weak_ptr<AVPixelBuffer> watch[2];
    for (int i = 0; i < 2; ++i)
    {
        std::shared_ptr<AVPixelBuffer> buffer = Flat(4, 4, uint8_t(100 + i));
        watch[i] = buffer;
        ASSERT_TRUE(blitter->BlitPixelBuffer(std::move(buffer), *target, false));
    }
    TextureCache* cache = blitter->GetTextureCache();
    const int32_t textureID = blitter->GetTexture()->GetInstanceID();
    blitter.reset();
    EXPECT_EQ(InstanceIDMapFind(textureID), nullptr) << "the hidden texture goes with the blitter";
    // Two releases and the destruction wait behind their fences; the cache is still there.
    EXPECT_EQ(cache->GetInUseCount(), 2u);
    EXPECT_EQ(cache->GetPendingReleaseCount(), 3u);
    EXPECT_FALSE(watch[0].expired());
    m_Fences.signalled[0] = true;
    Turn();
    EXPECT_TRUE(watch[0].expired());
    EXPECT_EQ(cache->GetInUseCount(), 1u);
    EXPECT_EQ(cache->GetPendingReleaseCount(), 2u);
    m_Fences.signalled[1] = true;
    m_Fences.signalled[2] = true;
    Turn();
    EXPECT_TRUE(watch[1].expired());
    // The cache destroyed itself (the video label's leak check) and left the run loop.
    EXPECT_EQ(NSRunLoop::Main().NextDeadline(), NSRunLoopSource::kNever);
}

// At shutdown the run loop that polls the fences may not turn again: finishing the GPU's work
// completes every pending release in order and the caches handed to their queues go with it.
TEST_F(PlatformFramesOnGLES, FinishingTheReleasesAtShutdownEmptiesEveryCache)
{
    ASSERT_TRUE(Register());
    SetTextureCacheFenceOps(&kHeldOps);
    RenderTexture* target = MakeTarget(4, 4);
    auto leaving = std::make_unique<PixelBufferBlitter>();
    auto staying = std::make_unique<PixelBufferBlitter>();
    std::shared_ptr<AVPixelBuffer> first = Flat(4, 4, 10), second = Flat(4, 4, 20);
    std::weak_ptr<AVPixelBuffer> watchFirst = first, watchSecond = second;
    ASSERT_TRUE(leaving->BlitPixelBuffer(std::move(first), *target, false));
    ASSERT_TRUE(staying->BlitPixelBuffer(std::move(second), *target, false));
    leaving.reset();
    EXPECT_FALSE(watchFirst.expired());
    EXPECT_FALSE(watchSecond.expired());
    FinishTextureCacheReleases();
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_TRUE(watchSecond.expired());
    EXPECT_EQ(staying->GetTextureCache()->GetInUseCount(), 0u);
    EXPECT_EQ(staying->GetTextureCache()->GetPendingReleaseCount(), 0u);
    EXPECT_EQ(m_Fences.removed, 3) << "each fence deleted once";
    // The cache that stays still works, and goes the ordinary way.
    ASSERT_TRUE(staying->BlitPixelBuffer(Flat(4, 4, 30), *target, false));
    staying.reset();
    FinishTextureCacheReleases();
    EXPECT_EQ(NSRunLoop::Main().NextDeadline(), NSRunLoopSource::kNever);
}

// The cache belongs to the renderer it was made for: a blit under another renderer destroys the
// blitter's contents (through the old cache's queue) and makes a cache for the current one.
TEST_F(PlatformFramesOnGLES, SwitchingTheRendererRecreatesTheCacheAndItsTexture)
{
    ASSERT_TRUE(Register());
    RenderTexture* target = MakeTarget(4, 4);
    PixelBufferBlitter blitter;
    ASSERT_TRUE(blitter.BlitPixelBuffer(Flat(4, 4, 50), *target, false));
    EXPECT_FALSE(blitter.GetTextureCache()->IsMetal());
    const int32_t firstTexture = blitter.GetTexture()->GetInstanceID();
    const TextureID firstTextureID = blitter.GetTexture()->GetTextureID();
    {
        // A real switch destroys the old device with its records; this one stays (and shares the
        // texture table with the stand-in), so its record of the blitter's texture goes here.
        device->UnregisterNativeTexture(firstTextureID);
        MetalRendererDevice metal;
        SetGfxDevice(&metal);
        EXPECT_TRUE(CurrentRendererIsMetal());
        std::shared_ptr<AVPixelBuffer> buffer = Flat(4, 4, 60);
        std::weak_ptr<AVPixelBuffer> watch = buffer;
        // The Metal cache of this host makes no textures: the blit fails, the buffer goes at once.
        EXPECT_FALSE(blitter.BlitPixelBuffer(std::move(buffer), *target, false));
        EXPECT_TRUE(blitter.GetTextureCache()->IsMetal());
        EXPECT_EQ(blitter.GetTexture(), nullptr);
        EXPECT_EQ(InstanceIDMapFind(firstTexture), nullptr);
        EXPECT_TRUE(watch.expired());
        SetGfxDevice(device.get());
    }

    ASSERT_TRUE(blitter.BlitPixelBuffer(Flat(4, 4, 70), *target, false));
    EXPECT_FALSE(blitter.GetTextureCache()->IsMetal());
    ASSERT_NE(blitter.GetTexture(), nullptr);
    EXPECT_NE(blitter.GetTexture()->GetInstanceID(), firstTexture) << "a new texture object";
    int worst = 0;
    const std::string where = Compare(Read(target, 4, 4), std::vector<uint8_t>(4 * 4 * 4, 70), worst);
    EXPECT_LE(worst, kTolerance) << where;
    for (int i = 0; i < 50 && NSRunLoop::Main().NextDeadline() != NSRunLoopSource::kNever; ++i)
        Turn();
    EXPECT_EQ(blitter.GetTextureCache()->GetInUseCount(), 0u);
}

TEST_F(PlatformFramesOnGLES, ClipsDrawnIntoRenderTexturesMatchTheCpuPathsPictures)
{
    ASSERT_TRUE(Register());
    StartPlayback();
    videowriter::VideoDescription d;
    d.width = 128;
    d.height = 96;
    d.frames = 20;
    d.keyframeInterval = 4;
    const std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
    ASSERT_FALSE(bytes.empty());
    const std::string clip(bytes.begin(), bytes.end());
    const std::string url = m_Folder.Write("clip.mp4", clip);
    const std::string data = m_Folder.Write("data.bin", std::string(64, 'z') + clip);
    const struct
    {
        const char* name;
        bool split;
    } cases[] = {{"whole", false}, {"split alpha", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int width = c.split ? 64 : 128, height = 96;
        // The CPU reference is the whole picture: the split pass takes colour from its left half and
        // alpha from its right half's red.
        AVFoundationVideoPlayback* cpu = c.split ? OpenReady(data, 64, clip.size(), false) : OpenReady(url, 0, 0, false);
        AVFoundationVideoPlayback* gpu = c.split ? OpenReady(data, 64, clip.size(), true) : OpenReady(url, 0, 0, false);
        ASSERT_TRUE(cpu && cpu->IsReady() && gpu && gpu->IsReady());
        EXPECT_FALSE(cpu->GetBlitter() != nullptr);
        ASSERT_TRUE(gpu->PresentsIntoRenderTexture());
        ASSERT_EQ(gpu->GetWidth(), width);
        cpu->Play();
        gpu->Play();
        ImageTarget reference(128, height);
        GpuTarget drawn;
        drawn.texture = MakeTarget(width, height);
        int64_t last = -1;
        for (int step = 0; step < 8; ++step)
        {
            int64_t cpuIndex = -1, gpuIndex = -1;
            ASSERT_TRUE(cpu->Present(reference, true, &cpuIndex)) << "step " << step;
            ASSERT_TRUE(gpu->Present(drawn, true, &gpuIndex)) << "step " << step;
            ASSERT_EQ(cpuIndex, gpuIndex) << "step " << step;
            last = gpuIndex;
            // Both the CPU picture and GL's reading of the render texture keep their rows bottom first.
            std::vector<uint8_t> expected(size_t(width) * height * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const uint8_t* from = &reference.pixels[(size_t(y) * 128 + x) * 4];
                    uint8_t* to = &expected[(size_t(y) * width + x) * 4];
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                    to[3] = c.split ? from[64 * 4] : from[3];
                }
            int worst = 0;
            const std::string where = Compare(Read(drawn.texture, width, height), expected, worst);
            EXPECT_LE(worst, kTolerance) << "frame " << gpuIndex << ", " << where;
            m_Clock.Advance(1.0 / 15.0);
            m_Manager->Update();
        }
        EXPECT_GE(last, 5) << "the frames moved on";
        ASSERT_NE(gpu->GetBlitter(), nullptr);
        EXPECT_EQ(gpu->GetBlitter()->GetLastPass(),
                  c.split ? kVideoPassFlipRGBASplitToRGBA : kVideoPassFlipRGBAToRGBA);
        m_Manager->Release(cpu);
        m_Manager->Release(gpu);
        m_Manager->Update();
    }
}
