/*
 * Tests the Linux media layer from time arithmetic and URLs through container decoding, asset
 * loading and playback to frame-by-frame reading, using small clips encoded in memory. The
 * pictures carry their own frame number in a strip at the bottom, so a test can tell which frame
 * it was handed. Assets get their bytes either from a loader delegate that serves a custom scheme
 * from threads, or from a file in a temporary directory. Asset, player and reader tests install a
 * virtual clock first, except the one that checks loading on a thread; under it loads finish in
 * place and time moves only when the test advances it. Seek completions still wait for the main
 * run loop, so those tests must drain it before looking at results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "PlatformDependent/Linux/AVFoundation/AVFoundation.h"
#include "PlatformDependent/Linux/AVFoundation/CMTime.h"
#include "PlatformDependent/Linux/AVFoundation/MediaDecoding.h"
#include "PlatformDependent/Linux/AVFoundation/Tests/SpoiledMovie.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
using videowriter::VideoContainer;
using videowriter::VideoDescription;

// The expected numbers throughout the tests rest on these values: 8 frames with a keyframe
// interval of 4 put sync frames at 0 and 4, and 30 frames a second, which is not set here, makes
// the clip 8/30 s long. Changing the size, count or interval means recomputing those expectations.
VideoDescription Clip(int frames = 8)
{
    VideoDescription d;
    d.width = 128;
    d.height = 96;
    d.frames = frames;
    d.keyframeInterval = 4;
    d.tone = true;
    return d;
}

// Encoded afresh by each test (a few milliseconds), so no test holds memory past its end.
std::vector<uint8_t> Mp4Bytes()
{
    return videowriter::EncodeVideo(Clip(), VideoContainer::kMp4);
}

// Four frames are enough here because the alpha test looks only at frame 2.
std::vector<uint8_t> MovAlphaBytes()
{
    return videowriter::EncodeVideo(Clip(4), VideoContainer::kMovAlpha);
}

// The frame number the picture's bottom strip spells (lowest bit in the leftmost of 16 cells).
int StripNumber(const std::vector<uint8_t>& bgra, int width, int height)
{
    // The strip is the bottom eighth of the picture and the sampled row lies near its middle, away
    // from edges that compression blurs. For 128x96 the strip is 12 rows high and the row is 96 -
    // 6 - 1 = 89.
    const int strip = std::max(2, height / 8);
    const int y = height - strip / 2 - 1;
    int number = 0;
    for (int cell = 0; cell < 16; ++cell)
    {
        // Samples the centre of the cell. At width 128 a cell is 8 pixels wide, so cell 0 is read
        // at x = 4 and cell 1 at x = 12.
        const int x = cell * width / 16 + width / 32;
        const uint8_t green = bgra[(static_cast<size_t>(y) * width + x) * 4 + 1];
        // A threshold at mid-scale absorbs the colour error of lossy coding. Frame 6 is binary
        // 110, so cells 1 and 2 read bright and the sum is 2 + 4.
        if (green > 128)
            number |= 1 << cell;
    }
    return number;
}

// Declare this before any asset, player or folder in a test. Locals are destroyed in reverse
// order, so the clock then outlives them, and work they leave on the main run loop still runs
// under virtual time.
struct ScopedVirtualClock
{
    VirtualClock clock;
    ScopedVirtualClock() { clock.Install(); }
    ~ScopedVirtualClock()
    {
        // Empties the queue before the clock is uninstalled; otherwise blocks queued by one test
        // would run in a later one, on a different clock.
        while (NSRunLoop::Main().RunOnce())
        {
        }
        clock.Uninstall();
    }
};

// Runs a fixed number of turns instead of looping until the queue is empty, so work that keeps
// queueing more work cannot hang a test. Callbacks queued by a seek have run once this returns.
void DrainMainRunLoop()
{
    for (int i = 0; i < 8; ++i)
        NSRunLoop::Main().RunOnce();
}
} // namespace

// ---- Media times ----

TEST(CMTime, ArithmeticCompareAndConversion)
{
    // The order field is the expected sign of comparing a with b; the loop also compares b with a
    // and expects the opposite sign.
    struct Case
    {
        CMTime a, b;
        double sum, difference;
        int order;
    };
    // The pairs have different timescales, so a comparison of raw values would go wrong: 10/2 and
    // 5/1 are both 5 s and must compare equal. The last pair mixes a negative time with a
    // timescale of a billion, where a common scale has to be found without losing the nanosecond.
    const Case cases[] = {
        {CMTimeMake(1, 2), CMTimeMake(1, 3), 5.0 / 6.0, 1.0 / 6.0, 1},
        {CMTimeMake(10, 2), CMTimeMake(5, 1), 10.0, 0.0, 0},
        {CMTimeMake(-3, 600), CMTimeMake(1, 1000000000), -0.005 + 1e-9, -0.005 - 1e-9, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(CMTimeGetSeconds(CMTimeAdd(c.a, c.b)), c.sum, 1e-9);
        EXPECT_NEAR(CMTimeGetSeconds(CMTimeSubtract(c.a, c.b)), c.difference, 1e-9);
        EXPECT_EQ(CMTimeCompare(c.a, c.b), c.order);
        EXPECT_EQ(CMTimeCompare(c.b, c.a), -c.order);
    }
    // Infinities and invalid times.
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeAdd(kCMTimePositiveInfinity, CMTimeMake(1, 1))));
    // Infinity minus infinity has no meaningful value, so the result is invalid, not zero. An
    // invalid operand likewise makes the whole sum invalid.
    EXPECT_FALSE(CMTimeIsValid(CMTimeSubtract(kCMTimePositiveInfinity, kCMTimePositiveInfinity)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeAdd(kCMTimeInvalid, CMTimeMake(1, 1))));
    // Comparison orders even the special values: an invalid time sorts below negative infinity,
    // and positive infinity sorts above the largest finite time.
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeNegativeInfinity), -1);
    EXPECT_EQ(CMTimeCompare(kCMTimePositiveInfinity, CMTimeMake(INT64_MAX, 1)), 1);
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_EQ(CMTimeGetSeconds(kCMTimePositiveInfinity), std::numeric_limits<double>::infinity());
    // Overflow becomes an infinity, not a wrapped value.
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeAdd(CMTimeMake(INT64_MAX, 1), CMTimeMake(1, 1))));
    // Converting to 1000 ticks a second multiplies the value by 1000, which does not fit in 64
    // bits when it starts at half the maximum.
    EXPECT_TRUE(CMTimeIsPositiveInfinity(CMTimeConvertScale(CMTimeMake(INT64_MAX / 2, 1), 1000)));
    // Seconds at a scale round to the nearest tick.
    CMTime t = CMTimeMakeWithSeconds(0.375, 600);
    // 0.375 s at 600 ticks a second is exactly 225 ticks, while a third of a second at 10 ticks is
    // 3.33 and becomes 3.
    EXPECT_EQ(t.value, 225);
    EXPECT_EQ(t.timescale, 600);
    EXPECT_EQ(CMTimeMakeWithSeconds(1.0 / 3.0, 10).value, 3);
    // Seconds that are not a number give an invalid time, but seconds too large for the tick count
    // saturate to the infinity of the same sign. A timescale of zero is invalid as well.
    EXPECT_FALSE(CMTimeIsValid(CMTimeMakeWithSeconds(std::nan(""), 600)));
    EXPECT_TRUE(CMTimeIsNegativeInfinity(CMTimeMakeWithSeconds(-1e300, 600)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeMake(1, 0)));
    // 10/2 is 5 s, so half of it is 2.5 s; scaling works on the time and not on the timescale.
    EXPECT_EQ(CMTimeGetSeconds(CMTimeMultiplyByFloat64(CMTimeMake(10, 2), 0.5)), 2.5);
    EXPECT_EQ(CMTimeConvertScale(CMTimeMake(1, 3), 600).value, 200);
}

TEST(NSURL, SchemesAndPaths)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* path;
    };
    // A scheme has to start with a letter, so "1abc:" is left as part of the path and the scheme
    // stays empty. The scheme is lower-cased for comparison, while absoluteString keeps the text
    // as it was given, capitals included.
    const Case cases[] = {
        {"http://host/a.mp4", "http", "host/a.mp4"},
        {"HTTPS://host/a.mp4", "https", "host/a.mp4"},
        {"file:///data/clip.mov", "file", "/data/clip.mov"},
        {"ruvedozave://clip.mp4", "ruvedozave", "clip.mp4"},
        {"/abs/clip.mp4", "", "/abs/clip.mp4"},
        {"relative/clip.mp4", "", "relative/clip.mp4"},
        {"1abc:not-a-scheme", "", "1abc:not-a-scheme"},
    };
    for (const Case& c : cases)
    {
        auto url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(url->absoluteString, c.text);
    }
    // Empty text makes no URL at all, so callers get null and not a URL with empty fields.
    EXPECT_FALSE(NSURL::URLWithString(""));
    auto file = NSURL::FileURLWithPath("x/y.mp4");
    EXPECT_EQ(file->scheme, "file");
    EXPECT_EQ(file->path.front(), '/');
    EXPECT_EQ(file->absoluteString, "file://" + file->path);
}

// ---- Reading and decoding ----

TEST(MediaContainer, Mp4TracksAndEveryFrame)
{
    std::string error;
    auto container = MediaContainer::Open(MakeMediaMemorySource(Mp4Bytes()), error);
    ASSERT_TRUE(container) << error;
    const auto& tracks = container->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The order of the tracks in the container is not assumed; whichever of the two is not the
    // video must be the audio.
    const MediaTrackInfo* video = tracks[0].video ? &tracks[0] : &tracks[1];
    const MediaTrackInfo* audio = tracks[0].video ? &tracks[1] : &tracks[0];
    EXPECT_EQ(video->width, 128);
    EXPECT_EQ(video->height, 96);
    EXPECT_EQ(video->mediaSubType, FourCC("1cva")); // stored least significant byte first
    EXPECT_NEAR(video->nominalFrameRate, 30.0, 1e-6);
    EXPECT_FALSE(video->hasAlpha);
    EXPECT_TRUE(audio->audio);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_FALSE(audio->refused);

    // The decoder is asked for by track index, and the pointer difference turns the chosen entry
    // back into that index.
    size_t videoIndex = static_cast<size_t>(video - tracks.data());
    auto decoder = container->CreateVideoDecoder(videoIndex, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->FrameTimes().size(), 8u);
    // With a sync frame at 0 and another at 4, at least two are expected. Without the second one
    // the jumps below would not exercise seeking to a later sync frame.
    ASSERT_GE(decoder->KeyFrameTimes().size(), 2u);
    // Forward, then backward and jumping: each time shows the frame that starts at or before it.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 2, 6, 0, 7, 3};
    for (int frame : order)
    {
        MediaVideoFrame picture;
        // The extra 0.01 s puts the request inside the frame, clear of rounding at its start.
        // Frame 2 covers 0.0667 to 0.1 s and is asked for at 0.0767 s; the reported time must
        // still be the frame's own start.
        ASSERT_TRUE(decoder->FrameAt(frame / 30.0 + 0.01, picture, error)) << error;
        ASSERT_EQ(picture.width, 128);
        ASSERT_EQ(picture.height, 96);
        EXPECT_EQ(StripNumber(picture.bgra, 128, 96), frame);
        EXPECT_NEAR(picture.time, frame / 30.0, 1e-6);
        // The clip has no alpha, so the fourth byte of a BGRA pixel must come out fully opaque.
        EXPECT_EQ(picture.bgra[3], 255);
    }
    // Past the end shows the last frame, before the start the first.
    MediaVideoFrame last, first;
    ASSERT_TRUE(decoder->FrameAt(100.0, last, error));
    EXPECT_EQ(StripNumber(last.bgra, 128, 96), 7);
    ASSERT_TRUE(decoder->FrameAt(-1.0, first, error));
    EXPECT_EQ(StripNumber(first.bgra, 128, 96), 0);
}

TEST(MediaContainer, AacToneMatchesTheFormula)
{
    std::string error;
    auto container = MediaContainer::Open(MakeMediaMemorySource(Mp4Bytes()), error);
    ASSERT_TRUE(container) << error;
    // The clip has exactly one audio and one video track, so if the first is not audio the second
    // is.
    size_t audioIndex = container->Tracks()[0].audio ? 0 : 1;
    auto decoder = container->CreateAudioDecoder(audioIndex, error);
    ASSERT_TRUE(decoder) << error;
    std::vector<std::vector<float>> planes;
    int64_t got = decoder->Read(4096, planes, error);
    ASSERT_EQ(got, 4096) << error;
    ASSERT_EQ(planes.size(), 1u);
    // The tone is 0.5 * sin(2 pi 440 t); compare its power, past the encoder's start.
    double power = 0;
    // Power is compared instead of single samples because it hardly depends on the phase, which
    // codec delay may shift. Skipping the first 1024 samples leaves 4096 - 1024 = 3072 to average.
    for (int i = 1024; i < 4096; ++i)
        power += planes[0][static_cast<size_t>(i)] * planes[0][static_cast<size_t>(i)];
    power /= 3072;
    // A sine of amplitude 0.5 has mean square 0.5 * 0.5 / 2 = 0.125. The margin allows for coding
    // loss and for the window not being a whole number of periods.
    EXPECT_NEAR(power, 0.125, 0.02);
    // A seek repositions: reading from 0.1 s gives the same samples as reading on to 0.1 s.
    ASSERT_TRUE(decoder->Seek(0.0, error));
    // At 44100 samples a second, 8820 samples are 0.2 s and sample 4410 is the one at 0.1 s, so
    // from01[i] should match from0[4410 + i]. Both reads start with a seek, so neither depends on
    // where the earlier read stopped.
    std::vector<std::vector<float>> from0;
    ASSERT_EQ(decoder->Read(8820, from0, error), 8820);
    ASSERT_TRUE(decoder->Seek(0.1, error));
    std::vector<std::vector<float>> from01;
    ASSERT_EQ(decoder->Read(1000, from01, error), 1000);
    double worst = 0;
    for (int i = 0; i < 1000 && 4410 + i < 8820; ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(from01[0][static_cast<size_t>(i)] -
                                                              from0[0][static_cast<size_t>(4410 + i)])));
    // The match is approximate because an AAC decoder that starts in mid-stream need not rebuild
    // the samples bit for bit; an offset of several samples would still exceed this bound on a 440
    // Hz tone.
    EXPECT_LT(worst, 0.05);
}

TEST(MediaContainer, ProResAlphaKeepsTheRamp)
{
    std::string error;
    auto container = MediaContainer::Open(MakeMediaMemorySource(MovAlphaBytes()), error);
    ASSERT_TRUE(container) << error;
    size_t videoIndex = container->Tracks()[0].video ? 0 : 1;
    const MediaTrackInfo& video = container->Tracks()[videoIndex];
    EXPECT_EQ(video.codecName, "prores");
    EXPECT_TRUE(video.hasAlpha);
    auto decoder = container->CreateVideoDecoder(videoIndex, error);
    ASSERT_TRUE(decoder) << error;
    MediaVideoFrame picture;
    // The time is exactly the start of frame 2, so the frame that begins at the requested time
    // must be the one shown.
    ASSERT_TRUE(decoder->FrameAt(2 / 30.0, picture, error)) << error;
    EXPECT_EQ(StripNumber(picture.bgra, 128, 96), 2);
    // Reads alpha in row 10, well above the number strip, which starts at row 84. The ramp falls
    // from 255 at the left edge to 0 at x = 127; at x = 64 integer division gives 255 - 128 = 127.
    auto alphaAt = [&](int x)
    { return static_cast<int>(picture.bgra[(static_cast<size_t>(10) * 128 + x) * 4 + 3]); };
    EXPECT_NEAR(alphaAt(0), 255, 2);
    EXPECT_NEAR(alphaAt(64), 255 - 64 * 255 / 127, 3);
    EXPECT_NEAR(alphaAt(127), 0, 2);
}

TEST(MediaContainer, BadBytesFailWithAMessage)
{
    std::vector<uint8_t> noise(4096);
    // A fixed starting state makes the noise identical on each run, so a failure can be repeated.
    // The top byte is taken because the low bits of such a generator have short periods.
    uint32_t state = 12345;
    for (uint8_t& b : noise)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    const std::vector<uint8_t> mp4 = Mp4Bytes();
    const std::vector<uint8_t> half(mp4.begin(), mp4.begin() + static_cast<std::ptrdiff_t>(mp4.size() / 2));
    std::vector<uint8_t> corrupt = mp4;
    // The first half stays whole and every seventh byte of the second half is changed. XOR with a
    // nonzero value always alters the byte, so none of these writes is a no-op.
    for (size_t i = corrupt.size() / 2; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5a;
    const std::vector<uint8_t>* inputs[] = {&noise, &half, &corrupt};
    for (const std::vector<uint8_t>* input : inputs)
    {
        std::string error;
        auto container = MediaContainer::Open(MakeMediaMemorySource(*input), error);
        // Damaged input has no single right outcome: opening may fail, but then with a message, or
        // it may succeed and leave the failure to the decoder or to a single frame. The test also
        // checks that none of these paths crashes.
        if (!container)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        for (size_t t = 0; t < container->Tracks().size(); ++t)
        {
            if (!container->Tracks()[t].video)
                continue;
            auto decoder = container->CreateVideoDecoder(t, error);
            if (!decoder)
                continue;
            MediaVideoFrame picture;
            for (int f = 0; f < 8; ++f)
            {
                if (decoder->FrameAt(f / 30.0, picture, error))
                {
                    // Whatever the damaged stream claims about its size, a frame that is handed
                    // out must have a buffer that matches its own width and height at 4 bytes a
                    // pixel, since readers index it by those.
                    EXPECT_EQ(picture.bgra.size(), static_cast<size_t>(picture.width) * picture.height * 4);
                }
            }
        }
    }
    // Empty input is the one case with a fixed outcome: there is nothing to parse, so opening must
    // fail and say why.
    std::string error;
    EXPECT_FALSE(MediaContainer::Open(MakeMediaMemorySource({}), error));
    EXPECT_FALSE(error.empty());
}

TEST(MediaContainer, PicturesAboveTheLimitAreRefused)
{
    // The stored picture size of the MP4's sample entry, raised past the limit.
    struct Case
    {
        uint16_t width, height;
    };
    // Only one side exceeds the limit in each case, so a check that looked at just the width or
    // just the height would be caught.
    const Case cases[] = {{kMediaMaxPictureSide + 8, 96}, {128, kMediaMaxPictureSide + 8}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Mp4Bytes();
        const char* stsd = "stsd";
        // The search for "avc1" starts at "stsd" because the same four letters can also appear
        // earlier in the file, as a brand in its header; patching there would leave the picture
        // size untouched.
        auto at = std::search(bytes.begin(), bytes.end(), stsd, stsd + 4);
        ASSERT_NE(at, bytes.end());
        const char* avc1 = "avc1";
        auto entry = std::search(at, bytes.end(), avc1, avc1 + 4);
        ASSERT_NE(entry, bytes.end());
        // Counted from the "avc1" type code: 4 bytes of type, 6 reserved, 2 of data reference
        // index and 16 predefined or reserved make 28. Width and then height follow as 16-bit
        // big-endian numbers, so 8200 (0x2008) is written as 0x20, 0x08.
        size_t widthAt = static_cast<size_t>(entry - bytes.begin()) + 28;
        bytes[widthAt] = static_cast<uint8_t>(c.width >> 8);
        bytes[widthAt + 1] = static_cast<uint8_t>(c.width);
        bytes[widthAt + 2] = static_cast<uint8_t>(c.height >> 8);
        bytes[widthAt + 3] = static_cast<uint8_t>(c.height);
        std::string error;
        auto container = MediaContainer::Open(MakeMediaMemorySource(bytes), error);
        if (container)
        {
            // The decoder's own size took the place of the stored one: still within the limit.
            for (const MediaTrackInfo& track : container->Tracks())
                if (track.video)
                {
                    EXPECT_LE(track.width, kMediaMaxPictureSide);
                    EXPECT_LE(track.height, kMediaMaxPictureSide);
                }
            // Opening the container at all fails the test, whatever sizes its tracks report; the
            // checks above only show which size it settled on.
            ADD_FAILURE() << "the stored size was not seen";
        }
        else
            EXPECT_NE(error.find("8192"), std::string::npos) << error;
    }
}

// ---- Resource loading ----

namespace
{
// Serves a byte vector from a thread of its own, recording each request.
class MemoryLoaderDelegate : public AVAssetResourceLoaderDelegate
{
public:
    explicit MemoryLoaderDelegate(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    // The serving threads use m_Bytes through this, so they must be joined before the members are
    // destroyed. Threads are kept until here and not joined one by one as requests finish.
    ~MemoryLoaderDelegate() override
    {
        for (std::thread& t : m_Threads)
            t.join();
    }
    bool ShouldWaitForLoadingOfRequestedResource(
        AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        // A declined request is neither recorded nor given a thread; returning false tells the
        // loader that nobody will answer it.
        if (decline)
            return false;
        // Covers ranges, informationAsked and m_Threads together. A test that reads the records
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(m_Mutex);
        ranges.emplace_back(request->DataRequest()->RequestedOffset(),
                            request->DataRequest()->RequestedLength());
        // Adds one when the request asks for content information and nothing otherwise, so the
        // total counts information requests, not all requests.
        informationAsked += request->ContentInformationRequest() != nullptr;
        // The lambda holds its own reference to the request, which keeps it alive until the thread
        // has finished it, even if the loader lets go earlier.
        m_Threads.emplace_back(
            [this, request]()
            {
                if (auto* info = request->ContentInformationRequest())
                {
                    info->contentLength = static_cast<int64_t>(m_Bytes.size());
                    info->byteRangeAccessSupported = true;
                    info->contentType = "public.mpeg-4";
                }
                auto* data = request->DataRequest();
                int64_t offset = data->RequestedOffset();
                // Requests that carry an information request are still answered, so the failure
                // hits a plain data read after the size is known and not the first contact.
                if (failReads && request->ContentInformationRequest() == nullptr)
                {
                    request->FinishLoadingWithError(-1);
                    return;
                }
                // Clips the answer to the bytes that exist: a request for 200 bytes at 900 of 1000
                // gets 100. One that starts at or past the end gets no data and is simply
                // finished.
                int64_t end =
                    std::min<int64_t>(offset + data->RequestedLength(), static_cast<int64_t>(m_Bytes.size()));
                if (offset < end)
                    data->RespondWithData(m_Bytes.data() + offset, static_cast<size_t>(end - offset));
                request->FinishLoading();
            });
        return true;
    }

    // Set from the test before loading begins. They are atomic because failReads is read on the
    // serving threads without the mutex.
    std::atomic<bool> decline{false}, failReads{false};
    std::mutex m_Mutex;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    int informationAsked = 0;

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<std::thread> m_Threads;
};
} // namespace

TEST(AVURLAsset, CustomSchemeReadsThroughTheResourceLoader)
{
    ScopedVirtualClock clock;
    struct Case
    {
        bool decline, failReads, loaded;
    };
    // One case succeeds, one has the delegate turn the requests down, and one lets it accept them
    // and then fail the reads. Both failures must end in a status other than loaded, with an error
    // text.
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        MemoryLoaderDelegate delegate(Mp4Bytes());
        delegate.decline = c.decline;
        delegate.failReads = c.failReads;
        auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ruvedozave://clip.mp4"), true);
        // The loader is given a plain pointer, so it is cleared again before the delegate's scope
        // ends on both paths through the loop.
        asset->ResourceLoader().SetDelegate(&delegate);
        bool completed = false;
        asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable", "duration"},
                                               [&]() { completed = true; });
        EXPECT_TRUE(completed); // in place on the virtual clock
        std::string error;
        EXPECT_EQ(asset->StatusOfValueForKey("tracks", &error) == AVKeyValueStatusLoaded, c.loaded) << error;
        if (!c.loaded)
        {
            EXPECT_FALSE(error.empty());
            EXPECT_FALSE(asset->IsPlayable());
            asset->ResourceLoader().SetDelegate(nullptr);
            continue;
        }
        EXPECT_TRUE(asset->IsPlayable());
        EXPECT_EQ(asset->TracksWithMediaType(kAVMediaTypeVideo).size(), 1u);
        // Eight frames at 30 a second.
        EXPECT_NEAR(CMTimeGetSeconds(asset->Duration()), 8 / 30.0, 1e-6);
        std::lock_guard<std::mutex> lock(delegate.m_Mutex);
        // The size and type are asked for once and then reused, however many reads the load takes.
        EXPECT_EQ(delegate.informationAsked, 1);
        // The clip is encoded again just for its size, which relies on the encoder giving the same
        // length for the same description.
        const int64_t size = static_cast<int64_t>(Mp4Bytes().size());
        // No request may reach past the end or ask for nothing, so the loader has to clip its
        // reads to the size the delegate reported.
        for (auto [offset, length] : delegate.ranges)
        {
            EXPECT_GE(offset, 0);
            EXPECT_GT(length, 0);
            EXPECT_LE(offset + length, size);
        }
        asset->ResourceLoader().SetDelegate(nullptr);
    }
}

TEST(AVURLAsset, KeysOfFilesHttpAndUnknownNames)
{
    ScopedVirtualClock clock;
    // An http address ends in a failed status instead of a wait for the network. The completion
    // callback may be null, as here, and the status can be read right away because the load runs
    // in place.
    auto http = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("http://example.invalid/a.mp4"), true);
    http->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
    EXPECT_EQ(http->StatusOfValueForKey("tracks", nullptr), AVKeyValueStatusFailed);
    auto missing = AVURLAsset::URLAssetWithURL(NSURL::FileURLWithPath("/nonexistent/clip.mp4"), true);
    missing->LoadValuesAsynchronouslyForKeys({"tracks", "bogus"}, nullptr);
    EXPECT_EQ(missing->StatusOfValueForKey("tracks", nullptr), AVKeyValueStatusFailed);
    // A key name the asset does not know fails when it is asked for, while "duration", a known key
    // that was not requested, stays unknown. Unknown therefore means not loaded yet, not
    // unsupported.
    EXPECT_EQ(missing->StatusOfValueForKey("bogus", nullptr), AVKeyValueStatusFailed);
    EXPECT_EQ(missing->StatusOfValueForKey("duration", nullptr), AVKeyValueStatusUnknown);
}

TEST(AVURLAsset, LoadsOnAThreadOnTheMonotonicClock)
{
    // No virtual clock is installed here, and a test that left one behind would make the load run
    // in place and defeat the check, so this is asserted first.
    ASSERT_TRUE(IsEngineClockMonotonic());
    MemoryLoaderDelegate delegate(Mp4Bytes());
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ruvedozave://clip.mp4"), true);
    asset->ResourceLoader().SetDelegate(&delegate);
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    std::thread::id completionThread;
    asset->LoadValuesAsynchronouslyForKeys({"tracks"},
                                           [&]()
                                           {
                                               std::lock_guard<std::mutex> lock(mutex);
                                               completed = true;
                                               completionThread = std::this_thread::get_id();
                                               done.notify_all();
                                           });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a completion that arrives before the wait begins, when the notification
    // would be missed. The long limit only bounds a hang; a normal load ends the wait at once.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&]() { return completed; }));
    // Shows that the completion runs on a thread other than the caller's when the clock is real,
    // so callers must guard what it touches.
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    lock.unlock();
    // Released by hand while the mutex, the condition variable and the flag captured by the
    // callback still exist. Left to scope exit, those would be destroyed before the asset.
    asset.reset();
}

// ---- Items, outputs and players ----

namespace
{
// An asset served from memory, wrapped in an item with a player and a video output. It needs a
// virtual clock installed beforehand, since the constructor uses the loaded duration without
// waiting for the load.
struct PlayerRig
{
    std::shared_ptr<AVURLAsset> asset;
    std::shared_ptr<AVPlayerItem> item;
    std::shared_ptr<AVPlayer> player;
    std::shared_ptr<AVPlayerItemVideoOutput> output;
    // As the last member this is destroyed first, while the asset is still there; the destructor
    // therefore has to detach it from the asset's loader beforehand.
    std::unique_ptr<MemoryLoaderDelegate> delegate;

    explicit PlayerRig(const std::vector<uint8_t>& bytes, bool composition = false)
    {
        delegate = std::make_unique<MemoryLoaderDelegate>(bytes);
        asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ruvedozave://clip"), true);
        asset->ResourceLoader().SetDelegate(delegate.get());
        asset->LoadValuesAsynchronouslyForKeys({"tracks", "duration", "playable"}, nullptr);
        std::shared_ptr<AVAsset> played = asset;
        if (composition)
        {
            // The insert reads the asset's duration, so it has to come after the load above. The
            // composition then holds the whole clip, starting at zero.
            auto c = AVMutableComposition::Composition();
            c->InsertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->Duration()), asset, kCMTimeZero);
            played = c;
        }
        item = AVPlayerItem::PlayerItemWithAsset(played);
        player = AVPlayer::PlayerWithPlayerItem(item);
        output = AVPlayerItemVideoOutput::WithPixelBufferAttributes({});
        item->AddOutput(output);
    }
    ~PlayerRig()
    {
        // Takes the item off the player before the delegate is detached, so playback has ended by
        // the time the bytes can no longer be read.
        player->ReplaceCurrentItemWithPlayerItem(nullptr);
        asset->ResourceLoader().SetDelegate(nullptr);
    }
    int FrameOnShow()
    {
        CMTime shown;
        auto buffer = output->CopyPixelBufferForItemTime(player->CurrentTime(), &shown);
        // Returns -1 when there is no picture, a value the strip cannot spell: its 16 cells give 0
        // to 65535.
        if (!buffer)
            return -1;
        return StripNumber(buffer->bytes, static_cast<int>(buffer->width), static_cast<int>(buffer->height));
    }
};
} // namespace

TEST(AVPlayer, PlaysOnTheEngineClockAndPostsTheEndOnce)
{
    ScopedVirtualClock clock;
    PlayerRig rig(Mp4Bytes());
    ASSERT_EQ(rig.item->Status(), AVPlayerItemStatusReadyToPlay) << rig.item->ErrorDescription();
    // Stepping needs an enabled video track.
    EXPECT_TRUE(rig.item->CanStepForward());
    // A copy taken before the tracks are switched off. The second loop restores the enabled flags
    // from it, so it must not be fetched again after the change.
    const std::vector<AVPlayerItemTrack> tracks = rig.item->Tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].assetTrack.mediaType == kAVMediaTypeVideo)
            rig.item->SetTrackEnabled(i, false);
    EXPECT_FALSE(rig.item->CanStepForward());
    for (size_t i = 0; i < tracks.size(); ++i)
        rig.item->SetTrackEnabled(i, tracks[i].enabled);
    EXPECT_TRUE(rig.item->CanStepForward());
    int ends = 0;
    uint64_t token = NSNotificationCenter::DefaultCenter().AddObserver(
        kAVPlayerItemDidPlayToEndTimeNotification, rig.item.get(), [&](const NSNotification&) { ++ends; });
    // A picture is available before playback starts, and it is the first frame.
    EXPECT_EQ(rig.FrameOnShow(), 0);
    rig.player->Play();
    struct Step
    {
        double advance;
        float rate;
        int frame;
    };
    // 30 fps: after 0.11 s frame 3; at rate 2 another 0.05 s is 0.1 s of media (frame 6).
    const Step steps[] = {{0.11, 1.0f, 3}, {0.05, 2.0f, 6}, {0.0, 1.0f, 6}, {1.0, 1.0f, 7}};
    for (const Step& step : steps)
    {
        // The rate is set before the clock moves, so the whole advance counts at the new rate. The
        // third step advances by nothing and shows that changing the rate alone does not shift the
        // position.
        rig.player->SetRate(step.rate);
        clock.clock.Advance(step.advance);
        EXPECT_EQ(rig.FrameOnShow(), step.frame) << step.advance;
    }
    // The last step would run far past the end at 8/30 s. The time is held there, the last frame
    // stays on show and one notification is posted.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(rig.player->Rate(), 0.0f); // the pause action at the end
    EXPECT_NEAR(CMTimeGetSeconds(rig.player->CurrentTime()), 8 / 30.0, 1e-3);
    // Another second on the clock with the rate at zero must neither move the time nor post the
    // end again.
    clock.clock.Advance(1.0);
    rig.player->CurrentTime();
    EXPECT_EQ(ends, 1);
    // Backwards from the end.
    rig.player->SetRate(-1.0f);
    clock.clock.Advance(0.11); // 8/30 - 0.11 s is within frame 4
    EXPECT_EQ(rig.FrameOnShow(), 4);
    // The observer's callback refers to the local counter, so it has to be removed before that
    // counter goes out of scope.
    NSNotificationCenter::DefaultCenter().RemoveObserver(token);
}

TEST(AVPlayer, SeeksWithTolerancesAndCompletions)
{
    ScopedVirtualClock clock;
    PlayerRig rig(Mp4Bytes());
    ASSERT_EQ(rig.item->Status(), AVPlayerItemStatusReadyToPlay);
    struct Case
    {
        double target, before, after;
        double landing;
    };
    // Sync frames at 0 and 4/30 (every fourth frame).
    const Case cases[] = {
        {0.1, 0, 0, 0.1},          {0.1, 0.375, 0, 0.0},
        {0.1, 0.0, 1.0, 4 / 30.0}, {0.2, INFINITY, INFINITY, 4 / 30.0},
        {5.0, 0, 0, 8 / 30.0},
    };
    for (const Case& c : cases)
    {
        std::vector<bool> results;
        // An unlimited tolerance is passed as the infinite media time, since infinity is not a
        // number of ticks at a scale of 600.
        auto tolerance = [](double s)
        { return std::isinf(s) ? kCMTimePositiveInfinity : CMTimeMakeWithSeconds(s, 600); };
        rig.player->SeekToTime(CMTimeMakeWithSeconds(c.target, 600), tolerance(c.before), tolerance(c.after),
                               [&](bool finished) { results.push_back(finished); });
        EXPECT_TRUE(results.empty()); // the completion runs on the main run loop
        DrainMainRunLoop();
        // Exactly one call is expected for each seek: none before the loop is drained and no
        // second one after it.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0]);
        EXPECT_NEAR(CMTimeGetSeconds(rig.player->CurrentTime()), c.landing, 2e-3)
            << c.target << " " << c.before;
    }
    // A later seek finishes an earlier one with false.
    std::vector<std::pair<int, bool>> results;
    rig.player->SeekToTime(CMTimeMakeWithSeconds(0.1, 600), kCMTimeZero, kCMTimeZero,
                           [&](bool f) { results.emplace_back(1, f); });
    rig.player->SeekToTime(CMTimeMakeWithSeconds(0.2, 600), kCMTimeZero, kCMTimeZero,
                           [&](bool f) { results.emplace_back(2, f); });
    DrainMainRunLoop();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], std::make_pair(1, false));
    EXPECT_EQ(results[1], std::make_pair(2, true));
    // 0.2 s is the start of frame 6, which shows that the second target won.
    EXPECT_EQ(rig.FrameOnShow(), 6);
    // Stepping pauses and moves frame by frame, held at the ends.
    rig.player->Play();
    // Two back from frame 6 gives 4. The later steps of +10 and -100 overshoot and stop at frames
    // 7 and 0 without wrapping round or failing.
    rig.player->StepByCount(-2);
    EXPECT_EQ(rig.player->Rate(), 0.0f);
    EXPECT_EQ(rig.FrameOnShow(), 4);
    rig.player->StepByCount(10);
    EXPECT_EQ(rig.FrameOnShow(), 7);
    rig.player->StepByCount(-100);
    EXPECT_EQ(rig.FrameOnShow(), 0);
}

TEST(AVPlayerItemVideoOutput, NewPicturesOnlyWhenTheFrameChanges)
{
    ScopedVirtualClock clock;
    PlayerRig rig(Mp4Bytes());
    // Nothing has been copied yet, so even the picture at time zero counts as new.
    EXPECT_TRUE(rig.output->HasNewPixelBufferForItemTime(CMTimeMakeWithSeconds(0.0, 600)));
    CMTime shown;
    auto buffer = rig.output->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.05, 600), &shown);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->pixelFormat, FourCC("BGRA"));
    EXPECT_EQ(buffer->bytes.size(), 128u * 96u * 4u);
    // The time handed back is the start of the frame and not the time asked for: 0.05 s lies in
    // frame 1, which begins at 1/30 s.
    EXPECT_NEAR(CMTimeGetSeconds(shown), 1 / 30.0, 2e-3);
    // New is judged against the last picture copied. 0.06 s is still in frame 1, which ends at
    // 0.0667 s, while 0.07 s is already in frame 2.
    EXPECT_FALSE(rig.output->HasNewPixelBufferForItemTime(CMTimeMakeWithSeconds(0.06, 600)));
    EXPECT_TRUE(rig.output->HasNewPixelBufferForItemTime(CMTimeMakeWithSeconds(0.07, 600)));
    // A removed output hands out nothing; other formats are refused.
    rig.item->RemoveOutput(rig.output);
    EXPECT_FALSE(rig.output->CopyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.0, 600), nullptr));
    AVPixelBufferAttributes other;
    other.pixelFormat = FourCC("420v");
    EXPECT_FALSE(AVPlayerItemVideoOutput::WithPixelBufferAttributes(other));
}

TEST(AVMutableComposition, ScaledTimeShowsTheSourceFaster)
{
    ScopedVirtualClock clock;
    PlayerRig rig(Mp4Bytes(), true);
    ASSERT_EQ(rig.item->Status(), AVPlayerItemStatusReadyToPlay) << rig.item->ErrorDescription();
    // The item hands back the very composition it plays, so scaling it here changes the duration
    // of an item that already exists.
    auto composition = std::dynamic_pointer_cast<AVMutableComposition>(rig.item->Asset());
    ASSERT_TRUE(composition);
    CMTime full = composition->Duration();
    // Squeezes the 8/30 s of source into 4/30 s, so the source runs twice as fast while the
    // player's rate stays at 1.
    composition->ScaleTimeRange(CMTimeRangeMake(kCMTimeZero, full), CMTimeMultiplyByFloat64(full, 0.5));
    EXPECT_NEAR(CMTimeGetSeconds(rig.item->Duration()), 4 / 30.0, 1e-3);
    rig.player->Play();
    clock.clock.Advance(0.05); // 0.1 s of the source
    // 0.1 s of source is the very start of frame 3, so the mapping from composition time to source
    // time has no room for error: a result slightly short could show frame 2.
    EXPECT_EQ(rig.FrameOnShow(), 3);
    // Scaling a range other than the whole is refused.
    composition->ScaleTimeRange(CMTimeRangeMake(kCMTimeZero, full), full);
    EXPECT_NEAR(CMTimeGetSeconds(rig.item->Duration()), 4 / 30.0, 1e-3);
}

TEST(AVPlayerItem, FailedLoadsAndStatusObservation)
{
    ScopedVirtualClock clock;
    // A thousand equal bytes are served without trouble but hold no movie, so the failure comes
    // from parsing and not from loading.
    MemoryLoaderDelegate delegate(std::vector<uint8_t>(1000, 7));
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString("ruvedozave://noise"), true);
    asset->ResourceLoader().SetDelegate(&delegate);
    auto item = AVPlayerItem::PlayerItemWithAsset(asset);
    std::vector<AVPlayerItemStatus> seen;
    // Passing true reports the current status at once, which accounts for the first entry. The
    // second arrives by the time the player has been made, so the observer has to be added before
    // that.
    uint64_t token = item->AddStatusObserver([&](AVPlayerItemStatus s) { seen.push_back(s); }, true);
    auto player = AVPlayer::PlayerWithPlayerItem(item);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], AVPlayerItemStatusUnknown);
    EXPECT_EQ(seen[1], AVPlayerItemStatusFailed);
    EXPECT_FALSE(item->ErrorDescription().empty());
    // A failed item has no duration, and that is told by an invalid time instead of zero, which
    // would look like an empty movie.
    EXPECT_FALSE(CMTimeIsValid(item->Duration()));
    item->RemoveStatusObserver(token);
    std::vector<bool> items;
    // The initial report gives true for the item already in place, and replacing it with nothing
    // gives false.
    uint64_t itemToken = player->AddCurrentItemObserver([&](bool has) { items.push_back(has); }, true);
    player->ReplaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_EQ(items, (std::vector<bool>{true, false}));
    player->RemoveCurrentItemObserver(itemToken);
    asset->ResourceLoader().SetDelegate(nullptr);
}

// ---- Asset readers ----

namespace
{
// The single entry a reader output accepts; the tests below vary the key set and the format to
// show that anything else is refused.
const AVOutputSettings kBGRASettings = {{kCVPixelBufferPixelFormatTypeKey, FourCC("BGRA")}};

// A file asset of the bytes with its tracks loaded.
std::shared_ptr<AVURLAsset> LoadedFileAsset(TemporaryDirectory& folder, const std::vector<uint8_t>& bytes,
                                            const std::string& name = "clip.mp4")
{
    const std::string path = folder.Write(name, std::string(bytes.begin(), bytes.end()));
    // The asset goes on depending on the file after loading, because a reader opens it again when
    // it starts. The folder must therefore outlive the asset and its readers. The status is not
    // checked here, and without a virtual clock the asset could be returned before its tracks are
    // loaded.
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::FileURLWithPath(path), false);
    asset->LoadValuesAsynchronouslyForKeys({"tracks", "duration", "playable"}, nullptr);
    return asset;
}

// Makes a reader and an output for the first video track but does not connect them, so a test can
// check both before and after adding. If making either fails, the output stays null; tests assert
// on it before use.
struct ReaderRig
{
    std::shared_ptr<AVAssetReader> reader;
    std::shared_ptr<AVAssetReaderTrackOutput> output;

    explicit ReaderRig(const std::shared_ptr<AVURLAsset>& asset)
    {
        std::string error;
        reader = AVAssetReader::AssetReaderWithAsset(asset, &error);
        EXPECT_NE(reader, nullptr) << error;
        const std::vector<AVAssetTrack> video = asset->TracksWithMediaType(kAVMediaTypeVideo);
        if (reader && !video.empty())
            output = AVAssetReaderTrackOutput::AssetReaderTrackOutputWithTrack(video.front(), kBGRASettings);
    }
    // The frame numbers the pictures spell and their time stamps, until the output hands out none.
    void ReadAll(std::vector<int>& frames, std::vector<double>& times)
    {
        // A null sample means the end, a failure or a cancelled reader alike, so callers look at
        // the reader's status afterwards to tell which it was.
        while (std::shared_ptr<CMSampleBuffer> sample = output->CopyNextSampleBuffer())
        {
            std::shared_ptr<AVPixelBuffer> image = CMSampleBufferGetImageBuffer(sample.get());
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->pixelFormat, FourCC("BGRA"));
            ASSERT_EQ(image->bytes.size(), size_t(image->width) * image->height * 4);
            frames.push_back(
                StripNumber(image->bytes, static_cast<int>(image->width), static_cast<int>(image->height)));
            times.push_back(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(sample.get())));
            // Stops a reader that never ends; the clips have 8 frames. A failed assertion leaves
            // only this function and not the test, and it needs a void return type, which is why
            // the results go out through parameters.
            ASSERT_LE(frames.size(), 64u) << "the output does not end";
        }
    }
};
} // namespace

TEST(AVAssetReader, StepsThroughTheFramesOfItsTimeRangeThenCompletes)
{
    ScopedVirtualClock clock;
    TemporaryDirectory folder;
    auto asset = LoadedFileAsset(folder, Mp4Bytes());
    const double frame = 1 / 30.0;
    struct Case
    {
        const char* name;
        bool setRange;
        double start, duration;
        std::vector<int> frames;
    };
    // Starting at frame 5 makes the decoder begin at sync frame 4, yet frame 4 must not be handed
    // out. The duration of 10 s there runs past the end and is cut off by the movie itself.
    const Case cases[] = {
        {"whole movie (no range set)", false, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"zero to the duration", true, 0, 8 * frame, {0, 1, 2, 3, 4, 5, 6, 7}},
        // The frame on show at the start comes first; one starting at the end is left out.
        {"from inside frame 2 to the start of frame 5", true, 2.5 * frame, 2.5 * frame, {2, 3, 4}},
        {"past a sync frame", true, 5 * frame, 10, {5, 6, 7}},
        {"an empty range", true, 3 * frame, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderRig rig(asset);
        ASSERT_NE(rig.output, nullptr);
        if (c.setRange)
            rig.reader->SetTimeRange(CMTimeRangeMake(CMTimeMakeWithSeconds(c.start, 90000),
                                                     CMTimeMakeWithSeconds(c.duration, 90000)));
        rig.output->SetAlwaysCopiesSampleData(false);
        EXPECT_FALSE(rig.output->AlwaysCopiesSampleData());
        EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusUnknown);
        EXPECT_EQ(rig.output->CopyNextSampleBuffer(), nullptr) << "nothing before reading starts";
        ASSERT_TRUE(rig.reader->CanAddOutput(rig.output));
        rig.reader->AddOutput(rig.output);
        ASSERT_TRUE(rig.reader->StartReading()) << rig.reader->Error();
        EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusReading);
        std::vector<int> frames;
        std::vector<double> times;
        rig.ReadAll(frames, times);
        EXPECT_EQ(frames, c.frames);
        // Samples keep the frame's own start as their time stamp, even when the range begins
        // inside that frame: the first one of the range from 2.5 frames is stamped 2/30 s, before
        // the range starts.
        for (size_t i = 0; i < times.size() && i < frames.size(); ++i)
            EXPECT_NEAR(times[i], frames[i] * frame, 1e-3) << "time stamp " << i;
        // The status turns to completed only once the output has been read to its end. That holds
        // for the empty range too, which starts normally and then gives no pictures.
        EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusCompleted);
        EXPECT_EQ(rig.reader->Error(), "");
        EXPECT_EQ(rig.output->CopyNextSampleBuffer(), nullptr) << "nothing after the end";
        // A range set once reading has started is ignored, and a reader starts once.
        rig.reader->SetTimeRange(CMTimeRangeMake(kCMTimeZero, kCMTimeZero));
        // A second start is refused but does no harm: the reader stays completed and is not marked
        // as failed.
        EXPECT_FALSE(rig.reader->StartReading());
        EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusCompleted);
    }
}

TEST(AVAssetReader, TheOutputsItTakesAndTheReadersItMakes)
{
    ScopedVirtualClock clock;
    TemporaryDirectory folder;
    auto asset = LoadedFileAsset(folder, Mp4Bytes());
    const AVAssetTrack video = asset->TracksWithMediaType(kAVMediaTypeVideo).at(0);
    const AVAssetTrack audio = asset->TracksWithMediaType(kAVMediaTypeAudio).at(0);
    // Outputs: a video track with exactly the BGRA entry.
    const struct
    {
        const char* name;
        const AVAssetTrack* track;
        AVOutputSettings settings;
        bool made;
    } outputs[] = {
        {"video, BGRA", &video, kBGRASettings, true},
        {"audio track", &audio, kBGRASettings, false},
        {"no settings", &video, {}, false},
        {"another pixel format", &video, {{kCVPixelBufferPixelFormatTypeKey, FourCC("420v")}}, false},
        {"an extra key", &video, {{kCVPixelBufferPixelFormatTypeKey, FourCC("BGRA")}, {"Width", 64}}, false},
    };
    for (const auto& o : outputs)
        EXPECT_EQ(AVAssetReaderTrackOutput::AssetReaderTrackOutputWithTrack(*o.track, o.settings) != nullptr,
                  o.made)
            << o.name;

    // Readers: URL assets whose tracks load.
    auto composition = AVMutableComposition::Composition();
    composition->InsertTimeRange(CMTimeRangeMake(kCMTimeZero, asset->Duration()), asset, kCMTimeZero);
    const std::string garbage = folder.Write("garbage.mp4", std::string(4096, 'x'));
    const struct
    {
        const char* name;
        std::shared_ptr<AVAsset> asset;
        bool made;
    } readers[] = {
        {"a loaded file asset", asset, true},
        {"a file asset not loaded yet (loads in place)",
         AVURLAsset::URLAssetWithURL(NSURL::FileURLWithPath(asset->URL()->path), false), true},
        {"no asset", nullptr, false},
        {"a composition", composition, false},
        {"bytes that are no movie", AVURLAsset::URLAssetWithURL(NSURL::FileURLWithPath(garbage), false),
         false},
        {"a missing file",
         AVURLAsset::URLAssetWithURL(NSURL::FileURLWithPath(folder.Path() + "/none.mp4"), false), false},
    };
    for (const auto& r : readers)
    {
        // Starts out non-empty so the test can tell that success clears the string; an error left
        // over from an earlier call would otherwise pass for a new one.
        std::string error = "unchanged";
        std::shared_ptr<AVAssetReader> reader = AVAssetReader::AssetReaderWithAsset(r.asset, &error);
        EXPECT_EQ(reader != nullptr, r.made) << r.name;
        EXPECT_EQ(error.empty(), r.made) << r.name << ": " << error;
    }

    // Adding: not twice, not to two readers, not after the start; no start without an output.
    ReaderRig rig(asset);
    ASSERT_NE(rig.output, nullptr);
    EXPECT_FALSE(rig.reader->CanAddOutput(nullptr));
    rig.reader->AddOutput(rig.output);
    EXPECT_FALSE(rig.reader->CanAddOutput(rig.output)) << "added already";
    ReaderRig other(asset);
    // An output belongs to one reader at a time, so a second reader refuses it even though it has
    // no outputs of its own.
    EXPECT_FALSE(other.reader->CanAddOutput(rig.output)) << "on another reader";
    // Starting without an output is not just refused: it puts the reader into the failed state
    // with a message, unlike a second start of a reader that has finished.
    EXPECT_FALSE(other.reader->StartReading());
    EXPECT_EQ(other.reader->Status(), AVAssetReaderStatusFailed);
    EXPECT_NE(other.reader->Error(), "");
    EXPECT_EQ(rig.reader->Outputs().size(), 1u);
    ASSERT_TRUE(rig.reader->StartReading());
    // Uses a fresh output that belongs to no reader, so the only thing left to refuse it is that
    // reading has begun.
    EXPECT_FALSE(rig.reader->CanAddOutput(ReaderRig(asset).output)) << "reading";

    // Cancelling stops the pictures.
    ASSERT_NE(rig.output->CopyNextSampleBuffer(), nullptr);
    rig.reader->CancelReading();
    EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusCancelled);
    EXPECT_EQ(rig.output->CopyNextSampleBuffer(), nullptr);
    // Reading on after a cancel must not turn the status into completed, although the output ends
    // the same way in both cases.
    EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusCancelled);
}

TEST(AVAssetReader, AMovieSpoiledAfterLoadingFailsTheReaderWithAnError)
{
    ScopedVirtualClock clock;
    const std::vector<uint8_t> bytes = Mp4Bytes();
    // The third case keeps the length of the file and changes only its contents, so a check of the
    // size alone would not notice it. The others shorten the file, down to nothing.
    const struct
    {
        const char* name;
        std::vector<uint8_t> spoiled;
    } cases[] = {
        {"cut to half", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
        {"cut to its first kilobyte", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1024)},
        {"overwritten with noise", std::vector<uint8_t>(bytes.size(), 0x5a)},
        {"emptied", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so its asset is always loaded from the whole movie and
        // not from the previous case's damage.
        TemporaryDirectory folder;
        auto asset = LoadedFileAsset(folder, bytes);
        ReaderRig rig(asset);
        ASSERT_NE(rig.output, nullptr);
        rig.reader->AddOutput(rig.output);
        // The asset has its tracks; the file under it changes before the reader opens its decoder.
        folder.Write("clip.mp4", std::string(c.spoiled.begin(), c.spoiled.end()));
        // The damage must be found when reading starts and not at the first picture, because the
        // reader opens the file again instead of relying on the tracks the asset has already
        // loaded.
        EXPECT_FALSE(rig.reader->StartReading());
        EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusFailed);
        EXPECT_NE(rig.reader->Error(), "");
        EXPECT_EQ(rig.output->CopyNextSampleBuffer(), nullptr);
    }
}

TEST(AVAssetReader, PicturesThatCannotBeDecodedFailTheReaderPartWay)
{
    ScopedVirtualClock clock;
    TemporaryDirectory folder;
    // Here the file is damaged before loading, but only in its media data: the tracks load and
    // reading starts, so the error can show up only while pictures are being decoded.
    auto asset = LoadedFileAsset(folder, WithSpoiledMediaData(Mp4Bytes(), 0.2));
    ReaderRig rig(asset);
    ASSERT_NE(rig.output, nullptr);
    rig.reader->AddOutput(rig.output);
    ASSERT_TRUE(rig.reader->StartReading()) << "the index is whole";
    std::vector<int> frames;
    std::vector<double> times;
    rig.ReadAll(frames, times);
    // The whole pictures come out in order, then nothing more, and the reader says why.
    ASSERT_FALSE(frames.empty());
    // Some pictures decode and some do not. All 8 would mean the damage went unnoticed, and none
    // would not show that the reader fails part way.
    EXPECT_LT(frames.size(), 8u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], static_cast<int>(i));
    EXPECT_EQ(rig.reader->Status(), AVAssetReaderStatusFailed);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the text and allows more detail after it.
    EXPECT_EQ(rig.reader->Error().rfind("the picture cannot be decoded", 0), 0u) << rig.reader->Error();
    EXPECT_EQ(rig.output->CopyNextSampleBuffer(), nullptr);
}
