#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VideoClipMedia.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/ReadBufferPool.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
std::string Encode(int frames, int rateNumerator, int rateDenominator, bool tone = false)
{
    videowriter::VideoDescription d;
    d.tone = tone;
    d.width = 128;
    d.height = 96;
    d.frames = frames;
    d.rateNumerator = rateNumerator;
    d.rateDenominator = rateDenominator;
    d.keyframeInterval = 4;
    std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, videowriter::VideoContainer::kMp4);
    return std::string(bytes.begin(), bytes.end());
}

struct ImageTarget : VideoPresentTarget
{
    ImageTarget(int width, int height)
        : pixels(static_cast<size_t>(width) * height * 4, 0), image{pixels.data(), width, height, width * 4}
    {
    }
    VideoImage* GetImage() override { return &image; }
    void Upload(bool) override { ++uploads; }
    std::vector<uint8_t> pixels;
    VideoImage image;
    int uploads = 0;
};

struct Owner
{
    std::vector<std::string> errors;
    int ends = 0;
    int seeks = 0;
    static void Error(void* owner, const char* message)
    {
        static_cast<Owner*>(owner)->errors.push_back(message);
    }
    static void End(void* owner) { ++static_cast<Owner*>(owner)->ends; }
    static void Seeked(void* owner, VideoPlayback*) { ++static_cast<Owner*>(owner)->seeks; }
};

class PlatformPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager's update reaches the background queue: made here so it does not outlive the test.
        JobSystemCreateWithWorkers(1);
        m_Manager = std::make_unique<VideoPlaybackMgr>();
        m_Clock.Install();
        ReadBufferPool::SetTimerEnabled(false);
        m_Manager->SetPlatformFactory(&AVFoundationPlaybackFactory::Instance());
    }
    void TearDown() override
    {
        m_Manager.reset(); // releases the platform playbacks
        JobSystemDestroy();
        // Seek completions still queued on the main run loop find their players gone.
        while (NSRunLoop::Main().RunOnce())
        {
        }
        ReadBufferPool::FreeIdleBuffers();
        ReadBufferPool::SetTimerEnabled(true);
        ReadBufferPool::FreeIdleBuffers();
        m_Clock.Uninstall();
    }
    AVFoundationVideoPlayback* OpenReady(const std::string& path, uint64_t offset = 0, uint64_t size = 0,
                                         bool split = false, bool sound = false)
    {
        VideoPlayback* p =
            offset == 0 && size == 0
                ? m_Manager->CreateUrlPlayback(path.c_str(), true, &Owner::Error, &Owner::End, &m_Owner)
                : m_Manager->CreateClipPlayback(path.c_str(), "clip", offset, size, 0, true, split,
                                                &Owner::Error, &Owner::End, &m_Owner);
        if (!p)
            return nullptr;
        // The first audio track into its sample provider only (set before the output is configured).
        if (sound)
            p->SetAudioTrack(0, true, true, 0);
        for (int i = 0; i < 8 && !p->IsReady(); ++i)
            m_Manager->Update();
        return dynamic_cast<AVFoundationVideoPlayback*>(p);
    }

    VirtualClock m_Clock;
    TemporaryDirectory m_Folder;
    std::unique_ptr<VideoPlaybackMgr> m_Manager;
    Owner m_Owner;
};
} // namespace

TEST(AVFoundationPlaybackFactory, CanPlayPlatformKindsWithGpuOutput)
{
    const AVFoundationPlaybackFactory& factory = AVFoundationPlaybackFactory::Instance();
    const struct
    {
        int kind;
        bool gpu, answer;
    } cases[] = {{0, true, true}, {1, true, true}, {2, true, false}, {0, false, false}, {4, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(factory.CanPlay(c.kind, c.gpu), c.answer) << c.kind << " " << c.gpu;
    EXPECT_EQ(CreatePlatformVideoMedia(3), nullptr);
    VideoClipMedia* media = CreatePlatformVideoMedia(4);
    EXPECT_NE(media, nullptr);
    DestroyPlatformVideoMedia(media);
    DestroyPlatformVideoMedia(nullptr);
}

TEST_F(PlatformPlaybackTest, UrlAndArchiveOpensThroughTheManager)
{
    const std::string clip = Encode(8, 30, 1);
    const std::string url = m_Folder.Write("clip.mp4", clip);
    const std::string data = m_Folder.Write("data.bin", std::string(64, 'z') + clip);
    AVFoundationVideoPlayback* byUrl = OpenReady(url);
    ASSERT_TRUE(byUrl);
    EXPECT_TRUE(byUrl->IsReady());
    EXPECT_FALSE(byUrl->IsArchiveClip());
    AVFoundationVideoPlayback* byRange = OpenReady(data, 64, clip.size());
    ASSERT_TRUE(byRange);
    EXPECT_TRUE(byRange->IsReady());
    EXPECT_TRUE(byRange->IsArchiveClip());
    EXPECT_EQ(m_Manager->GetNativePlaybacks().size(), 2u);
    EXPECT_TRUE(m_Manager->GetClipPlaybacks().empty());
    EXPECT_EQ(byRange->GetWidth(), 128);
    EXPECT_EQ(byRange->GetFrameCount(), 8);
    // A range past the file fails at once: the manager destroys it and answers null.
    EXPECT_EQ(m_Manager->CreateClipPlayback(data.c_str(), "clip", 1u << 30, 10, 0, true, false, &Owner::Error,
                                            &Owner::End, &m_Owner),
              nullptr);
    EXPECT_EQ(m_Manager->GetNativePlaybacks().size(), 2u);
    // Without GPU output the clip playback takes the path (and cannot read an MP4).
    EXPECT_EQ(m_Manager->CreateUrlPlayback(url.c_str(), false, &Owner::Error, &Owner::End, &m_Owner),
              nullptr);
    EXPECT_TRUE(m_Owner.errors.empty());
}

TEST(AVFoundationVideoPlayback, TimeLoopsModuloTheDurationAndHoldsBelowItOtherwise)
{
    const struct
    {
        double media, duration;
        bool looping;
        double time;
    } cases[] = {
        {25.0, 10.0, true, 5.0}, {12.0, 10.0, false, 10.0 - kVideoEndEpsilon},
        {3.0, 10.0, false, 3.0}, {3.0, 0.0, true, 0.0},
        {-2.0, 10.0, true, 8.0}, {NAN, 10.0, false, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AVFoundationVideoPlayback::TimeForMediaTime(c.media, c.duration, c.looping), c.time)
            << c.media;
}

TEST_F(PlatformPlaybackTest, EndsReachTheOwnerOncePerPass)
{
    // 20 frames at 2 per second: a 10 s clip.
    const std::string url = m_Folder.Write("ten.mp4", Encode(20, 2, 1));
    AVFoundationVideoPlayback* playback = OpenReady(url);
    ASSERT_TRUE(playback && playback->IsReady());
    EXPECT_NEAR(playback->GetDuration(), 10.0f, 1e-4);
    EXPECT_EQ(playback->GetFrameCount(), 20);
    playback->SetLooping(true);
    playback->Play();
    m_Manager->Update();
    for (int pass = 1; pass <= 2; ++pass)
    {
        m_Clock.Advance(10.5);
        EXPECT_NEAR(playback->GetTime(), 0.0, 1e-6); // the end seen, back to the start
        m_Manager->Update();
        EXPECT_EQ(m_Owner.ends, pass);
        EXPECT_TRUE(playback->IsPlaying());
    }
    playback->SetLooping(false);
    m_Clock.Advance(12.0);
    EXPECT_EQ(playback->GetTime(), 10.0 - kVideoEndEpsilon);
    m_Manager->Update();
    EXPECT_EQ(m_Owner.ends, 3);
    EXPECT_FALSE(playback->IsPlaying());
}

TEST_F(PlatformPlaybackTest, SeekToFrameIsExactAndFramesReachTheTarget)
{
    const std::string url = m_Folder.Write("bars.mp4", Encode(100, 30, 1));
    AVFoundationVideoPlayback* playback = OpenReady(url);
    ASSERT_TRUE(playback && playback->IsReady());
    // Frame 90 at 30 frames a second: exactly 3 s (no sync frame is taken in its place).
    playback->SeekToFrame(90, &Owner::Seeked, &m_Owner);
    m_Manager->Update();
    EXPECT_EQ(m_Owner.seeks, 1);
    EXPECT_NEAR(playback->GetCurrentMediaTime(), 3.0, 1e-3);
    ImageTarget target(playback->GetWidth(), playback->GetHeight());
    int64_t index = -1;
    ASSERT_TRUE(playback->Present(target, true, &index));
    EXPECT_EQ(index, 90);
    EXPECT_EQ(target.uploads, 1);
    // The picture's strip (seven rows from its bottom) spells 90 and every pixel is opaque; the image
    // keeps its rows bottom first, so the strip is its seventh row.
    int number = 0;
    for (int cell = 0; cell < 16; ++cell)
        if (target.pixels[(static_cast<size_t>(6) * 128 + cell * 8 + 4) * 4 + 1] > 128)
            number |= 1 << cell;
    EXPECT_EQ(number, 90);
    EXPECT_EQ(target.pixels[3], 255);
    // Nothing new at the same time: the target keeps its picture.
    EXPECT_FALSE(playback->Present(target, true, &index));
    EXPECT_EQ(target.uploads, 1);
}

TEST_F(PlatformPlaybackTest, SplitAlphaArchiveClipsJoinTheirHalves)
{
    const std::string clip = Encode(4, 30, 1);
    const std::string data = m_Folder.Write("data.bin", clip);
    const std::string url = m_Folder.Write("clip.mp4", clip);
    AVFoundationVideoPlayback* split = OpenReady(data, 0, clip.size(), true);
    AVFoundationVideoPlayback* whole = OpenReady(url);
    ASSERT_TRUE(split && split->IsReady() && whole && whole->IsReady());
    EXPECT_EQ(split->GetWidth(), 64);
    EXPECT_EQ(split->GetPixelFormat(), 1);
    ImageTarget joined(64, 96), full(128, 96);
    ASSERT_TRUE(split->Present(joined, true, nullptr));
    ASSERT_TRUE(whole->Present(full, true, nullptr));
    // Against the same frame decoded whole: the colour of the left half, the alpha the red of the
    // right half.
    for (int y = 0; y < 96; y += 5)
        for (int x = 0; x < 64; x += 3)
        {
            const uint8_t* j = &joined.pixels[(static_cast<size_t>(y) * 64 + x) * 4];
            const uint8_t* left = &full.pixels[(static_cast<size_t>(y) * 128 + x) * 4];
            const uint8_t* right = &full.pixels[(static_cast<size_t>(y) * 128 + x + 64) * 4];
            ASSERT_EQ(j[0], left[0]) << x << "," << y;
            ASSERT_EQ(j[1], left[1]) << x << "," << y;
            ASSERT_EQ(j[2], left[2]) << x << "," << y;
            ASSERT_EQ(j[3], right[0]) << x << "," << y;
        }
    // Against the writer's own picture of frame 0: the left grey bar's alpha is the red of the bar
    // 64 pixels to its right (the picture's row 85 from the top is the image's row 10).
    videowriter::VideoDescription d;
    d.width = 128;
    d.height = 96;
    d.frames = 4;
    const std::vector<uint8_t> picture = videowriter::FramePixels(d, 0);
    ASSERT_EQ(picture.size(), size_t(128) * 96 * 4);
    const int expected = picture[(static_cast<size_t>(96 - 1 - 10) * 128 + 2 + 64) * 4 + 0];
    EXPECT_NEAR(joined.pixels[(static_cast<size_t>(10) * 64 + 2) * 4 + 3], expected, 8);
}

TEST(AVFoundationVideoPlayback, FrameCountTruncatesTheFloatProduct)
{
    const struct
    {
        float duration, rate;
        int64_t frames;
    } cases[] = {{10.0f, 29.97f, 299}, {2.0f, 30.0f, 60},    {0.0f, 30.0f, 0},
                 {10.0f, 0.0f, 0},     {INFINITY, 30.0f, 0}, {NAN, 30.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AVFoundationVideoPlayback::FrameCountFor(c.duration, c.rate), c.frames)
            << c.duration << " " << c.rate;
}

namespace
{
double Power(const std::vector<float>& samples, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return samples.size() > from ? sum / static_cast<double>(samples.size() - from) : 0.0;
}
} // namespace

TEST_F(PlatformPlaybackTest, TappedSoundReachesTheSampleProvider)
{
    const std::string url = m_Folder.Write("tone.mp4", Encode(60, 30, 1, true));
    AVFoundationVideoPlayback* playback = OpenReady(url, 0, 0, false, true);
    ASSERT_TRUE(playback && playback->IsReady());
    EXPECT_EQ(playback->GetAudioTrackCount(), 1);
    EXPECT_EQ(playback->GetAudioTrackChannelCount(0), 1);
    AudioSampleProvider* provider = playback->GetTracks().GetProvider(0);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetSampleRate(), 44100);
    ASSERT_NE(playback->GetLoader().GetAudioTap(0), nullptr);
    playback->Play();
    ImageTarget target(128, 96);
    std::vector<float> sound;
    for (int frame = 0; frame < 30; ++frame)
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Manager->Update();
        playback->Present(target, true, nullptr);
        std::vector<float> block(provider->GetAvailableSampleFrameCount());
        provider->ConsumeSampleFrames(block.data(), block.size());
        sound.insert(sound.end(), block.begin(), block.end());
    }
    // Half a second of the tone (0.5 sin) at the tone's power. The tap queues 735 frames a frame;
    // the provider's own fades around what it holds add a few dozen frames now and then.
    EXPECT_NEAR(static_cast<double>(sound.size()), 0.5 * 44100, 2048);
    EXPECT_NEAR(Power(sound, 2048), 0.125, 0.02);

    auto drain = [&]()
    {
        std::vector<float> rest(provider->GetAvailableSampleFrameCount());
        provider->ConsumeSampleFrames(rest.data(), rest.size());
        return provider->GetAvailableSampleFrameCount();
    };
    // A seek is a jump: nothing is queued for it.
    const uint32_t left = drain();
    playback->SeekToTime(1.0, nullptr, nullptr);
    playback->Present(target, true, nullptr);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), left);
    // Time running on queues again.
    m_Clock.Advance(1.0 / 60.0);
    playback->Present(target, true, nullptr);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), left + 735);

    // After the output is stopped the tap delivers nothing.
    const uint32_t before = drain();
    playback->GetLoader().StopOutput();
    m_Clock.Advance(0.1);
    playback->GetLoader().GetCurrentTime();
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), before);
}

TEST_F(PlatformPlaybackTest, CloseTwiceReleasesEachTapOnce)
{
    const std::string url = m_Folder.Write("tone.mp4", Encode(8, 30, 1, true));
    AVFoundationVideoPlayback* playback = OpenReady(url, 0, 0, false, true);
    ASSERT_TRUE(playback && playback->IsReady());
    AVFoundationMediaLoader& loader = playback->GetLoader();
    ASSERT_EQ(loader.GetAudioTapCount(), 1u);
    ASSERT_NE(loader.GetAudioTap(0), nullptr);
    loader.Close();
    EXPECT_EQ(loader.GetAudioTapCount(), 1u); // the array keeps its length
    EXPECT_EQ(loader.GetAudioTap(0), nullptr);
    loader.Close(); // would release the tap a second time if its entry were kept
    EXPECT_FALSE(loader.IsReady());
    // A clip without sound has no audio tracks.
    AVFoundationVideoPlayback* silent =
        OpenReady(m_Folder.Write("silent.mp4", Encode(8, 30, 1)), 0, 0, false, true);
    ASSERT_TRUE(silent && silent->IsReady());
    EXPECT_EQ(silent->GetAudioTrackCount(), 0);
}

// The manager pumps the main run loop each update; inside a turn of it (the application's frame is a
// run-loop source) the pump leaves the loop to that turn instead of turning it within itself.
TEST(AVFoundationPlaybackFactory, PumpingInsideATurnLeavesTheLoopToThatTurn)
{
    NSRunLoop& loop = NSRunLoop::Main();
    EXPECT_FALSE(loop.IsRunning());
    int inner = 0;
    bool runningInside = false;
    loop.PerformAsync([&] {
        runningInside = loop.IsRunning();
        loop.PerformAsync([&] { ++inner; });
        AVFoundationPlaybackFactory::Instance().PumpRunLoop();
    });
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(inner, 0) << "the task queued inside the turn waits for the next one";
    EXPECT_FALSE(loop.IsRunning());
    // Outside a turn the pump turns the loop.
    AVFoundationPlaybackFactory::Instance().PumpRunLoop();
    EXPECT_EQ(inner, 1);
}
