#include "Modules/Audio/Public/AudioMixer.h"

#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(AudioMixer, kAudioMixerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, kAudioMixerGroupClassID, "", kObjectClassNone)

bool AudioMixer::RegisterAudioMixerClass()
{
    return AudioMixer::RegisterClass("Audio") && AudioMixerGroup::RegisterClass("Audio");
}

namespace
{
// The stored form of a GUID: its four words.
struct StoredGUID
{
    GUID& guid;

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};
} // namespace

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Children(label)
{
}

template <class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    StoredGUID id{m_GroupID};
    transfer.Transfer(id, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixerGroup)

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
