#pragma once
// AudioSampleProvider: a queue of interleaved 32-bit float sample frames between one producer thread
// (a decoder pushing what it decoded) and one consumer (the mixer or the main thread pulling what it
// needs). The ring holds one second (channels × rate samples); each side owns one counter, published
// after its copy by a release store of its new value (a counter has one writer, so a locked add
// would only wait for the copy's stores to drain), and counters are compared by unsigned
// difference. The reader smooths gaps with 64-frame fades (the first data, the data after a dry
// read or a discard fades in; the end of the data fades out), pads with silence when a channel plays the
// provider, and changes speed crudely (faster skips, slower repeats the piece read). Overflow drops the
// excess, reports it to the handlers and logs one warning per push. A provider takes 1 to 8 channels at 1000
// to 192000 Hz; anything else makes no provider (id 0).
//
// Providers live in a process-wide registry by id (a spin reader-writer lock) and are counted: the
// registry holds one reference from creation to DestroyAudioSampleProvider, every acquirer one more.
//
// Threads: queueing on the producer's thread, consuming on the consumer's, one of each at a time;
// the registry on any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Modules/Audio/Public/SoundChannel.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline constexpr char kSampleProviderOverflowWarning[] =
    "AudioSampleProvider buffer overflow. %u sample frames discarded.";

class AudioSampleProvider
{
public:
    using FramesHandler = void (*)(void* userData, uint32_t providerId, uint32_t frameCount);
    static constexpr uint32_t kFadeFrames = 64;

    AudioSampleProvider(uint32_t id, uint16_t channels, int32_t sampleRate);
    AudioSampleProvider(const AudioSampleProvider&) = delete;
    AudioSampleProvider& operator=(const AudioSampleProvider&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release deletes the provider.
    void Release();

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_Channels; }
    int32_t GetSampleRate() const { return m_SampleRate; }

    // Producer side: queues what fits of `frames` frames; answers the frames queued.
    uint32_t QueueSampleFrames(const float* samples, uint32_t frames);
    // Consumer side: fills up to `count` / channels frames of `out`; answers the frames produced.
    uint32_t ConsumeSampleFrames(float* out, size_t count);

    uint32_t GetFreeSampleFrameCount() const;
    uint32_t GetAvailableSampleFrameCount() const;
    void AddFramesToDiscard(uint32_t frames) { m_FramesToDiscard.fetch_add(int32_t(frames)); }
    // Everything queued now is to be discarded.
    void DiscardQueuedFrames();

    void SetProducerEnabled(bool enabled) { m_ProducerEnabled.store(enabled); }
    bool GetProducerEnabled() const { return m_ProducerEnabled.load(); }
    void SetConsumerEnabled(bool enabled) { m_ConsumerEnabled.store(enabled); }
    // Negative speeds are ignored.
    void SetPlaybackSpeed(float speed);
    void SetSilencePadding(bool padding);
    bool GetSilencePadding() const { return m_SilencePadding; }
    void SetFreeFrameLowThreshold(uint32_t frames) { m_LowThreshold = frames; }
    void SetFramesAvailableHandler(FramesHandler handler, void* userData);
    // The managed provider (held weakly, with the domain the producer's thread attaches to before
    // calling it); null unlinks. Main thread.
    void SetScriptingPtr(ScriptingObjectPtr managed);
    ScriptingObjectPtr GetScriptingPtr() const;
    // Whether the managed frames-available call is made (the overflow call always is).
    void SetAvailableEventsEnabled(bool enabled) { m_AvailableEvents.store(enabled); }
    void SetOverflowHandler(FramesHandler handler, void* userData);
    bool IsFadedOut() const { return m_FadedOut; }
    // A channel starts playing the provider: what it gets first fades in.
    void SetFadedOut() { m_FadedOut = true; }

private:
    ~AudioSampleProvider();
    // Calls the managed provider's dispatcher (available or overflow) on this thread.
    void InvokeManaged(bool overflow, uint32_t frames);

    uint32_t Queued() const;
    uint32_t WriteRing(const float* samples, uint32_t count);
    uint32_t ReadRing(float* out, uint32_t count);
    uint32_t SkipRing(uint32_t count);
    // Reads `count` samples through the speed conversion; answers the samples produced.
    uint32_t ReadWithSpeed(float* out, uint32_t count);
    void FadeIn(float* samples, uint32_t frames);
    void FadeOut(const float* from, float* to, uint32_t frames);

    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_Id;
    uint16_t m_Channels;
    int32_t m_SampleRate;
    uint32_t m_LowThreshold = 0;
    uint32_t m_LastNotifiedThreshold = 0;
    FramesHandler m_AvailableHandler = nullptr;
    void* m_AvailableUserData = nullptr;
    FramesHandler m_OverflowHandler = nullptr;
    void* m_OverflowUserData = nullptr;
    std::atomic<int32_t> m_FramesToDiscard{0};
    // Each side's counter on a cache line of its own: the reader's and the writer's adds do not
    // contend for one line.
    alignas(64) std::atomic<uint32_t> m_Read{0};
    alignas(64) std::atomic<uint32_t> m_Written{0};
    alignas(64) std::vector<float> m_Ring;
    bool m_SilencePadding = false;
    std::atomic<bool> m_FadedOut{true}; // written by the consumer, read by the producer's count
    std::atomic<bool> m_ProducerEnabled{true};
    std::atomic<bool> m_ConsumerEnabled{true};
    std::atomic<float> m_Speed{1.0f};
    mutable std::mutex m_ManagedLock;
    ScriptingGCHandle m_Managed;
    ScriptingDomainPtr m_Domain = nullptr;
    std::atomic<bool> m_AvailableEvents{false};
};

// The registry. Create answers the new provider's id, 0 for channels outside 1..8 or a rate outside
// 1000..192000; Destroy drops the registry's reference (false for an unknown id); Acquire adds a
// reference for the caller (null for an unknown id).
uint32_t CreateAudioSampleProvider(uint32_t channels, int32_t sampleRate);
bool DestroyAudioSampleProvider(uint32_t id);
AudioSampleProvider* AcquireAudioSampleProvider(uint32_t id);

// AudioSampleProviderChannel: a provider played through the kit as an ordinary sound channel. Its
// generator unit ("AudioSampleProviderChannel") consumes from the provider on the mixer thread; the
// provider pads with silence from then on (and fades in what it gets first). Channels are listed so
// the audio manager can drop their sound channels when the kit closes.
//
// Threads: main thread (the unit's read callback on the mixer thread).
namespace SoundKit
{
class DSP;
}

// Reads a provider's frames as the mixer wants them: at the mixer's rate (linear interpolation across
// calls, so a stream of reads resamples without seams) and in the mixer's channel count (a mono
// provider feeds every output channel, several channels fold into a mono output by their average,
// others keep the channels both have and leave the rest silent).
class AudioSampleProviderResampler
{
public:
    // Fills `frames` frames of `outChannels` interleaved samples at `outRate` Hz from the provider.
    void Read(AudioSampleProvider& provider, float* out, uint32_t frames, int outChannels, int outRate);

private:
    // Provider frames already consumed; the first is at position 0 of the interpolation.
    std::vector<float> m_Frames;
    double m_Phase = 0.0;
};

struct AudioSampleProviderChannel
{
    SoundKit::DSP* m_Dsp = nullptr;
    SoundChannel channel;
    AudioSampleProvider* provider = nullptr;
    // The mixer's rate, read when the channel is made.
    int mixerRate = 0;
    AudioSampleProviderResampler resampler;
};

// Null when audio does not run, the id is unknown or the unit cannot be made.
AudioSampleProviderChannel* CreateAudioSampleProviderChannel(uint32_t providerId);
void DestroyAudioSampleProviderChannel(AudioSampleProviderChannel* channel);
// Clamped to [0, 1], as the channel's owner volume.
void SetAudioSampleProviderChannelVolume(AudioSampleProviderChannel* channel, float volume);
// The kit closes: every provider channel lets its sound channel go.
void DetachAudioSampleProviderChannels();
