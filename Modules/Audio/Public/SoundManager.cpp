/*
 * Opens kit sounds, shares them through counted handles, starts channels on them and deletes them
 * once the kit has finished with them. An instance sits in one manager list at a time: loading,
 * then loaded, then dispose. Update moves it along by polling the kit, and plays the channels that
 * were waiting for it. Handles point at a shared block instead of the instance, so disposing a
 * sound empties them at once while the object itself lives on until a later Update deletes it.
 * Sample access locks the kit's memory and converts to or from floats.
 */
#include "Modules/Audio/Public/SoundManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "SoundKit/SoundKit.h"

namespace
{
constexpr const char* kSourceFile = "Modules/Audio/Public/sound/SoundManager";
constexpr const char* kStreamedSetDataError =
    "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read "
    "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the "
    "load "
    "type to DecompressOnLoad on the AudioClip will allow modification of the data.";
constexpr const char* kStreamedGetDataError =
    "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM "
    "read "
    "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the "
    "load "
    "type to DecompressOnLoad on the AudioClip will allow modification of the data.";
constexpr const char* kCompressedSetDataError =
    "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will "
    "fix this.";
constexpr const char* kCompressedGetDataError =
    "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will "
    "fix this.";
constexpr const char* kOutOfChannelsWarning = "Ran out of virtual channels. Sound will not be played.";
constexpr const char* kDeferredWarning =
    "Streaming system overload -- deferring playback. SoundKit Error: %s";
constexpr const char* kPlayFailedError = "Sound could not be played. SoundKit Error: %s";

void Report(SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringMsg("%s(%d) : Error executing %s (%s)", kSourceFile, line, call,
                       SoundKit::ResultText(result));
}
// The expression is evaluated once, as the argument, and its source text goes into the message.
// Wrapping a call that has side effects, such as release(), is therefore fine.
#define REPORT_SOUND(call) Report((call), __LINE__, #call)

int32_t OwnerID(const PPtr<SampleClip>& owner)
{
    return owner.GetInstanceID();
}

// Zero means the samples are not plain PCM. SampleAccessFormat relies on that to turn compressed
// sounds away, and it keeps the divisions by this size in SetData and GetData from seeing a zero.
uint32_t BytesPerSample(SoundKit::SoundFormat format)
{
    switch (format)
    {
        case SoundKit::SoundFormat::Pcm8:
            return 1;
        case SoundKit::SoundFormat::Pcm16:
            return 2;
        case SoundKit::SoundFormat::Pcm24:
            return 3;
        case SoundKit::SoundFormat::PcmFloat:
            return 4;
        default:
            return 0;
    }
}

// x scaled to an integer sample of the given limits, truncated toward zero and kept within them
// (NaN writes silence).
int32_t ScaledSample(float x, double scale, int32_t lowest, int32_t highest)
{
    // Positive full scale does not fit: for 16 bits, 1.0 gives 32768 and is cut to 32767, while
    // -1.0 gives -32768 and fits. The limits are tested on the double, before the cast, because
    // converting an out-of-range value to an integer is undefined.
    const double v = std::trunc(double(x) * scale);
    if (!(v == v))
        return 0;
    if (v < double(lowest))
        return lowest;
    if (v > double(highest))
        return highest;
    return int32_t(v);
}

void StoreSample(uint8_t* out, SoundKit::SoundFormat format, float x)
{
    switch (format)
    {
        case SoundKit::SoundFormat::Pcm8:
            out[0] = uint8_t(int8_t(ScaledSample(x, 128.0, -128, 127)));
            break;
        case SoundKit::SoundFormat::Pcm16:
        {
            const int16_t s = int16_t(ScaledSample(x, 32768.0, -32768, 32767));
            // Copied bytewise because a uint8_t pointer promises no alignment for a 16-bit store.
            std::memcpy(out, &s, 2);
            break;
        }
        case SoundKit::SoundFormat::Pcm24:
        {
            // Three bytes, lowest first, are cut from the two's complement value. For -0.5 the
            // sample is -4194304, or 0xFFC00000, and the bytes written are 00 00 C0; the dropped
            // top byte only repeats the sign.
            const uint32_t s = uint32_t(ScaledSample(x, 8388608.0, -8388608, 8388607));
            out[0] = uint8_t(s);
            out[1] = uint8_t(s >> 8);
            out[2] = uint8_t(s >> 16);
            break;
        }
        default:
            std::memcpy(out, &x, 4);
            break;
    }
}

float LoadSample(const uint8_t* in, SoundKit::SoundFormat format)
{
    switch (format)
    {
        case SoundKit::SoundFormat::Pcm8:
            return float(int8_t(in[0])) / 128.0f;
        case SoundKit::SoundFormat::Pcm16:
        {
            int16_t s;
            std::memcpy(&s, in, 2);
            return float(s) / 32768.0f;
        }
        case SoundKit::SoundFormat::Pcm24:
        {
            int32_t s = int32_t(uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16));
            // Bit 23 is the sign of a 24-bit sample and has to be extended by hand. The bytes 00
            // 00 C0 make 12582912; subtracting 16777216 gives -4194304, which the division turns
            // back into -0.5.
            if (s & 0x800000)
                s -= 0x1000000;
            return float(s) / 8388608.0f;
        }
        default:
        {
            float x;
            std::memcpy(&x, in, 4);
            return x;
        }
    }
}

// `count` samples of the format converted to floats, one loop per format (the same values as
// LoadSample: the divisors are powers of two, so the reciprocal products are exact).
void LoadSamples(const uint8_t* in, unsigned int count, SoundKit::SoundFormat format, float* out)
{
    switch (format)
    {
        case SoundKit::SoundFormat::Pcm16:
            for (unsigned int i = 0; i < count; ++i)
            {
                int16_t s;
                std::memcpy(&s, in + size_t(i) * 2, 2);
                out[i] = float(s) * (1.0f / 32768.0f);
            }
            break;
        case SoundKit::SoundFormat::PcmFloat:
            std::memcpy(out, in, size_t(count) * 4);
            break;
        default:
        {
            const uint32_t bytes = BytesPerSample(format);
            for (unsigned int i = 0; i < count; ++i)
                out[i] = LoadSample(in + size_t(i) * bytes, format);
            break;
        }
    }
}

const char* ClipName(const PPtr<SampleClip>& owner)
{
    // The clip may be gone while its sound still exists, so the name used in warnings falls back
    // to a placeholder.
    const SampleClip* clip = owner.Get();
    return clip != nullptr ? clip->GetName() : "[UNLOADED]";
}
} // namespace

// Does not return on another thread: it logs the function's name and aborts the process. Callers
// can therefore touch the lists and counts after it without locks.
void AssertMainThread(const char* function)
{
    if (IsMainThread())
        return;
    ErrorStringMsg("Function %s may only be called from main thread!", function);
    std::abort();
}

uint32_t SoundInstanceUserDataHash()
{
    static const uint32_t hash =
        ComputeCrc32(kSoundInstanceUserDataText, std::strlen(kSoundInstanceUserDataText));
    return hash;
}

uint32_t SoundChannelUserDataHash()
{
    static const uint32_t hash =
        ComputeCrc32(kSoundChannelUserDataText, std::strlen(kSoundChannelUserDataText));
    return hash;
}

// ---- handles ----

SoundHandle::SoundHandle(Instance* instance)
{
    // An instance that was disposed has given up its shared block, so a handle made from it is
    // empty, just like one made from null.
    if (instance != nullptr && instance->m_Shared != nullptr)
    {
        m_Shared = instance->m_Shared;
        m_Shared->Retain();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // The new block is retained before the old one is released, which makes self-assignment
    // harmless. With one handle the count is 2 (instance and handle); it goes to 3 and back to 2,
    // so ReleaseIfNotReferenced does not see 1 and dispose a sound still in use.
    if (other.m_Shared != nullptr)
        other.m_Shared->Retain();
    WeakPtr<Instance>::SharedData* old = m_Shared;
    m_Shared = other.m_Shared;
    if (old != nullptr)
    {
        // The target is read while this handle still holds its reference, since the block may not
        // outlive the release. It is null when the sound was disposed earlier, and then there is
        // nothing left to let go.
        Instance* instance = old->Target();
        old->Release();
        if (instance != nullptr)
            instance->ReleaseIfNotReferenced();
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    if (m_Shared == nullptr)
        return;
    // Same order as in the assignment: fetch the target, drop the reference, and only then ask the
    // instance whether that was the last handle. Asking before the release would still count this
    // handle.
    Instance* instance = m_Shared->Target();
    m_Shared->Release();
    m_Shared = nullptr;
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandleAPI* SoundHandle::operator->() const
{
    return GetInstance();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = GetInstance();
    // A failed sound gives an empty channel handle here without a message; callers have to test
    // the handle before using it.
    if (instance == nullptr || instance->m_LoadState == LoadState::kFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

// ---- instances ----

SoundHandle::Instance::Instance(SampleClip* owner) : m_OwnerClip(owner), m_OwnerPointer(owner)
{
    // The kit is given the address of m_UserData, by CreateSound and by setUserData, so an
    // instance must stay at one address for as long as its kit sound lives.
    m_UserData.typeHash = SoundInstanceUserDataHash();
    m_UserData.owner = this;
    m_UserData.typeText = kSoundInstanceUserDataText;
    // The instance keeps one reference to its own block. A count of 1 therefore means that no
    // handle is left, which is the test in ReleaseIfNotReferenced.
    m_Shared = WeakPtr<Instance>::SharedData::Create(this);
}

SoundHandle::Instance::~Instance()
{
    // Channels go first because they play the kit sound that is released further down. After
    // Dispose this and the next two steps find little to do, but an instance deleted directly, as
    // on a failed create, depends on them.
    StopAllChannels();
    if (m_Shared != nullptr)
    {
        m_Shared->ClearTarget();
        m_Shared->Release();
        m_Shared = nullptr;
    }
    LeaveCloneRing();
    // While m_FSB is set, m_Sound is null or a sub-sound taken from it, so only the container is
    // released. m_Sound is released by itself only after UpdateLoadState or CreateSoundInternal
    // has moved ownership to it and cleared m_FSB.
    if (m_FSB != nullptr)
        REPORT_SOUND(m_FSB->release());
    else if (m_Sound != nullptr)
        REPORT_SOUND(m_Sound->release());
    m_FSB = m_Sound = nullptr;
    m_ManagerNode.Unlink();
    m_ManagerList = nullptr;
    m_Channels.Clear();
    m_PendingChannels.Clear();
}

void SoundHandle::Instance::StopAllChannels()
{
    // Each channel holds a SoundHandle to this sound, so stopping the last one could drop the
    // count to 1 and dispose the sound in the middle of the loop. The flag makes
    // ReleaseIfNotReferenced return early until the loop is done.
    m_Stopping = true;
    while (!m_Channels.empty())
    {
        SoundChannelInstance* channel = m_Channels.front();
        // Unlinked before Stop, so the loop moves on even when the channel object outlives the
        // call, as it may while it waits for the kit to report its end.
        channel->m_SoundNode.Unlink();
        channel->m_PendingNode.Unlink();
        channel->Stop();
    }
    m_PendingChannels.Clear();
    m_Stopping = false;
}

void SoundHandle::Instance::JoinCloneRing(Instance* other)
{
    // other goes in after this one.
    other->LeaveCloneRing();
    // The new member's links are set before its neighbours change, and m_CloneNext is overwritten
    // last because the line before still needs the old neighbour. With a ring of A and B, joining
    // C to A gives A, C, B. An instance on its own points at itself, so no null check is needed.
    other->m_CloneNext = m_CloneNext;
    other->m_ClonePrev = this;
    m_CloneNext->m_ClonePrev = other;
    m_CloneNext = other;
}

void SoundHandle::Instance::LeaveCloneRing()
{
    // For an instance that is alone both neighbours are itself, and the three lines change
    // nothing; calling this twice is harmless.
    m_ClonePrev->m_CloneNext = m_CloneNext;
    m_CloneNext->m_ClonePrev = m_ClonePrev;
    m_ClonePrev = m_CloneNext = this;
}

int SoundHandle::Instance::CloneRingSize() const
{
    int n = 1;
    for (const Instance* i = m_CloneNext; i != this; i = i->m_CloneNext)
        ++n;
    return n;
}

// Moves the load at most one step per call: kOpening to kSubSoundOpening or kLoaded, then
// kSubSoundOpening to kLoaded. Either step can end in kFailed. It only polls and does not wait,
// and in other states it does nothing.
void SoundHandle::Instance::UpdateLoadState()
{
    SoundKit::OpenState state = SoundKit::OpenState::Loading;
    if (m_LoadState == LoadState::kOpening && m_FSB != nullptr)
    {
        // A query that fails counts as a failed open; otherwise the state would stay at Loading
        // and the sound would be polled forever.
        if (m_FSB->getOpenState(&state, nullptr, nullptr) != SoundKit::Result::Ok)
            state = SoundKit::OpenState::Error;
        if (state == SoundKit::OpenState::Ready)
        {
            int numSubSounds = 0;
            REPORT_SOUND(m_FSB->getNumSubSounds(&numSubSounds));
            SoundKit::Sound* sub = nullptr;
            // An index outside the range, such as the -1 passed for sounds with no sub-sound,
            // leaves sub null. So does a failed getSubSound, and the opened sound itself is then
            // used.
            if (numSubSounds > 0 && m_SubSoundIndex >= 0 && m_SubSoundIndex < numSubSounds)
                m_FSB->getSubSound(m_SubSoundIndex, &sub);
            if (sub != nullptr)
            {
                // m_FSB stays set because the sub-sound belongs to it. The sub-sound has an open
                // state of its own and must be polled before it can be played.
                m_Sound = sub;
                m_LoadState = LoadState::kSubSoundOpening;
            }
            else
            {
                // Ownership passes to m_Sound. Leaving m_FSB set as well would make the destructor
                // treat m_Sound as a part of it.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                REPORT_SOUND(m_Sound->setUserData(&m_UserData));
                m_LoadState = LoadState::kLoaded;
            }
        }
        else if (state == SoundKit::OpenState::Error)
            m_LoadState = LoadState::kFailed;
    }
    else if (m_LoadState == LoadState::kSubSoundOpening && m_Sound != nullptr)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr) != SoundKit::Result::Ok)
            state = SoundKit::OpenState::Error;
        if (state == SoundKit::OpenState::Ready)
        {
            REPORT_SOUND(m_Sound->setUserData(&m_UserData));
            m_LoadState = LoadState::kLoaded;
        }
        else if (state == SoundKit::OpenState::Error)
            m_LoadState = LoadState::kFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    // There are four outcomes: an empty handle, a clone's channel, a channel that plays now, or
    // one that waits in m_PendingChannels until Update can play it. The caller gets a valid handle
    // in the waiting case too.
    if (m_LoadState == LoadState::kFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorStringObject(OwnerID(m_OwnerClip), "Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    // A streamed instance carries one channel at a time, so a second play opens the same resource
    // again with its own kit sound. The forceNew argument keeps GetHandle from answering with a
    // shared instance.
    if ((m_Flags & kSoundFlagStreamed) != 0 && !m_Channels.empty())
    {
        SoundHandle clone =
            m_Manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_OwnerClip.Get(), true);
        Instance* cloned = clone.GetInstance();
        if (cloned == nullptr)
            return SoundChannel();
        // Joined before the state check; Dispose takes the clone out of the ring again if its open
        // failed.
        JoinCloneRing(cloned);
        if (cloned->m_LoadState == LoadState::kFailed)
        {
            cloned->Dispose();
            return SoundChannel();
        }
        // cloned has no channel yet, so this does not clone again.
        return cloned->CreateChannel(clone, paused);
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    if (m_LoadState != LoadState::kLoaded)
    {
        // A waiting channel is in both lists: m_Channels so that StopAllChannels finds it and a
        // streamed sound counts as busy, m_PendingChannels so that Update plays it once the load
        // is done.
        m_Channels.push_back(instance->m_SoundNode);
        m_PendingChannels.push_back(instance->m_PendingNode);
        return channel;
    }
    bool deferred = false;
    if (m_Manager->PlayOnKit(this, instance, deferred))
    {
        m_Channels.push_back(instance->m_SoundNode);
        return channel;
    }
    if (deferred)
    {
        m_Channels.push_back(instance->m_SoundNode);
        m_PendingChannels.push_back(instance->m_PendingNode);
        // The update retries a deferred play while the sound sits in the loading list.
        m_Manager->MoveToList(this, &m_Manager->LoadingList());
        return channel;
    }
    // The kit refused for good. The instance never got a kit channel, so Stop destroys it at once
    // and the local handle goes empty; it must not be used after this line.
    instance->Stop();
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    if (m_Disposed)
        return;
    // Channels are stopped while the shared block still exists, since their handles refer to it.
    // Clearing the target then empties the handles callers still hold, and DisposeSound queues the
    // object. The kit sound is released later, when Update deletes the instance.
    StopAllChannels();
    if (m_Shared != nullptr)
    {
        m_Shared->ClearTarget();
        m_Shared->Release();
        m_Shared = nullptr;
    }
    LeaveCloneRing();
    if (m_Manager != nullptr)
        m_Manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // The count is 1 when only the instance's own reference is left. m_Stopping holds this off
    // while StopAllChannels runs, and m_Disposed keeps a sound from being queued twice.
    if (m_Disposed || m_Stopping || m_Shared == nullptr || m_Shared->RefCount() != 1)
        return;
    // A sound still opening is not disposed from here, even without handles; it stays in the
    // loading list, where Update polls it.
    if (m_LoadState == LoadState::kLoaded || m_LoadState == LoadState::kFailed)
        Dispose();
}

// ---- queries and sample access ----

SoundLoadState SoundHandleAPI::GetLoadState() const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    return instance != nullptr ? instance->m_LoadState : SoundLoadState::kNone;
}

unsigned int SoundHandleAPI::GetLengthPCM() const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance == nullptr || instance->m_LoadState != SoundLoadState::kLoaded ||
        instance->m_Sound == nullptr)
        return 0;
    unsigned int length = 0;
    const SoundKit::Result result = instance->m_Sound->getLength(&length, SoundKit::TimeUnit::Pcm);
    REPORT_SOUND(result);
    return result == SoundKit::Result::Ok ? length : 0;
}

float SoundHandleAPI::GetLengthMS() const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance == nullptr || instance->m_LoadState != SoundLoadState::kLoaded ||
        instance->m_Sound == nullptr)
        return 0.0f;
    const float frequency = GetFrequency();
    const unsigned int frames = GetLengthPCM();
    // Written as a negated comparison so that NaN is caught along with zero and negative rates.
    // Past it, 22050 frames at 44100 give 500 ms; the arithmetic is done in double because a float
    // cannot hold every frame count above 16777216.
    if (!(frequency > 0.0f))
        return 0.0f;
    return float(double(frames) * 1000.0 / double(frequency));
}

int SoundHandleAPI::GetNumChannels() const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance == nullptr || instance->m_LoadState != SoundLoadState::kLoaded ||
        instance->m_Sound == nullptr)
        return 0;
    int channels = 0;
    const SoundKit::Result result = instance->m_Sound->getFormat(nullptr, nullptr, &channels, nullptr);
    REPORT_SOUND(result);
    return result == SoundKit::Result::Ok ? channels : 0;
}

float SoundHandleAPI::GetFrequency() const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance == nullptr || instance->m_LoadState != SoundLoadState::kLoaded ||
        instance->m_Sound == nullptr)
        return 0.0f;
    float frequency = 0.0f;
    const SoundKit::Result result = instance->m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    if (result != SoundKit::Result::Ok)
    {
        ErrorStringMsg("%s(%d) : Error executing %s (%s)", kSourceFile, 629,
                       "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)",
                       SoundKit::ResultText(result));
        return 0.0f;
    }
    return frequency;
}

namespace
{
// The checks both directions share: the sound's sample format, channels and length, or false
// (logged).
bool SampleAccessFormat(const SoundHandle::Instance* instance, bool writing, SoundKit::SoundFormat& format,
                        int& channels, unsigned int& length)
{
    if (instance == nullptr || instance->m_Sound == nullptr)
        return false;
    const int32_t owner = OwnerID(instance->m_OwnerClip);
    // The checks run from cheap to costly: the mode and flags are known to the instance, and only
    // then is the kit asked. Streams are refused because they have no complete sample data in
    // memory to lock.
    if ((instance->m_Mode & SoundKit::kModeCreateStream) != 0)
    {
        ErrorStringObject(owner, "%s", writing ? kStreamedSetDataError : kStreamedGetDataError);
        return false;
    }
    if (writing && (instance->m_Flags & kSoundFlagStreamed) != 0)
    {
        ErrorStringObject(owner, "Cannot set data on shared sample");
        return false;
    }
    // Preset so that the test below has defined values to look at when getFormat fails. That
    // failure gets the same compressed-samples message as a format without plain PCM.
    format = SoundKit::SoundFormat::None;
    channels = 0;
    SoundKit::Result result = instance->m_Sound->getFormat(nullptr, &format, &channels, nullptr);
    REPORT_SOUND(result);
    if (result != SoundKit::Result::Ok || BytesPerSample(format) == 0 || channels <= 0)
    {
        ErrorStringObject(owner, "%s", writing ? kCompressedSetDataError : kCompressedGetDataError);
        return false;
    }
    length = 0;
    result = instance->m_Sound->getLength(&length, SoundKit::TimeUnit::Pcm);
    REPORT_SOUND(result);
    return result == SoundKit::Result::Ok;
}

// Locks a byte range of the sound. The kit takes 32-bit offsets: a range starting past them is
// refused as the kit refuses an offset past the sound's end, instead of wrapping round to a small
// offset that would read or write the wrong samples.
SoundKit::Result LockFrames(SoundKit::Sound& sound, uint64_t offsetBytes, uint64_t lengthBytes, void*& ptr1,
                            void*& ptr2, unsigned int& len1, unsigned int& len2)
{
    // Offsets arrive as 64-bit products so this test can see the overflow. For stereo float a
    // frame is 8 bytes, and frame 536870912 starts at byte 4294967296, which would become 0 if it
    // were narrowed.
    if (offsetBytes > UINT32_MAX || lengthBytes > UINT32_MAX)
        return SoundKit::Result::InvalidParameter;
    return sound.lock(unsigned(offsetBytes), unsigned(lengthBytes), &ptr1, &ptr2, &len1, &len2);
}
} // namespace

bool SoundHandleAPI::SetData(const float* data, unsigned int frames, unsigned int offsetFrames)
{
    auto* instance = static_cast<SoundHandle::Instance*>(this);
    SoundKit::SoundFormat format;
    int channels = 0;
    unsigned int length = 0;
    if (data == nullptr || !SampleAccessFormat(instance, true, format, channels, length))
        return false;
    // The count is in frames, so data must hold frames x channels floats. It is cut to the sound's
    // length; the warning comes first because it needs the uncut value.
    if (frames > length)
    {
        WarningStringMsg("Data too long to fit the audioclip: %s. %i sample(s) discarded",
                         ClipName(instance->m_OwnerClip), int(frames - length));
        frames = length;
    }
    // Nothing to write counts as success, and the kit is not asked to lock an empty range.
    if (frames == 0 || length == 0)
        return true;
    const uint64_t frameBytes = uint64_t(channels) * BytesPerSample(format);
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned int len1 = 0;
    unsigned int len2 = 0;
    SoundKit::Result result = LockFrames(*instance->m_Sound, uint64_t(offsetFrames) * frameBytes,
                                         uint64_t(frames) * frameBytes, ptr1, ptr2, len1, len2);
    REPORT_SOUND(result);
    if (result != SoundKit::Result::Ok)
        return false;
    const uint32_t bytes = BytesPerSample(format);
    const float* in = data;
    // The kit may answer a lock with two separate pieces. The input pointer runs on from the first
    // into the second, so together they take one continuous run of samples; a null piece is
    // skipped.
    for (auto [ptr, len] : {std::pair{ptr1, len1}, std::pair{ptr2, len2}})
    {
        auto* out = static_cast<uint8_t*>(ptr);
        for (unsigned int i = 0; out != nullptr && i < len / bytes; ++i)
            StoreSample(out + size_t(i) * bytes, format, *in++);
    }
    // Given exactly the pointers and lengths the lock returned. Every path after a successful lock
    // has to reach this call.
    REPORT_SOUND(instance->m_Sound->unlock(ptr1, ptr2, len1, len2));
    return true;
}

bool SoundHandleAPI::GetData(float* data, unsigned int frames, unsigned int offsetFrames) const
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    SoundKit::SoundFormat format;
    int channels = 0;
    unsigned int length = 0;
    if (data == nullptr || !SampleAccessFormat(instance, false, format, channels, length))
        return false;
    if (frames > length)
    {
        WarningStringMsg("Data longer than the AudioClip: %s. %i sample(s) copied",
                         ClipName(instance->m_OwnerClip), int(length));
        frames = length;
    }
    if (frames == 0 || length == 0)
        return true;
    const uint32_t bytes = BytesPerSample(format);
    const uint64_t frameBytes = uint64_t(channels) * bytes;
    // Kept in 64 bits, and used twice: as the length to lock and as the limit on what may be
    // copied into the caller's array.
    const uint64_t asked = uint64_t(frames) * frameBytes;
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned int len1 = 0;
    unsigned int len2 = 0;
    SoundKit::Result result =
        LockFrames(*instance->m_Sound, uint64_t(offsetFrames) * frameBytes, asked, ptr1, ptr2, len1, len2);
    REPORT_SOUND(result);
    if (result != SoundKit::Result::Ok)
        return false;
    // Copying more than was asked for would run past the end of data, so nothing is copied in that
    // case. The lock is still undone below, and the call still returns true.
    if (uint64_t(len1) + len2 > asked)
        WarningStringMsg("Array can not hold the number of samples (%d)", int(uint64_t(len1) + len2 - asked));
    else
    {
        float* out = data;
        for (auto [ptr, len] : {std::pair{ptr1, len1}, std::pair{ptr2, len2}})
        {
            if (ptr == nullptr)
                continue;
            // Lengths are in bytes and the output advances in samples. For 100 stereo 16-bit
            // frames 400 bytes are locked; pieces of 300 and 100 bytes give 150 samples and then
            // 50 written right after them.
            LoadSamples(static_cast<const uint8_t*>(ptr), len / bytes, format, out);
            out += len / bytes;
        }
    }
    REPORT_SOUND(instance->m_Sound->unlock(ptr1, ptr2, len1, len2));
    return true;
}

// ---- the manager ----

SoundManager::SoundManager(SoundKit::System* system) : m_System(system)
{
    // The result is kept so the destructor unregisters only what was registered. The callback
    // holds a raw pointer to this manager, which must not stay behind after the manager is
    // destroyed.
    m_DomainCallbackRegistered = GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].RegisterWith(
        &SoundManager::OnBeforeDomainUnloadStatic, this);
}

void SoundManager::OnBeforeDomainUnloadStatic(void* manager)
{
    // The owners are gathered first: a clip letting its sound go changes the list being walked.
    std::vector<PPtr<SampleClip>> owners;
    static_cast<SoundManager*>(manager)->m_Loaded.ForEach(
        [&](SoundHandle::Instance* instance)
        {
            if (!instance->m_OwnerClip.IsNull())
                owners.push_back(instance->m_OwnerClip);
        });
    // Each clip is looked up again when its turn comes, since it may no longer exist by then.
    for (const PPtr<SampleClip>& owner : owners)
        if (SampleClip* clip = owner.Get())
            clip->ReleaseScriptClip();
}

SoundManager::~SoundManager()
{
    if (m_DomainCallbackRegistered)
        GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].UnregisterWith(
            &SoundManager::OnBeforeDomainUnloadStatic, this);
    // Opens still running in the background finish first: a sound is never released under them.
    for (int round = 0;; ++round)
    {
        // The open states are gathered afresh each round, and the loop ends once none is left
        // opening. The first round does not sleep, so a manager with nothing to wait for is torn
        // down without delay.
        bool opening = false;
        m_Loading.ForEach(
            [&](SoundHandle::Instance* instance)
            {
                opening = opening || instance->m_LoadState == SoundLoadState::kOpening ||
                          instance->m_LoadState == SoundLoadState::kSubSoundOpening;
            });
        if (!opening)
            break;
        if (round > 0)
            ThreadSleep(0.001);
        // Both updates are needed: the kit's lets its work go forward, and the manager's reads the
        // new open states and moves sounds out of the loading list.
        Update();
        if (m_System != nullptr)
            m_System->update();
    }
    // Sounds can still be here although no open is running, for instance those whose play was
    // deferred. Dispose only queues them; the flush after it deletes them, and m_System has to be
    // usable until then.
    m_Loading.ForEach([](SoundHandle::Instance* instance) { instance->Dispose(); });
    m_Loaded.ForEach([](SoundHandle::Instance* instance) { instance->Dispose(); });
    FlushDisposedSounds();
    // Channels whose kit voice was stopped but whose end never came are destroyed here.
    while (!m_Channels.empty())
        DeleteWithLabel(m_Channels.front(), kMemAudio);
    m_ModifiedClips.clear();
}

void SoundManager::MoveToList(SoundHandle::Instance* instance, SoundList<SoundHandle::Instance>* list)
{
    // Unlinking first keeps the node in one list at most. A null list leaves the instance in none.
    instance->m_ManagerNode.Unlink();
    instance->m_ManagerList = list;
    if (list != nullptr)
        list->push_back(instance->m_ManagerNode);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, SoundKit::Mode mode,
                                    uint32_t flags, SampleClip* owner, bool forceNew)
{
    AssertMainThread(
        "SoundHandle SoundManager::GetHandle(const StreamedResource &, int, SoundKit::Mode, UInt32, "
        "SampleClip *, bool)");
    // Only fully loaded sounds are shared. A second request made while the first is still opening
    // creates its own instance, and a streamed sound is not shared because each instance of it
    // serves one channel.
    if (!forceNew && (flags & kSoundFlagStreamed) == 0)
    {
        SoundHandle::Instance* shared = nullptr;
        // ForEach visits the whole list, so the null test on shared is what keeps the first match.
        // All of resource, sub-sound index and mode must agree, because a kit sound opened in
        // another mode behaves differently.
        m_Loaded.ForEach(
            [&](SoundHandle::Instance* instance)
            {
                if (shared == nullptr && instance->m_Resource == resource &&
                    instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                    (instance->m_Flags & kSoundFlagStreamed) == 0 && !instance->m_Disposed)
                    shared = instance;
            });
        if (shared != nullptr)
            return SoundHandle(shared);
    }
    SoundHandle::Instance* instance = nullptr;
    if (CreateSound(instance, resource.m_Source.c_str(), mode, owner, resource.m_Size, resource.m_Offset) !=
        SoundKit::Result::Ok)
        return SoundHandle();
    return IntegrateKitSound(instance, resource, flags, subSoundIndex, SoundLoadState::kOpening);
}

SoundKit::Result SoundManager::CreateSound(SoundHandle::Instance*& out, const char* name, SoundKit::Mode mode,
                                           SampleClip* owner, uint64_t length, uint64_t offset,
                                           SoundKit::CreateSoundExInfo* exinfo)
{
    // Cleared before anything can fail, so a caller sees null on every error path.
    out = nullptr;
    // In memory mode name points at sound data, not at text, and printing it as a string could
    // read past its end.
    const char* shownName =
        (mode & SoundKit::kModeOpenMemory) != 0 ? "(memory)" : (name != nullptr ? name : "");
    SoundKit::CreateSoundExInfo local;
    if (exinfo == nullptr)
    {
        // The kit takes length and offset as 32-bit values, so a larger resource is refused
        // instead of being opened at a wrapped position. The test applies only when the info is
        // built here; a caller's own exinfo is passed on, and length and offset are then ignored.
        if (length > std::numeric_limits<unsigned int>::max() ||
            offset > std::numeric_limits<unsigned int>::max())
        {
            ErrorStringMsg("Error: Cannot create SoundKit::Sound instance for resource %s, (%s)", shownName,
                           SoundKit::ResultText(SoundKit::Result::InvalidParameter));
            return SoundKit::Result::InvalidParameter;
        }
        local.length = unsigned(length);
        local.fileOffset = unsigned(offset);
        if ((mode & SoundKit::kModeNonBlocking) == 0)
            local.suggestedSoundType = SoundKit::SoundType::Resource;
        exinfo = &local;
    }
    auto* instance = NEW_WITH_LABEL(SoundHandle::Instance, kMemAudio)(owner);
    instance->m_Manager = this;
    // A provisional state: IntegrateKitSound replaces it with the one its caller names.
    instance->m_LoadState = (mode & SoundKit::kModeNonBlocking) != 0 ? SoundLoadState::kOpening
                                                                     : SoundLoadState::kSubSoundOpening;
    instance->m_Mode = mode;
    // Written into the caller's structure too when one was given. It is set before the create call
    // so that the kit has the user data from the start.
    exinfo->userData = &instance->m_UserData;
    SoundKit::Sound* sound = nullptr;
    SoundKit::Result result = SoundKit::Result::Internal;
    if (m_System != nullptr)
    {
        result = m_System->createSound(name, mode, exinfo, &sound);
        // A BadFormat answer gets one more try with the same arguments, and the second answer
        // stands.
        if (result == SoundKit::Result::BadFormat)
            result = m_System->createSound(name, mode, exinfo, &sound);
    }
    if (result != SoundKit::Result::Ok)
    {
        ErrorStringMsg("Error: Cannot create SoundKit::Sound instance for resource %s, (%s)", shownName,
                       SoundKit::ResultText(result));
        // Neither sound pointer has been set yet, so the destructor has no kit sound to release.
        DeleteWithLabel(instance, kMemAudio);
        return result;
    }
    // A new sound starts out in m_FSB because it is not known yet whether it is a container.
    // UpdateLoadState decides that when the open is ready.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    out = instance;
    return result;
}

SoundKit::Result SoundManager::CreateSoundInternal(const char* name, SoundKit::Mode mode,
                                                   SoundKit::CreateSoundExInfo* exinfo, SoundHandle& handle,
                                                   uint32_t flags, SampleClip* owner)
{
    AssertMainThread("SoundKit::Result SoundManager::CreateSoundInternal(const char *, SoundKit::Mode, "
                     "SoundKit::CreateSoundExInfo *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const SoundKit::Result result = CreateSound(instance, name, mode, owner, 0, 0, exinfo);
    if (result != SoundKit::Result::Ok)
    {
        handle.Release();
        return result;
    }
    // Skips the container step: the sound is moved straight to m_Sound and enters the loaded list.
    // No UpdateLoadState call is involved, so IntegrateKitSound is what attaches the user data.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundLoadState::kLoaded);
    return result;
}

SoundHandle SoundManager::GetHandleFromKitSound(SoundHandle::Instance* instance, uint32_t flags,
                                                SampleClip* owner)
{
    AssertMainThread(
        "SoundHandle SoundManager::GetHandleFromKitSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    SoundKit::Sound* sound = instance->m_Sound != nullptr ? instance->m_Sound : instance->m_FSB;
    if (sound == nullptr)
        return SoundHandle();
    SoundHandle::Instance* existing = nullptr;
    // If another loaded instance already wraps this kit sound, its handle is returned and the
    // passed instance is left as it was. Two instances over one kit sound would each release it.
    m_Loaded.ForEach(
        [&](SoundHandle::Instance* other)
        {
            if (existing == nullptr && other != instance && other->m_Sound == sound)
                existing = other;
        });
    if (existing != nullptr)
        return SoundHandle(existing);
    instance->m_Manager = this;
    if (instance->m_OwnerClip.IsNull())
    {
        instance->m_OwnerClip = PPtr<SampleClip>(owner);
        instance->m_OwnerPointer = owner;
    }
    // Put back in m_FSB with the state kOpening, so UpdateLoadState walks it like a newly created
    // sound. The index -1 then selects the sound itself.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundLoadState::kOpening);
}

// An AAC clip's decode starts with the encoder's 2112 priming samples: its loop runs over the
// clip's stored length after them. A stored length past the decoded end loops to that end.
void SoundManager::SetPrimedLoopPoints(SoundHandle::Instance& instance)
{
    const auto* clip = dynamic_cast<const AudioClip*>(instance.m_OwnerClip.Get());
    if (clip == nullptr || clip->GetCompressionFormat() != int32_t(AudioCompressionFormat::kAAC))
        return;
    unsigned int frames = 0;
    if (instance.m_Sound->getLength(&frames, SoundKit::TimeUnit::Pcm) != SoundKit::Result::Ok || frames == 0)
        return;
    const double stored =
        double(clip->GetStoredSettings().length) * double(clip->GetStoredSettings().frequency);
    // A stored length that is not finite or not positive adds nothing, which leaves the end at the
    // priming count; the range test below then returns without setting a loop.
    const double end =
        kAacPrimingSamples + (std::isfinite(stored) && stored > 0.0 ? std::trunc(stored) : 0.0);
    const unsigned int last = frames - 1;
    // One second stored at 44100 Hz ends at 2112 + 44100 = 46212. If 47104 frames were decoded
    // that is the loop end; if only 46080 were, the loop ends at the last frame, 46079.
    const unsigned int loopEnd = end < double(last) ? unsigned(end) : last;
    // A loop needs at least one frame after the priming samples. Shorter sounds keep the loop
    // points the kit gave them.
    if (kAacPrimingSamples >= loopEnd)
        return;
    REPORT_SOUND(instance.m_Sound->setLoopPoints(kAacPrimingSamples, SoundKit::TimeUnit::Pcm, loopEnd,
                                                 SoundKit::TimeUnit::Pcm));
}

SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                            uint32_t flags, int subSoundIndex, SoundLoadState state)
{
    AssertMainThread(
        "SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance *, const StreamedResource "
        "&, UInt32, int, SoundHandle::LoadState)");
    if (instance == nullptr)
        return SoundHandle();
    instance->m_Manager = this;
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // A blocking open is already finished, so its state is settled here instead of at the next
    // Update. A container needs the second call, because the first one only selects the sub-sound.
    if (state == SoundLoadState::kOpening && (instance->m_Mode & SoundKit::kModeNonBlocking) == 0)
    {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundLoadState::kSubSoundOpening)
            instance->UpdateLoadState();
    }
    if (instance->m_Sound != nullptr)
    {
        REPORT_SOUND(instance->m_Sound->setUserData(&instance->m_UserData));
        SetPrimedLoopPoints(*instance);
    }
    // Whatever is not loaded goes to the loading list, a failed sound included; the next Update
    // finds it there and disposes it.
    MoveToList(instance, instance->m_LoadState == SoundLoadState::kLoaded ? &m_Loaded : &m_Loading);
    return SoundHandle(instance);
}

bool SoundManager::PlayOnKit(SoundHandle::Instance* instance, SoundChannelInstance* channel, bool& deferred)
{
    deferred = false;
    SoundKit::Channel* kitChannel = nullptr;
    // Started paused, so the channel's buffered settings can reach the kit before anything is
    // heard. A missing system or sound is handled as an ordinary play failure.
    const SoundKit::Result result = m_System != nullptr && instance->m_Sound != nullptr
                                        ? m_System->playSound(instance->m_Sound, true, &kitChannel)
                                        : SoundKit::Result::InvalidHandle;
    const int32_t owner = OwnerID(instance->m_OwnerClip);
    if (result == SoundKit::Result::Ok)
    {
        channel->SetKitChannel(kitChannel);
        return true;
    }
    // With no free channel the play is given up: deferred stays false and the callers drop the
    // channel. NotReady alone sets it, which tells them to keep the channel waiting and try again.
    if (result == SoundKit::Result::NoFreeChannel)
        LogStringWithMode(kLogModeWarning, __LINE__, owner, "%s", kOutOfChannelsWarning);
    else if (result == SoundKit::Result::NotReady)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, owner, kDeferredWarning, SoundKit::ResultText(result));
        deferred = true;
    }
    else
        ErrorStringObject(owner, kPlayFailedError, SoundKit::ResultText(result));
    return false;
}

void SoundManager::UpdateChannels()
{
    m_Channels.ForEach([](SoundChannelInstance* channel) { channel->Update(); });
}

void SoundManager::Update()
{
    AssertMainThread("void SoundManager::Update()");
    ++m_UpdateRuns;
    // Channels come before the sounds, so channels first played further down get their own Update
    // in the next run.
    UpdateChannels();

    SoundManagerStatistics statistics;
    m_Loading.ForEach(
        [&](SoundHandle::Instance* instance)
        {
            ++statistics.loadingExamined;
            ++instance->m_UpdateCount;
            instance->UpdateLoadState();
            // Dispose also stops the channels that were waiting for this sound, so their handles
            // do not stay valid without ever playing.
            if (instance->m_LoadState == SoundLoadState::kFailed)
            {
                instance->Dispose();
                return;
            }
            if (instance->m_LoadState != SoundLoadState::kLoaded)
                return;
            bool stillDeferred = false;
            instance->m_PendingChannels.ForEach(
                [&](SoundChannelInstance* channel)
                {
                    bool deferred = false;
                    if (PlayOnKit(instance, channel, deferred))
                        channel->m_PendingNode.Unlink();
                    else if (deferred)
                        stillDeferred = true;
                    else
                    {
                        channel->m_PendingNode.Unlink();
                        // A refused channel has to leave both lists before Stop, which destroys an
                        // instance that never had a kit channel. Dropping it from the pending list
                        // alone would leave the sound's channel list pointing at it.
                        channel->m_SoundNode.Unlink();
                        channel->Stop();
                    }
                });
            // A channel dropped above may have released the sound's last handle: it is disposed then.
            if (instance->m_Disposed)
                return;
            // A deferred play is retried next frame, so the sound stays where the update looks.
            if (!stillDeferred)
                MoveToList(instance, &m_Loaded);
        });
    m_Dispose.ForEach(
        [&](SoundHandle::Instance* instance)
        {
            ++statistics.disposeExamined;
            // Deletion waits for the open to end, because the destructor releases the kit sound.
            // The state is tested before it is polled: an open that turns ready in this run is
            // deleted in the next one.
            if (instance->m_LoadState == SoundLoadState::kLoaded ||
                instance->m_LoadState == SoundLoadState::kFailed)
            {
                DeleteWithLabel(instance, kMemAudio);
                return;
            }
            instance->UpdateLoadState();
            ++statistics.disposeWaiting;
        });
    // Taken after both walks, so it includes sounds that became loaded in this run. The figures
    // replace the previous ones whole.
    statistics.loaded = m_Loaded.size();
    m_Statistics = statistics;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance == nullptr || instance->m_Disposed)
        return;
    // Set here and not in Dispose, so this function's own check still lets the first call through.
    // Later calls to either function return at once.
    instance->m_Disposed = true;
    MoveToList(instance, &m_Dispose);
}

void SoundManager::FlushDisposedSounds()
{
    if (m_Dispose.empty())
        return;
    // One pass without a sleep deletes the sounds whose opens are finished. Only those still
    // opening cost the wait below.
    Update();
    if (m_System != nullptr)
        m_System->update();
    // Blocks the main thread until the dispose list is empty. Each round updates the kit as well,
    // since the opens being waited for depend on it.
    while (!m_Dispose.empty())
    {
        ThreadSleep(0.010);
        Update();
        if (m_System != nullptr)
            m_System->update();
    }
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AssertMainThread("void SoundManager::UnloadClip(SampleClip *)");
    const PPtr<SampleClip> owner(clip);
    auto dispose = [&](SoundHandle::Instance* instance)
    {
        // Compared by instance ID, so clips do not have to be looked up. Disposing moves the
        // instance to another list during the walk, as Update also does.
        if (instance->m_OwnerClip.GetInstanceID() == owner.GetInstanceID())
            instance->Dispose();
    };
    m_Loading.ForEach(dispose);
    m_Loaded.ForEach(dispose);
    // Waits for every disposed sound, not just this clip's. On return no kit sound of the clip is
    // left, and its data may be freed.
    FlushDisposedSounds();
    std::erase_if(m_ModifiedClips,
                  [&](const PPtr<SampleClip>& c) { return c.GetInstanceID() == owner.GetInstanceID(); });
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    AssertMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    const PPtr<SampleClip> owner(clip);
    // Each clip is entered once, however often it is modified.
    if (!IsModifiedClip(clip))
        m_ModifiedClips.push_back(owner);
}

bool SoundManager::IsModifiedClip(const SampleClip* clip) const
{
    const PPtr<SampleClip> owner(clip);
    for (const PPtr<SampleClip>& c : m_ModifiedClips)
        if (c.GetInstanceID() == owner.GetInstanceID())
            return true;
    return false;
}

SoundManager* GetSoundManager()
{
    AssertMainThread("SoundManager *GetSoundManager()");
    AudioManager* audio = GetAudioManagerPtr();
    // Null when there is no audio manager, so callers need to check the result.
    return audio != nullptr ? audio->GetSoundManager() : nullptr;
}
