// Internal calls of the animation playables and the animation output (RazezAraruz.Animations). Every
// member checks its graph or handle first (CheckPlayableGraphValid, CheckPlayableValid,
// CheckPlayableOutputValid raise the handle messages); a valid handle of another kind answers the
// call's neutral value (null, false, the zero vector or the identity rotation). Out handles are written
// only after the checks; a failed creation leaves them as they came.
//
// Threads: the managed caller's (main) thread.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AvatarMask.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/BindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/PlayableIcallArguments.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"

namespace
{
// An animation playable keeps the clip; any other playable (a script playable) has the clip's float
// curves drive its behaviour's fields, through the extension the animation module makes for it (none
// for a null clip or a playable without a script).
void AnimationPlayableExtensions_SetAnimatedPropertiesInternal(const HPlayable* handle,
                                                               ScriptingObjectPtr clip)
{
    // Asking for the base kind lets every sort of playable through, because the choice between the
    // two routes is made by the cast below and not by this lookup.
    Playable* node = PlayableArgumentOfKind<Playable>(handle);
    if (node == nullptr)
        return;
    AnimationClip* animationClip = ObjectArgumentOfClass<AnimationClip>(clip);
    // A null clip is not filtered out here: both branches receive it, so passing null still
    // reaches the playable instead of being skipped.
    if (AnimationPlayable* animation = AnimationPlayableCast<AnimationPlayable>(node))
        SetAnimatedProperties(*animation, animationClip);
    else
        node->BindExtension(animationClip);
}

// The graph is resolved before the name is converted or an output made, so an invalid graph raises
// with nothing created. The boolean answer is the one the hand-out of the new handle gives.
bool AnimationPlayableGraphExtensions_InternalCreateAnimationOutput(const HPlayableGraph* graph,
                                                                    ScriptingStringPtr name,
                                                                    HPlayableOutput* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // The converted characters belong to this local, which must stay alive until the creation call
    // has returned, since only a pointer into it is passed on.
    MarshalledString text(name);
    return HandOutPlayableOutputHandle(CreateAnimationOutput(record, text.CStr()), out);
}

// The managed animator is reached through a function pointer in the seam record. While that
// pointer is not set the answer is null, even for an output that has a target.
ScriptingObjectPtr AnimationPlayableOutput_InternalGetTarget(const HPlayableOutput* handle)
{
    AnimationPlayableOutput* output = PlayableOutputArgumentOfKind<AnimationPlayableOutput>(handle);
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    // The order of the tests matters: the output has to be known non-null before its target is
    // read, and the target before it is dereferenced below.
    if (output == nullptr || output->GetTarget() == nullptr || seam.managedFromAnimator == nullptr)
        return nullptr;
    return seam.managedFromAnimator(*output->GetTarget());
}

void AnimationPlayableOutput_InternalSetTarget(const HPlayableOutput* handle, ScriptingObjectPtr animator)
{
    AnimationPlayableOutput* output = PlayableOutputArgumentOfKind<AnimationPlayableOutput>(handle);
    if (output == nullptr)
        return;
    // Whenever no native animator results, be it from a null argument, an unset conversion pointer
    // or a conversion that yields null, SetTarget still runs with null. The previous target is
    // therefore replaced, not kept.
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    Animator* target = animator != nullptr && seam.animatorFromManaged != nullptr
                           ? seam.animatorFromManaged(animator)
                           : nullptr;
    output->SetTarget(target);
}

bool AnimationClipPlayable_CreateHandleInternal_Injected(const HPlayableGraph* graph, ScriptingObjectPtr clip,
                                                         HPlayable* out)
{
    // Binding the graph in a statement of its own makes its check run before the clip argument is
    // converted. The converted clip is passed on untested, null included.
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    return HandOutPlayableHandle(
        CreateAnimationClipPlayable(record, ObjectArgumentOfClass<AnimationClip>(clip)), out);
}

ScriptingObjectPtr AnimationClipPlayable_GetAnimationClipInternal(const HPlayable* handle)
{
    AnimationClipPlayable* node = PlayableArgumentOfKind<AnimationClipPlayable>(handle);
    // The clip is tested first, so the wrapper lookup runs only for a node that has one. Null thus
    // stands both for a playable of another kind and for a clip playable without a clip.
    return node != nullptr && node->GetAnimationClip() != nullptr
               ? ManagedObjectForNative(node->GetAnimationClip())
               : nullptr;
}

bool AnimationClipPlayable_GetApplyFootIKInternal(const HPlayable* handle)
{
    AnimationClipPlayable* node = PlayableArgumentOfKind<AnimationClipPlayable>(handle);
    // The short circuit keeps the getter off a null node. False therefore has two meanings, the
    // option being off or the playable being of another kind, and a caller cannot tell them apart;
    // the two getters below work the same way.
    return node != nullptr && node->GetApplyFootIK();
}

bool AnimationClipPlayable_GetApplyPlayableIKInternal(const HPlayable* handle)
{
    AnimationClipPlayable* node = PlayableArgumentOfKind<AnimationClipPlayable>(handle);
    return node != nullptr && node->GetApplyPlayableIK();
}

bool AnimationClipPlayable_GetRemoveStartOffsetInternal(const HPlayable* handle)
{
    AnimationClipPlayable* node = PlayableArgumentOfKind<AnimationClipPlayable>(handle);
    return node != nullptr && node->GetRemoveStartOffset();
}

void AnimationClipPlayable_SetRemoveStartOffsetInternal(const HPlayable* handle, bool value)
{
    if (AnimationClipPlayable* node = PlayableArgumentOfKind<AnimationClipPlayable>(handle))
        node->SetRemoveStartOffset(value);
}

bool AnimationLayerMixerPlayable_CreateHandleInternal_Injected(const HPlayableGraph* graph, HPlayable* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // This call takes no count from script, unlike the one for AnimationMixerPlayable, and passes
    // a fixed 0.
    return HandOutPlayableHandle(CreateAnimationLayerMixerPlayable(record, 0), out);
}

// The avatar mask is turned into two forms, a human pose mask and a skeleton mask, and the layer
// receives both in a single call.
void AnimationLayerMixerPlayable_SetLayerMaskFromAvatarMaskInternal(const HPlayable* handle, uint32_t layer,
                                                                    ScriptingObjectPtr mask)
{
    AnimationLayerMixerPlayable* node = PlayableArgumentOfKind<AnimationLayerMixerPlayable>(handle);
    if (node == nullptr)
        return;
    // This comes after the kind test, so a null mask sent to another kind of playable returns
    // quietly. It comes before the conversion, so a missing mask is reported by its argument name,
    // while an object that converts to null is ignored below.
    RequiredObjectArgumentOrThrow(mask, "mask");
    const AvatarMask* avatarMask = ObjectArgumentOfClass<AvatarMask>(mask);
    // Layer indices out of range are ignored by the layer mixer itself.
    if (avatarMask == nullptr || layer > uint32_t(INT32_MAX))
        return;
    vovoraz::memory::HeapAllocator scratch(kMemTempAlloc);
    vovoraz::SkeletonMask* skeleton = CreateSkeletonMask(*avatarMask, scratch);
    // The cast keeps the value because larger layers have already returned: 2147483647 gets here
    // unchanged, whereas 2147483648 would have turned negative.
    node->SetLayerMask(int32_t(layer), GetHumanPoseMask(*avatarMask), skeleton);
    // The skeleton mask is temporary and goes back to the allocator that built it. It must outlive
    // SetLayerMask, and the early returns above happen before it exists, so they have nothing to
    // release.
    vovoraz::DestroySkeletonMask(skeleton, scratch);
}

bool AnimationMixerPlayable_CreateHandleInternal_Injected(const HPlayableGraph* graph, int32_t inputCount,
                                                          bool /*normalize: no effect*/, HPlayable* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // Both ends are allowed, so 0 and kMaxPlayablePortCount create a mixer, while -1 or one more
    // than the maximum returns false with no node made and the out handle untouched. An invalid
    // graph raises before the count is looked at.
    if (inputCount < 0 || inputCount > kMaxPlayablePortCount)
        return false;
    return HandOutPlayableHandle(CreateAnimationMixerPlayable(record, inputCount), out);
}

bool AnimationMotionXToDeltaPlayable_CreateHandleInternal_Injected(const HPlayableGraph* graph,
                                                                   HPlayable* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    return HandOutPlayableHandle(CreateAnimationMotionXToDeltaPlayable(record), out);
}

bool AnimationOffsetPlayable_CreateHandleInternal_Injected(const HPlayableGraph* graph,
                                                           const Vector3f* position,
                                                           const Quaternionf* rotation, HPlayable* out)
{
    PlayableGraph& record = PlayableGraphArgumentOrThrow(graph);
    // The vector is widened to four floats with a zero in the last: (1, 2, 3) becomes {1, 2, 3,
    // 0}. A null pointer means no offset.
    const vovoraz::float4 p = position != nullptr
                                  ? vovoraz::float4{position->x, position->y, position->z, 0.0f}
                                  : vovoraz::float4{};
    // The fallback has to spell out w = 1, because empty braces would give four zeros, which is
    // not a rotation. A given rotation is passed on as it stands, without being normalized here.
    const vovoraz::float4 q = rotation != nullptr
                                  ? vovoraz::float4{rotation->x, rotation->y, rotation->z, rotation->w}
                                  : vovoraz::float4{0.0f, 0.0f, 0.0f, 1.0f};
    return HandOutPlayableHandle(CreateAnimationOffsetPlayable(record, p, q), out);
}

void AnimationOffsetPlayable_GetPositionInternal_Injected(const HPlayable* handle, Vector3f* out)
{
    AnimationOffsetPlayable* node = PlayableArgumentOfKind<AnimationOffsetPlayable>(handle);
    // Unlike the creation calls, this one writes its out value for another kind of playable too,
    // so the caller reads zeros and not what the variable held before.
    const vovoraz::float4 p = node != nullptr ? node->GetOffsetPosition() : vovoraz::float4{};
    if (out != nullptr)
        *out = Vector3f(p.x, p.y, p.z);
}

void AnimationOffsetPlayable_GetRotationInternal_Injected(const HPlayable* handle, Quaternionf* out)
{
    AnimationOffsetPlayable* node = PlayableArgumentOfKind<AnimationOffsetPlayable>(handle);
    const vovoraz::float4 q =
        node != nullptr ? node->GetOffsetRotation() : vovoraz::float4{0.0f, 0.0f, 0.0f, 1.0f};
    if (out != nullptr)
    {
        // Copying by component name keeps the result independent of how the two types order their
        // members.
        out->x = q.x;
        out->y = q.y;
        out->z = q.z;
        out->w = q.w;
    }
}
} // namespace

// The functions above have internal linkage, so whatever refers to them has to be compiled here,
// after their definitions. The macro names the managed class, which is also the prefix of its
// functions. It is defined again before each include with no #undef in between, so each included
// list has to undefine it.
#define SCRIPTING_MEMBERS_ENTRIES AnimationPlayableGraphExtensions
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableGraphExtensions.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationPlayableExtensions
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableExtensions.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationPlayableOutput
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableOutput.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationOffsetPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationOffsetPlayable.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationMotionXToDeltaPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationMotionXToDeltaPlayable.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationLayerMixerPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationLayerMixerPlayable.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationMixerPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationMixerPlayable.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationClipPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationClipPlayable.members.inc"
