#pragma once
// Inner records of the sound kit. Every public object is the base of one of these; the public
// methods cast to them. All fields are guarded by the owning system's kit lock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "External/SoundKit/src/KitDecoder.h"
#include "SoundKit/SoundKit.h"

namespace SoundKit::detail
{
struct SystemImpl;
struct DSPImpl;
struct ChannelImpl;
struct GroupImpl;
struct SoundImpl;
class Output;

// The kit lock a batch of the calling thread holds (System::beginBatch) and how deep it is nested.
struct BatchHold
{
    std::recursive_mutex* lock = nullptr;
    int depth = 0;
};
extern constinit thread_local BatchHold tBatch;

// The kit lock's guard: it takes nothing when the calling thread's batch already holds that lock.
class KitLock
{
public:
    explicit KitLock(std::recursive_mutex& lock) : m_Lock(tBatch.lock == &lock ? nullptr : &lock)
    {
        if (m_Lock != nullptr)
            m_Lock->lock();
    }
    ~KitLock()
    {
        if (m_Lock != nullptr)
            m_Lock->unlock();
    }
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;

private:
    std::recursive_mutex* m_Lock;
};

// Kit memory of the given type through the installed callbacks (malloc without them).
void* KitAlloc(size_t size, uint32_t memoryType);
void KitFree(void* block, uint32_t memoryType);
DeviceBackend* CurrentBackend();
void CountSystem(int delta);
constexpr uint32_t kMemoryStream = 2;
constexpr uint32_t kMemorySample = 4;
constexpr uint32_t kMemoryExtraDsp = 8;

// A buffer of kit memory, freed with its type.
class KitBuffer
{
public:
    KitBuffer() = default;
    KitBuffer(const KitBuffer&) = delete;
    KitBuffer& operator=(const KitBuffer&) = delete;
    KitBuffer(KitBuffer&& other) noexcept { swap(*this, other); }
    ~KitBuffer() { Reset(); }
    bool Allocate(size_t bytes, uint32_t memoryType, bool zero = true);
    // Grows to `bytes`, keeping the contents (new bytes are not cleared).
    bool Grow(size_t bytes);
    // Forgets bytes past `bytes` (the block stays).
    void Trim(size_t bytes) { m_Size = bytes < m_Size ? bytes : m_Size; }
    void Reset();
    uint8_t* data() const { return m_Data; }
    friend void swap(KitBuffer& a, KitBuffer& b) noexcept
    {
        std::swap(a.m_Data, b.m_Data);
        std::swap(a.m_Size, b.m_Size);
        std::swap(a.m_Type, b.m_Type);
    }
    size_t size() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    uint32_t m_Type = 0;
};

struct ConnectionImpl : DSPConnection
{
    DSPImpl* input = nullptr;
    DSPImpl* output = nullptr;
    float mix = 1.0f;
    bool live = false;
};

enum class UnitRole
{
    User,      // created through createDSP / createDSPByType
    Voice,     // a channel's own unit (renders the voice)
    GroupHead, // a channel group's head (sums and applies the group's volume)
    Root,      // the system's root unit, read by the output
    Reverb,    // the system's "SFX Reverb", fed by the channels' reverb sends
};

struct Biquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1[8] = {}, z2[8] = {};
};

struct DSPImpl : DSP
{
    SystemImpl* sys = nullptr;
    bool live = false;
    UnitRole role = UnitRole::User;
    DSPType type = DSPType::Unknown;
    DSPDescription desc;
    DSPState state;
    void* userData = nullptr;
    bool active = true;
    bool bypass = false;
    std::vector<ConnectionImpl*> inputs;
    std::vector<ConnectionImpl*> outputs;
    float params[8] = {};
    std::vector<float> userParams; // a user unit's parameters (numParams of them)
    int numParams = 0;
    ChannelImpl* channel = nullptr; // Voice units
    ChannelImpl* playedBy = nullptr; // a user unit played as a channel's voice (playDSP)
    GroupImpl* group = nullptr;     // GroupHead units
    // Per block: the rendered output, valid while stamp equals the system's block stamp.
    std::vector<float> out;
    std::vector<float> scratch;
    uint64_t stamp = ~0ull;
    bool rendering = false;
    // Effect state of the built-in units.
    Biquad biquad;
    bool biquadDirty = true;
    std::vector<float> delayLine;
    size_t delayPos = 0;
    std::vector<float> combs;
    size_t combPos[8] = {};
    float combLp[8] = {};
};

struct GroupImpl : ChannelGroup
{
    SystemImpl* sys = nullptr;
    bool live = false;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<ChannelImpl*> channels;
    DSPImpl* head = nullptr; // sums the group's channels and child groups, applies volume and mute
    DSPImpl* top = nullptr;  // the unit that feeds the parent (head, or the last DSP added above it)
    float volume = 1.0f;
    bool mute = false;
    float pitch = 1.0f;
    float audibilityFactor = 1.0f;
    void* userData = nullptr;
};

// Decoded frames of one voice of an encoded sound (compressed samples and streams). The mixer reads
// a window of decoded frames around the voice's position; frame numbers grow without wrapping, so a
// looping voice appends its loop start again after its end. Compressed voices decode on the mixer
// thread; stream voices take frames from a FIFO that the stream thread keeps filled ahead.
struct VoiceFeed
{
    std::unique_ptr<Decoder> decoder;
    bool stream = false;
    int bytesPerFrame = 0;
    uint64_t lengthFrames = 0;
    std::vector<uint8_t> window;
    uint64_t windowStart = 0; // frame number of window[0]
    size_t windowFrames = 0;
    bool ended = false; // no frames after the window
    // Stream FIFO, guarded by fifoMutex (the stream thread fills, the mixer takes).
    std::mutex fifoMutex;
    std::condition_variable fifoChanged;
    std::vector<uint8_t> fifo;
    size_t fifoFrames = 0;
    size_t fifoCapacity = 0; // frames
    bool fifoEnded = false;
    bool primed = false; // the stream thread has decoded at least once
    bool seekPending = false;
    uint64_t seekTo = 0;
    std::atomic<bool> loop{false};
    bool retired = false; // the voice is gone; the stream thread drops the feed
};

struct SoundImpl : Sound
{
    SystemImpl* sys = nullptr;
    bool live = false;
    Mode mode = 0;
    SoundType type = SoundType::User;
    SoundFormat format = SoundFormat::Pcm16;
    int channels = 1;
    int bits = 16;
    float frequency = 44100.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    int priority = 128;
    KitBuffer data; // sample mode: the whole PCM
    unsigned int lengthFrames = 0;
    unsigned int loopStart = 0;
    unsigned int loopEnd = 0; // inclusive
    void* userData = nullptr;
    OpenState openState = OpenState::Ready;
    bool stream = false;
    uint64_t generation = 0;
    // Encoded sounds kept encoded (compressed samples and streams): the bytes and the format the
    // decoder gives.
    EncodedBytes encoded;
    SoundFormat decodedFormat = SoundFormat::None;
    SoundPcmReadCallback pcmRead = nullptr;
    SoundPcmSetPosCallback pcmSetPos = nullptr;
    int BytesPerFrame() const { return channels * bits / 8; }
    // A user sound read on demand through its callback rather than filled at creation.
    bool IsUserStream() const { return stream && type == SoundType::User && !encoded; }
};

enum class ChannelState
{
    Free,
    Active, // playing, paused or waiting for its start clock
    Ending, // ended; its end callback runs in the next update, then the slot is free
};

struct ChannelImpl : Channel
{
    SystemImpl* sys = nullptr;
    int index = 0;
    uint64_t freedSequence = 0;
    ChannelState state = ChannelState::Free;
    SoundImpl* sound = nullptr;
    DSPImpl* playedDsp = nullptr; // playDSP: the unit is the voice
    DSPImpl* voice = nullptr;     // the channel's own unit
    DSPImpl* top = nullptr;       // the unit that feeds the group (voice or the last added DSP)
    GroupImpl* group = nullptr;
    ConnectionImpl* reverbSend = nullptr;
    uint64_t position = 0; // source frames, 32.32 fixed point
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    bool mute = false;
    bool paused = false;
    int priority = 128;
    Mode mode = 0;
    uint64_t delay[kDelayTypeCount] = {};
    bool delaySet[kDelayTypeCount] = {};
    ReverbChannelProperties reverb;
    Vector pos, vel;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float spread = 0.0f;
    float panLevel = 1.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    Vector coneOrientation{0, 0, 1};
    void* userData = nullptr;
    ChannelCallback callback = nullptr;
    bool isVirtual = false;
    // 3D results (updated by System::update and when 3D values change).
    float attenuation = 1.0f;
    float pan3D = 0.0f;
    float dopplerPitch = 1.0f;
    std::shared_ptr<VoiceFeed> feed; // voices of encoded sounds
};

// An output: where mixed blocks go. Non-real-time outputs are fed by update; the device output's
// backend pulls.
class Output
{
public:
    virtual bool Open(SystemImpl& sys) = 0;
    virtual void Close(SystemImpl& sys) = 0;
    virtual bool RealTime() const = 0;
    // Non-real-time: one mixed block of interleaved floats.
    virtual void Write(const float* frames, int frameCount, int channels) = 0;
    virtual ~Output() = default;
};
std::unique_ptr<Output> MakeNoSoundOutput();
std::unique_ptr<Output> MakeWavOutput(const std::string& path);
std::unique_ptr<Output> MakeDeviceOutput(DeviceBackend* backend, int driver);

struct RecorderPlugin
{
    OutputDescription description;
    std::string name;
    OutputState state;
};

struct SystemImpl : System
{
    std::recursive_mutex lock;
    bool initialized = false;
    OutputType outputType = OutputType::Automatic;
    OutputType resolvedOutput = OutputType::NoSound;
    int driver = 0;
    SpeakerMode speakerMode = 2;
    unsigned int dspBufferLength = 1024;
    int dspBufferCount = 4;
    int softwareRate = 48000;
    SoundFormat softwareFormat = SoundFormat::PcmFloat;
    int maxInputChannels = 8;
    Resampler resampler = Resampler::Linear;
    int realChannels = 32;
    int maxChannels = 0;
    unsigned int streamBufferSize = 16384;
    TimeUnit streamBufferUnit = TimeUnit::PcmBytes;
    SystemCallback systemCallback = nullptr;
    RolloffCallback rolloff = nullptr;
    ClockCallback clock = nullptr;
    void* clockUserData = nullptr;
    double clockOrigin = 0.0;
    std::string outputFile;
    void* userData = nullptr;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPos, listenerVel, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    std::vector<std::unique_ptr<RecorderPlugin>> plugins;

    uint64_t dspClock = 0;
    uint64_t blockStamp = 0;
    int outChannels = 2;
    DSPImpl* root = nullptr;
    DSPImpl* reverbUnit = nullptr;
    GroupImpl* master = nullptr;
    std::vector<std::unique_ptr<ChannelImpl>> channels;
    uint64_t freeCounter = 0;
    std::vector<std::unique_ptr<DSPImpl>> dsps;
    std::vector<std::unique_ptr<GroupImpl>> groups;
    std::vector<std::unique_ptr<SoundImpl>> sounds;
    std::vector<std::unique_ptr<ConnectionImpl>> connections;
    std::unique_ptr<Output> output;

    // Lockstep mixer thread of the non-real-time outputs.
    std::thread mixerThread;
    std::mutex mixerMutex;
    std::condition_variable mixerWake;
    std::condition_variable mixerDone;
    uint64_t blocksRequested = 0;
    uint64_t blocksMixed = 0;
    bool mixerQuit = false;
    std::vector<float> blockOut;
    // Stream thread: fills the FIFOs of stream voices.
    std::thread streamThread;
    std::mutex streamMutex;
    std::condition_variable streamWake;
    std::vector<std::shared_ptr<VoiceFeed>> streamFeeds;
    bool streamQuit = false;
    // Loader thread: non-blocking opens.
    std::thread loaderThread;
    std::mutex loaderMutex;
    std::condition_variable loaderWake;
    std::vector<std::function<void()>> loaderJobs;
    bool loaderQuit = false;
    uint64_t soundGeneration = 0;
    // Device output: frames mixed but not yet pulled.
    std::vector<float> pending;
    size_t pendingRead = 0;

    ~SystemImpl();
    double Now();
    // Mixes one DSP block into blockOut (kit lock held).
    void MixBlock();
    void StartMixerThread();
    void StopMixerThread();
    void Pull(float* out, int frames);

    DSPImpl* NewUnit(UnitRole role);
    GroupImpl* NewGroup(const char* name);
    SoundImpl* NewSound();
    ConnectionImpl* Connect(DSPImpl* output, DSPImpl* input, float mix);
    void Disconnect(ConnectionImpl* connection);
    void FreeUnit(DSPImpl* unit);
    void EndChannel(ChannelImpl* channel);
    void ReleaseChannelSlot(ChannelImpl* channel);
    void Update3D(ChannelImpl* channel, float distanceAttenuation, bool haveAttenuation);
    void RankVoices();
    std::vector<std::pair<ChannelImpl*, float>> rankScratch;
    void Teardown();
    void StartStreamThread();
    void StopStreamThread();
    void StopLoaderThread();
    void QueueLoad(std::function<void()> job);
};

// Voices of encoded sounds: the feed made at play, refilled per block, and a seek.
std::shared_ptr<VoiceFeed> MakeFeed(SystemImpl& sys, SoundImpl& sound);
void RetireFeed(SystemImpl& sys, ChannelImpl& channel);
// Makes the window cover frames up to `need` (exclusive) where the data allows; a non-real-time
// output waits for a stream's FIFO rather than starving it.
void FillWindow(SystemImpl& sys, VoiceFeed& feed, uint64_t from, uint64_t need);
// Seeks a voice's feed. lockstep: the output is not real-time (a pending stream seek is replaced,
// never answered "not ready").
Result SeekFeed(VoiceFeed& feed, uint64_t frame, bool lockstep);
void WakeStreams(SystemImpl& sys);

inline SystemImpl* Impl(System* s)
{
    return static_cast<SystemImpl*>(s);
}
// True when the calling thread holds a batch on the system (its kit lock held).
inline bool InBatch(SystemImpl& sys);

inline SoundImpl* Impl(Sound* s)
{
    return static_cast<SoundImpl*>(s);
}
inline ChannelImpl* Impl(Channel* c)
{
    return static_cast<ChannelImpl*>(c);
}
inline GroupImpl* Impl(ChannelGroup* g)
{
    return static_cast<GroupImpl*>(g);
}
inline DSPImpl* Impl(DSP* d)
{
    return static_cast<DSPImpl*>(d);
}
inline ConnectionImpl* Impl(DSPConnection* c)
{
    return static_cast<ConnectionImpl*>(c);
}

inline bool InBatch(SystemImpl& sys)
{
    return tBatch.lock == &sys.lock;
}

// Renders a unit for the current block (kit lock held); returns interleaved outChannels floats.
const float* RenderUnit(SystemImpl& sys, DSPImpl& unit);
// Mixes a voice into out (outChannels interleaved, frames long), advancing its position; with
// silent set only the position advances (virtual voices).
void RenderVoice(SystemImpl& sys, ChannelImpl& channel, float* out, int frames, bool silent,
                 float scale = 1.0f);
// Built-in effect processing in place (outChannels interleaved).
void ProcessBuiltin(SystemImpl& sys, DSPImpl& unit, float* buffer, int frames);
void ResetBuiltinParams(DSPImpl& unit);
// Equal-power gains of a pan (-1 left .. 1 right) for a mono source.
void PanGains(float pan, float* left, float* right);
// Distance attenuation of the default (inverse) rolloff.
float InverseRolloff(float distance, float minDistance, float maxDistance, float rolloffScale);

} // namespace SoundKit::detail
