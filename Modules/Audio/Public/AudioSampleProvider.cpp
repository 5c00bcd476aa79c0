/*
 * Passes audio from a producer to a consumer through a ring buffer and can play it through a kit
 * channel. QueueSampleFrames writes to the ring and raises the available and overflow notices;
 * ConsumeSampleFrames reads from it, applying playback speed, pending discards, and fades wherever
 * the sound starts or stops. Providers are counted by reference and found by id in a registry
 * behind a spin lock. For playback, a channel object holds a provider reference, and its unit's
 * read callback pulls frames through a resampler that matches the mixer's rate and channel count.
 */
#include "Modules/Audio/Public/AudioSampleProvider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "SoundKit/SoundKit.h"

#include <set>

namespace
{
// gain[i] = 0.5 - 0.5 cos(i pi / 64), made once.
const float* FadeTable()
{
    // The gains rise from 0 at index 0 through 0.5 at index 32 to about 0.9994 at index 63, so the
    // table itself stops just short of 1.
    static const std::array<float, AudioSampleProvider::kFadeFrames> table = []
    {
        std::array<float, AudioSampleProvider::kFadeFrames> gains{};
        for (uint32_t i = 0; i < AudioSampleProvider::kFadeFrames; ++i)
            gains[i] = float(0.5 - 0.5 * std::cos(double(i) * 3.14159265358979323846 / 64.0));
        return gains;
    }();
    return table.data();
}

// The gain of frame i of a fade over `frames` frames (reversed for a fade-out).
float FadeGain(uint32_t i, uint32_t frames, bool out)
{
    // A fade shorter than the table strides through it. Over a quarter of the table's length the
    // step is 4, so frame 3 sits at p = 12 and uses gain 12. When the step is not whole, the gain
    // is interpolated between two entries. A fade-out reads the same entries mirrored, from 63
    // downwards. The frame count must not be 0.
    const float* gains = FadeTable();
    const float step = float(AudioSampleProvider::kFadeFrames) / float(frames);
    const float p = float(i) * step;
    const uint32_t k = std::min<uint32_t>(uint32_t(p), 63);
    const uint32_t next = std::min<uint32_t>(63, k + uint32_t(std::max(step, 1.0f)));
    const float t = next > k ? (p - float(k)) / float(next - k) : 0.0f;
    const float a = out ? gains[63 - k] : gains[k];
    const float b = out ? gains[63 - next] : gains[next];
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// The registry and its spin reader-writer lock (a count of readers, or the writer mark).
constexpr int32_t kWriterMark = -15;
// 0 means free, a positive value is the number of readers, and kWriterMark means one writer.
std::atomic<int32_t> g_RegistryLock{0};
// Ids start at 1 because 0 is what CreateAudioSampleProvider returns on failure.
std::atomic<uint32_t> g_NextId{1};

// Built on first use. Callers must hold one of the locks below while they use the map.
std::map<uint32_t, AudioSampleProvider*>& Registry()
{
    static std::map<uint32_t, AudioSampleProvider*> registry;
    return registry;
}

// Shared hold on the registry. A thread that already holds the write lock must not take this one,
// since it would spin forever waiting for itself.
struct ReadLock
{
    ReadLock()
    {
        for (;;)
        {
            // The value is loaded afresh on each round, so a failed exchange, whether caused by
            // another reader or spurious, is simply tried again.
            int32_t value = g_RegistryLock.load(std::memory_order_relaxed);
            if (value != kWriterMark &&
                g_RegistryLock.compare_exchange_weak(value, value + 1, std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
    }
    ~ReadLock() { g_RegistryLock.fetch_sub(1, std::memory_order_release); }
};

// Exclusive hold on the registry, taken only once the reader count is back at 0. The lock is not
// recursive.
struct WriteLock
{
    WriteLock()
    {
        int32_t expected = 0;
        while (!g_RegistryLock.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire))
        {
            // A failed exchange writes the value it saw into expected. Without this reset the next
            // round could swap a reader count for the writer mark.
            expected = 0;
            std::this_thread::yield();
        }
    }
    // A plain store is enough, because readers do not change the value while the mark is set.
    ~WriteLock() { g_RegistryLock.store(0, std::memory_order_release); }
};
} // namespace

// The ring holds one second of audio: 2 channels at 48000 Hz give 96000 floats. Its size is a
// multiple of the channel count, so a full ring ends on a whole frame.
AudioSampleProvider::AudioSampleProvider(uint32_t id, uint16_t channels, int32_t sampleRate)
    : m_Id(id), m_Channels(channels), m_SampleRate(sampleRate),
      m_Ring(size_t(channels) * size_t(std::max(sampleRate, 0)), 0.0f)
{
}

AudioSampleProvider::~AudioSampleProvider()
{
    std::lock_guard<std::mutex> lock(m_ManagedLock);
    if (m_Managed.handle != kScriptingNoGCHandle)
        ReleaseGCHandle(m_Managed);
}

// The handle is weak, so the provider does not keep its managed object alive. The current domain
// is stored with it for InvokeManaged, and passing null just drops the old handle.
void AudioSampleProvider::SetScriptingPtr(ScriptingObjectPtr managed)
{
    std::lock_guard<std::mutex> lock(m_ManagedLock);
    if (m_Managed.handle != kScriptingNoGCHandle)
        ReleaseGCHandle(m_Managed);
    m_Domain = nullptr;
    if (managed != nullptr)
    {
        AcquireWeakGCHandle(m_Managed, managed);
        m_Domain = ScriptingGetDomain();
    }
}

ScriptingObjectPtr AudioSampleProvider::GetScriptingPtr() const
{
    std::lock_guard<std::mutex> lock(m_ManagedLock);
    return m_Managed.handle != kScriptingNoGCHandle ? GetGCHandleTarget(m_Managed) : nullptr;
}

void AudioSampleProvider::InvokeManaged(bool overflow, uint32_t frames)
{
    ScriptingDomainPtr domain = nullptr;
    {
        // The lock covers only this check and the domain copy. GetScriptingPtr takes the same
        // mutex again below, and the managed method may call back into the provider, so it must be
        // free by then.
        std::lock_guard<std::mutex> lock(m_ManagedLock);
        if (m_Managed.handle == kScriptingNoGCHandle)
            return;
        domain = m_Domain;
    }
    ScriptingThreadAttachScope attach(domain != nullptr ? domain : ScriptingGetDomain());
    // The target is read once attached, and kept alive by this stack from then on.
    ScriptingObjectPtr target = GetScriptingPtr();
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    ScriptingMethodPtr method = overflow ? classes.audioSampleProvider_InvokeSampleFramesOverflow
                                         : classes.audioSampleProvider_InvokeSampleFramesAvailable;
    // The object may have been collected since the handle was checked, in which case the notice is
    // dropped.
    if (target == nullptr || method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, target, method);
    ScriptingArgumentsAddInt(invocation.arguments, int32_t(frames));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void AudioSampleProvider::Release()
{
    // The acquire-release order makes writes by other holders visible to the thread that deletes.
    // The caller must not use the provider after this call.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AudioSampleProvider::SetPlaybackSpeed(float speed)
{
    // Negative, infinite and NaN speeds are ignored and the old speed stays. 0 is accepted and
    // makes ReadWithSpeed deliver nothing.
    if (speed >= 0.0f && std::isfinite(speed))
        m_Speed.store(speed);
}

void AudioSampleProvider::SetSilencePadding(bool padding)
{
    m_SilencePadding = padding;
}

// The handler runs inside QueueSampleFrames, on the queueing thread. Handler and user data are
// stored in two steps, so set them while nothing is being queued.
void AudioSampleProvider::SetFramesAvailableHandler(FramesHandler handler, void* userData)
{
    m_AvailableHandler = handler;
    m_AvailableUserData = userData;
}

void AudioSampleProvider::SetOverflowHandler(FramesHandler handler, void* userData)
{
    m_OverflowHandler = handler;
    m_OverflowUserData = userData;
}

// Counts samples, not frames. The unsigned difference stays right when only the write counter has
// wrapped: written 10 and read 2^32 - 20 give 30.
uint32_t AudioSampleProvider::Queued() const
{
    return m_Written.load(std::memory_order_acquire) - m_Read.load(std::memory_order_acquire);
}

uint32_t AudioSampleProvider::GetFreeSampleFrameCount() const
{
    if (m_Channels == 0)
        return 0;
    // The clamp keeps the subtraction from wrapping should the count ever exceed the ring.
    return (uint32_t(m_Ring.size()) - std::min<uint32_t>(Queued(), uint32_t(m_Ring.size()))) / m_Channels;
}

uint32_t AudioSampleProvider::GetAvailableSampleFrameCount() const
{
    return m_Channels == 0 ? 0 : Queued() / m_Channels;
}

// Only records how many frames to drop; the next ConsumeSampleFrames fades out and skips them. The
// new count replaces the pending one, so two calls in a row do not count the same frames twice.
// Each failed exchange, for instance after the reader lowered the count, measures the queue again.
void AudioSampleProvider::DiscardQueuedFrames()
{
    int32_t pending = m_FramesToDiscard.load();
    while (!m_FramesToDiscard.compare_exchange_weak(pending, int32_t(GetAvailableSampleFrameCount())))
    {
    }
}

// The writer owns m_Written and the reader m_Read: each is stored by its owner only, with release
// ordering after the copy, and read by the other side with acquire ordering. Positions follow the
// counters modulo the capacity, taken from the difference so a counter's wrap at 2^32 does not move
// them.
uint32_t AudioSampleProvider::WriteRing(const float* samples, uint32_t count)
{
    const uint32_t capacity = uint32_t(m_Ring.size());
    uint32_t total = 0;
    while (total < count && capacity > 0)
    {
        const uint32_t written = m_Written.load(std::memory_order_relaxed);
        const uint32_t queued = written - m_Read.load(std::memory_order_acquire);
        const uint32_t free = capacity - std::min(queued, capacity);
        if (free == 0)
            break;
        const uint32_t position = written % capacity;
        // A write that crosses the end of the ring takes two rounds: with capacity 10, position 8
        // and 5 samples to write, the pieces are 2 and 3. When the ring is full the loop ends
        // early and the caller gets a smaller total.
        const uint32_t piece = std::min({count - total, free, capacity - position});
        std::memcpy(m_Ring.data() + position, samples + total, size_t(piece) * sizeof(float));
        m_Written.store(written + piece, std::memory_order_release);
        total += piece;
    }
    return total;
}

uint32_t AudioSampleProvider::ReadRing(float* out, uint32_t count)
{
    const uint32_t capacity = uint32_t(m_Ring.size());
    uint32_t total = 0;
    while (total < count && capacity > 0)
    {
        const uint32_t read = m_Read.load(std::memory_order_relaxed);
        const uint32_t queued = m_Written.load(std::memory_order_acquire) - read;
        // An empty ring ends the read early, so the total may be less than count; the rest of out
        // is not touched.
        if (queued == 0)
            break;
        const uint32_t position = read % capacity;
        const uint32_t piece = std::min({count - total, queued, capacity - position});
        // A null out moves the read position without copying, which is how SkipRing drops samples.
        if (out != nullptr)
            std::memcpy(out + total, m_Ring.data() + position, size_t(piece) * sizeof(float));
        m_Read.store(read + piece, std::memory_order_release);
        total += piece;
    }
    return total;
}

uint32_t AudioSampleProvider::SkipRing(uint32_t count)
{
    return ReadRing(nullptr, count);
}

// Scales the start of the block in place and marks the stream as sounding, so that a later stop
// knows it needs a fade-out.
void AudioSampleProvider::FadeIn(float* samples, uint32_t frames)
{
    const uint32_t fade = std::min(frames, kFadeFrames);
    for (uint32_t i = 0; i < fade; ++i)
    {
        const float gain = FadeGain(i, fade, false);
        for (uint32_t c = 0; c < m_Channels; ++c)
            samples[size_t(i) * m_Channels + c] *= gain;
    }
    m_FadedOut = false;
}

// Writes just the last frames of the block, so with a separate target the earlier frames have to
// be copied by the caller. Marks the stream as silent, which makes the next plain read fade in.
void AudioSampleProvider::FadeOut(const float* from, float* to, uint32_t frames)
{
    const uint32_t fade = std::min(frames, kFadeFrames);
    const uint32_t start = frames - fade;
    for (uint32_t i = 0; i < fade; ++i)
    {
        const float gain = FadeGain(i, fade, true);
        for (uint32_t c = 0; c < m_Channels; ++c)
        {
            const size_t at = size_t(start + i) * m_Channels + c;
            to[at] = from[at] * gain;
        }
    }
    m_FadedOut = true;
}

// Reads count samples' worth of output at the current speed without changing the pitch: faster
// playback drops frames and slower playback repeats them. The count must be in whole frames and
// the channel count nonzero. Returns the number of samples the caller may treat as delivered.
uint32_t AudioSampleProvider::ReadWithSpeed(float* out, uint32_t count)
{
    const float speed = m_Speed.load();
    const uint32_t frames = count / m_Channels;
    // Returns before touching the ring or out, so the queued audio waits unchanged.
    if (speed == 0.0f)
        return 0;
    if (speed == 1.0f)
        return ReadRing(out, count);
    if (speed > 1.0f)
    {
        const uint32_t got = ReadRing(out, count);
        const uint32_t gotFrames = got / m_Channels;
        // At speed 1.5 a block of 512 frames should use up 768, so 512 are played and the next 256
        // are skipped.
        const double wanted = std::floor(double(speed) * double(frames));
        const double extra = std::max(0.0, wanted - double(gotFrames)) * double(m_Channels);
        // Skip no more than is queued: a skip past the writer would corrupt the ring.
        SkipRing(uint32_t(std::min<double>(extra, double(Queued()))));
        // The skip leaves a jump between blocks, so the piece is faded at both ends to avoid a
        // click.
        FadeIn(out, gotFrames);
        FadeOut(out, out, gotFrames);
        std::fill(out + got, out + count, 0.0f);
        return got;
    }
    // At speed 0.5 a block of 512 frames takes 256 from the ring and plays them twice. The faded
    // ends let the copies meet at low level.
    const uint32_t piece = uint32_t(std::floor(double(speed) * double(frames))) * m_Channels;
    const uint32_t got = ReadRing(out, piece);
    FadeIn(out, got / m_Channels);
    FadeOut(out, out, got / m_Channels);
    std::fill(out + got, out + count, 0.0f);
    // Only whole copies are laid down; a remainder shorter than the piece keeps the zeros written
    // above. The test for got also prevents an endless loop when nothing was read.
    if (got > 0)
        for (uint32_t at = got; at + got <= count; at += got)
            std::memcpy(out + at, out, size_t(got) * sizeof(float));
    return count;
}

uint32_t AudioSampleProvider::QueueSampleFrames(const float* samples, uint32_t frames)
{
    const uint64_t count64 = uint64_t(frames) * m_Channels;
    // A provider with 0 channels leaves here as well, because its sample count is 0; the divisions
    // below rely on that.
    if (samples == nullptr || !m_ProducerEnabled.load() || count64 == 0)
        return 0;
    // Limits the count to the largest 32-bit value that is a whole number of frames, 4294967294
    // for 2 channels.
    const uint32_t count = uint32_t(std::min<uint64_t>(count64, 0xffffffffu - (0xffffffffu % m_Channels)));
    const uint32_t freeBefore = GetFreeSampleFrameCount();
    const uint32_t written = WriteRing(samples, count);
    const uint32_t queued = written / m_Channels;
    // Worked out from this write alone, not measured again, so a reader draining the ring
    // meanwhile cannot hide that the threshold was crossed.
    const uint32_t freeAfter = freeBefore - std::min(queued, freeBefore);
    const uint32_t threshold = m_LowThreshold;
    // Fires on the crossing, not on each write. With a threshold of 1000 free frames, going from
    // 1500 to 900 notifies, and the next write from 900 does not. Raising the threshold above the
    // last notified one allows another notice at once.
    if (freeAfter <= threshold && (freeBefore > threshold || m_LastNotifiedThreshold < threshold))
    {
        m_LastNotifiedThreshold = threshold;
        // Frames waiting to be discarded will not be heard, so they are left out of the reported
        // count.
        const int64_t pending = std::max<int32_t>(m_FramesToDiscard.load(), 0);
        int64_t available = std::max<int64_t>(int64_t(GetAvailableSampleFrameCount()) - pending, 0);
        // While the stream is sounding, one fade's length is held back from the report, down to 0
        // at the lowest.
        if (!m_FadedOut)
            available = std::max<int64_t>(available - int64_t(kFadeFrames), 0);
        if (m_AvailableHandler != nullptr)
            m_AvailableHandler(m_AvailableUserData, m_Id, uint32_t(available));
        if (m_AvailableEvents.load())
            InvokeManaged(false, uint32_t(available));
    }
    // What did not fit is lost: the ring keeps the older audio and the newest frames are dropped.
    // The caller learns of it from the return value, and this notice does not depend on
    // m_AvailableEvents.
    if (written < count)
    {
        const uint32_t discarded = (count - written) / m_Channels;
        if (m_OverflowHandler != nullptr)
            m_OverflowHandler(m_OverflowUserData, m_Id, discarded);
        InvokeManaged(true, discarded);
        LogStringWithMode(kLogModeWarning, __LINE__, 0, kSampleProviderOverflowWarning, discarded);
    }
    return queued;
}

uint32_t AudioSampleProvider::ConsumeSampleFrames(float* out, size_t count)
{
    if (m_Channels == 0 || out == nullptr)
        return 0;
    // The count is in samples and is rounded down to whole frames: 1025 samples for 2 channels are
    // 512 frames, and the last float of out stays as it was.
    const uint32_t frames = uint32_t(std::min<size_t>(count / m_Channels, 0xffffffffu / m_Channels));
    if (frames == 0)
        return 0;
    const uint32_t samples = frames * m_Channels;
    if (Queued() == 0)
    {
        // Nothing is sounding any more, so the next audio has to fade in.
        m_FadedOut = true;
        if (!m_SilencePadding)
            return 0;
        std::fill(out, out + samples, 0.0f);
        return frames;
    }
    // view and viewLength describe the part of out still to be filled; each step below that writes
    // to the front moves them on.
    float* view = out;
    uint32_t viewLength = samples;
    const int32_t discard = m_FramesToDiscard.load();
    if (discard > 0)
    {
        uint32_t taken = 0;
        if (!m_FadedOut)
        {
            // The fade-out is played from the frames that are to be discarded, so it is limited by
            // their number as well as by the room in out.
            const uint32_t fade =
                std::min<uint32_t>({kFadeFrames, uint32_t(discard), viewLength / m_Channels});
            const uint32_t got = ReadWithSpeed(view, fade * m_Channels) / m_Channels;
            FadeOut(view, view, got);
            view += size_t(got) * m_Channels;
            viewLength -= got * m_Channels;
            taken += got;
        }
        // With 1000 frames to discard at normal speed, the frames just faded count towards the
        // 1000 and the remainder is skipped unheard. If fewer are queued, the rest stays pending
        // for the next call.
        const uint32_t rest = uint32_t(discard) > taken ? uint32_t(discard) - taken : 0;
        taken += SkipRing(uint32_t(std::min<uint64_t>(uint64_t(rest) * m_Channels, Queued()))) / m_Channels;
        // Subtracts instead of storing 0, because DiscardQueuedFrames may have set a new count on
        // another thread in the meantime.
        m_FramesToDiscard.fetch_sub(int32_t(taken));
        m_FadedOut = true;
    }
    else if (m_ConsumerEnabled.load() && m_FadedOut)
    {
        // Sound that resumes after silence is preceded by up to one fade's length of zeros.
        const uint32_t silence = std::min(kFadeFrames * m_Channels, viewLength);
        std::fill(view, view + silence, 0.0f);
        view += silence;
        viewLength -= silence;
    }
    uint32_t got = 0;
    bool dry = true;
    // Another speed fades each piece it reads itself.
    const bool plain = m_Speed.load() == 1.0f;
    // With the consumer disabled nothing is read here, and the queued audio stays in the ring.
    if (m_ConsumerEnabled.load())
    {
        got = ReadWithSpeed(view, viewLength);
        // Tested after the read: if this block used up the queue, its end has to fade now, since
        // there may be nothing left to fade in the next call.
        dry = Queued() == 0;
    }
    const uint32_t gotFrames = got / m_Channels;
    // FadeIn clears m_FadedOut, so in continuous playback just the first block after a silence is
    // faded in.
    if (plain && got > 0 && m_FadedOut)
        FadeIn(view, gotFrames);
    if (got < viewLength || dry)
    {
        if (plain && gotFrames > 0)
            FadeOut(view, view, gotFrames);
        else
            m_FadedOut = true;
        // With padding the caller gets a full block ending in silence. Without it the block is
        // shortened: 600 samples read into a view of 1024 count as 300 frames for 2 channels.
        if (got < viewLength)
        {
            if (m_SilencePadding)
                std::fill(view + got, view + viewLength, 0.0f);
            else
                viewLength = got;
        }
    }
    // Measured from the start of out, so a fade-out or silence written before view is included.
    return uint32_t((view + viewLength - out) / m_Channels);
}

uint32_t CreateAudioSampleProvider(uint32_t channels, int32_t sampleRate)
{
    if (channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 192000)
    {
        ErrorStringMsg(
            "An audio sample provider takes 1 to 8 channels at 1000 to 192000 Hz (asked: %u at %d)", channels,
            int(sampleRate));
        return 0;
    }
    // The id counter can wrap, and 0 must stay free as the failure answer, so it is skipped.
    uint32_t id = g_NextId.fetch_add(1);
    if (id == 0)
        id = g_NextId.fetch_add(1);
    // The provider and its ring are allocated before the lock is taken, which keeps the time other
    // threads spin down to the map insertion.
    auto* provider = new AudioSampleProvider(id, uint16_t(channels), sampleRate);
    WriteLock lock;
    Registry()[id] = provider;
    return id;
}

// Takes the id out of the registry, so it can no longer be acquired. The provider itself lives on
// while others still hold references.
bool DestroyAudioSampleProvider(uint32_t id)
{
    AudioSampleProvider* provider = nullptr;
    {
        WriteLock lock;
        auto found = Registry().find(id);
        if (found == Registry().end())
            return false;
        provider = found->second;
        Registry().erase(found);
    }
    // Done after the lock is gone, because this may run the destructor, which takes another mutex
    // and frees a GC handle.
    provider->Release();
    return true;
}

// The caller owns the returned reference and must give it back with Release.
AudioSampleProvider* AcquireAudioSampleProvider(uint32_t id)
{
    ReadLock lock;
    auto found = Registry().find(id);
    if (found == Registry().end())
        return nullptr;
    // Taken under the read lock: removal needs the write lock, so the registry's reference cannot
    // be dropped between the lookup and this line.
    found->second->AddRef();
    return found->second;
}

namespace
{
constexpr char kProviderChannelSourceFile[] = "Modules/Audio/Public/AudioSampleProviderChannel";

// Logs and carries on; callers that need the call to succeed test the result or the object
// themselves.
void ReportChannelFailure(SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringMsg("%s(%d) : Error executing %s (%s)", kProviderChannelSourceFile, line, call,
                       SoundKit::ResultText(result));
}

// The set has no lock, so creating, destroying and detaching channels must happen on one thread.
std::set<AudioSampleProviderChannel*>& ProviderChannels()
{
    static std::set<AudioSampleProviderChannel*> channels;
    return channels;
}

// The kit calls this whenever the unit has to produce a block. The channel pointer is the user
// data given at creation, so the channel object must outlive the unit.
SoundKit::Result ProviderChannelRead(SoundKit::DSPState* state, float*, float* out, unsigned int length, int,
                                     int outChannels)
{
    auto* channel = state != nullptr ? static_cast<AudioSampleProviderChannel*>(state->pluginData) : nullptr;
    if (channel == nullptr || channel->provider == nullptr)
        return SoundKit::Result::Internal;
    // The unit reads at the mixer's rate and channel count, whatever the provider's are.
    channel->resampler.Read(*channel->provider, out, length, outChannels,
                            channel->mixerRate > 0 ? channel->mixerRate
                                                   : int(channel->provider->GetSampleRate()));
    return SoundKit::Result::Ok;
}
} // namespace

// Converts the provider's rate and channel count by linear interpolation. Source frames that the
// next call still needs stay in m_Frames, and m_Phase is the fractional position within the first
// of them, so consecutive blocks join without a seam.
void AudioSampleProviderResampler::Read(AudioSampleProvider& provider, float* out, uint32_t frames,
                                        int outChannels, int outRate)
{
    if (out == nullptr || frames == 0 || outChannels <= 0)
        return;
    const size_t pc = std::max<size_t>(1, provider.GetChannelCount());
    const size_t oc = size_t(outChannels);
    const double rate = double(provider.GetSampleRate());
    if (outRate <= 0 || !(rate > 0.0))
    {
        std::fill(out, out + size_t(frames) * oc, 0.0f);
        return;
    }
    // The direct path is open only while no frames are held over; otherwise they would be left
    // out. The returned count is ignored, which relies on silence padding to fill the whole block.
    if (pc == oc && int(provider.GetSampleRate()) == outRate && m_Frames.empty())
    {
        provider.ConsumeSampleFrames(out, size_t(frames) * oc);
        return;
    }
    // Source frames per output frame: a 24000 Hz provider on a 48000 Hz mixer gives 0.5.
    const double step = rate / double(outRate);
    // The last output frame sits at m_Phase + (frames - 1) * step; it and the next call's first
    // position (m_Phase + frames * step, made relative to a later frame) need the frames up to it.
    const double end = m_Phase + double(frames) * step;
    // The two extra frames cover the interpolation partner at index + 1. With step 0.5, phase 0
    // and 3 output frames, end is 1.5 and 3 source frames are needed.
    const size_t needed = size_t(std::floor(end)) + 2;
    const size_t have = m_Frames.size() / pc;
    if (have < needed)
    {
        // The new part is zeroed before the provider fills it, so a short read leaves silence and
        // not leftovers.
        m_Frames.resize(needed * pc, 0.0f);
        provider.ConsumeSampleFrames(m_Frames.data() + have * pc, (needed - have) * pc);
    }
    auto sample = [&](size_t frame, size_t c) { return m_Frames[frame * pc + c]; };
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double position = m_Phase + double(i) * step;
        const size_t index = size_t(position);
        const float t = float(position - double(index));
        float* o = out + size_t(i) * oc;
        auto at = [&](size_t c) { return sample(index, c) + (sample(index + 1, c) - sample(index, c)) * t; };
        // Mono is copied to all outputs; several channels going to one are averaged, so 0.2 and
        // 0.6 give 0.4. Otherwise channels are matched by index, surplus sources are dropped and
        // surplus outputs are silent.
        if (pc == 1)
            std::fill(o, o + oc, at(0));
        else if (oc == 1)
        {
            float sum = 0.0f;
            for (size_t c = 0; c < pc; ++c)
                sum += at(c);
            o[0] = sum / float(pc);
        }
        else
            for (size_t c = 0; c < oc; ++c)
                o[c] = c < pc ? at(c) : 0.0f;
    }
    // Drops the whole frames that have been passed and keeps the fraction. In the example with end
    // 1.5, one frame goes, two remain and the phase becomes 0.5.
    const size_t drop = size_t(std::floor(end));
    m_Frames.erase(m_Frames.begin(), m_Frames.begin() + std::ptrdiff_t(drop * pc));
    m_Phase = end - double(drop);
}

// Returns null when audio is disabled, the id is unknown or the unit cannot be made. The caller
// ends the channel with DestroyAudioSampleProviderChannel.
AudioSampleProviderChannel* CreateAudioSampleProviderChannel(uint32_t providerId)
{
    AudioManager* audio = GetAudioManagerPtr();
    SoundKit::System* system =
        audio != nullptr && !audio->GetSettings().disableAudio ? audio->GetSoundKitSystem() : nullptr;
    if (system == nullptr)
        return nullptr;
    AudioSampleProvider* provider = AcquireAudioSampleProvider(providerId);
    if (provider == nullptr)
        return nullptr;
    auto* channel = new AudioSampleProviderChannel();
    // The reference from the lookup now belongs to the channel, and destroying the channel
    // releases it.
    channel->provider = provider;
    ProviderChannels().insert(channel);
    int mixerRate = 0;
    if (system->getSoftwareFormat(&mixerRate, nullptr, nullptr, nullptr, nullptr, nullptr) ==
        SoundKit::Result::Ok)
        channel->mixerRate = mixerRate;
    if (!provider->GetSilencePadding())
        provider->SetFadedOut();
    // The mixer expects a full block each time, so the provider has to fill gaps with silence from
    // now on.
    provider->SetSilencePadding(true);
    SoundKit::DSPDescription description;
    std::snprintf(description.name, sizeof(description.name), "%s", "AudioSampleProviderChannel");
    description.channels = provider->GetChannelCount();
    description.read = &ProviderChannelRead;
    description.userData = channel;
    const SoundKit::Result made = system->createDSP(&description, &channel->m_Dsp);
    ReportChannelFailure(made, __LINE__, "system->createDSP(&dspDesc, &customDsp)");
    if (made != SoundKit::Result::Ok || channel->m_Dsp == nullptr)
    {
        channel->m_Dsp = nullptr;
        // Removes the set entry and releases the provider reference; with m_Dsp null it does not
        // try to release a unit.
        DestroyAudioSampleProviderChannel(channel);
        return nullptr;
    }
    SoundKit::Channel* kitChannel = nullptr;
    // Started paused, so that the mode and frequency are in place before the first sound;
    // UpdatePauseState below lets it run.
    ReportChannelFailure(system->playDSP(channel->m_Dsp, true, &kitChannel), __LINE__,
                         "system->playDSP(SOUNDKIT_CHANNEL_FREE, customDsp, true, &customChannel)");
    if (kitChannel != nullptr)
    {
        ReportChannelFailure(
            kitChannel->setMode(SoundKit::kModeSoftware | SoundKit::kMode3D | SoundKit::kModeLoopNormal),
            __LINE__, "customChannel->setMode(mode)");
        ReportChannelFailure(kitChannel->setFrequency(float(provider->GetSampleRate())), __LINE__,
                             "customChannel->setFrequency(m_SampleProvider->GetSampleRate())");
        channel->channel = SoundChannel::Create(SoundHandle(), true);
        channel->channel->SetKitChannel(kitChannel);
        channel->channel->m_Paused = false;
        channel->channel->UpdatePauseState();
    }
    return channel;
}

// The order matters: playback stops and the unit is released first, because its read callback uses
// the channel and the provider. Only then are the provider reference and the channel itself given
// up. Null is accepted.
void DestroyAudioSampleProviderChannel(AudioSampleProviderChannel* channel)
{
    if (channel == nullptr)
        return;
    if (SoundChannelInstance* instance = channel->channel.GetInstance())
        instance->Stop();
    channel->channel = SoundChannel();
    if (channel->m_Dsp != nullptr)
        ReportChannelFailure(channel->m_Dsp->release(), __LINE__, "m_Dsp->release()");
    channel->m_Dsp = nullptr;
    ProviderChannels().erase(channel);
    if (channel->provider != nullptr)
        channel->provider->Release();
    delete channel;
}

void SetAudioSampleProviderChannelVolume(AudioSampleProviderChannel* channel, float volume)
{
    if (channel == nullptr)
        return;
    if (SoundChannelInstance* instance = channel->channel.GetInstance())
    {
        // Volumes are clamped to 0 to 1, so 2.5 becomes 1, and a NaN or infinite value becomes
        // silence.
        instance->m_OwnerVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
        instance->UpdateVolume();
    }
}

// For use before the kit closes. The channel objects stay in the set with their provider
// references and must still be destroyed; with m_Dsp null, that later call does not release a unit
// the kit has already taken down.
void DetachAudioSampleProviderChannels()
{
    for (AudioSampleProviderChannel* channel : ProviderChannels())
    {
        if (SoundChannelInstance* instance = channel->channel.GetInstance())
            instance->Stop();
        channel->channel = SoundChannel();
        // The kit's close takes the unit with it.
        channel->m_Dsp = nullptr;
    }
}
