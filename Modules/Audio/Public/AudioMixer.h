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

inline constexpr int32_t kAudioMixerClassID = 241;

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
