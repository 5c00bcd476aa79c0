/*
 * Checks the media loader, its time, rate and chunk-size helpers and the read buffer pool against
 * a small generated clip whose frames carry their own number. The fixture puts the loader on a
 * virtual clock, so a test moves time with Advance and then calls Pump to run the seek completions
 * and queued blocks that follow from it. Callbacks append to one event log, which shows both their
 * order and their count. The last test leaves the fixture out and loads on the real clock, polling
 * the loader's queue from the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationMediaLoader.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/AVFoundationVideoPlayback.h"
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/ReadBufferPool.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
using videowriter::VideoContainer;
using videowriter::VideoDescription;

// Encodes the clip that the loader tests share. Eight frames with a keyframe interval of 4 put
// sync frames at 0 and 4; at the 30 frames per second the tests expect, that is 0 s and 4/30 s,
// where the tolerant seeks below land. The tone gives the clip its one audio track.
std::string Mp4Text()
{
    VideoDescription d;
    d.width = 128;
    d.height = 96;
    d.frames = 8;
    d.keyframeInterval = 4;
    d.tone = true;
    std::vector<uint8_t> bytes = videowriter::EncodeVideo(d, VideoContainer::kMp4);
    return std::string(bytes.begin(), bytes.end());
}

// Reads a frame's number from 16 cells along the bottom of the picture, lowest bit at the left,
// sampling the centre of each. At 128 by 96 the strip is 12 rows high, so y is 89 and x runs 4,
// 12, 20 and so on; at width 64 the same formula gives 2, 6, 10.
int StripNumber(const std::vector<uint8_t>& bgra, int width, int height)
{
    const int strip = std::max(2, height / 8);
    const int y = height - strip / 2 - 1;
    int number = 0;
    for (int cell = 0; cell < 16; ++cell)
    {
        const int x = cell * width / 16 + width / 32;
        // The +1 picks green in a BGRA pixel. Comparing with the middle of the range rather than
        // with exact black and white tolerates the changes of lossy coding.
        if (bgra[(static_cast<size_t>(y) * width + x) * 4 + 1] > 128)
            number |= 1 << cell;
    }
    return number;
}

// What reaches the engine's side, in order.
struct Events
{
    std::vector<std::string> log;
    // The callbacks are static because the loader takes a plain function and a target pointer; the
    // target must be an Events that outlives the loader.
    static void Error(void* target, const core::string& message)
    {
        static_cast<Events*>(target)->log.push_back("error: " + std::string(message.c_str()));
    }
    static void Ready(void* target) { static_cast<Events*>(target)->log.push_back("ready"); }
    static void End(void* target) { static_cast<Events*>(target)->log.push_back("end"); }
    static void Seeked(void* target) { static_cast<Events*>(target)->log.push_back("seeked"); }
    size_t Count(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

// A loader on the virtual clock over a clip written into a data file at an offset.
class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock.Install();
        // Without this a release would start the pool's thread, which trims in real seconds
        // whatever the virtual clock says.
        ReadBufferPool::SetTimerEnabled(false);
        m_Clip = Mp4Text();
        // The filler on both sides makes the offset and the size matter: the clip starts at byte
        // 100 and 50 foreign bytes follow it.
        m_DataPath = m_Folder.Write("data.bin", std::string(100, 'x') + m_Clip + std::string(50, 'y'));
    }
    void TearDown() override
    {
        // The loader goes first, while the clock, the event log and the playback record it was
        // given still exist.
        m_Loader.reset();
        // Seek completions still queued on the main run loop find their loaders gone.
        while (NSRunLoop::Main().RunOnce())
        {
        }
        // Emptying the pool before the timer is enabled again matters, since enabling it with idle
        // buffers present would start the thread.
        ReadBufferPool::FreeIdleBuffers();
        ReadBufferPool::SetTimerEnabled(true);
        ReadBufferPool::FreeIdleBuffers();
        m_Clock.Uninstall();
    }
    // Replaces the fixture's loader. The new one is built before the old one is destroyed, so both
    // exist for a moment, and a reference from an earlier call is dead afterwards.
    AVFoundationMediaLoader& MakeLoader(bool splitAlpha = false)
    {
        m_Loader = std::make_unique<AVFoundationMediaLoader>(&m_Priv, splitAlpha);
        m_Loader->SetErrorCallback(&Events::Error, &m_Events);
        m_Loader->SetReadyCallback(&Events::Ready, &m_Events);
        m_Loader->SetReachedEndCallback(&Events::End, &m_Events);
        return *m_Loader;
    }
    // Runs the main run loop's tasks (seek completions) and the loader's update queue a few times.
    void Pump()
    {
        // One round may not be enough, as a completion run by the main loop can queue a block for
        // the loader and a block can start another seek.
        for (int i = 0; i < 4; ++i)
        {
            NSRunLoop::Main().RunOnce();
            m_Loader->UpdateQueueFlush();
        }
    }
    // Opens the clip inside the data file and pumps until the loader is ready. It uses EXPECT
    // because the fatal ASSERT macros need a function that returns void.
    AVFoundationMediaLoader& OpenReady(bool splitAlpha = false)
    {
        AVFoundationMediaLoader& loader = MakeLoader(splitAlpha);
        EXPECT_TRUE(
            loader.OpenWithFile(core::string(m_DataPath.c_str()), 100, static_cast<uint32_t>(m_Clip.size())));
        Pump();
        EXPECT_TRUE(loader.IsReady());
        return loader;
    }
    // Gives the number of the frame shown at a media time, or -1 when the loader has no new
    // picture for it. With a timescale of 600 a frame lasts 20 units, so 0.1 s is 60 units and
    // frame 3.
    int FrameAt(double mediaSeconds)
    {
        auto buffer = m_Loader->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(mediaSeconds, 600));
        return buffer ? StripNumber(buffer->bytes, static_cast<int>(buffer->width),
                                    static_cast<int>(buffer->height))
                      : -1;
    }

    VirtualClock m_Clock;
    TemporaryDirectory m_Folder;
    std::string m_Clip, m_DataPath;
    Events m_Events;
    // A playback record without a playback: no audio track is enabled.
    PlayerPriv m_Priv;
    // Declared last and so destroyed first, before the events and the playback record it points
    // to.
    std::unique_ptr<AVFoundationMediaLoader> m_Loader;
};
} // namespace

TEST(DivideTimeByInt, ExactScaledAndByZero)
{
    struct Case
    {
        CMTime time;
        int32_t divisor;
        CMTime expected;
    };
    // A finite time keeps its value and has its timescale multiplied, so 10/1 by 2 is 10/2 with no
    // rounding. Division by zero gives the infinity of the value's sign, 0/0 is invalid, and times
    // that are already infinite or invalid pass through.
    const Case cases[] = {
        {CMTimeMake(10, 1), 2, CMTimeMake(10, 2)},
        {CMTimeMake(7, 600), 1, CMTimeMake(7, 600)},
        {CMTimeMake(10, 1), 0, kCMTimePositiveInfinity},
        {CMTimeMake(-10, 1), 0, kCMTimeNegativeInfinity},
        {CMTimeMake(0, 1), 0, kCMTimeInvalid},
        {kCMTimePositiveInfinity, 0, kCMTimePositiveInfinity},
        {kCMTimeInvalid, 0, kCMTimeInvalid},
    };
    for (const Case& c : cases)
    {
        CMTime got = DivideTimeByInt(c.time, c.divisor);
        EXPECT_EQ(got.value, c.expected.value) << c.time.value << "/" << c.divisor;
        EXPECT_EQ(got.timescale, c.expected.timescale) << c.time.value << "/" << c.divisor;
        // The rounding flag is masked out, so a result may carry it or not; the other flags must
        // match exactly.
        EXPECT_EQ(got.flags & ~kCMTimeFlags_HasBeenRounded, c.expected.flags)
            << c.time.value << "/" << c.divisor;
    }
    // A scale that would overflow divides in floating point.
    CMTime big = DivideTimeByInt(CMTimeMake(1000000000, 1000000000), 4);
    // One second over 4 would need a timescale of 4000000000, above the int32 limit of 2147483647,
    // so only the seconds are compared.
    EXPECT_NEAR(CMTimeGetSeconds(big), 0.25, 1e-9);
}

TEST(CompositionRateMultiplier, PowersOfTwoNearTheRate)
{
    struct Case
    {
        float rate;
        int32_t multiplier;
        bool changing;
        int32_t chosen;
        float playerRate;
    };
    // In each row the chosen multiplier times the player rate gives back the requested rate: 3.0
    // is 4 times 0.75. The present multiplier counts too, as 1.5 stays at 2 while 0.5 drops to 1.
    // During a change the multiplier is kept, so 3.0 then goes to the player whole.
    const Case cases[] = {
        {2.0f, 1, false, 1, 2.0f}, {2.5f, 1, false, 2, 1.25f}, {3.0f, 1, false, 4, 0.75f},
        {8.0f, 1, false, 8, 1.0f}, {1.0f, 4, false, 1, 1.0f},  {-2.0f, 1, false, 1, -2.0f},
        {3.0f, 1, true, 1, 3.0f},  {0.5f, 2, false, 1, 0.5f},  {1.5f, 2, false, 2, 0.75f},
        {1.0f, 0, false, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        float playerRate = 0;
        EXPECT_EQ(ChooseCompositionRateMultiplier(c.rate, c.multiplier, c.changing, playerRate), c.chosen)
            << c.rate;
        EXPECT_FLOAT_EQ(playerRate, c.playerRate) << c.rate;
    }
}

TEST(ReadChunkSize, NearestPowerOfTwoWithinTheBounds)
{
    // Nearest is by plain distance with ties going up: 3145728 lies midway between 2097152 and
    // 4194304 and gives the larger, while 3000000 gives the smaller. 200000 is past 196608, the
    // middle of the lowest pair. The 2^40 row shows that the clamp works on the full 64-bit value.
    const std::pair<uint64_t, uint32_t> cases[] = {
        {0, 131072},        {80000, 131072},        {3000000, 2097152}, {3145728, 4194304},
        {2097152, 2097152}, {1ull << 40, 16777216}, {200000, 262144},
    };
    for (auto [q, chunk] : cases)
        EXPECT_EQ(RoundReadChunkSize(q), chunk) << q;
}

TEST(ReadBufferPool, BucketsReuseAndTrim)
{
    // Trims are called by hand below, and a running timer would add its own and spoil the counts.
    ReadBufferPool::SetTimerEnabled(false);
    // The pairs sit on both sides of the bucket edges: an exact power stays in its bucket and one
    // byte more moves up, or gives -1 past the largest.
    const std::pair<size_t, int> buckets[] = {{0, 0},      {100, 0},    {131072, 0},   {131073, 1},
                                              {262144, 1}, {262145, 2}, {16777216, 7}, {16777217, -1}};
    for (auto [n, b] : buckets)
        EXPECT_EQ(ReadBufferPool::BucketOf(n), b) << n;

    void* buffer = ReadBufferPool::AcquireReadBuffer(131073);
    ASSERT_TRUE(buffer);
    static_cast<uint8_t*>(buffer)[262143] = 1; // the whole bucket size is there
    ReadBufferPool::ReleaseReadBuffer(buffer, 131073);
    EXPECT_EQ(ReadBufferPool::IdleBufferCountInBucket(1), 1u);
    // A different size from the same bucket gets the same buffer back, since the bucket and not
    // the request decides the length.
    EXPECT_EQ(ReadBufferPool::AcquireReadBuffer(262144), buffer); // last in, first out
    ReadBufferPool::ReleaseReadBuffer(buffer, 262144);

    // A lone idle buffer goes at the eleventh trim after its return.
    for (int trim = 1; trim <= 10; ++trim)
    {
        ReadBufferPool::Trim();
        EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 1u) << trim;
    }
    // After ten trims the entry's age is 10, and the limit for a single entry is 10 - 1 = 9, so
    // this trim is the first to free it.
    ReadBufferPool::Trim();
    EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 0u);

    // A full bucket sheds its oldest entries sooner.
    std::vector<void*> many;
    // All ten are taken before any is returned; returning each at once would hand the same buffer
    // out again and leave one entry in the bucket.
    for (int i = 0; i < 10; ++i)
        many.push_back(ReadBufferPool::AcquireReadBuffer(1000));
    for (void* b : many)
        ReadBufferPool::ReleaseReadBuffer(b, 1000);
    ReadBufferPool::Trim(); // ages 0 -> 1
    EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 10u);
    ReadBufferPool::Trim(); // 1 is not above max(0, 1); all age to 2
    EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 10u);
    // Ten entries: the thresholds run max(0, 1), max(1, 1), 2: the first two (age 2) go, the third stays.
    ReadBufferPool::Trim();
    EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 8u);
    ReadBufferPool::FreeIdleBuffers();
    EXPECT_EQ(ReadBufferPool::IdleBufferCount(), 0u);

    // With the timer on, a release starts it and emptying the pool stops it.
    ReadBufferPool::SetTimerEnabled(true);
    // The pool was emptied above, so this release takes the idle count from 0 to 1, the step that
    // starts the timer.
    ReadBufferPool::ReleaseReadBuffer(ReadBufferPool::AcquireReadBuffer(10), 10);
    EXPECT_TRUE(ReadBufferPool::TimerRunning());
    ReadBufferPool::FreeIdleBuffers();
    EXPECT_FALSE(ReadBufferPool::TimerRunning());
    EXPECT_FALSE(ReadBufferPool::AcquireReadBuffer(16777217));
}

TEST(ArchiveScheme, ExactLettersOnly)
{
    // URL schemes are case-insensitive by standard, but this check accepts the lower-case spelling
    // alone.
    EXPECT_TRUE(ArchiveSchemeSupported("ruvedozave"));
    EXPECT_FALSE(ArchiveSchemeSupported("RUVEDOZAVE"));
    EXPECT_FALSE(ArchiveSchemeSupported("Ruvedozave"));
    EXPECT_FALSE(ArchiveSchemeSupported("file"));
}

TEST_F(LoaderTest, InitialValuesAndQueriesBeforeTheTracks)
{
    AVFoundationMediaLoader& loader = MakeLoader(true);
    EXPECT_EQ(loader.GetStatus(), 0);
    EXPECT_FALSE(loader.IsReady());
    EXPECT_FALSE(loader.IsPlaying());
    EXPECT_FALSE(loader.IsTerminated());
    // The timescale and the multiplier of 0 hold only until the tracks load; the next test expects
    // both to have changed by then.
    EXPECT_EQ(loader.GetTimeScale(), 1000000000);
    EXPECT_EQ(loader.GetFrameRate(), 0.0);
    EXPECT_EQ(loader.GetDuration(), 0.0);
    EXPECT_EQ(loader.GetWidth(), 0u);
    EXPECT_EQ(loader.GetPixelFormat(), 1); // split alpha
    EXPECT_EQ(loader.GetPlaybackRate(), 1.0f);
    EXPECT_EQ(loader.GetCompositionRateMultiplier(), 0);
    // An invalid time stands for no seek pending, which a valid time of 0 could not express.
    EXPECT_FALSE(CMTimeIsValid(loader.GetPendingSeekTime()));
    EXPECT_EQ(CMTimeGetSeconds(loader.GetCurrentTime()), 0.0);
}

TEST_F(LoaderTest, ArchiveClipBecomesReadyWithItsTrackFacts)
{
    struct Case
    {
        bool splitAlpha;
        uint32_t width;
        int32_t pixelFormat;
    };
    // With split alpha the reported width is half the coded one, 64 of 128, while the height stays
    // 96.
    const Case cases[] = {{false, 128, 0}, {true, 64, 1}};
    for (const Case& c : cases)
    {
        // The log belongs to the fixture and outlives each loader, so the second pass must not see
        // the first one's "ready".
        m_Events.log.clear();
        AVFoundationMediaLoader& loader = OpenReady(c.splitAlpha);
        EXPECT_EQ(m_Events.log, std::vector<std::string>{"ready"});
        EXPECT_EQ(loader.GetWidth(), c.width);
        EXPECT_EQ(loader.GetHeight(), 96u);
        EXPECT_EQ(loader.GetPixelFormat(), c.pixelFormat);
        EXPECT_NEAR(loader.GetFrameRate(), 30.0, 1e-4);
        EXPECT_NEAR(loader.GetDuration(), 8 / 30.0, 1e-6);
        // Any positive scale will do, as long as it is no longer the starting value.
        EXPECT_GT(loader.GetTimeScale(), 0);
        EXPECT_NE(loader.GetTimeScale(), 1000000000);
        EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
        ASSERT_TRUE(loader.GetComposition());
        EXPECT_NEAR(CMTimeGetSeconds(loader.GetComposition()->Duration()), 8 / 30.0, 1e-6); // scaled back
        EXPECT_EQ(loader.GetReadChunkSize(), 131072u); // a small clip's frames are far below the least chunk
        EXPECT_EQ(loader.GetAsset()->URL()->scheme, "ruvedozave");
        // One entry per audio track; no tap, as no playback enables the track.
        EXPECT_EQ(loader.GetAudioTapCount(), 1u);
        EXPECT_EQ(loader.GetAudioTap(0), nullptr);
        EXPECT_EQ(FrameAt(0.0), 0);
        // The same time asked twice yields no second picture, so callers must read -1 as unchanged
        // and not as an error.
        EXPECT_EQ(FrameAt(0.0), -1); // nothing new
        EXPECT_EQ(FrameAt(0.1), 3);
        // A second open of an opened loader changes nothing.
        auto asset = loader.GetAsset();
        EXPECT_FALSE(loader.Open(NSURL::FileURLWithPath(m_DataPath)));
        EXPECT_EQ(loader.GetAsset(), asset);
    }
}

TEST_F(LoaderTest, FileUrlsBackslashesAndHttpKeys)
{
    const std::string clipPath = m_Folder.Write("clip.mp4", m_Clip);
    {
        LogCapture capture;
        AVFoundationMediaLoader& loader = MakeLoader();
        std::string withBackslash = clipPath;
        // Only the last separator is swapped, which is enough to need the repair; the asset must
        // end up with the original path and one log line about it.
        withBackslash[withBackslash.rfind('/')] = '\\';
        ASSERT_TRUE(loader.OpenWithURL(core::string(withBackslash.c_str())));
        EXPECT_EQ(capture.Count("which is explicitly forbidden by RFC 2396"), 1u);
        EXPECT_EQ(loader.GetAsset()->URL()->path, clipPath);
        // Checked before Pump: for a file URL the duration is already loaded when the open
        // returns, yet readiness still waits for the queue.
        EXPECT_EQ(loader.GetAsset()->StatusOfValueForKey("duration", nullptr), AVKeyValueStatusLoaded);
        Pump();
        EXPECT_TRUE(loader.IsReady());
    }
    // An http URL asks for "tracks" and "playable" only; its tracks fail five times and the fifth
    // failure is reported once, after four silent reopenings.
    m_Events.log.clear();
    AVFoundationMediaLoader& loader = MakeLoader();
    ASSERT_TRUE(loader.OpenWithURL(core::string("http://example.invalid/a.mp4")));
    EXPECT_EQ(loader.GetAsset()->StatusOfValueForKey("duration", nullptr), AVKeyValueStatusUnknown);
    // Each flush handles one failure and reopens, so the attempt count follows the number of
    // flushes and the log stays empty through the fourth.
    for (int attempt = 1; attempt <= 4; ++attempt)
    {
        loader.UpdateQueueFlush();
        EXPECT_EQ(loader.GetFailedLoadTracksAttempts(), attempt);
        EXPECT_TRUE(m_Events.log.empty());
    }
    loader.UpdateQueueFlush();
    Pump();
    EXPECT_EQ(m_Events.log,
              std::vector<std::string>{"error: Player failed to load \"http://example.invalid/a.mp4\""});
    EXPECT_EQ(loader.GetStatus(), 2);
    // An empty URL and a range past the data file fail with status 2.
    EXPECT_FALSE(MakeLoader().OpenWithURL(core::string("")));
    // Each MakeLoader call destroys the loader before it, so the reference taken above is dead
    // here and the status is read through m_Loader.
    EXPECT_EQ(m_Loader->GetStatus(), 2);
    EXPECT_FALSE(MakeLoader().OpenWithFile(core::string(m_DataPath.c_str()), 1u << 30, 100));
    EXPECT_EQ(m_Loader->GetStatus(), 2);
    EXPECT_FALSE(MakeLoader().OpenWithFile(core::string("/nonexistent/data.bin"), 0, 0));
    EXPECT_EQ(m_Loader->GetStatus(), 2);
}

TEST_F(LoaderTest, ServingRequestsInChunks)
{
    // A data file of 10 MiB + a little, served whole (offset 0, size 0).
    std::string big(10 * 1024 * 1024 + 1000, '\0');
    // i * 7 repeats every 256 bytes, and the second term shifts the pattern by one every 4096, so
    // neighbouring blocks differ and misplaced data shows.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + (i >> 12));
    const std::string path = m_Folder.Write("big.bin", big);
    AVFoundationMediaLoader& loader = MakeLoader();
    ASSERT_TRUE(loader.OpenWithFile(core::string(path.c_str()), 0, 0));
    auto url = NSURL::URLWithString("ruvedozave://" + path);
    struct Case
    {
        uint32_t chunk;
        int64_t offset, length;
        bool answer, finished;
        size_t responses, bytes;
    };
    // A long request is finished after part of its bytes: at chunk 262144 it gets 8 responses, 2
    // MiB of the 10 MiB asked for. A chunk size of 0 is served as 4 MiB pieces, two of them making
    // 8 MiB. A start past the end gets no response and stays unfinished.
    const Case cases[] = {
        {131072, 0, 100, true, true, 1, 100},
        {262144, 0, 10 * 1024 * 1024, true, true, 8, 2 * 1024 * 1024},
        {0, 0, 10 * 1024 * 1024, true, true, 2, 8 * 1024 * 1024},
        {131072, static_cast<int64_t>(big.size()) + 10, 100, false, false, 0, 0},
        // Across the end: the last 10 bytes are served, then the empty read leaves the request
        // unfinished and the answer is no.
        {131072, static_cast<int64_t>(big.size()) - 10, 100, false, false, 1, 10},
    };
    for (const Case& c : cases)
    {
        loader.SetReadChunkSizeForTesting(c.chunk);
        auto request = AVAssetResourceLoadingRequest::Create(url, false, c.offset, c.length);
        EXPECT_EQ(
            loader.ShouldWaitForLoadingOfRequestedResource(loader.GetAsset()->ResourceLoader(), request),
            c.answer)
            << c.length;
        EXPECT_EQ(request->IsFinished(), c.finished) << c.length;
        EXPECT_EQ(request->ResponseCount(), c.responses) << c.length;
        std::vector<uint8_t> got = request->ReceivedBytes();
        // The length is asserted first because the comparison below reads as many source bytes as
        // were received. It casts the source to uint8_t, since a plain char may be signed and
        // bytes above 127 would then differ.
        ASSERT_EQ(got.size(), c.bytes) << c.length;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin() + c.offset,
                               [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    }
    // The content information and another scheme.
    auto information = AVAssetResourceLoadingRequest::Create(url, true, 0, 2);
    EXPECT_TRUE(
        loader.ShouldWaitForLoadingOfRequestedResource(loader.GetAsset()->ResourceLoader(), information));
    // The length is that of the whole resource and not of the 2 bytes this request names.
    EXPECT_EQ(information->ContentInformationRequest()->contentLength, static_cast<int64_t>(big.size()));
    EXPECT_EQ(information->ContentInformationRequest()->contentType, "public.mpeg-4");
    EXPECT_TRUE(information->ContentInformationRequest()->byteRangeAccessSupported);
    // A foreign scheme must be refused without a single response.
    auto other = AVAssetResourceLoadingRequest::Create(NSURL::URLWithString("other://x"), false, 0, 10);
    EXPECT_FALSE(loader.ShouldWaitForLoadingOfRequestedResource(loader.GetAsset()->ResourceLoader(), other));
    EXPECT_EQ(other->ResponseCount(), 0u);
}

TEST_F(LoaderTest, PlayBeforeReadyStartsOnceReady)
{
    AVFoundationMediaLoader& loader = MakeLoader();
    ASSERT_TRUE(
        loader.OpenWithFile(core::string(m_DataPath.c_str()), 100, static_cast<uint32_t>(m_Clip.size())));
    loader.SetLoop(true); // before readiness: no effect
    // Before readiness the wish to play is only remembered: IsPlaying says yes while the play
    // state stays 0, and the state turns 1 once the loader is ready.
    loader.Play();
    EXPECT_EQ(loader.GetPlayState(), 0);
    EXPECT_TRUE(loader.IsPlaying());
    Pump();
    ASSERT_TRUE(loader.IsReady());
    EXPECT_EQ(m_Events.log, std::vector<std::string>{"ready"});
    EXPECT_EQ(loader.GetPlayState(), 1);
    // The loop request made before readiness was dropped, not kept for later as the play request
    // was.
    EXPECT_FALSE(loader.GetLoop());
    EXPECT_EQ(loader.GetPlayer()->Rate(), 1.0f);
    m_Clock.Advance(0.1);
    Pump();
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.1, 2e-3);
}

TEST_F(LoaderTest, RatesThroughTheComposition)
{
    AVFoundationMediaLoader& loader = OpenReady();
    loader.SetPlaybackRate(3.0f); // paused: only stored
    EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
    EXPECT_EQ(loader.GetPlayer()->Rate(), 0.0f);
    // A stored rate of 0 would leave playback standing still, so Play replaces it with 1, and the
    // getter shows the replacement.
    loader.SetPlaybackRate(0.0f);
    loader.Play(); // rate 0 plays at 1
    EXPECT_EQ(loader.GetPlaybackRate(), 1.0f);
    Pump();
    // At rate 1 this puts the media time at 0.1 s, the start of the seek window worked out below.
    m_Clock.Advance(0.1);
    // Rate 3: multiplier 4, player rate 0.75, the composition a quarter of the asset, and a seek to the
    // media time with 0.375 s of tolerance after it.
    loader.SetPlaybackRate(3.0f);
    EXPECT_EQ(loader.GetCompositionRateMultiplier(), 4);
    // The change stays open until the seek's completion runs in Pump; up to then the current time
    // is the seek's target and not the player's own position.
    EXPECT_TRUE(loader.IsChangingCompositionRateMultiplier());
    EXPECT_FLOAT_EQ(loader.GetPlayer()->Rate(), 0.75f);
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetComposition()->Duration()), 8 / 30.0 / 4, 1e-6);
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.1, 2e-3); // the pending media time
    Pump();
    EXPECT_FALSE(loader.IsChangingCompositionRateMultiplier());
    // The tolerant seek took the sync frame at 4/30 s inside [0.1, 0.475].
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 4 / 30.0, 2e-3);
    m_Clock.Advance(0.02); // 0.015 s of item time, 0.06 s of media
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 4 / 30.0 + 0.06, 2e-3);
    // Back to 1: the multiplier returns to 1.
    loader.SetPlaybackRate(1.0f);
    EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
    Pump();
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetComposition()->Duration()), 8 / 30.0, 1e-6);
    // Rate -2 keeps multiplier 1 with a second of tolerance before the target: from 0.2 s it lands
    // on the sync frame at 4/30 s.
    loader.SeekTo(CMTimeMakeWithSeconds(0.2, 600));
    Pump();
    loader.SetPlaybackRate(-2.0f);
    EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
    EXPECT_FLOAT_EQ(loader.GetPlayer()->Rate(), -2.0f);
    Pump();
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 4 / 30.0, 2e-3);
}

TEST_F(LoaderTest, LoopingEndAndStop)
{
    AVFoundationMediaLoader& loader = OpenReady();
    loader.SetLoop(true);
    EXPECT_TRUE(loader.GetLoop());
    loader.Play();
    Pump();
    for (int pass = 1; pass <= 2; ++pass)
    {
        // The clip lasts 8/30 s, about 0.267 s, so each step of 0.3 s from the start runs past the
        // end.
        m_Clock.Advance(0.3);
        // The result is ignored; the call is needed because moving the virtual clock alone does
        // not make the end noticed.
        loader.GetCurrentTime(); // the end is seen
        Pump();
        EXPECT_EQ(m_Events.Count("end"), static_cast<size_t>(pass));
        EXPECT_EQ(loader.GetPlayState(), 1);
        // The position is back at 0 after a loop, so the next pass again needs a full 0.3 s to
        // reach the end.
        EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.0, 2e-3);
    }
    loader.SetLoop(false);
    m_Clock.Advance(0.3);
    loader.GetCurrentTime();
    Pump();
    EXPECT_EQ(m_Events.Count("end"), 3u);
    // Without looping the end is still reported, as the third event, but the play state goes to 2
    // instead of staying at 1.
    EXPECT_EQ(loader.GetPlayState(), 2);
    // Stop clears a stored seek-completed callback before it runs.
    loader.SeekTo(CMTimeMakeWithSeconds(0.1, 600), true, &Events::Seeked, &m_Events, kCMTimeZero,
                  kCMTimeZero);
    // Stop must come before Pump: the seek's completion is still queued here, and pumping first
    // would deliver the callback.
    loader.Stop();
    Pump();
    EXPECT_EQ(m_Events.Count("seeked"), 0u);
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.0, 1e-3);
    // The same seek without a Stop delivers its callback, which shows that the zero count above
    // was due to Stop.
    loader.SeekTo(CMTimeMakeWithSeconds(0.1, 600), true, &Events::Seeked, &m_Events, kCMTimeZero,
                  kCMTimeZero);
    Pump();
    EXPECT_EQ(m_Events.Count("seeked"), 1u);
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 0.1, 2e-3);
    EXPECT_TRUE(loader.CanStep());
    loader.StepForwards();
    // 0.1 s is frame 3, so one step forward shows frame 4.
    EXPECT_EQ(FrameAt(CMTimeGetSeconds(loader.GetCurrentTime())), 4);
}

TEST_F(LoaderTest, RouteChangesAndStalls)
{
    AVFoundationMediaLoader& loader = OpenReady();
    // The two notifications differ only in the reason stored under the key, and only the first
    // kind may restart playback.
    NSDictionary unavailable{{"AVAudioSessionRouteChangeReasonKey", "2"}};
    NSDictionary other{{"AVAudioSessionRouteChangeReasonKey", "1"}};
    LogCapture capture;
    NSNotificationCenter::DefaultCenter().PostNotificationName(kAVAudioSessionRouteChangeNotification,
                                                               nullptr, unavailable);
    EXPECT_EQ(loader.GetPlayer()->Rate(), 0.0f); // paused: nothing
    loader.Play();
    Pump();
    m_Clock.Advance(0.05);
    NSNotificationCenter::DefaultCenter().PostNotificationName(kAVAudioSessionRouteChangeNotification,
                                                               nullptr, other);
    EXPECT_EQ(capture.Count("Restarting video playback after audio device change"), 0u);
    // Pausing the player directly goes round the loader, which still counts itself as playing;
    // that is what sets this notification apart from the first one, sent while the loader was
    // paused.
    loader.GetPlayer()->Pause(); // the device went away and the player stopped with it
    NSNotificationCenter::DefaultCenter().PostNotificationName(kAVAudioSessionRouteChangeNotification,
                                                               nullptr, unavailable);
    EXPECT_EQ(capture.Count("Restarting video playback after audio device change"), 1u);
    Pump();
    // Resumed at rate 1 through a seek with half a second of tolerance after 0.05 s: the sync frame at
    // 4/30 s.
    EXPECT_EQ(loader.GetPlayer()->Rate(), 1.0f);
    // The window runs from 0.05 s to 0.55 s, so the sync frame at 0 lies before it and the one at
    // 0.133 s is taken.
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 4 / 30.0, 2e-3);
    // A stall seeks exactly to where playback is.
    loader.Pause();
    NSNotificationCenter::DefaultCenter().PostNotificationName(kAVPlayerItemPlaybackStalledNotification,
                                                               loader.GetPlayerItem().get());
    // The message rounds 4/30 s, or 0.1333, to two decimals. The stall is handled although the
    // loader is paused.
    EXPECT_EQ(capture.Count("Video playback stalled at 0.13s. Forcing resume."), 1u);
    Pump();
    EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 4 / 30.0, 2e-3);
}

TEST_F(LoaderTest, StopOutputDropsBlocksAndDirectQueriesOutOfRange)
{
    AVFoundationMediaLoader& loader = OpenReady();
    int ran = 0;
    // One block is queued before StopOutput and one after it; the counter stays 0 only if the
    // first is dropped and the second refused.
    loader.UpdateQueueAdd([&]() { ++ran; });
    loader.StopOutput();
    EXPECT_TRUE(loader.IsTerminated());
    loader.UpdateQueueAdd([&]() { ++ran; });
    loader.UpdateQueueFlush();
    EXPECT_EQ(ran, 0);
    // No direct track: the getters answer 0 and no, the setters change nothing.
    loader.SetDirectAudioVolume(0.5f, 0);
    EXPECT_EQ(loader.GetDirectAudioVolume(0), 0.0f);
    EXPECT_FALSE(loader.GetDirectAudioMute(3));
    // The channel count comes from the clip's track and not from a direct output, so the mono tone
    // answers 1 for track 0, and a track that does not exist answers 0.
    EXPECT_EQ(loader.GetNumAudioChannels(0), 1);
    EXPECT_EQ(loader.GetNumAudioChannels(1), 0);
    EXPECT_EQ(loader.GetAudioLanguageCode(5), "");
}

TEST_F(LoaderTest, ErrorsFromOtherThreadsWaitForTheFlush)
{
    AVFoundationMediaLoader& loader = MakeLoader();
    // Joining at once means the report has surely been made when the log is checked, so an empty
    // log shows that it was queued and not merely late.
    std::thread([&]() { loader.ReportError("Error decoding %s\n%s", "a", "b"); }).join();
    EXPECT_TRUE(m_Events.log.empty());
    // An error reported on the main thread reaches the callback at once and so overtakes the
    // earlier one, which is logged only by the flush below.
    loader.ReportError("No video tracks found in %s", "c");
    EXPECT_EQ(m_Events.log, std::vector<std::string>{"error: No video tracks found in c"});
    loader.UpdateQueueFlush();
    EXPECT_EQ(m_Events.log.back(), "error: Error decoding a\nb");
}

// On the monotonic clock the keys load on the asset's thread, which also serves the archive's
// reads through the loader; the completion only queues a block, so readiness arrives through the
// main thread's flushes.
TEST(AVFoundationMediaLoaderThreads, ArchiveClipLoadsOnTheAssetThread)
{
    // The fixture would install the virtual clock, so this test does without it and first makes
    // sure that no earlier test left one in place.
    ASSERT_TRUE(IsEngineClockMonotonic());
    TemporaryDirectory folder;
    const std::string clip = Mp4Text();
    const std::string path = folder.Write("data.bin", std::string(10, 'x') + clip);
    // Declared outside the inner block so that the callback target outlives the loader.
    Events events;
    {
        PlayerPriv priv;
        AVFoundationMediaLoader loader(&priv, false);
        loader.SetReadyCallback(&Events::Ready, &events);
        loader.SetErrorCallback(&Events::Error, &events);
        ASSERT_TRUE(loader.OpenWithFile(core::string(path.c_str()), 10, static_cast<uint32_t>(clip.size())));
        // The deadline turns a hang into a failure instead of blocking the run, and a logged error
        // also ends the loop early.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!loader.IsReady() && events.log.empty() && std::chrono::steady_clock::now() < deadline)
        {
            loader.UpdateQueueFlush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Comparing the whole log rather than a flag puts the error's text in the failure message
        // if loading went wrong.
        EXPECT_EQ(events.log, std::vector<std::string>{"ready"});
        EXPECT_EQ(loader.GetWidth(), 128u);
        // Close while nothing waits: the provider goes under its lock.
        loader.Close();
        EXPECT_FALSE(loader.IsReady());
    }
    // The loader is already destroyed here, so completions left on the main loop run without it
    // and do not spill into a later test.
    while (NSRunLoop::Main().RunOnce())
    {
    }
    // The pool's timer is enabled in this test, so besides freeing the buffers this ends a trim
    // thread that their release may have started.
    ReadBufferPool::FreeIdleBuffers();
}
