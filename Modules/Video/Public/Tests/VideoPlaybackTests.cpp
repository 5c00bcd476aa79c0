// Clip playback on a virtual clock: presentation clocks and drift, the frame list and the memory
// output, the clip playback's frames, seeks, drops and end, and the manager's picking and release.
// Videos come from the video writer; a presented frame is identified by the frame-number strip the
// writer draws and compared with the same frame read by a separate media.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoMediaOutput.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPresentationClock.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
constexpr int kW = 128, kH = 96;

struct ManualSource : VideoSourceClock
{
    double now = 0.0;
    double GetCurrentTime() const override { return now; }
};

std::string WriteVideo(const std::string& name, int frames, bool tone = false)
{
    videowriter::VideoDescription d;
    d.width = kW;
    d.height = kH;
    d.frames = frames;
    d.tone = tone;
    const std::vector<uint8_t> bytes = videowriter::EncodeWebM(d);
    const std::string path = std::string(::testing::TempDir()) + "/" + name + ".webm";
    if (bytes.empty() || !videowriter::WriteFile(path, bytes))
        return std::string();
    return path;
}

// The frame number the writer's strip spells in an RGBA picture whose rows run bottom-up.
int StripNumber(const uint8_t* rgba)
{
    const int strip = std::max(2, kH / 8);
    const int row = strip / 2; // the strip is the picture's bottom, the first rows here
    int number = 0;
    for (int cell = 0; cell < 16; ++cell)
    {
        const int x = cell * kW / 16 + kW / 32;
        if (rgba[(static_cast<size_t>(row) * kW + x) * 4] > 128)
            number |= 1 << cell;
    }
    return number;
}

uint64_t Hash(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

struct MemoryTarget : VideoPresentTarget
{
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 4, 0);
    VideoImage image{pixels.data(), kW, kH, kW * 4};
    int uploads = 0;
    VideoImage* GetImage() override { return &image; }
    void Upload(bool) override { ++uploads; }
};

// Every frame of the file as a separate media reads them, in order.
std::vector<std::vector<uint8_t>> ReadAllFrames(const std::string& path)
{
    std::vector<std::vector<uint8_t>> frames;
    VP8VideoMedia media;
    if (!media.Open(path.c_str(), 'r', nullptr))
        return frames;
    for (;;)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
        VideoImage image{pixels.data(), kW, kH, kW * 4};
        VideoFrameInfo info;
        if (!media.ReadFrameRGBA(&image, &info))
            break;
        frames.push_back(std::move(pixels));
    }
    return frames;
}

class VideoPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JobSystemCreateWithWorkers(1);
        m_Manager = std::make_unique<VideoPlaybackMgr>();
        m_Manager->SetClipTimeSource(&m_Source);
    }
    void TearDown() override
    {
        m_Manager.reset();
        JobSystemDestroy();
    }

    VideoClipPlayback* Create(const std::string& path)
    {
        VideoPlayback* p = m_Manager->CreateClipPlayback(path.c_str(), "clip", 0, 0, 6, false, false, nullptr,
                                                         &LoopPoint, this);
        return static_cast<VideoClipPlayback*>(p);
    }
    // One frame on the virtual clock: the manager's update, then the jobs it scheduled finish.
    void Frame(double dt)
    {
        m_Manager->WaitForJobs();
        m_Source.now += dt;
        m_Manager->Update();
        m_Manager->WaitForJobs();
    }
    // Opens and fills the queue.
    void Open(VideoClipPlayback* p)
    {
        ASSERT_NE(p, nullptr);
        Frame(0.0);
        ASSERT_TRUE(p->IsOpened());
        Frame(0.0);
        ASSERT_TRUE(p->IsReady());
    }
    static void LoopPoint(void* owner) { ++static_cast<VideoPlaybackTest*>(owner)->m_LoopPoints; }
    static void Dropped(void* userData, int64_t frames)
    {
        static_cast<VideoPlaybackTest*>(userData)->m_Dropped.push_back(frames);
    }
    static void SeekDone(void* userData, VideoPlayback*)
    {
        ++static_cast<VideoPlaybackTest*>(userData)->m_Seeks;
    }

    ManualSource m_Source;
    std::unique_ptr<VideoPlaybackMgr> m_Manager;
    int m_LoopPoints = 0;
    int m_Seeks = 0;
    std::vector<int64_t> m_Dropped;
};

// ---- clocks ----

TEST(VideoClock, PauseOfThreeSecondsLeavesTheReferenceTimeUnchanged)
{
    ManualSource source;
    ReferenceTimeRecord record;
    VideoClipPresentationClock clock;
    clock.SetOwnSource(&source);
    clock.SetReference(&record);
    record.time = 10.0;
    clock.Start();
    record.time = 12.0;
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 2.0);
    clock.Pause();
    record.time = 15.0;
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 2.0);
    clock.Start();
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 2.0);
    record.time = 16.0;
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 3.0);
}

TEST(VideoClock, SpeedOneThenZeroThenTwo)
{
    ManualSource source;
    ReferenceTimeRecord record;
    VideoClipPresentationClock clock;
    clock.SetOwnSource(&source);
    clock.SetReference(&record);
    clock.Start();
    source.now = record.time = 2.0;
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.0);
    auto setSpeed = [&](double speed)
    {
        const double old = clock.GetRate();
        clock.SetRateValue(speed);
        clock.ChangeRate(old, speed);
    };
    setSpeed(0.0);
    source.now = record.time = 5.0;
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.0);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(0.0), 2.0);
    setSpeed(2.0);
    source.now = record.time = 6.0;
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 4.0);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(2.0), 4.0);
    // 2 → 1 keeps both times continuous.
    setSpeed(1.0);
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 4.0);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 4.0);
    source.now = record.time = 7.0;
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 5.0);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 5.0);
}

TEST(VideoClock, PausedRecordDoesNotAdvance)
{
    ReferenceTimeRecord record;
    record.Advance(0.5);
    EXPECT_DOUBLE_EQ(record.time, 0.5);
    record.state = ReferenceTimeRecord::kPaused;
    record.Advance(0.5);
    EXPECT_DOUBLE_EQ(record.time, 0.5);
}

TEST(VideoClock, SeekCompletedMovesBothClocks)
{
    ManualSource source;
    ReferenceTimeRecord record;
    VideoClipPresentationClock clock;
    clock.SetOwnSource(&source);
    clock.SetReference(&record);
    clock.Start();
    source.now = record.time = 1.0;
    clock.SeekStarted();
    EXPECT_TRUE(clock.IsSeeking());
    clock.SeekCompleted(4.0);
    EXPECT_FALSE(clock.IsSeeking());
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 4.0);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 4.0);
    // While resyncing the reference stays the truth.
    clock.SetResyncing(true);
    clock.SeekCompleted(1.5);
    EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 1.5);
    EXPECT_DOUBLE_EQ(clock.GetReferenceTimeAtRate(1.0), 4.0);
}

TEST(VideoClock, DriftAroundTheLoopPoint)
{
    ManualSource source;
    ReferenceTimeRecord record;
    VideoClipPresentationClock clock;
    clock.SetOwnSource(&source);
    double drift = 0.0;
    EXPECT_FALSE(MeasureVideoDrift(clock, 4.0, true, drift)); // no reference
    clock.SetReference(&record);
    clock.Start();
    struct Case
    {
        double reference, media;
        bool looping;
        double drift;
    } cases[] = {
        {1.0, 0.8, false, 0.2}, {6.0, 3.5, false, 0.5}, // the reference is held at the duration
        {3.9, 0.1, true, -0.2},                         // the media wrapped first: it is ahead
        {4.1, 3.9, true, 0.2},                          // the reference wrapped first
        {2.0, 2.5, true, -0.5},
    };
    for (const Case& c : cases)
    {
        record.time = c.reference;
        source.now = c.media;
        ASSERT_TRUE(MeasureVideoDrift(clock, 4.0, c.looping, drift));
        EXPECT_NEAR(drift, c.drift, 1e-9) << c.reference << " " << c.media;
    }
    clock.SeekStarted();
    EXPECT_FALSE(MeasureVideoDrift(clock, 4.0, true, drift));
}

// ---- frame list and output ----

struct ListFrame
{
    double time;
    int64_t index;
};

void FillList(VideoFrameList& list, std::initializer_list<ListFrame> frames)
{
    list.Allocate(frames.size(), 2, 2, false, true, false);
    for (const ListFrame& f : frames)
    {
        VideoMediaOutputFrame* frame = list.Acquire();
        ASSERT_NE(frame, nullptr);
        list.MarkDecoded(frame, f.time, f.index);
    }
}

TEST(VideoFrameList, FindsTheLatestFrameAtOrBeforeTheTime)
{
    VideoFrameList list;
    FillList(list, {{0.5, 5}, {0.6, 6}, {0.7, 7}, {0.8, 8}});
    struct Case
    {
        double t;
        int64_t index;
    } cases[] = {{0.65, 6}, {0.5, 5}, {0.79, 7}, {0.95, 8}, {0.2, -1}, {0.49, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(list.FindFrameForTime(c.t, 1.0, nullptr), c.index) << c.t;
}

TEST(VideoFrameList, AroundTheLoopPointFindsTheNextPass)
{
    VideoFrameList list;
    FillList(list, {{0.8, 8}, {0.9, 9}, {0.0, 0}, {0.1, 1}});
    struct Case
    {
        double t;
        int64_t index;
    } cases[] = {{0.85, 8}, {0.95, 9}, {0.02, 0}, {1.02, 0}, {0.15, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(list.FindFrameForTime(c.t, 1.0, nullptr), c.index) << c.t;
}

TEST(VideoFrameList, ReleaseMovesFramesToTheBack)
{
    VideoFrameList list;
    FillList(list, {{0.0, 0}, {0.1, 1}, {0.2, 2}, {0.3, 3}});
    list.ReleaseUpTo(1);
    EXPECT_EQ(list.GetDecodedCount(), 2u);
    double time = 0.0;
    int64_t index = -1;
    ASSERT_TRUE(list.GetFirstDecoded(time, index));
    EXPECT_EQ(index, 2);
    // The freed frames are the ones acquired next, after the decoded ones.
    VideoMediaOutputFrame* a = list.Acquire();
    ASSERT_NE(a, nullptr);
    list.MarkDecoded(a, 0.4, 4);
    double first = 0, last = 0;
    ASSERT_TRUE(list.GetDecodedRange(first, last));
    EXPECT_DOUBLE_EQ(first, 0.2);
    EXPECT_DOUBLE_EQ(last, 0.4);
    list.ReleaseUpTo(99); // not queued: nothing moves
    EXPECT_EQ(list.GetDecodedCount(), 3u);
    list.MarkAllFree();
    EXPECT_EQ(list.GetDecodedCount(), 0u);
    EXPECT_EQ(list.FindFrameForTime(0.3, 1.0, nullptr), -1);
}

TEST(VideoMediaOutput, FrameMargins)
{
    struct Case
    {
        int frames;
        double rate, speed, margin;
    } cases[] = {{20, 30.0, 1.0, 20.0 / 30.0}, {5, 30.0, 0.5, 5.0 / 30.0}, {5, 30.0, -0.5, -5.0 / 30.0},
                 {5, 30.0, 2.0, 10.0 / 30.0},  {20, 0.0, 1.0, 0.0},        {5, 25.0, 0.0, 0.2}};
    for (const Case& c : cases)
        EXPECT_NEAR(VideoFrameMargin(c.frames, c.rate, c.speed), c.margin, 1e-12);
}

class FourFrameMedia : public VP8VideoMedia
{
public:
    int GetFrameLimit() const override { return 4; }
};

TEST(VideoMediaOutput, QueueIsCutToTheMediaLimit)
{
    const std::string path = WriteVideo("output-limit", 8);
    ASSERT_FALSE(path.empty());
    FourFrameMedia limited;
    ASSERT_TRUE(limited.Open(path.c_str(), 'r', nullptr));
    VideoMediaMemoryOutput four(&limited, false, 16);
    EXPECT_EQ(four.GetQueueLength(), 4u);
    EXPECT_EQ(four.GetFreeSlots(), 4);
    EXPECT_FALSE(four.UsesGpuConversion());
    VP8VideoMedia plain;
    ASSERT_TRUE(plain.Open(path.c_str(), 'r', nullptr));
    VideoMediaMemoryOutput sixteen(&plain, false, 16);
    EXPECT_EQ(sixteen.GetQueueLength(), 16u);
    VideoMediaMemoryOutput gpu(&plain, true, 16);
    EXPECT_TRUE(gpu.UsesGpuConversion());
}

// ---- the texture output ----

// A media that decodes into its own texture: a VP8 media whose decoded pictures go into a texture of
// at most kTextureFrames queued frames (the front one is the texture's current picture).
class TextureMedia : public VP8VideoMedia
{
public:
    static constexpr size_t kTextureFrames = 3;
    int DecodesIntoTextures() const override { return 1; }
    bool DecodeNextFrameIntoTexture(VideoFrameInfo* info) override
    {
        std::lock_guard<std::mutex> decoding(m_DecodeMutex);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Frames.size() >= kTextureFrames)
                return false;
        }
        Frame frame;
        frame.pixels.resize(static_cast<size_t>(kW) * kH * 4);
        VideoImage image{frame.pixels.data(), kW, kH, kW * 4};
        if (!ReadFrameRGBA(&image, &frame.info))
        {
            m_AtEnd = true;
            return false;
        }
        if (info != nullptr)
            *info = frame.info;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Frames.push_back(std::move(frame));
        ++decodes;
        return true;
    }
    bool DrawTextureInto(VideoPresentTarget& target, bool playing) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        VideoImage* image = target.GetImage();
        if (m_Frames.empty() || image == nullptr || image->width != kW || image->height != kH)
            return false;
        for (int y = 0; y < kH; ++y)
            std::memcpy(image->data + static_cast<size_t>(y) * image->stride,
                        m_Frames.front().pixels.data() + static_cast<size_t>(y) * kW * 4, kW * 4);
        target.Upload(false);
        if (playing)
            m_Frames.erase(m_Frames.begin());
        return true;
    }
    bool HasEnoughQueuedInTexture() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Frames.size() >= 2 || (!m_Frames.empty() && m_AtEnd);
    }
    size_t GetDecodedTextureFrameCount() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Frames.size();
    }
    bool TextureHasAlpha() const override { return true; }
    bool GetNextTextureFrame(double& time, int64_t& index) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Frames.empty())
            return false;
        time = m_Frames.front().info.time;
        index = m_Frames.front().info.frame;
        return true;
    }
    std::atomic<int> decodes{0};

private:
    struct Frame
    {
        std::vector<uint8_t> pixels;
        VideoFrameInfo info;
    };
    mutable std::mutex m_Mutex;
    std::mutex m_DecodeMutex;
    std::vector<Frame> m_Frames;
    std::atomic<bool> m_AtEnd{false};
};

struct OutputHost : VideoOutputHost
{
    double speed = 1.0, rate = 30.0, duration = 0.0;
    bool looping = false;
    int64_t frames = 0;
    std::vector<double> seeks;
    double GetOutputSpeed() const override { return speed; }
    double GetOutputFrameRate() const override { return rate; }
    double GetOutputDuration() const override { return duration; }
    bool GetOutputLooping() const override { return looping; }
    int64_t GetOutputFrameCount() const override { return frames; }
    void AheadSeek(double target) override { seeks.push_back(target); }
};

class VideoTextureOutputTest : public ::testing::Test
{
protected:
    void SetUp() override { JobSystemCreateWithWorkers(1); }
    void TearDown() override { JobSystemDestroy(); }
    // One scheduling of decode jobs, waited for.
    static void Decode(VideoMediaOutput& output, uint32_t expected = 0)
    {
        JobFence fence;
        std::atomic<uint32_t> counter{0};
        VideoDecodeJobContext context;
        context.fence = &fence;
        context.counter = &counter;
        context.expected = expected;
        output.ScheduleDecodeJobs(context);
        if (fence.group)
            GetBackgroundJobQueue()->WaitForFence(fence);
    }
};

TEST_F(VideoTextureOutputTest, TheOpeningMakesATextureOutputOnlyForATextureMediaWithGpuOutput)
{
    const std::string path = WriteVideo("texture-choice", 4);
    ASSERT_FALSE(path.empty());
    TextureMedia texture;
    ASSERT_TRUE(texture.Open(path.c_str(), 'r', nullptr));
    VP8VideoMedia plain;
    ASSERT_TRUE(plain.Open(path.c_str(), 'r', nullptr));
    struct Case
    {
        VideoClipMedia* media;
        bool gpu;
        bool textureOutput;
    };
    for (const Case& c : {Case{&texture, true, true}, Case{&texture, false, false}, Case{&plain, true, false},
                          Case{&plain, false, false}})
    {
        VideoMediaOutput* output = CreateVideoMediaOutput(c.media, c.gpu, 8);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(dynamic_cast<VideoMediaTextureOutput*>(output) != nullptr, c.textureOutput)
            << (c.media == &texture ? "texture media" : "plain media") << " gpu " << c.gpu;
        EXPECT_EQ(dynamic_cast<VideoMediaMemoryOutput*>(output) != nullptr, !c.textureOutput);
        EXPECT_EQ(output->GetMedia(), c.media);
        DeleteWithLabel(output, kMemVideo);
    }
    EXPECT_EQ(CreateVideoMediaOutput(nullptr, true, 8), nullptr);
}

// Every frame of a clip decoded into the media's texture and presented through the output is the
// frame a separate media decodes, in order; the output keeps no frames of its own.
TEST_F(VideoTextureOutputTest, PresentsTheMediasDecodedFramesInOrder)
{
    constexpr int kFrames = 12;
    const std::string path = WriteVideo("texture-present", kFrames);
    ASSERT_FALSE(path.empty());
    const std::vector<std::vector<uint8_t>> reference = ReadAllFrames(path);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kFrames));
    TextureMedia media;
    ASSERT_TRUE(media.Open(path.c_str(), 'r', nullptr));
    VideoMediaTextureOutput output(&media);
    OutputHost host;
    host.frames = media.GetFrameCount();
    host.duration = media.GetDuration();
    EXPECT_EQ(output.GetFreeSlots(), VideoMediaTextureOutput::kMaxInFlight);
    EXPECT_FALSE(output.HasEnoughQueued());
    EXPECT_EQ(output.ChooseFrame(0.0, host), -1) << "nothing decoded yet";
    EXPECT_TRUE(output.HasAlpha());
    EXPECT_FALSE(output.RestartsAfterLoop());
    EXPECT_EQ(output.GetState(), VideoMediaOutput::kStateFine);

    MemoryTarget target;
    for (int i = 0; i < kFrames; ++i)
    {
        Decode(output);
        EXPECT_EQ(output.GetInFlight(), 0);
        EXPECT_EQ(output.GetFreeSlots(), VideoMediaTextureOutput::kMaxInFlight);
        ASSERT_GE(output.GetDecodedFrameCount(), 1u) << i;
        EXPECT_LE(output.GetDecodedFrameCount(), TextureMedia::kTextureFrames);
        double next = -1.0;
        ASSERT_TRUE(output.GetNextFrameTime(next));
        EXPECT_NEAR(next, i / 30.0, 0.001) << i;
        const int64_t chosen = output.ChooseFrame(next + 0.25 / 30.0, host);
        ASSERT_EQ(chosen, i);
        // Still decoding: nothing is drawn and the frame stays the media's current one.
        const int uploads = target.uploads;
        EXPECT_EQ(output.PresentFrame(chosen, target, true, true), -1);
        EXPECT_EQ(target.uploads, uploads);
        // Paused: drawn, and kept.
        EXPECT_EQ(output.PresentFrame(chosen, target, false, false), i);
        EXPECT_EQ(output.ChooseFrame(next, host), i);
        EXPECT_EQ(output.PresentFrame(chosen, target, false, true), i);
        EXPECT_EQ(StripNumber(target.pixels.data()), i);
        EXPECT_EQ(Hash(target.pixels), Hash(reference[i])) << "frame " << i;
        EXPECT_EQ(target.uploads, uploads + 2);
    }
    Decode(output);
    EXPECT_EQ(output.GetDecodedFrameCount(), 0u) << "the clip has no more frames";
    EXPECT_EQ(output.ChooseFrame(kFrames / 30.0, host), -1);
    EXPECT_EQ(output.PresentFrame(-1, target, false, true), -1);
    EXPECT_TRUE(host.seeks.empty());
}

// More than five frames behind the media's current frame the playback seeks 20 frames ahead and
// nothing is shown, unless that frame is the clip's last; a changed job counter decodes nothing;
// one scheduling starts up to eight jobs.
TEST_F(VideoTextureOutputTest, FallingBehindSeeksAheadAndAStaleSchedulingDecodesNothing)
{
    const std::string path = WriteVideo("texture-behind", 10);
    ASSERT_FALSE(path.empty());
    TextureMedia media;
    ASSERT_TRUE(media.Open(path.c_str(), 'r', nullptr));
    VideoMediaTextureOutput output(&media);
    Decode(output, 1);
    EXPECT_EQ(media.decodes.load(), 0) << "the playback's counter moved on";
    EXPECT_EQ(output.GetInFlight(), 0);
    Decode(output);
    // Eight jobs ran; the media's texture holds three frames and refused the rest.
    EXPECT_EQ(media.decodes.load(), static_cast<int>(TextureMedia::kTextureFrames));
    EXPECT_TRUE(output.HasEnoughQueued());

    OutputHost host;
    host.frames = media.GetFrameCount();
    host.duration = media.GetDuration();
    const double f = 1.0 / 30.0;
    struct Case
    {
        double t;
        double speed;
        bool looping;
        int64_t chosen;
        double seekTo; // < 0: no seek
    };
    const Case cases[] = {
        {4.9 * f, 1.0, false, 0, -1.0},                               // within five frames
        {6.0 * f, 1.0, false, -1, std::min(26.0 * f, host.duration)}, // behind: t + 20 frames, at most d
        {1.0 * f, 1.0, true, 0, -1.0},
        {6.0 * f, 2.0, false, 0, -1.0},                               // twice as fast: ten frames' margin
        {11.0 * f, 2.0, true, -1, std::fmod(51.0 * f, host.duration)}, // looping: 40 frames ahead, wrapped
        {7.0 * f, 1.0, true, -1, std::fmod(27.0 * f, host.duration)},
    };
    for (const Case& c : cases)
    {
        host.seeks.clear();
        host.speed = c.speed;
        host.looping = c.looping;
        EXPECT_EQ(output.ChooseFrame(c.t, host), c.chosen) << c.t;
        if (c.seekTo < 0.0)
            EXPECT_TRUE(host.seeks.empty()) << c.t;
        else
        {
            ASSERT_EQ(host.seeks.size(), 1u) << c.t;
            EXPECT_NEAR(host.seeks[0], c.seekTo, 1e-9) << c.t;
        }
    }
    // When the current frame is the clip's last there is nothing to seek to: it is shown.
    host.seeks.clear();
    host.speed = 1.0;
    host.looping = false;
    host.frames = 1;
    EXPECT_EQ(output.ChooseFrame(9.0 * f, host), 0);
    EXPECT_TRUE(host.seeks.empty());
}

// Through a clip playback: the opening makes the texture output for a media that decodes into
// textures when GPU output is asked for, and playing presents the clip's frames at the clock's time.
TEST_F(VideoTextureOutputTest, AClipPlaybackPresentsThroughTheTextureOutput)
{
    constexpr int kFrames = 10;
    const std::string path = WriteVideo("texture-playback", kFrames);
    ASSERT_FALSE(path.empty());
    const std::vector<std::vector<uint8_t>> reference = ReadAllFrames(path);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kFrames));
    ManualSource source;
    VideoClipPlayback::Settings settings;
    settings.path = path.c_str();
    settings.mediaType = 4;
    settings.gpuOutput = true;
    settings.source = &source;
    settings.media = NEW_WITH_LABEL(TextureMedia, kMemVideo)();
    VideoClipPlayback playback(settings);
    ASSERT_EQ(playback.GetMedia(), settings.media);
    // One frame: the playback's update, then its jobs, waited for.
    const auto frame = [&](double dt)
    {
        playback.WaitForJobs();
        source.now += dt;
        playback.Update();
        if (playback.IsOpened())
            playback.ScheduleJobs();
        playback.WaitForJobs();
    };
    for (int i = 0; i < 3 && !playback.IsReady(); ++i)
        frame(0.0);
    ASSERT_TRUE(playback.IsOpened());
    ASSERT_TRUE(playback.IsReady());
    ASSERT_NE(dynamic_cast<VideoMediaTextureOutput*>(playback.GetOutput()), nullptr);
    EXPECT_FALSE(playback.PresentsIntoRenderTexture());
    EXPECT_EQ(playback.GetPixelFormat(), 1) << "the media's texture has alpha";
    playback.Play();
    source.now += 0.5 / 30.0;
    MemoryTarget target;
    for (int i = 0; i < kFrames; ++i)
    {
        if (i > 0)
            frame(1.0 / 30.0);
        int64_t index = -1;
        ASSERT_TRUE(playback.Present(target, true, &index)) << i;
        EXPECT_EQ(index, i);
        EXPECT_EQ(StripNumber(target.pixels.data()), i);
        EXPECT_EQ(Hash(target.pixels), Hash(reference[static_cast<size_t>(i)])) << i;
    }
}

// A media that cannot decode into textures keeps the default answers: a texture output over it
// decodes nothing and shows nothing.
TEST_F(VideoTextureOutputTest, OverAMediaWithoutTexturesNothingIsDecodedOrShown)
{
    const std::string path = WriteVideo("texture-none", 3);
    ASSERT_FALSE(path.empty());
    VP8VideoMedia plain;
    ASSERT_TRUE(plain.Open(path.c_str(), 'r', nullptr));
    VideoMediaTextureOutput output(&plain);
    Decode(output);
    OutputHost host;
    host.frames = plain.GetFrameCount();
    MemoryTarget target;
    EXPECT_EQ(output.GetDecodedFrameCount(), 0u);
    EXPECT_FALSE(output.HasEnoughQueued());
    EXPECT_FALSE(output.HasAlpha());
    double time = 0.0;
    EXPECT_FALSE(output.GetNextFrameTime(time));
    EXPECT_EQ(output.ChooseFrame(0.0, host), -1);
    EXPECT_EQ(output.PresentFrame(0, target, false, true), -1);
    EXPECT_EQ(target.uploads, 0);
    // The media's own frames are untouched by the output's jobs.
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
    VideoImage image{pixels.data(), kW, kH, kW * 4};
    VideoFrameInfo info;
    ASSERT_TRUE(plain.ReadFrameRGBA(&image, &info));
    EXPECT_EQ(info.frame, 0);
}

// ---- clip playback ----

TEST_F(VideoPlaybackTest, UnknownTypesHaveNoMedia)
{
    VideoClipPlayback::Settings settings;
    settings.path = "clip.ogv";
    VideoClipPlayback ogv(settings);
    EXPECT_EQ(ogv.GetStatus(), VideoPlayback::kStatusFailed);
    EXPECT_FALSE(ogv.HasMedia());
    EXPECT_EQ(m_Manager->CreateUrlPlayback("clip.ogv", false, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(
        m_Manager->CreateUrlPlayback("https://example.invalid/stream", false, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(m_Manager->CreateUrlPlayback("", false, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(m_Manager->GetClipPlaybacks().empty());
}

TEST_F(VideoPlaybackTest, MissingFileFailsAtOpening)
{
    LogCapture capture;
    VideoClipPlayback* p = Create(std::string(::testing::TempDir()) + "/no-such-video.webm");
    ASSERT_NE(p, nullptr);
    Frame(0.0);
    EXPECT_TRUE(capture.Contains("no-such-video.webm"));
    EXPECT_EQ(p->GetStatus(), VideoPlayback::kStatusFailed);
    EXPECT_FALSE(p->IsOpened());
    // A failed playback can still be released.
    m_Manager->Release(p);
    Frame(0.0);
    EXPECT_TRUE(m_Manager->GetClipPlaybacks().empty());
}

// A media of fewer frames than half the queue is ready once its last frame is decoded; a seek back
// makes it wait for its frames again.
TEST_F(VideoPlaybackTest, AClipShorterThanHalfTheQueueBecomesReady)
{
    const std::string path = WriteVideo("short", 5);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4 && !p->IsReady(); ++i)
        Frame(0.0);
    ASSERT_TRUE(p->IsReady());
    auto* output = static_cast<VideoMediaMemoryOutput*>(p->GetOutput());
    EXPECT_EQ(output->GetDecodedFrameCount(), 5u);
    EXPECT_LT(output->GetDecodedFrameCount() * 2, output->GetQueueLength());
    output->DropFramesNow();
    EXPECT_FALSE(p->IsReady()) << "no frames and no end seen since the drop";
}

TEST_F(VideoPlaybackTest, PresentsTheFrameOfTheClockTime)
{
    const std::string path = WriteVideo("present", 40);
    ASSERT_FALSE(path.empty());
    const std::vector<std::vector<uint8_t>> reference = ReadAllFrames(path);
    ASSERT_EQ(reference.size(), 40u);
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    EXPECT_EQ(p->GetWidth(), kW);
    EXPECT_EQ(p->GetHeight(), kH);
    EXPECT_FLOAT_EQ(p->GetFrameRate(), 30.0f);
    EXPECT_EQ(p->GetFrameCount(), 40);
    p->SetFrameDroppedCallback(&Dropped, this);
    p->Play();
    // Mid-frame times: the file's frame times are whole milliseconds.
    m_Source.now += 0.5 / 30.0;
    MemoryTarget target;
    for (int frame = 0; frame < 40; ++frame)
    {
        if (frame > 0)
            Frame(1.0 / 30.0);
        int64_t index = -1;
        ASSERT_TRUE(p->Present(target, true, &index)) << frame;
        EXPECT_EQ(index, frame);
        EXPECT_EQ(StripNumber(target.pixels.data()), frame);
        EXPECT_EQ(Hash(target.pixels), Hash(reference[static_cast<size_t>(frame)])) << frame;
    }
    EXPECT_TRUE(m_Dropped.empty());
}

TEST_F(VideoPlaybackTest, SkippedFramesAreReportedAsDropped)
{
    const std::string path = WriteVideo("drops", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->SetFrameDroppedCallback(&Dropped, this);
    p->Play();
    // Mid-frame times: the file's frame times are whole milliseconds.
    m_Source.now += 0.5 / 30.0;
    MemoryTarget target;
    int64_t index = -1;
    for (int frame = 0; frame <= 10; ++frame)
    {
        if (frame > 0)
            Frame(1.0 / 30.0);
        ASSERT_TRUE(p->Present(target, true, &index));
    }
    EXPECT_EQ(index, 10);
    Frame(3.0 / 30.0);
    ASSERT_TRUE(p->Present(target, true, &index));
    EXPECT_EQ(index, 13);
    EXPECT_EQ(StripNumber(target.pixels.data()), 13);
    ASSERT_EQ(m_Dropped.size(), 1u);
    EXPECT_EQ(m_Dropped[0], 2);
}

TEST_F(VideoPlaybackTest, DoubleSpeedShowsEveryOtherFrame)
{
    const std::string path = WriteVideo("speed", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->SetFrameDroppedCallback(&Dropped, this);
    p->SetSpeed(2.0);
    EXPECT_DOUBLE_EQ(p->GetSpeed(), 2.0);
    p->Play();
    m_Source.now += 0.25 / 30.0; // half a frame of media time
    MemoryTarget target;
    for (int frame = 0; frame < 6; ++frame)
    {
        if (frame > 0)
            Frame(1.0 / 30.0);
        int64_t index = -1;
        ASSERT_TRUE(p->Present(target, true, &index)) << frame;
        EXPECT_EQ(index, 2 * frame);
        EXPECT_EQ(StripNumber(target.pixels.data()), 2 * frame);
    }
    EXPECT_EQ(m_Dropped, std::vector<int64_t>(5, 1));
}

TEST_F(VideoPlaybackTest, ManagerGoesWhilePlaybacksOpen)
{
    const std::string path = WriteVideo("manager-going", 8);
    ASSERT_FALSE(path.empty());
    ASSERT_NE(Create(path), nullptr);
    VideoClipPlayback* opened = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(opened));
    ASSERT_NE(Create(path), nullptr); // still opening when the manager goes
    m_Manager.reset();
}

TEST_F(VideoPlaybackTest, LoopingWrapsWithoutDrops)
{
    const std::string path = WriteVideo("loop", 96);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    p->SetLooping(true);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->SetFrameDroppedCallback(&Dropped, this);
    p->Play();
    // Mid-frame times: the file's frame times are whole milliseconds.
    m_Source.now += 0.5 / 30.0;
    MemoryTarget target;
    std::vector<int64_t> shown;
    for (int frame = 0; frame < 100; ++frame)
    {
        if (frame > 0)
            Frame(1.0 / 30.0);
        int64_t index = -1;
        ASSERT_TRUE(p->Present(target, true, &index)) << frame;
        shown.push_back(index);
        EXPECT_EQ(StripNumber(target.pixels.data()), frame % 96) << frame;
    }
    EXPECT_EQ(shown[95], 95);
    EXPECT_EQ(shown[96], 0);
    EXPECT_TRUE(m_Dropped.empty());
    EXPECT_EQ(m_LoopPoints, 1);
    EXPECT_TRUE(p->IsPlaying());
}

TEST_F(VideoPlaybackTest, NonLoopingClipPausesOnceAtItsEnd)
{
    const std::string path = WriteVideo("end", 8);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->Play();
    for (int frame = 0; frame < 7; ++frame)
        Frame(1.0 / 30.0);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(m_LoopPoints, 0);
    for (int frame = 0; frame < 5; ++frame)
        Frame(1.0 / 30.0);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(m_LoopPoints, 1);
    EXPECT_LT(p->GetCurrentMediaTime(), p->GetDuration());
    for (int frame = 0; frame < 5; ++frame)
        Frame(1.0 / 30.0);
    EXPECT_EQ(m_LoopPoints, 1);
}

TEST_F(VideoPlaybackTest, SeeksToTheCurrentAndNextFrameCompleteAtOnce)
{
    const std::string path = WriteVideo("seek-near", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->Pause();
    const double frame = 1.0 / 30.0;
    p->SeekToTime(0.2 * frame, &SeekDone, this); // frame 0, the current one
    EXPECT_EQ(m_Seeks, 1);
    EXPECT_FALSE(p->HasPendingSeek());
    EXPECT_FALSE(p->GetClock().IsSeeking());
    EXPECT_NEAR(p->GetCurrentMediaTime(), 0.2 * frame, 1e-9);
    p->SeekToTime(1.0 * frame, &SeekDone, this); // the next frame: a step
    EXPECT_EQ(m_Seeks, 2);
    EXPECT_FALSE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetCurrentMediaTime(), frame, 1e-9);
    MemoryTarget target;
    int64_t index = -1;
    ASSERT_TRUE(p->Present(target, true, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(StripNumber(target.pixels.data()), 1);
}

// A seek's decode work is counted before its flush is queued: with a full queue one decode job
// follows the flush and the seek, however far the worker got with the flush meanwhile, and the
// update schedules the playback once. The next frame goes on filling the queue. (Counting after queueing the
// flush gave one or sixteen jobs by the worker's speed, and with them a different sound.)
TEST_F(VideoPlaybackTest, TheDecodeWorkAfterASeekDoesNotDependOnTheWorker)
{
    const std::string path = WriteVideo("seek-count", 40);
    ASSERT_FALSE(path.empty());
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        VideoClipPlayback* p = Create(path);
        ASSERT_NO_FATAL_FAILURE(Open(p));
        auto* output = static_cast<VideoMediaMemoryOutput*>(p->GetOutput());
        ASSERT_EQ(output->GetFreeSlots(), 0) << "no free slot before the seek";
        p->Pause();
        p->SeekToTime(25.0 / 30.0, &SeekDone, this);
        Frame(0.0); // the flush, the seek and the decode behind them
        EXPECT_EQ(output->GetDecodedFrameCount(), 1u) << "attempt " << attempt;
        Frame(0.0);
        EXPECT_GT(output->GetDecodedFrameCount(), 1u) << "attempt " << attempt;
        m_Manager->Release(p);
        Frame(0.0);
    }
}

TEST_F(VideoPlaybackTest, FarSeekRunsAsAJobAndPastTheEndTargetsTheLastFrame)
{
    const std::string path = WriteVideo("seek-far", 40);
    ASSERT_FALSE(path.empty());
    const std::vector<std::vector<uint8_t>> reference = ReadAllFrames(path);
    ASSERT_EQ(reference.size(), 40u);
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->Pause();
    p->SeekToTime(100.0, &SeekDone, this);
    EXPECT_EQ(m_Seeks, 0);
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetPendingSeek(), 39.0 / 30.0, 1e-9);
    MemoryTarget target;
    EXPECT_FALSE(p->Present(target, true)); // nothing while the seek is pending

    p->SeekToTime(25.0 / 30.0, &SeekDone, this);
    EXPECT_NEAR(p->GetPendingSeek(), 25.0 / 30.0, 1e-9);
    Frame(0.0); // the seek job, then the decode behind it
    Frame(0.0); // collected
    EXPECT_EQ(m_Seeks, 1);
    EXPECT_FALSE(p->HasSeekJobs());
    EXPECT_FALSE(p->GetClock().IsSeeking());
    EXPECT_NEAR(p->GetCurrentMediaTime(), 25.0 / 30.0, 1e-9);
    int64_t index = -1;
    ASSERT_TRUE(p->Present(target, true, &index));
    EXPECT_EQ(index, 25);
    EXPECT_EQ(StripNumber(target.pixels.data()), 25);
    EXPECT_EQ(Hash(target.pixels), Hash(reference[25]));

    // Frame 5's stored time (0.167 s) is after its exact time: a paused seek there still shows it.
    p->SeekToTime(5.0 / 30.0, &SeekDone, this);
    Frame(0.0);
    Frame(0.0);
    EXPECT_EQ(m_Seeks, 2);
    ASSERT_TRUE(p->Present(target, true, &index));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(StripNumber(target.pixels.data()), 5);
    EXPECT_EQ(Hash(target.pixels), Hash(reference[5]));
}

// On a host's clock whether a seek job is collected must not hang on the worker's speed: a job
// already finished when the update that scheduled it looks is still collected on the next update
// only. (Collected at once, a loaded machine finished the job first and the clip's loop landed a
// frame earlier than on a quiet one.) On the real clock a finished job is collected at once.
TEST_F(VideoPlaybackTest, OnAHostsClockASeekIsCollectedOnTheUpdateAfterItsOwn)
{
    const std::string path = WriteVideo("seek-stepped", 40);
    ASSERT_FALSE(path.empty());
    for (const bool virtualClock : {true, false})
    {
        VirtualClock clock;
        if (virtualClock)
            clock.Install();
        VideoClipPlayback* p = Create(path);
        ASSERT_NO_FATAL_FAILURE(Open(p));
        p->Pause();
        m_Seeks = 0;
        p->SeekToTime(25.0 / 30.0, &SeekDone, this);
        ASSERT_TRUE(p->HasPendingSeek());
        p->ScheduleJobs();
        m_Manager->WaitForJobs(); // the worker is done before the playback looks
        ASSERT_TRUE(p->HasSeekJobs());
        p->Update();
        EXPECT_EQ(m_Seeks, virtualClock ? 0 : 1) << (virtualClock ? "virtual" : "real") << " clock";
        EXPECT_EQ(p->HasSeekJobs(), virtualClock);
        p->Update();
        EXPECT_EQ(m_Seeks, 1);
        EXPECT_FALSE(p->HasSeekJobs());
        EXPECT_NEAR(p->GetCurrentMediaTime(), 25.0 / 30.0, 1e-9);
        m_Manager->Release(p);
        Frame(0.0);
        if (virtualClock)
            clock.Uninstall();
    }
}

TEST_F(VideoPlaybackTest, FallingBehindSeeksAhead)
{
    const std::string path = WriteVideo("ahead", 60);
    ASSERT_FALSE(path.empty());
    const std::vector<std::vector<uint8_t>> reference = ReadAllFrames(path);
    ASSERT_EQ(reference.size(), 60u);
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->Play();
    m_Source.now += 0.5 / 30.0;
    MemoryTarget target;
    ASSERT_TRUE(p->Present(target, true));
    // A second later the queue (frames 0 to 15) is far behind: no frame, a seek 20 frames ahead.
    Frame(1.0);
    const double t = p->GetCurrentMediaTime();
    EXPECT_FALSE(p->Present(target, true));
    EXPECT_TRUE(p->GetClock().IsSeeking());
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetPendingSeek(), t + 20.0 / 30.0, 1e-9);
    Frame(0.0);
    Frame(0.0);
    EXPECT_FALSE(p->GetClock().IsSeeking());
    EXPECT_NEAR(p->GetCurrentMediaTime(), t + 20.0 / 30.0, 1e-9);
    int64_t index = -1;
    ASSERT_TRUE(p->Present(target, true, &index));
    const int64_t expected = static_cast<int64_t>(std::floor((t + 20.0 / 30.0) * 30.0));
    EXPECT_EQ(index, expected);
    EXPECT_EQ(StripNumber(target.pixels.data()), expected);
    EXPECT_EQ(Hash(target.pixels), Hash(reference[static_cast<size_t>(expected)]));
}

TEST_F(VideoPlaybackTest, SmallDriftIsLeftAndLargeDriftResyncs)
{
    const std::string path = WriteVideo("drift", 48);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    ReferenceTimeRecord record;
    p->SetTimeReference(&record, nullptr, nullptr);
    p->Play();
    record.time = 0.1; // behind by 0.1 s, under five frames
    Frame(0.0);
    EXPECT_FALSE(p->HasPendingSeek());
    EXPECT_FALSE(p->GetClock().IsSeeking());
    EXPECT_DOUBLE_EQ(p->GetCatchUpFactor(), 0.5);

    record.time = 0.2; // 0.2 s behind: seek to 0.2 + 0.2 × 0.5
    m_Manager->Update();
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetPendingSeek(), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(p->GetCatchUpFactor(), 0.75);
    m_Manager->WaitForJobs();
    Frame(0.0);
    Frame(0.0);
    EXPECT_FALSE(p->GetClock().IsResyncing());
    EXPECT_NEAR(p->GetCurrentMediaTime(), 0.3, 1e-9);

    record.time = 0.6; // still behind (0.3 s): k is now 0.75
    m_Manager->Update();
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetPendingSeek(), 0.6 + 0.3 * 0.75, 1e-9);
    m_Manager->WaitForJobs();
}

TEST_F(VideoPlaybackTest, LargeDriftIsClampedToTwentyFrames)
{
    const std::string path = WriteVideo("drift-clamp", 48);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    ReferenceTimeRecord record;
    p->SetTimeReference(&record, nullptr, nullptr);
    p->Play();
    record.time = 1.0;
    m_Manager->Update();
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_NEAR(p->GetPendingSeek(), 1.0 + (20.0 / 30.0) * 0.5, 1e-6);
    m_Manager->WaitForJobs();
}

// ---- audio tracks ----

TEST(VideoPlaybackTracks, TrackEdgeCases)
{
    VideoPlaybackTracks tracks;
    EXPECT_FALSE(tracks.Set(-1, true, false, 0));
    ASSERT_TRUE(tracks.Set(2, true, false, 0));
    EXPECT_EQ(tracks.GetCount(), 3u);
    EXPECT_FALSE(tracks.IsEnabled(0));
    EXPECT_TRUE(tracks.IsEnabled(2));
    EXPECT_FALSE(tracks.IsEnabled(3));
    // No channels: reported as enabled, nothing made.
    EXPECT_TRUE(tracks.Enable(2, 0, 44100, true));
    EXPECT_TRUE(tracks.Enable(2, 2, 0, true));
    EXPECT_EQ(tracks.GetProvider(2), nullptr);
    // A track the player did not enable.
    EXPECT_FALSE(tracks.Enable(0, 2, 44100, true));
    // Direct output while no audio runs: a provider, no channel, so not active.
    EXPECT_FALSE(tracks.Enable(2, 2, 44100, true));
    EXPECT_EQ(tracks.GetProvider(2), nullptr);
    EXPECT_NE(tracks.GetTrack(2)->provider, nullptr);
    // An audio source that does not exist.
    ASSERT_TRUE(tracks.Set(1, true, false, 123456789));
    EXPECT_FALSE(tracks.HasOutput(1));
    EXPECT_FALSE(tracks.Enable(1, 1, 48000, true));
    EXPECT_EQ(tracks.GetProvider(1), nullptr);
    // Provider only: active without a channel.
    ASSERT_TRUE(tracks.Set(0, true, true, 0));
    EXPECT_TRUE(tracks.HasOutput(0));
    EXPECT_TRUE(tracks.Enable(0, 1, 48000, false));
    ASSERT_NE(tracks.GetProvider(0), nullptr);
    EXPECT_EQ(tracks.GetTrack(0)->channel, nullptr);
    EXPECT_EQ(tracks.GetProvider(0)->GetChannelCount(), 1);
    EXPECT_EQ(tracks.GetProvider(0)->GetSampleRate(), 48000);
    EXPECT_FALSE(tracks.HasOutput(7));
    tracks.ReleaseAll();
    EXPECT_EQ(tracks.GetCount(), 0u);
}

TEST_F(VideoPlaybackTest, DecodeJobsFillTheTrackProvider)
{
    const std::string path = WriteVideo("tone", 40, true);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NE(p, nullptr);
    p->SetAudioTrack(0, true, true, 0); // before opening: configured when the opening finishes
    ASSERT_NO_FATAL_FAILURE(Open(p));
    ASSERT_EQ(p->GetAudioTrackCount(), 1);
    EXPECT_EQ(p->GetAudioTrackChannelCount(0), 1);
    AudioSampleProvider* provider = p->GetTracks().GetProvider(0);
    ASSERT_NE(provider, nullptr);
    const uint32_t queued = provider->GetAvailableSampleFrameCount();
    ASSERT_GT(queued, 1000u);

    // The same frames read by a separate media give the same samples.
    VP8VideoMedia media;
    ASSERT_TRUE(media.Open(path.c_str(), 'r', nullptr));
    media.EnableAudioTrack(0, true);
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
    VideoImage image{pixels.data(), kW, kH, kW * 4};
    for (size_t i = 0; i < p->GetOutput()->GetDecodedFrameCount(); ++i)
        ASSERT_TRUE(media.ReadFrameRGBA(&image, nullptr));
    dynamic_array<float> expected(kMemVideo);
    ASSERT_TRUE(media.TakeAudioSamples(0, expected));
    ASSERT_EQ(expected.size(), queued);
    // Past the provider's fade-in, and short of the end, the samples are those of the media.
    p->Play(); // the provider gives samples while the playback plays
    const uint32_t fade = AudioSampleProvider::kFadeFrames;
    std::vector<float> heard(queued - fade);
    ASSERT_EQ(provider->ConsumeSampleFrames(heard.data(), heard.size()), heard.size());
    // (The provider's first read starts with one fade's length of silence, then fades in.)
    for (size_t i = 2 * fade; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], expected[i - fade]) << i;
    p->Pause();
    EXPECT_EQ(provider->ConsumeSampleFrames(heard.data(), 16), 0u);
    // A seek to another frame drops what is queued (at the provider's next read).
    ASSERT_GT(provider->GetAvailableSampleFrameCount(), 0u);
    p->SeekToTime(30.0 / 30.0, nullptr, nullptr);
    p->Play();
    provider->ConsumeSampleFrames(heard.data(), 16);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 0u);
}

// ---- manager ----

TEST_F(VideoPlaybackTest, OnePlaybackKeepsNoHistory)
{
    const std::string path = WriteVideo("history-one", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    p->Play();
    for (int i = 0; i < 5; ++i)
        Frame(1.0 / 30.0);
    EXPECT_TRUE(m_Manager->GetHistory().empty());
    EXPECT_EQ(p->RecentChoiceCount(), 0);
}

TEST_F(VideoPlaybackTest, FairnessTakesTurns)
{
    const std::string path = WriteVideo("fair", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* a = Create(path);
    VideoClipPlayback* b = Create(path);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_Manager->WaitForJobs();
    a->Update();
    b->Update();
    ASSERT_TRUE(a->IsOpened() && b->IsOpened());
    a->Play();
    b->Play();
    // Equal buffers (empty) and no history: the earlier one.
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), a);
    // Now a holds the history's only entry: b.
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), b);
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), a);
    ASSERT_EQ(m_Manager->GetHistory().size(), 3u);
    EXPECT_EQ(m_Manager->GetHistory()[0], a);
    EXPECT_EQ(a->RecentChoiceCount(), 2);
    EXPECT_EQ(b->RecentChoiceCount(), 1);
    // A playing playback goes before a paused one.
    a->Pause();
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), b);
}

TEST_F(VideoPlaybackTest, PendingSeekMakesAFullPlaybackACandidate)
{
    const std::string path = WriteVideo("seek-candidate", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(p));
    ASSERT_EQ(p->GetOutput()->GetFreeSlots(), 0);
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), nullptr);
    p->SeekToTime(30.0 / 30.0, nullptr, nullptr);
    ASSERT_TRUE(p->HasPendingSeek());
    EXPECT_EQ(m_Manager->PickPlaybackToDecode(), p);
}

TEST_F(VideoPlaybackTest, ReleaseWhileOpeningWaitsForTheOpening)
{
    const std::string path = WriteVideo("release-opening", 8);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* p = Create(path);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->CanBeReleasedNow());
    m_Manager->Release(p);
    EXPECT_TRUE(p->IsReleaseRequested());
    ASSERT_EQ(m_Manager->GetClipPlaybacks().size(), 1u);
    EXPECT_EQ(m_Manager->GetPendingReleases(), 0);
    Frame(0.0); // the opening finishes, the release follows it
    EXPECT_TRUE(m_Manager->GetClipPlaybacks().empty());
    EXPECT_EQ(m_Manager->GetPendingReleases(), 0);
}

TEST_F(VideoPlaybackTest, ReleasedPlaybacksGoAfterTheirJobs)
{
    const std::string path = WriteVideo("release", 40);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* a = Create(path);
    VideoClipPlayback* b = Create(path);
    ASSERT_NO_FATAL_FAILURE(Open(a));
    a->Play();
    b->Play();
    Frame(1.0 / 30.0);
    EXPECT_FALSE(m_Manager->GetHistory().empty());
    m_Manager->Release(a);
    for (VideoClipPlayback* h : m_Manager->GetHistory())
        EXPECT_NE(h, a);
    ASSERT_EQ(m_Manager->GetClipPlaybacks().size(), 1u);
    EXPECT_EQ(m_Manager->GetClipPlaybacks()[0], b);
    m_Manager->WaitForJobs();
    EXPECT_EQ(m_Manager->GetPendingReleases(), 0);
    // The manager's destruction releases b with its jobs.
}
} // namespace
