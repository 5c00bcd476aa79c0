/*
 * Pairs one kit voice with a SoundChannelInstance and gives callers counted SoundChannel handles
 * that turn null once the instance is gone. Settings may arrive before the voice does: a setter
 * then stores the value in m_Buffer and marks it pending, and SetKitChannel later pushes the
 * buffer, volume, pitch and pause state to the voice. With a voice attached, setters go straight
 * to it, and Update repeats a seek the kit was not ready for. Handles do not own the instance: the
 * kit's end callback deletes it, or Stop does when there is no voice. Setters, getters, Stop and
 * the callback assert the main thread.
 */
#include "Modules/Audio/Public/SoundChannel.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Runtime/Logging/LogAssert.h"
#include "SoundKit/SoundKit.h"

namespace
{
constexpr const char* kSourceFile = "Modules/Audio/Public/sound/SoundChannel";

using SoundKit::Result;

// Logs a failed kit call with its text and passes the result through unchanged, so a caller can
// wrap a call and still return its outcome.
Result ReportAt(Result result, int line, const char* call)
{
    if (result != Result::Ok)
        ErrorStringMsg("%s(%d) : Error executing %s (%s)", kSourceFile, line, call,
                       SoundKit::ResultText(result));
    return result;
}

// NaN goes to the lower limit, so the kit never sees it.
float ClampTo(float value, float lowest, float highest)
{
    // The negated comparison is what catches NaN, since any comparison with NaN is false; value <
    // lowest would let it through. With limits 0 and 360, 400 becomes 360 and -5 becomes 0.
    if (!(value >= lowest))
        return lowest;
    return value > highest ? highest : value;
}

// Maps a delay type to its pending bit. Every type other than start and end falls to the pause
// bit, so setDelay checks the type with ValidDelayType first.
unsigned DelayBit(SoundKit::DelayType type)
{
    switch (type)
    {
        case SoundKit::DelayType::DspClockStart:
            return SoundChannelInstance::kPendingDelayStart;
        case SoundKit::DelayType::DspClockEnd:
            return SoundChannelInstance::kPendingDelayEnd;
        default:
            return SoundChannelInstance::kPendingDelayPause;
    }
}

// Accepts 1 up to kDelayTypeCount - 1. The value is used directly as an index into the buffered
// delay arrays, so this check also guards those accesses; 0 is refused.
bool ValidDelayType(SoundKit::DelayType type)
{
    const int index = static_cast<int>(type);
    return index >= 1 && index < SoundKit::kDelayTypeCount;
}
} // namespace

// Forces 0 <= minDist <= maxDist in place. The minimum is settled first because the maximum is
// compared with it: (5, 2) becomes (5, 5) and (-1, 3) becomes (0, 3). A NaN minimum becomes 0 and
// a NaN maximum becomes the minimum.
void ClampMinMaxDistance(float& minDist, float& maxDist)
{
    if (!(minDist > 0.0f))
        minDist = 0.0f;
    if (!(maxDist >= minDist))
        maxDist = minDist;
}

// ---- handles ----

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    // The handle counts a reference on the shared record, not on the instance, so it can outlive
    // the instance and notice that it is gone.
    if (instance != nullptr && instance->GetShared() != nullptr)
    {
        m_Shared = instance->GetShared();
        m_Shared->Retain();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // The new record is retained before the old one is released. In a self-assignment the reverse
    // order could drop the last reference and then retain a freed record.
    if (other.m_Shared != nullptr)
        other.m_Shared->Retain();
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = other.m_Shared;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Shared != nullptr)
        m_Shared->Release();
}

bool SoundChannel::IsValid() const
{
    // False both for a handle that never had an instance and for one whose instance has since
    // cleared the record's target.
    return m_Shared != nullptr && m_Shared->Target() != nullptr;
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Shared != nullptr ? m_Shared->Target() : nullptr;
}

SoundChannelInstance* SoundChannel::operator->() const
{
    AssertMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    // Returns null once the instance is gone, so callers need IsValid before they use the arrow on
    // a handle that may have ended.
    return GetInstance();
}

SoundChannel SoundChannel::Create(SoundHandle sound, bool paused)
{
    // The returned handle does not keep the instance alive or delete it when dropped. The instance
    // stays until Stop or the kit's end callback deletes it.
    auto* instance = NEW_WITH_LABEL(SoundChannelInstance, kMemAudio)(sound, paused);
    return SoundChannel(instance);
}

// ---- the instance ----

SoundChannelInstance::SoundChannelInstance(SoundHandle sound, bool paused) : m_Paused(paused), m_Sound(sound)
{
    AssertMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // This record is what the kit channel carries as user data. KitChannelCallback compares the
    // hash before it trusts owner, so both must be filled before a channel is attached.
    m_UserData.typeHash = SoundChannelUserDataHash();
    m_UserData.owner = this;
    m_UserData.typeText = kSoundChannelUserDataText;
    m_Shared = WeakPtr<SoundChannelInstance>::SharedData::Create(this);
    SoundHandle::Instance* soundInstance = m_Sound.GetInstance();
    // The manager that the sound belongs to is preferred, with the global one as fallback. If
    // neither exists, the instance is in no manager's channel list.
    SoundManager* manager = soundInstance != nullptr && soundInstance->m_Manager != nullptr
                                ? soundInstance->m_Manager
                                : GetSoundManager();
    if (manager != nullptr)
        manager->GetChannelList().push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AssertMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    // Stop may have released the unit already; it nulls the pointer, so the unit is not released
    // twice.
    if (m_PluginDSP != nullptr)
    {
        m_PluginDSP->release();
        m_PluginDSP = nullptr;
    }
    m_SoundNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    // A kit voice that never reported its end must not call back into freed memory.
    if (m_KitChannel != nullptr)
        m_KitChannel->setUserData(nullptr);
    m_KitChannel = nullptr;
    // Reads m_Sound, which is still intact here because members are destroyed only after the
    // destructor's body has run.
    ReleaseOwnerStream();
    if (m_Shared != nullptr)
    {
        // Clearing the target comes before the release: handles may still hold the record, and
        // they must read null from it and not a deleted instance.
        m_Shared->ClearTarget();
        m_Shared->Release();
        m_Shared = nullptr;
    }
}

// A stream plays one voice: when that voice ends, the clip that streamed it lets its handle go
// too, so the stream's sound is disposed with the channel's own handle rather than kept open.
void SoundChannelInstance::DetachWeakPointer()
{
    if (m_Shared == nullptr)
        return;
    // Cuts every existing handle off while the instance itself lives on. The pointer is nulled
    // afterwards so that the destructor does not release the same reference again.
    m_Shared->ClearTarget();
    m_Shared->Release();
    m_Shared = nullptr;
}

// Applies only to sounds opened as streams with a nonzero resource size; others return early. The
// clip receives this sound instance to compare with its own, and an owner that is gone or is not
// an AudioClip makes the cast null, so nothing happens.
void SoundChannelInstance::ReleaseOwnerStream()
{
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance == nullptr || (instance->m_Mode & SoundKit::kModeCreateStream) == 0 ||
        instance->m_Resource.m_Size == 0)
        return;
    if (auto* clip = dynamic_cast<AudioClip*>(instance->m_OwnerClip.Get()))
        clip->ReleaseSoundIfSame(instance);
}

Result SoundChannelInstance::Report(Result result, int line, const char* call) const
{
    return ReportAt(result, line, call);
}

void SoundChannelInstance::SetKitChannel(SoundKit::Channel* channel)
{
    // Passing null only forgets the voice; the buffer and its pending bits stay as they are.
    m_KitChannel = channel;
    if (channel == nullptr)
        return;
    // A unit attached before the voice existed was only stored by AttachPluginDSP, so it is added
    // to the voice here.
    if (m_PluginDSP != nullptr)
        channel->addDSP(m_PluginDSP, nullptr);
    // The user data is set before the callback, so a callback that arrives at once already finds
    // the record it needs to identify the instance.
    Report(channel->setUserData(&m_UserData), 112, "kitchannel->setUserData(&m_UserData)");
    Report(channel->setCallback(&SoundChannelInstance::KitChannelCallback), 113,
           "kitchannel->setCallback(KitChannelCallback)");
    // The base frequency must be read before the buffered state is applied: UpdatePitch, called
    // from there, multiplies by it and then overwrites the channel's frequency.
    Report(channel->getFrequency(&m_BaseFrequency), 114, "kitchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_KitChannel == nullptr)
        return;
    // Pausing is settled last, so a voice is not unpaused here until its buffered settings, volume
    // and pitch have been sent.
    m_Buffer.Apply(m_KitChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

// The first unit wins. If one is attached already, the argument is ignored and the earlier unit is
// returned, so a caller must compare the result with what it passed to learn whether its unit was
// taken. A unit that is taken is released by Stop or the destructor.
SoundKit::DSP* SoundChannelInstance::AttachPluginDSP(SoundKit::DSP* dsp)
{
    if (m_PluginDSP == nullptr && dsp != nullptr)
    {
        m_PluginDSP = dsp;
        if (m_KitChannel != nullptr)
            m_KitChannel->addDSP(m_PluginDSP, nullptr);
    }
    return m_PluginDSP;
}

SoundKit::DSP* SoundChannelInstance::AttachPluginDSP(int32_t kind, void* data)
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager the definition stays null, which also keeps the creation below from using
    // a null manager. An unknown kind leaves things unchanged and returns the current unit,
    // possibly null.
    const AudioEffectDefinition* plugin =
        manager != nullptr ? manager->GetAmbisonicDecoderDefinition(kind) : nullptr;
    if (plugin != nullptr && m_PluginDSP == nullptr)
    {
        m_PluginDSP = CreatePluginDSP(*plugin, manager->GetSoundKitSystem(), data, nullptr, nullptr, nullptr);
        // Only a unit made here is added: one kept from before is on the channel already.
        if (m_PluginDSP != nullptr && m_KitChannel != nullptr)
            m_KitChannel->addDSP(m_PluginDSP, nullptr);
    }
    return m_PluginDSP;
}

void SoundChannelInstance::ParameterBuffer::Apply(SoundKit::Channel* channel)
{
    // This flag tells whether anything is buffered at all; without it the individual bits are not
    // looked at.
    if (!IsPending(kPendingAny))
        return;
    Clear(kPendingAny);
    if (IsPending(kPendingMute))
        ReportAt(channel->setMute(mute), 486, "channel->setMute(mute)");
    if (IsPending(kPendingLoop))
        channel->setMode(loop ? SoundKit::kModeLoopNormal : SoundKit::kModeLoopOff);
    if (IsPending(kPendingPositionPCM))
    {
        const Result result = channel->setPosition(position_pcm, SoundKit::TimeUnit::Pcm);
        if (result == Result::NotReady)
        {
            // Still buffering: the per-frame update tries again.
            Mark(kPendingPositionPCM);
        }
        else
        {
            // Any result other than NotReady settles the seek: a real error is logged once and not
            // tried again.
            ReportAt(result, 494, "channel->setPosition(position_pcm, SoundKit::TimeUnit::Pcm)");
            Clear(kPendingPositionPCM);
        }
    }
    if (IsPending(kPendingGroup))
        ReportAt(channel->setChannelGroup(group), 496, "channel->setChannelGroup(group)");
    if (IsPending(kPendingPriority))
        ReportAt(channel->setPriority(priority), 497, "channel->setPriority(priority)");
    if (IsPending(kPendingReverb))
        ReportAt(channel->setReverbProperties(&reverbproperties), 498,
                 "channel->setReverbProperties(&reverbproperties)");
    // Slots 1, 2 and 3 hold the start, end and pause delays, stored by setDelay under the numeric
    // value of the delay type.
    if (IsPending(kPendingDelayStart))
        ReportAt(channel->setDelay(SoundKit::DelayType::DspClockStart, delayhi[1], delaylo[1]), 499,
                 "channel->setDelay(SoundKit::DelayType::DspClockStart, delayhi[DspClockStart], "
                 "delaylo[DspClockStart])");
    if (IsPending(kPendingDelayEnd))
        ReportAt(channel->setDelay(SoundKit::DelayType::DspClockEnd, delayhi[2], delaylo[2]), 500,
                 "channel->setDelay(SoundKit::DelayType::DspClockEnd, delayhi[DspClockEnd], "
                 "delaylo[DspClockEnd])");
    if (IsPending(kPendingDelayPause))
        ReportAt(channel->setDelay(SoundKit::DelayType::DspClockPause, delayhi[3], delaylo[3]), 501,
                 "channel->setDelay(SoundKit::DelayType::DspClockPause, delayhi[DspClockPause], "
                 "delaylo[DspClockPause])");
    if (IsPending(kPendingPan))
        ReportAt(channel->setPan(pan), 502, "channel->setPan(pan)");
    if (IsPending(kPending3DAttributes))
        ReportAt(channel->set3DAttributes(&pos, &vel), 504, "channel->set3DAttributes(&pos, &vel)");
    // The buffered values go through the same limits the direct setters apply.
    if (IsPending(kPendingMinMaxDistance))
    {
        // Local copies are clamped so the buffer keeps what the caller asked for: a buffered pair
        // of 5 and 2 is sent as 5 and 5.
        float sentMin = minDist;
        float sentMax = maxDist;
        ClampMinMaxDistance(sentMin, sentMax);
        ReportAt(channel->set3DMinMaxDistance(sentMin, sentMax), 507,
                 "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (IsPending(kPendingPanLevel))
        ReportAt(channel->set3DPanLevel(ClampTo(panlevel, 0.0f, 1.0f)), 508,
                 "channel->set3DPanLevel(panlevel)");
    if (IsPending(kPendingSpread))
        ReportAt(channel->set3DSpread(ClampTo(spread, 0.0f, 360.0f)), 509, "channel->set3DSpread(spread)");
    // All bits are dropped except that of a seek that was not ready. kPendingAny is set again with
    // it, or the next Apply would return at its first check and never reach the seek.
    const uint32_t keep = pending & kPendingPositionPCM;
    pending = keep != 0 ? (keep | kPendingAny) : 0;
}

// ---- setters ----

#define CHANNEL_SETTER(bits, line, text, call)                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (m_KitChannel == nullptr)                                                                         \
        {                                                                                                    \
            m_Buffer.Mark(bits);                                                                             \
            return Result::Ok;                                                                               \
        }                                                                                                    \
        m_Buffer.Clear(bits);                                                                                \
        return Report((call), (line), (text));                                                               \
    } while (0)

// A null vector keeps the buffered one, so position and velocity can be given separately before a
// voice exists. With a voice, the pointers are passed on as they came, nulls included.
Result SoundChannelInstance::set3DAttributes(const SoundKit::Vector* pos, const SoundKit::Vector* vel)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DAttributes(const SoundKit::Vector *, const "
                     "SoundKit::Vector *)");
    if (pos != nullptr)
        m_Buffer.pos = *pos;
    if (vel != nullptr)
        m_Buffer.vel = *vel;
    // The macro returns on both paths, so it has to be the last statement of a setter. Without a
    // voice it marks the bit and reports Ok without evaluating the call; with one it clears the
    // bit, so an older buffered value is not sent later over the newer one.
    CHANNEL_SETTER(kPending3DAttributes, 158, "m_KitChannel->set3DAttributes(pos, vel)",
                   m_KitChannel->set3DAttributes(pos, vel));
}

Result SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DMinMaxDistance(float, float)");
    // Stored before clamping; Apply clamps its own copies when it sends them, so both paths give
    // the kit the same values.
    m_Buffer.minDist = minDist;
    m_Buffer.maxDist = maxDist;
    ClampMinMaxDistance(minDist, maxDist);
    CHANNEL_SETTER(kPendingMinMaxDistance, 199, "m_KitChannel->set3DMinMaxDistance(minDist, maxDist)",
                   m_KitChannel->set3DMinMaxDistance(minDist, maxDist));
}

Result SoundChannelInstance::set3DPanLevel(float panlevel)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panlevel = panlevel;
    // The buffer holds the raw level and the limit is applied at the call: 1.5 is stored as 1.5
    // and sent as 1.
    CHANNEL_SETTER(kPendingPanLevel, 209, "m_KitChannel->set3DPanLevel(panlevel)",
                   m_KitChannel->set3DPanLevel(ClampTo(panlevel, 0.0f, 1.0f)));
}

Result SoundChannelInstance::set3DSpread(float spread)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    CHANNEL_SETTER(kPendingSpread, 219, "m_KitChannel->set3DSpread(spread)",
                   m_KitChannel->set3DSpread(ClampTo(spread, 0.0f, 360.0f)));
}

Result SoundChannelInstance::setChannelGroup(SoundKit::ChannelGroup* group)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setChannelGroup(SoundKit::ChannelGroup *)");
    // Only the pointer is stored, so a group set before the voice exists must stay alive until the
    // buffer is applied.
    m_Buffer.group = group;
    CHANNEL_SETTER(kPendingGroup, 237, "m_KitChannel->setChannelGroup(group)",
                   m_KitChannel->setChannelGroup(group));
}

Result SoundChannelInstance::setDelay(SoundKit::DelayType type, unsigned int delayhi, unsigned int delaylo)
{
    AssertMainThread(
        "SoundKit::Result SoundChannelInstance::setDelay(SoundKit::DelayType, unsigned int, unsigned int)");
    // Rejected before the index is formed, so a bad type neither writes outside the delay arrays
    // nor marks a bit.
    if (!ValidDelayType(type))
        return Result::InvalidParameter;
    const int index = static_cast<int>(type);
    m_Buffer.delayhi[index] = delayhi;
    m_Buffer.delaylo[index] = delaylo;
    CHANNEL_SETTER(DelayBit(type), 247, "m_KitChannel->setDelay(delaytype, delayhi, delaylo)",
                   m_KitChannel->setDelay(type, delayhi, delaylo));
}

Result SoundChannelInstance::setMute(bool mute)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    CHANNEL_SETTER(kPendingMute, 256, "m_KitChannel->setMute(mute)", m_KitChannel->setMute(mute));
}

Result SoundChannelInstance::setPan(float pan)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    CHANNEL_SETTER(kPendingPan, 265, "m_KitChannel->setPan(pan)", m_KitChannel->setPan(pan));
}

Result SoundChannelInstance::setPriority(int priority)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    CHANNEL_SETTER(kPendingPriority, 274, "m_KitChannel->setPriority(priority)",
                   m_KitChannel->setPriority(priority));
}

Result SoundChannelInstance::setReverbProperties(const SoundKit::ReverbChannelProperties* reverbproperties)
{
    AssertMainThread(
        "SoundKit::Result SoundChannelInstance::setReverbProperties(SoundKit::ReverbChannelProperties *)");
    // With null the buffered properties stay as they were, and without a voice they are still
    // marked to be sent.
    if (reverbproperties != nullptr)
        m_Buffer.reverbproperties = *reverbproperties;
    CHANNEL_SETTER(kPendingReverb, 283, "m_KitChannel->setReverbProperties(reverbproperties)",
                   m_KitChannel->setReverbProperties(reverbproperties));
}

// Written out without the setter macro because a seek has a third outcome. NotReady is returned
// without being logged and leaves the position marked for Update to retry; any other result,
// errors included, clears the mark.
Result SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = position;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.Mark(kPendingPositionPCM);
        return Result::Ok;
    }
    const Result result = m_KitChannel->setPosition(position, SoundKit::TimeUnit::Pcm);
    if (result == Result::NotReady)
    {
        m_Buffer.Mark(kPendingPositionPCM);
        return result;
    }
    m_Buffer.Clear(kPendingPositionPCM);
    return Report(result, 356, "result");
}

Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    CHANNEL_SETTER(kPendingLoop, 368,
                   "m_KitChannel->setMode(loop ? SoundKit::kModeLoopNormal : SoundKit::kModeLoopOff)",
                   m_KitChannel->setMode(loop ? SoundKit::kModeLoopNormal : SoundKit::kModeLoopOff));
}

#undef CHANNEL_SETTER

// ---- getters ----

Result SoundChannelInstance::getDelay(SoundKit::DelayType type, unsigned int* delayhi,
                                      unsigned int* delaylo) const
{
    AssertMainThread(
        "SoundKit::Result SoundChannelInstance::getDelay(SoundKit::DelayType, unsigned int *, unsigned "
        "int *)");
    // Answers from the buffer and never asks the voice, so it returns the values last given to
    // setDelay even if the kit refused them. Either output may be null when the caller wants only
    // one half.
    if (!ValidDelayType(type))
        return Result::InvalidParameter;
    const int index = static_cast<int>(type);
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[index];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[index];
    return Result::Ok;
}

Result SoundChannelInstance::isPlaying(bool* playing) const
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::isPlaying(bool *)");
    // No voice counts as not playing and is not an error, so a caller cannot tell a channel that
    // has yet to start from a silent one by the result code.
    if (m_KitChannel == nullptr)
    {
        if (playing != nullptr)
            *playing = false;
        return Result::Ok;
    }
    return Report(m_KitChannel->isPlaying(playing), 148, "m_KitChannel->isPlaying(playing)");
}

Result SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    AssertMainThread("SoundKit::Result SoundChannelInstance::isVirtual(bool *)");
    // A channel without a voice reports itself as virtual.
    if (m_KitChannel == nullptr)
    {
        if (isVirtual != nullptr)
            *isVirtual = true;
        return Result::Ok;
    }
    return Report(m_KitChannel->isVirtual(isVirtual), 303, "m_KitChannel->isVirtual(isVirtual)");
}

Result SoundChannelInstance::getReverbProperties(SoundKit::ReverbChannelProperties* reverbproperties) const
{
    AssertMainThread(
        "SoundKit::Result SoundChannelInstance::getReverbProperties(SoundKit::ReverbChannelProperties *)");
    if (reverbproperties == nullptr)
        return Result::InvalidParameter;
    *reverbproperties = m_Buffer.reverbproperties;
    // The buffered properties have been copied out by now and are the whole answer without a
    // voice. With one, the same struct is passed to the kit to be filled.
    if (m_KitChannel == nullptr)
        return Result::Ok;
    return Report(m_KitChannel->getReverbProperties(reverbproperties), 292,
                  "m_KitChannel->getReverbProperties(reverbproperties)");
}

// ---- state pushes ----

void SoundChannelInstance::UpdateVolume()
{
    if (m_KitChannel == nullptr)
        return;
    // The three factors multiply, so any of them at 0 silences the voice: 0.5 attenuation, 0.8
    // owner volume and 1 for the playable give 0.4.
    const float mixVolume = m_DistanceAttenuation * m_OwnerVolume * m_PlayableVolume;
    Report(m_KitChannel->setVolume(mixVolume), 421, "m_KitChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_KitChannel == nullptr)
        return;
    // The kit takes a frequency, not a ratio: a pitch of 1.5 with no Doppler shift on a 44100 Hz
    // base sets 66150. Starting from the stored base keeps repeated calls from compounding.
    Report(m_KitChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency), 431,
           "m_KitChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_KitChannel == nullptr)
        return;
    const bool paused = m_Paused;
    Report(m_KitChannel->setPaused(paused), 442, "m_KitChannel->setPaused(paused)");
}

// ---- ending ----

void SoundChannelInstance::Stop()
{
    AssertMainThread("void SoundChannelInstance::Stop()");
    // The unit goes at once, even though the instance may wait for the kit to report the end.
    if (m_PluginDSP != nullptr)
    {
        m_PluginDSP->release();
        m_PluginDSP = nullptr;
    }
    if (m_KitChannel != nullptr)
    {
        // The instance lives on until the kit reports the end.
        Report(m_KitChannel->stop(), 406, "m_KitChannel->stop()");
        return;
    }
    // Without a voice no end callback will arrive, so the instance deletes itself. It must have
    // come from NEW_WITH_LABEL, as in Create, and the caller must not use the raw pointer after
    // Stop.
    DeleteWithLabel(this, kMemAudio);
}

void SoundChannelInstance::Update()
{
    // Only the seek is retried here; other buffered values wait for ApplyBufferedParameters.
    if (m_KitChannel == nullptr || !m_Buffer.IsPending(kPendingPositionPCM))
        return;
    // The mark is cleared on Ok alone, so any other result is tried again at the next Update,
    // without a log entry.
    if (m_KitChannel->setPosition(m_Buffer.position_pcm, SoundKit::TimeUnit::Pcm) == Result::Ok)
        m_Buffer.Clear(kPendingPositionPCM);
}

// Deletes the instance when its voice ends. Other callback types, and channels whose user data is
// null or has another hash, return Ok and change nothing; the destructor relies on this when it
// nulls the user data.
Result SoundChannelInstance::KitChannelCallback(SoundKit::Channel* channel,
                                                SoundKit::ChannelCallbackType type, void* data1, void* data2)
{
    (void)data1;
    (void)data2;
    AssertMainThread("static SoundKit::Result SoundChannelInstance::KitChannelCallback(SoundKit::Channel *, "
                     "SoundKit::ChannelCallbackType, void *, void *)");
    if (channel == nullptr)
        return Result::Ok;
    void* userData = nullptr;
    ReportAt(channel->getUserData(&userData), 19, "kitchannel->getUserData((void**)&userData)");
    const auto* record = static_cast<const SoundUserDataGeneric*>(userData);
    if (record == nullptr || record->typeHash != SoundChannelUserDataHash() ||
        type != SoundKit::ChannelCallbackType::End || record->owner == nullptr)
        return Result::Ok;
    // The record lives inside the instance that is about to be deleted, so the channel must drop
    // its pointer first.
    ReportAt(channel->setUserData(nullptr), 31, "kitchannel->setUserData(NULL)");
    auto* instance = static_cast<SoundChannelInstance*>(record->owner);
    // Nulled before the delete so that the destructor does not touch a voice that has already
    // ended.
    instance->m_KitChannel = nullptr;
    DeleteWithLabel(instance, kMemAudio);
    return Result::Ok;
}
