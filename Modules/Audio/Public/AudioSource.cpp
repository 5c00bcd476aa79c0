#include "Modules/Audio/Public/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(SampleClip, kSampleClipClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(AudioClip, kAudioClipClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioBehaviour, kAudioBehaviourClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(AudioSource, kAudioSourceClassID, "", kObjectClassNone)

namespace
{
constexpr char kAudioModule[] = "Audio";

bool RegisterAudioClasses()
{
    return SampleClip::RegisterClass(kAudioModule) && AudioClip::RegisterClass(kAudioModule) &&
           AudioSource::RegisterAudioSourceClasses() && AudioListener::RegisterAudioListenerClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Audio", kEngineClassOrderBehaviours, &RegisterAudioClasses);

namespace
{
constexpr int16_t kAudioSourceVersion = 4;
constexpr float kMaxPitch = 3.0f;
constexpr int32_t kMaxPriority = 256;
constexpr float kMaxDopplerLevel = 5.0f;
constexpr float kMinDistanceGap = 0.000001f;
constexpr float kMaxReverbZoneMix = 1.1f;

void SetSingleKey(AnimationCurve& curve, float time, float value)
{
    curve.m_Curve.clear();
    curve.m_Curve.push_back(Keyframe(time, value));
    curve.InvalidateCaches();
}

// An empty curve gets its default keys; a curve of one key keeps its value within 0..maxValue (a NaN
// becomes 0).
void CheckCurve(AnimationCurve& curve, float defaultValue, float maxValue)
{
    if (curve.m_Curve.empty())
    {
        SetSingleKey(curve, 0.0f, defaultValue);
        return;
    }
    if (curve.m_Curve.size() == 1)
    {
        float& value = curve.m_Curve[0].value;
        value = value > 0.0f ? std::min(value, maxValue) : 0.0f;
        curve.InvalidateCaches();
    }
}

float ClampOrZero(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : (value < low ? low : 0.0f);
}

// A curve of version 2 in distance units, as fractions of maxDistance (a distance that is not positive
// and finite leaves the curve as stored).
void CurveToFractions(AnimationCurve& curve, float maxDistance)
{
    if (!(maxDistance > 0.0f) || !std::isfinite(maxDistance))
        return;
    for (Keyframe& key : curve.m_Curve)
    {
        key.time /= maxDistance;
        key.inSlope *= maxDistance;
        key.outSlope *= maxDistance;
    }
    curve.InvalidateCaches();
}
} // namespace

void BuildVersion1Rolloff(AnimationCurve& curve, float volume, float minVolume, float maxVolume,
                          float rolloffFactor, float maxDistance)
{
    auto gain = [&](float distance)
    {
        const float divisor = 1.0f + rolloffFactor * (distance - 1.0f);
        const float value = divisor > 0.0f ? volume / divisor : volume;
        return std::min(std::max(value, minVolume), maxVolume);
    };
    curve.m_Curve.clear();
    curve.m_Curve.push_back(Keyframe(0.0f, gain(0.0f)));
    // Doubling from 0.1 reaches any finite float in under 140 steps.
    float distance = 0.1f;
    for (; distance < maxDistance && std::isfinite(distance); distance *= 2.0f)
    {
        Keyframe key(distance, gain(distance));
        key.inSlope = (key.value - gain(0.9f * distance)) / (0.1f * distance);
        key.outSlope = (gain(1.1f * distance) - key.value) / (0.1f * distance);
        curve.m_Curve.push_back(key);
    }
    if (maxDistance > curve.m_Curve.back().time && std::isfinite(maxDistance))
        curve.m_Curve.push_back(Keyframe(maxDistance, gain(maxDistance)));
    curve.InvalidateCaches();
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // A new source's pan-level key is (0, 1) until reset; the rolloff curve stays empty until reset or
    // the consistency check fills it.
    SetSingleKey(m_Stored.panLevelCustomCurve, 0.0f, 1.0f);
    SetSingleKey(m_Stored.spreadCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.reverbZoneMixCustomCurve, 0.0f, 1.0f);
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    const AudioSourceStoredValues defaults;
    m_Stored = defaults;
    m_AudioClip = PPtr<AudioClip>();
    m_Volume = 1.0f;
    m_Loop = false;
    AnimationCurve& rolloff = m_Stored.rolloffCustomCurve;
    rolloff.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    rolloff.m_Curve.push_back(Keyframe(1.0f, 0.0f));
    rolloff.InvalidateCaches();
    SetSingleKey(m_Stored.panLevelCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.spreadCustomCurve, 0.0f, 0.0f);
    SetSingleKey(m_Stored.reverbZoneMixCustomCurve, 0.0f, 1.0f);
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = ClampOrZero(m_Volume, 0.0f, 1.0f);
    AudioSourceStoredValues& s = m_Stored;
    s.pitch = ClampOrZero(s.pitch, -kMaxPitch, kMaxPitch);
    s.priority = std::clamp(s.priority, 0, kMaxPriority);
    s.dopplerLevel = ClampOrZero(s.dopplerLevel, 0.0f, kMaxDopplerLevel);
    if (!(s.minDistance >= 0.0f))
        s.minDistance = 0.0f;
    if (!(s.maxDistance >= s.minDistance + kMinDistanceGap))
        s.maxDistance = s.minDistance + kMinDistanceGap;
    if (s.rolloffCustomCurve.m_Curve.empty())
    {
        s.rolloffCustomCurve.m_Curve.push_back(Keyframe(0.0f, 1.0f));
        s.rolloffCustomCurve.m_Curve.push_back(Keyframe(1.0f, 0.0f));
        s.rolloffCustomCurve.InvalidateCaches();
    }
    else
    {
        CheckCurve(s.rolloffCustomCurve, 1.0f, 1.0f);
    }
    CheckCurve(s.panLevelCustomCurve, 0.0f, 1.0f);
    CheckCurve(s.spreadCustomCurve, 0.0f, 1.0f);
    CheckCurve(s.reverbZoneMixCustomCurve, 1.0f, kMaxReverbZoneMix);
    // An old 2D clip stays 2D.
    const AudioClip* clip = GetAudioClip();
    if (m_LoadedFromOldVersion && clip != nullptr && !clip->IsLegacy3D() &&
        s.panLevelCustomCurve.m_Curve.size() == 1)
    {
        SetSingleKey(s.panLevelCustomCurve, s.panLevelCustomCurve.m_Curve[0].time, 0.0f);
        if (s.reverbZoneMixCustomCurve.m_Curve.size() == 1)
            SetSingleKey(s.reverbZoneMixCustomCurve, s.reverbZoneMixCustomCurve.m_Curve[0].time, 0.0f);
    }
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAudioSourceVersion);
    AudioSourceStoredValues& s = m_Stored;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(s.outputAudioMixerGroup, "OutputAudioMixerGroup");
        return;
    }
    transfer.Transfer(s.outputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(s.playOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(s.pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(s.mute, "Mute");
    transfer.Transfer(s.spatialize, "Spatialize");
    transfer.Transfer(s.spatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(s.priority, "Priority");
    transfer.Transfer(s.dopplerLevel, "DopplerLevel");
    transfer.Transfer(s.minDistance, "MinDistance");
    transfer.Transfer(s.maxDistance, "MaxDistance");
    transfer.Transfer(s.pan2D, "Pan2D");
    transfer.Transfer(s.rolloffMode, "rolloffMode");
    transfer.Transfer(s.bypassEffects, "BypassEffects");
    transfer.Transfer(s.bypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(s.bypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(s.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(s.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(s.spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(s.reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        m_LoadedFromOldVersion = transfer.IsVersionSmallerOrEqual(2);
        if (transfer.IsOldVersion(1))
        {
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 0.1f;
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            BuildVersion1Rolloff(s.rolloffCustomCurve, m_Volume, minVolume, maxVolume, rolloffFactor,
                                 s.maxDistance);
            s.rolloffMode = 2;
        }
        else if (transfer.IsOldVersion(2))
        {
            for (AnimationCurve* curve :
                 {&s.rolloffCustomCurve, &s.panLevelCustomCurve, &s.spreadCustomCurve})
                CurveToFractions(*curve, s.maxDistance);
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(AudioSource)

bool AudioSource::RegisterAudioSourceClasses()
{
    return AudioBehaviour::RegisterClass(kAudioModule) && AudioSource::RegisterClass(kAudioModule);
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    if (m_AudioClip.GetInstanceID() == PPtr<AudioClip>(clip).GetInstanceID())
        return;
    Stop();
    m_AudioClip = PPtr<AudioClip>(clip);
}

void AudioSource::SetVolume(float volume)
{
    if (std::isnan(volume))
    {
        ErrorStringObject(GetInstanceID(), "%s", kAudioSourceVolumeNaNError);
        return;
    }
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play(uint64_t delay)
{
    if (delay != 0)
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kDelayedPlayWarning);
    GameObject* gameObject = GetGameObjectPtr();
    if (!GetEnabled() || gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kDisabledAudioSourceWarning);
        return;
    }
    if (GetAudioClip() == nullptr)
    {
        Stop();
        return;
    }
    m_Playing = true;
    ++m_StartCount;
    SilentAudioOutputStart(*this);
    AudioManagerNotifySourcePlay(*this);
}

void AudioSource::Stop()
{
    if (!m_Playing)
        return;
    m_Playing = false;
    SilentAudioOutputStop(*this);
}

void AudioSource::Deactivate(DeactivationMode deactivationMode)
{
    Stop();
    AudioBehaviour::Deactivate(deactivationMode);
}

void AudioSource::MainThreadCleanup()
{
    Stop();
    AudioBehaviour::MainThreadCleanup();
}
