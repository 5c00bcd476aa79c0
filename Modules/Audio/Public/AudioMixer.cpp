#include "Modules/Audio/Public/AudioMixer.h"

#include "Runtime/Misc/EngineClassList.h"

IMPLEMENT_OBJECT_CLASS(AudioMixer, kAudioMixerClassID, "", kObjectClassNone)

bool AudioMixer::RegisterAudioMixerClass()
{
    return AudioMixer::RegisterClass("Audio");
}

REGISTER_ENGINE_CLASS("AudioMixer", kEngineClassOrderBehaviours, &AudioMixer::RegisterAudioMixerClass);

void AudioMixer::ExposeParameter(const std::string& name, float value)
{
    m_Parameters.emplace(name, value);
}

bool AudioMixer::SetFloat(const std::string& name, float value)
{
    auto found = m_Parameters.find(name);
    if (found == m_Parameters.end())
        return false;
    found->second = value;
    return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& value) const
{
    auto found = m_Parameters.find(name);
    if (found == m_Parameters.end())
        return false;
    value = found->second;
    return true;
}
