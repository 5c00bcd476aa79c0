#pragma once
// The legacy animation classes of the managed animation module: Motion and AnimationClip (clip
// creation from script and its read-only properties), the legacy Animation component with PlayMode,
// its state enumerator and AnimationState, the AnimationEvent record the native side fills for event
// receivers, and the two bone description records HumanBone and SkeletonBone with their native forms.
//
// Animation's and AnimationState's members are one internal call each; their natives are the legacy animation
// component's on the bindings' floor (declared with the bound calls; in a program without the bindings
// a member raises MissingMethodException naming its text). The clip's and the motion's natives are the
// animation clip bindings.
//
// Native forms: HumanBone and SkeletonBone cross by value as two newly allocated zero-terminated UTF-8
// strings (null stays null) followed by their plain data copied byte for byte (44 and 40 bytes);
// ReleaseNative frees both strings and clears the pointers. AnimationEvent has no plain native form.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
// How a played clip treats the states already playing: 0 the states of its layer give way, 4 every
// state gives way.
enum class PlayMode : std::int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// A motion a controller state plays (the base of clips).
struct Motion : Object
{
    SCRIPTING_OBJECT(Motion, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/Motion.members.inc"
};

struct AnimationClip : Motion
{
    SCRIPTING_OBJECT(AnimationClip, Motion)
    // Construct (the constructor): an empty native clip bound to this wrapper.
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationClip.members.inc"
};

// One native animation state handed to managed code (made by the native side). Its members are one
// internal call each (bound, like Animation's): the state's name, whether it plays, its time in
// seconds (unwrapped), its blend weight and the length of its clip.
struct AnimationState : TrackedReference
{
    SCRIPTING_OBJECT(AnimationState, TrackedReference)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationState.members.inc"
};

struct Animation : Behaviour
{
    SCRIPTING_OBJECT(Animation, Behaviour)

    // Walks the component's states; the count is asked anew on every step.
    struct Enumerator : scripting::Object
    {
        SCRIPTING_OBJECT(Enumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationEnumerator.members.inc"
    };

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/Animation.members.inc"
};

// The component's internal-call texts, for tests that stand in for the bindings: the slots' own texts.
inline const char* const kAnimationStopText = Animation::s_INTERNAL_CALL_Stop.Signature();
inline const char* const kAnimationPlayDefaultText = Animation::s_PlayDefaultAnimation.Signature();
inline const char* const kAnimationGetStateCountText = Animation::s_GetStateCount.Signature();
inline const char* const kAnimationGetStateAtIndexText = Animation::s_GetStateAtIndex.Signature();

// Who fired an animation event.
enum class AnimationEventSource : std::int32_t
{
    NoSource = 0,
    Legacy = 1,
    Animator = 2,
};

// The record an event receiver gets; its fields are in the order the native side fills them.
struct AnimationEvent : scripting::Object
{
    SCRIPTING_OBJECT(AnimationEvent, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimationEvent.members.inc"

    // No plain native form: both directions raise MarshalDirectiveException naming m_StateSender.
    [[noreturn]] static void ConvertToNative(const AnimationEvent* event, void* native);
    [[noreturn]] static void ConvertFromNative(const void* native, AnimationEvent* event);
    static void ReleaseNative(void*) {}
};

// The limits of a humanoid bone's muscles (the 44 bytes after a HumanBone's names).
struct HumanLimit
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/HumanLimit.members.inc"
};
static_assert(sizeof(HumanLimit) == 44);

// The native form of a record that begins with two strings: two owned zero-terminated UTF-8 strings
// (null for a null string) and the plain data after them.
template <std::size_t PlainBytes>
struct NativeNamedRecord
{
    char* firstName;
    char* secondName;
    unsigned char plain[PlainBytes];
};

// A humanoid bone: the skeleton bone's name, the human bone it stands for, its limits.
struct HumanBone
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/HumanBone.members.inc"

    using Native = NativeNamedRecord<sizeof(HumanLimit)>;
    static void ConvertToNative(const HumanBone& bone, Native& native);
    static void ConvertFromNative(const Native& native, HumanBone& bone);
    static void ReleaseNative(Native& native);
};

// A skeleton bone's name, its parent's name and its rest pose (position, rotation, scale).
struct SkeletonBone
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/SkeletonBone.members.inc"

    using Native = NativeNamedRecord<40>;
    static void ConvertToNative(const SkeletonBone& bone, Native& native);
    static void ConvertFromNative(const Native& native, SkeletonBone& bone);
    static void ReleaseNative(Native& native);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::PlayMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::AnimationEventSource)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::HumanLimit)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::HumanBone)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::SkeletonBone)
