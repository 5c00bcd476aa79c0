#include "Modules/Audio/Public/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/SilentAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"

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
           AudioSource::RegisterAudioSourceClasses();
}
} // namespace

REGISTER_ENGINE_CLASS("Audio", kEngineClassOrderBehaviours, &RegisterAudioClasses);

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
