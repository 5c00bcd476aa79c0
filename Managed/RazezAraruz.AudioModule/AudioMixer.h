#pragma once
// RazezAraruz.Audio.AudioMixer: the scripting face of the engine's mixer asset (Modules/Audio), whose
// members are internal calls (its table's slots). SetFloat and GetFloat answer
// false for a parameter the mixer does not expose; GetFloat then leaves its result as it was.
// FindSnapshot answers the mixer's snapshot of a name (null for none); a snapshot's TransitionTo
// moves its mixer to it over the given seconds.
//
// Threads: the main thread (script code).

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Audio
{
struct AudioMixerSnapshot : RazezAraruz::Object
{
    SCRIPTING_OBJECT(AudioMixerSnapshot, RazezAraruz::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioMixerSnapshot.members.inc"
};

struct AudioMixer : RazezAraruz::Object
{
    SCRIPTING_OBJECT(AudioMixer, RazezAraruz::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioMixer.members.inc"
};
} // namespace RazezAraruz::Audio
