#pragma once
// The typed audio playables of RazezAraruz.Audio, with which the timeline's audio tracks build their
// graphs: value types of one handle that wrap it only when it is not valid or its node is exactly that
// kind (else InvalidCastException), convert to Playable and compare by node and version. Create makes
// the node through the kind's internal call and answers the null value when none could be made; a clip
// playable then takes its clip's length as its duration. AudioPlayableOutput sends a graph's sound to
// an audio source; AudioPlayableBinding tells a director how to make one for a track.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/TypedPlayables.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Audio
{
struct AudioClipPlayable : Playables::TypedPlayable<AudioClipPlayable>
{
    static constexpr const char* kKindName = "AudioClipPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioClipPlayable.members.inc"
};

struct AudioMixerPlayable : Playables::TypedPlayable<AudioMixerPlayable>
{
    static constexpr const char* kKindName = "AudioMixerPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioMixerPlayable.members.inc"
};

struct AudioPlayableOutput : Playables::TypedPlayableOutput<AudioPlayableOutput>
{
    static constexpr const char* kKindName = "AudioPlayableOutput";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioPlayableOutput.members.inc"
};

// The binding of an audio track: its output is an AudioPlayableOutput without a target, made through
// one delegate shared by every binding.
struct AudioPlayableBinding : scripting::Object
{
    SCRIPTING_OBJECT(AudioPlayableBinding, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioPlayableBinding.members.inc"
};

// The graph's audio-output maker (an internal static class of the module).
struct AudioPlayableGraphExtensions : scripting::Object
{
    SCRIPTING_OBJECT(AudioPlayableGraphExtensions, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AudioModule/AudioPlayableGraphExtensions.members.inc"
};
} // namespace RazezAraruz::Audio

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Audio::AudioClipPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Audio::AudioMixerPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Audio::AudioPlayableOutput)
