#pragma once
// The typed animation playables of RazezAraruz.Animations: value types of one PlayableHandle that
// scripts and the timeline build animation graphs with. Each kind wraps a handle only when the handle
// is not valid or its node is exactly that kind (else InvalidCastException), converts to Playable and
// compares by node and version; its Create makes the node through the kind's internal call and answers
// the kind's null value when no node could be made. The controller playable's handle is set once.
//
// Here: the clip, mixer, layer mixer (with its layer masks), motion-to-delta, offset and script
// playables, the controller playable's handle, the animation output, the animated-properties extension
// and the output binding (one delegate shared by every binding).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/TypedPlayables.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
// Which body parts and transforms a layer animates: the wrapper of the native mask asset, which
// scripts and the timeline's animation track hand to a layer mixer. It has no members of its own.
struct AvatarMask : Object
{
    SCRIPTING_OBJECT(AvatarMask, Object)
};
} // namespace RazezAraruz

namespace RazezAraruz::Animations
{
struct AnimationClipPlayable : Playables::TypedPlayable<AnimationClipPlayable>
{
    static constexpr const char* kKindName = "AnimationClipPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationClipPlayable.members.inc"
};

struct AnimationMixerPlayable : Playables::TypedPlayable<AnimationMixerPlayable>
{
    static constexpr const char* kKindName = "AnimationMixerPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationMixerPlayable.members.inc"
    // A mixer of inputCount inputs; normalizeWeights has no effect.
    static AnimationMixerPlayable Create(Playables::PlayableGraph graph, std::int32_t inputCount = 0,
                                         bool normalizeWeights = false);
};

struct AnimationLayerMixerPlayable : Playables::TypedPlayable<AnimationLayerMixerPlayable>
{
    static constexpr const char* kKindName = "AnimationLayerMixerPlayable";
    static AnimationLayerMixerPlayable Create(Playables::PlayableGraph graph, std::int32_t inputCount = 0);
    // The kind's null value, made once.
    static AnimationLayerMixerPlayable get_NullValue();
    // Explicit conversion from an untyped playable (the typed wrap of its handle).
    static AnimationLayerMixerPlayable op_Explicit(Playables::Playable playable)
    {
        return FromHandle(playable.GetHandle());
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationLayerMixerPlayable.members.inc"
};

struct AnimationMotionXToDeltaPlayable : Playables::TypedPlayable<AnimationMotionXToDeltaPlayable>
{
    static constexpr const char* kKindName = "AnimationMotionXToDeltaPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationMotionXToDeltaPlayable.members.inc"
};

struct AnimationOffsetPlayable : Playables::TypedPlayable<AnimationOffsetPlayable>
{
    static constexpr const char* kKindName = "AnimationOffsetPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationOffsetPlayable.members.inc"
};

// The controller playable's members (the value itself is declared with the module).
struct AnimatorControllerPlayableMembers
{
    // A value over the handle, through SetHandle.
    static AnimatorControllerPlayable FromHandle(Playables::PlayableHandle handle);
    // InvalidOperationException when the value holds a valid handle already (a handle is set once);
    // InvalidCastException for a valid handle of another kind.
    static void SetHandle(AnimatorControllerPlayable& self, Playables::PlayableHandle handle);
};
// The output that sends a graph's result to an animator.
struct AnimationPlayableOutput : Playables::TypedPlayableOutput<AnimationPlayableOutput>
{
    static constexpr const char* kKindName = "AnimationPlayableOutput";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableOutput.members.inc"
};

// The binding of an animation track: its output is an AnimationPlayableOutput without a target, made
// through one delegate shared by every binding.
struct AnimationPlayableBinding : scripting::Object
{
    SCRIPTING_OBJECT(AnimationPlayableBinding, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableBinding.members.inc"
};

// The clip's curves name the properties that any animation playable animates.
struct AnimationPlayableExtensions : scripting::Object
{
    SCRIPTING_OBJECT(AnimationPlayableExtensions, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableExtensions.members.inc"
};

// The graph's animation-output maker (an internal static class of the module).
struct AnimationPlayableGraphExtensions : scripting::Object
{
    SCRIPTING_OBJECT(AnimationPlayableGraphExtensions, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableGraphExtensions.members.inc"
};
} // namespace RazezAraruz::Animations

namespace RazezAraruz::Experimental::Animations
{
// A node running a job over the animation stream; made by the job's own calls (none here yet).
struct AnimationScriptPlayable : RazezAraruz::Playables::TypedPlayable<AnimationScriptPlayable>
{
    static constexpr const char* kKindName = "AnimationScriptPlayable";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationScriptPlayable.members.inc"
    // The kind's null value, made once.
    static AnimationScriptPlayable get_NullValue();
};

// The stream an animation job reads and writes, and its humanoid view: handles only, which the
// engine's class table resolves (no job calls take them yet).
struct AnimationStream
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationStream.members.inc"
};

struct AnimationHumanStream
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationHumanStream.members.inc"
};
} // namespace RazezAraruz::Experimental::Animations

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::Animations::AnimationScriptPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::Animations::AnimationStream)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Experimental::Animations::AnimationHumanStream)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationPlayableOutput)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationClipPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationMixerPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationLayerMixerPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationMotionXToDeltaPlayable)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimationOffsetPlayable)
