// AudioSampleProvider: the ring's overflow and its warning, the available notification at threshold 0,
// silence padding, the 64 silent frames and the fade-in after a dry read, the fades' gains, discards,
// speeds 0, 2 and 0.5 (and a fast read that may not skip past what is queued), the id registry and its
// limits, a producer thread against a consumer, the mixer's reads at its own rate and channel count,
// and a provider played through its kit channel.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/EngineClock.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
struct Seen
{
    std::vector<uint32_t> available;
    std::vector<uint32_t> overflow;
};

void OnAvailable(void* user, uint32_t, uint32_t frames)
{
    static_cast<Seen*>(user)->available.push_back(frames);
}
void OnOverflow(void* user, uint32_t, uint32_t frames)
{
    static_cast<Seen*>(user)->overflow.push_back(frames);
}

// The fade table's gain i, computed here.
double Gain(int i)
{
    return 0.5 - 0.5 * std::cos(double(i) * 3.14159265358979323846 / 64.0);
}

class AudioSampleProviderTest : public EngineTest
{
protected:
    void TearDown() override
    {
        for (uint32_t id : ids)
            DestroyAudioSampleProvider(id);
        EngineTest::TearDown();
    }
    // A provider held for the test (the registry's reference goes at tear-down).
    AudioSampleProvider* Make(uint32_t channels, int32_t rate)
    {
        const uint32_t id = CreateAudioSampleProvider(channels, rate);
        EXPECT_NE(id, 0u);
        ids.push_back(id);
        AudioSampleProvider* provider = AcquireAudioSampleProvider(id);
        held.push_back(provider);
        return provider;
    }
    void ReleaseHeld()
    {
        for (AudioSampleProvider* provider : held)
            if (provider != nullptr)
                provider->Release();
        held.clear();
    }
    ~AudioSampleProviderTest() override { ReleaseHeld(); }

    std::vector<uint32_t> ids;
    std::vector<AudioSampleProvider*> held;
};

// 1.5 s of stereo at 48 kHz into an empty provider: one second (48,000 frames) is queued, 24,000 are
// reported to the overflow handler and the warning is logged once; at threshold 0 the available
// notification fires when the push fills the ring and not for a push into a full ring.
TEST_F(AudioSampleProviderTest, AnOverflowQueuesASecondAndReportsTheRest)
{
    AudioSampleProvider* provider = Make(2, 48000);
    Seen seen;
    provider->SetFramesAvailableHandler(&OnAvailable, &seen);
    provider->SetOverflowHandler(&OnOverflow, &seen);
    std::vector<float> samples(size_t(72000) * 2, 0.25f);
    LogCapture log;
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 72000), 48000u);
    EXPECT_EQ(seen.overflow, std::vector<uint32_t>{24000});
    EXPECT_EQ(log.Count("AudioSampleProvider buffer overflow. 24000 sample frames discarded."), 1u);
    EXPECT_EQ(seen.available, std::vector<uint32_t>{48000}) << "faded out: no 64 frames kept back";
    EXPECT_EQ(provider->GetFreeSampleFrameCount(), 0u);

    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 10), 0u);
    EXPECT_EQ(seen.available.size(), 1u) << "a push into a full ring does not notify again";
    EXPECT_EQ(seen.overflow, (std::vector<uint32_t>{24000, 10}));
}

// Empty: with silence padding the request is answered with zeros, without it with nothing. After a
// dry read the next read starts with 64 silent frames, then the data fades in along the table.
TEST_F(AudioSampleProviderTest, ADryReadIsFollowedBySilenceAndAFadeIn)
{
    AudioSampleProvider* provider = Make(1, 1000);
    std::vector<float> out(200, 7.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 0u);
    EXPECT_EQ(out[0], 7.0f) << "nothing written";
    provider->SetSilencePadding(true);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 200u);
    EXPECT_EQ(out, std::vector<float>(200, 0.0f));

    std::vector<float> ones(500, 1.0f);
    ASSERT_EQ(provider->QueueSampleFrames(ones.data(), 500), 500u);
    std::fill(out.begin(), out.end(), 7.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 200u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[size_t(i)], 0.0f) << i;
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[size_t(64 + i)], Gain(i), 1e-6) << "fade-in frame " << i;
    for (int i = 128; i < 200; ++i)
        EXPECT_EQ(out[size_t(i)], 1.0f) << i;
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 500u - 136u);
}

// The mixer reads a provider at its own rate and channel count: a ramp queued into the provider
// comes out as the same ramp at the output's rate (linear interpolation is exact on a ramp), the
// same in every output channel of a mono provider, averaged into a mono output, and seamless across
// reads; what is consumed follows the provider's rate, not the output's.
TEST_F(AudioSampleProviderTest, TheResamplerReadsAtTheMixersRateAndChannelCount)
{
    struct Case
    {
        uint32_t channels;
        int32_t rate;
        int outChannels;
        int outRate;
    } cases[] = {
        {1, 24000, 2, 48000}, // the mixer asks twice as fast, in stereo
        {1, 44100, 2, 48000}, // a clip's rate into the usual mixer rate
        {2, 48000, 1, 48000}, // stereo into a mono output
        {1, 48000, 1, 48000}, // nothing to convert
        {2, 48000, 2, 32000}, // a slower output reads faster than it writes
    };
    constexpr uint32_t kQueued = 4000;
    for (const Case& c : cases)
    {
        AudioSampleProvider* provider = Make(c.channels, c.rate);
        // Frame k holds k / 1000 in channel 0 and 2 k / 1000 in channel 1.
        std::vector<float> ramp(size_t(kQueued) * c.channels);
        for (uint32_t k = 0; k < kQueued; ++k)
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                ramp[size_t(k) * c.channels + ch] = float(k) * float(ch + 1) / 1000.0f;
        ASSERT_EQ(provider->QueueSampleFrames(ramp.data(), kQueued), kQueued);
        // A new provider starts faded out: the first read is 64 silent frames and a fade-in.
        std::vector<float> fade(128 * size_t(c.channels));
        ASSERT_EQ(provider->ConsumeSampleFrames(fade.data(), fade.size()), 128u);
        const uint32_t first = kQueued - provider->GetAvailableSampleFrameCount();
        AudioSampleProviderResampler resampler;
        const double step = double(c.rate) / double(c.outRate);
        uint32_t written = 0;
        for (uint32_t frames : {300u, 1u, 257u})
        {
            std::vector<float> out(size_t(frames) * size_t(c.outChannels), 7.0f);
            resampler.Read(*provider, out.data(), frames, c.outChannels, c.outRate);
            for (uint32_t i = 0; i < frames; ++i)
            {
                const double position = double(first) + double(written + i) * step;
                for (int oc = 0; oc < c.outChannels; ++oc)
                {
                    double expected = position / 1000.0;
                    if (c.channels == 2 && c.outChannels == 1)
                        expected = 1.5 * position / 1000.0; // the average of k and 2 k
                    else if (c.channels == 2)
                        expected *= double(oc + 1);
                    EXPECT_NEAR(out[size_t(i) * c.outChannels + oc], expected, 1e-4)
                        << c.rate << " Hz x" << c.channels << " into " << c.outRate << " Hz x"
                        << c.outChannels << ": output frame " << written + i << " channel " << oc;
                }
            }
            written += frames;
        }
        // What was read, plus at most two frames it holds for the next read.
        const double consumed = double(kQueued - first - provider->GetAvailableSampleFrameCount());
        EXPECT_GE(consumed, std::floor(double(written) * step)) << c.rate << " into " << c.outRate;
        EXPECT_LE(consumed, std::floor(double(written) * step) + 2.0) << c.rate << " into " << c.outRate;
    }
}

// The end of the data fades out (the table reversed) and, with padding, silence follows.
TEST_F(AudioSampleProviderTest, TheEndOfTheDataFadesOut)
{
    AudioSampleProvider* provider = Make(1, 1000);
    provider->SetSilencePadding(true);
    std::vector<float> ones(300, 1.0f);
    ASSERT_EQ(provider->QueueSampleFrames(ones.data(), 300), 300u);
    std::vector<float> out(500, 7.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 500u);
    // 64 silent, 300 read (fade-in at the start, fade-out over the last 64), then silence.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[size_t(64 + 300 - 64 + i)], Gain(63 - i), 1e-6) << "fade-out frame " << i;
    for (size_t i = 364; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_TRUE(provider->IsFadedOut());
}

// Speed 0 reads nothing; speed 2 takes twice the frames it returns; speed 0.5 returns the piece read
// repeated. A fast read never skips more than is queued.
TEST_F(AudioSampleProviderTest, SpeedsSkipOrRepeatWhatIsRead)
{
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1);
    struct Case
    {
        float speed;
        uint32_t produced;
        uint32_t taken;
    };
    const Case cases[] = {{0.0f, 64, 0}, {2.0f, 200, 272}, {0.5f, 200, 68}};
    for (const Case& c : cases)
    {
        AudioSampleProvider* provider = Make(1, 1000);
        ASSERT_EQ(provider->QueueSampleFrames(ramp.data(), 1000), 1000u);
        provider->SetPlaybackSpeed(c.speed);
        std::vector<float> out(200, 9.0f);
        EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), c.produced) << c.speed;
        EXPECT_EQ(1000u - provider->GetAvailableSampleFrameCount(), c.taken) << c.speed;
        if (c.speed == 0.5f)
        {
            // 64 silent frames, then 136 frames from a piece of 68 read frames shown twice.
            for (size_t i = 0; i < 68; ++i)
                EXPECT_EQ(out[64 + i], out[64 + 68 + i]) << i;
            EXPECT_GT(out[64 + 34], 0.0f) << "the piece holds the ramp";
        }
    }
    AudioSampleProvider* fast = Make(1, 1000);
    ASSERT_EQ(fast->QueueSampleFrames(ramp.data(), 100), 100u);
    fast->SetPlaybackSpeed(8.0f);
    std::vector<float> out(200, 0.0f);
    fast->ConsumeSampleFrames(out.data(), out.size());
    EXPECT_EQ(fast->GetAvailableSampleFrameCount(), 0u);
    EXPECT_EQ(fast->GetFreeSampleFrameCount(), 1000u) << "the skip stopped at the writer";
    EXPECT_EQ(fast->QueueSampleFrames(ramp.data(), 1000), 1000u) << "the ring still holds a second";
    EXPECT_EQ(fast->GetFreeSampleFrameCount(), 0u);
}

// A discard while data plays fades the next 64 frames out and skips the rest of the pending frames.
TEST_F(AudioSampleProviderTest, ADiscardFadesOutAndSkipsWhatWasQueued)
{
    AudioSampleProvider* provider = Make(1, 1000);
    std::vector<float> ones(900, 1.0f);
    ASSERT_EQ(provider->QueueSampleFrames(ones.data(), 900), 900u);
    std::vector<float> out(200, 0.0f);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 200u);
    ASSERT_FALSE(provider->IsFadedOut());
    provider->DiscardQueuedFrames();
    std::fill(out.begin(), out.end(), 7.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[size_t(i)], Gain(63 - i), 1e-6) << i;
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 0u);
    EXPECT_TRUE(provider->IsFadedOut());
}

// Ids: channels outside 1..8 and rates outside 1000..192000 make no provider; an unknown id is
// refused; a provider outlives its id while someone holds it.
TEST_F(AudioSampleProviderTest, TheRegistryTakesOnlyLayoutsItCanHold)
{
    struct Case
    {
        uint32_t channels;
        int32_t rate;
        bool made;
    };
    const Case cases[] = {{0, 48000, false}, {9, 48000, false}, {1, 999, false}, {2, 192001, false},
                          {1, 1000, true},   {8, 192000, true}, {2, 44100, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        const uint32_t id = CreateAudioSampleProvider(c.channels, c.rate);
        EXPECT_EQ(id != 0, c.made) << c.channels << " " << c.rate;
        EXPECT_EQ(log.Count("An audio sample provider takes 1 to 8 channels"), c.made ? 0u : 1u);
        if (id != 0)
        {
            EXPECT_TRUE(DestroyAudioSampleProvider(id));
        }
    }
    EXPECT_FALSE(DestroyAudioSampleProvider(0xfffffff0u));
    EXPECT_EQ(AcquireAudioSampleProvider(0xfffffff0u), nullptr);
    const uint32_t id = CreateAudioSampleProvider(1, 8000);
    AudioSampleProvider* kept = AcquireAudioSampleProvider(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(DestroyAudioSampleProvider(id));
    EXPECT_FALSE(DestroyAudioSampleProvider(id));
    EXPECT_EQ(AcquireAudioSampleProvider(id), nullptr);
    float frame = 0.5f;
    EXPECT_EQ(kept->QueueSampleFrames(&frame, 1), 1u) << "still alive while held";
    kept->Release();
}

// A producer thread pushes a ramp in 1,024-frame blocks, waiting for room, while this thread takes
// 256 frames whenever more than that is queued (so no read runs dry before the end), then the rest:
// after the first 64 silent frames and the 64 of the fade-in, every sample is the next ramp value,
// up to the final fade-out.
TEST_F(AudioSampleProviderTest, AProducerThreadAgainstAConsumerKeepsTheOrder)
{
    AudioSampleProvider* provider = Make(2, 8000);
    constexpr uint32_t kFrames = 40000;
    std::atomic<bool> producerDone{false};
    std::thread producer(
        [provider, &producerDone]
        {
            std::vector<float> block(2048);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            for (uint32_t done = 0; done < kFrames && std::chrono::steady_clock::now() < deadline;)
            {
                const uint32_t frames = std::min<uint32_t>(1024, kFrames - done);
                for (uint32_t i = 0; i < frames * 2; ++i)
                    block[i] = float(done * 2 + i + 1);
                uint32_t queued = 0;
                while (queued < frames && std::chrono::steady_clock::now() < deadline)
                {
                    queued += provider->QueueSampleFrames(block.data() + queued * 2, frames - queued);
                    if (queued < frames)
                        std::this_thread::yield();
                }
                done += frames;
            }
            producerDone.store(true);
        });
    std::vector<float> heard;
    std::vector<float> out(512);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const bool done = producerDone.load();
        const uint32_t available = provider->GetAvailableSampleFrameCount();
        if (done && available == 0)
            break;
        if (!done && available <= 256)
        {
            std::this_thread::yield();
            continue;
        }
        const uint32_t got = provider->ConsumeSampleFrames(out.data(), done ? out.size() : 512);
        heard.insert(heard.end(), out.begin(), out.begin() + ptrdiff_t(got) * 2);
    }
    producer.join();
    ASSERT_EQ(heard.size(), size_t(kFrames + 64) * 2) << "64 silent frames, then every frame once";
    for (size_t i = 0; i < 128; ++i)
        EXPECT_EQ(heard[i], 0.0f) << i;
    for (size_t i = (64 + 64) * 2; i + 64 * 2 < heard.size(); ++i)
        ASSERT_EQ(heard[i], float(i - 128 + 1)) << "sample " << i;
}
} // namespace
} // namespace enginetests

namespace enginetests
{
namespace
{
class AudioSampleProviderChannelTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().sampleRate = 48000;
        audio->GetSettings().dspBufferSize = 500;
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
    }
    void TearDown() override
    {
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        clock.Uninstall();
        EngineTest::TearDown();
    }
    VirtualClock clock;
    AudioManager* audio = nullptr;
};

// A channel made for a provider plays it: the mixer consumes what was queued as the clock moves, the
// provider pads with silence from then on, the volume is clamped, and an unknown id makes none.
TEST_F(AudioSampleProviderChannelTest, TheMixerConsumesTheProviderThroughItsChannel)
{
    EXPECT_EQ(CreateAudioSampleProviderChannel(0xfffffff0u), nullptr);
    const uint32_t id = CreateAudioSampleProvider(1, 48000);
    AudioSampleProvider* provider = AcquireAudioSampleProvider(id);
    ASSERT_NE(provider, nullptr);
    std::vector<float> level(24000, 0.5f);
    ASSERT_EQ(provider->QueueSampleFrames(level.data(), 24000), 24000u);
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(id);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->channel.IsValid());
    EXPECT_TRUE(provider->GetSilencePadding());
    for (const auto& [asked, owner] : {std::pair{2.0f, 1.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.25f, 0.25f},
                                       std::pair{std::nanf(""), 0.0f}})
    {
        SetAudioSampleProviderChannelVolume(channel, asked);
        EXPECT_EQ(channel->channel->m_OwnerVolume, owner) << asked;
    }
    SetAudioSampleProviderChannelVolume(channel, 1.0f);
    for (int i = 0; i < 10 && provider->GetAvailableSampleFrameCount() > 0; ++i)
    {
        clock.Advance(0.125);
        audio->Update();
    }
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 0u) << "the mixer took half a second";
    DestroyAudioSampleProviderChannel(channel);
    EXPECT_TRUE(DestroyAudioSampleProvider(id));
    provider->Release();
}
} // namespace
} // namespace enginetests
