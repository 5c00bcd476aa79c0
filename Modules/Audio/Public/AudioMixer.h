#pragma once
// AudioMixer: the asset that sources are routed through, with named exposed float parameters (volumes
// in decibels, for the game's music and effects). Until the sound kit's mixer graph arrives, the mixer
// keeps each exposed parameter's value and tests read it; nothing is mixed.
//
// SetFloat and GetFloat answer false for a name the mixer does not expose (nothing is changed).
//
// Threads: main thread only, like every object.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GUID.h"

inline constexpr int32_t kAudioMixerClassID = 241;
inline constexpr int32_t kAudioMixerGroupClassID = 243;

class AudioMixer final : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
public:
    AudioMixer(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Exposes a parameter with its value (a name exposed again keeps its value).
    void ExposeParameter(const std::string& name, float value);
    bool IsExposed(const std::string& name) const { return m_Parameters.count(name) != 0; }
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;

    static bool RegisterAudioMixerClass();

private:
    std::map<std::string, float> m_Parameters;
};

// A group of a mixer's group tree: what an audio source's output is routed to. Stored form, after the
// name: "m_AudioMixer" (the owning mixer), "m_GroupID" (a GUID of four 32-bit words "data[0]" ..
// "data[3]") and "m_Children" (aligned). Until the sound kit's mixer graph arrives a group routes
// nothing; it is kept so that stored references to it resolve.
class AudioMixerGroup final : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    DECLARE_OBJECT_TRANSFER(AudioMixerGroup)
public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);

    AudioMixer* GetAudioMixer() const { return m_AudioMixer.Get(); }
    void SetAudioMixer(AudioMixer* mixer) { m_AudioMixer = PPtr<AudioMixer>(mixer); }
    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& id) { m_GroupID = id; }
    const dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() const { return m_Children; }
    dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() { return m_Children; }

private:
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
};
