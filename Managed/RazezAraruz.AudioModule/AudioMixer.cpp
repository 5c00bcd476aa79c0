/*
 * Binds the mixer asset and its snapshots to the scripting runtime. Each type's member table is
 * expanded twice, first to define its members and then inside the class registration, so a row
 * added to a table reaches both places.
 */
#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Audio
{
#define SCRIPTING_MEMBERS_DEFINE AudioMixer
#include "Managed/RazezAraruz.AudioModule/AudioMixer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AudioMixerSnapshot
#include "Managed/RazezAraruz.AudioModule/AudioMixerSnapshot.members.inc"

bool AudioMixer::GetFloat(scripting::String* name, float& value)
{
    // The reference is passed on as a pointer, so the internal call writes straight into the
    // caller's variable; the answer tells whether that value may be used.
    return AudioMixer::s_GetFloat(this, name, &value);
}
} // namespace RazezAraruz::Audio

SCRIPTING_CLASS(RazezAraruz::Audio::AudioMixer, "RazezAraruz.Audio", "AudioMixer",
                RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::Audio::AudioMixer;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioMixer.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Audio::AudioMixerSnapshot, "RazezAraruz.Audio", "AudioMixerSnapshot",
                RazezAraruz::kAudioModuleFileName)
{
    using RazezAraruz::Audio::AudioMixerSnapshot;
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioMixerSnapshot.members.inc"
}
