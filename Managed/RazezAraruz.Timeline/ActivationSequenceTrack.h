#pragma once
// The activation track: a game object is active while any clip of the track is, inactive otherwise.
// Its clips' assets make empty playables; the track's mixer behaviour looks at its input weights each
// processed frame (the runtime items set them to 1 inside a clip, 0 outside: activation clips neither
// blend nor extrapolate). An empty track compiles even when muted and so switches its object off.
//
// The post-playback action is carried to the mixer, not applied (nothing here runs when playback
// ends). For preview tooling the track gathers one property: its bound game object's active flag.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
enum class PostPlaybackAction : std::int32_t
{
    Active = 0,
    Inactive = 1,
    Revert = 2,
    LeaveAsIs = 3,
};

struct ActivationClipAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(ActivationClipAsset, Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ActivationClipAsset.members.inc"
};

struct ActivationMixerBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(ActivationMixerBehaviour, Playables::PlayableBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ActivationMixerBehaviour.members.inc"
};

struct ActivationSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(ActivationSequenceTrack, SequenceTrack)

    static constexpr const char* kClipLabel = "Active";
    // The stored name of a game object's own active flag, the one property the track animates.
    static constexpr const char* kActivePropertyName = "m_IsActive";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.members.inc"
};
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::PostPlaybackAction)
