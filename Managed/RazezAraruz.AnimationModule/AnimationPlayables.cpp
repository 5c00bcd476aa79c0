// The typed animation playables (AnimationPlayables.h) over their internal calls.

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"

#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationManagedNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::Animations
{
namespace
{
using Playables::PlayableGraph;
using Playables::PlayableHandle;
using Playables::PlayableOutputHandle;

// The natives are the animation playables' bindings, which stand above the managed modules' checks.

// The kinds' null values made once (plain values: they hold no managed reference).
AnimationLayerMixerPlayable g_NullLayerMixer{{PlayableHandle::get_Null()}};

// The static fields of the AnimationPlayableBinding class, laid out as the storage that StaticsOf
// hands back. The null playables of this source are plain globals because they hold no managed
// reference; the delegate here is a managed object, so it is kept with its class instead.
struct BindingStatics
{
    // Null until the first AnimationPlayableBinding::Create fills it; from then on the same
    // delegate goes into every binding made there.
    Playables::CreateOutputMethod* s_CreateAnimationOutput;
};
// Fetches the class's static storage on each call, so no pointer to it is cached in this source.
BindingStatics* Binding()
{
    return scripting::StaticsOf<AnimationPlayableBinding, BindingStatics>();
}
} // namespace

// One members list serves three passes: SCRIPTING_MEMBERS_DECLARE inside the struct in the header,
// SCRIPTING_MEMBERS_DEFINE here with the owning type's name, and SCRIPTING_MEMBERS_REGISTER in the
// class registration at the end. A member added to or changed in the list therefore reaches all
// three, and the define must name the type whose list follows it.
#define SCRIPTING_MEMBERS_DEFINE AnimationPlayableBinding
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableBinding.members.inc"
// Describes an animation output without making one: the binding carries the name, the key, the
// Animator type as its target type and the delegate. The output itself comes into being when that
// delegate is invoked with a graph and a name.
Playables::PlayableBinding AnimationPlayableBinding::Create(scripting::String* name, RazezAraruz::Object* key)
{
    BindingStatics* statics = Binding();
    // Only the first call builds the delegate. A second binding finds the field set and skips
    // straight to CreateInternal, so two bindings differ in name and key but share the delegate.
    // No lock guards this, in keeping with the main-thread rule.
    if (statics->s_CreateAnimationOutput == nullptr)
    {
        // The method record is found from the C++ function itself rather than from a name string,
        // so renaming CreateAnimationOutput cannot leave a stale name here. The method does have
        // to stay among the members registered for this class.
        scripting::MethodRecord* target =
            scripting::ClassFindMethodOf<&AnimationPlayableBinding::CreateAnimationOutput>(
                AnimationPlayableBinding::ManagedClass());
        // CreateAnimationOutput is static and needs no instance, so none is passed to DelegateNew.
        statics->s_CreateAnimationOutput = static_cast<Playables::CreateOutputMethod*>(
            scripting::DelegateNew(Playables::CreateOutputMethod::ManagedClass(), nullptr, target, nullptr));
    }
    return Playables::PlayableBinding::CreateInternal(
        name, key, Component::SystemTypeOf(Animator::ManagedClass()), statics->s_CreateAnimationOutput);
}

// The body behind the shared delegate. It makes a typed output with a null target, leaving the
// animator to be set later, then converts it to the untyped PlayableOutput that the delegate's
// signature returns. If the graph could not make an output, the converted value is the typed null
// value.
Playables::PlayableOutput AnimationPlayableBinding::CreateAnimationOutput(PlayableGraph graph,
                                                                          scripting::String* name)
{
    return AnimationPlayableOutput::op_Implicit(AnimationPlayableOutput::Create(graph, name, nullptr));
}

#define SCRIPTING_MEMBERS_DEFINE AnimationPlayableGraphExtensions
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableGraphExtensions.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnimationPlayableExtensions
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableExtensions.members.inc"
void AnimationPlayableExtensions::SetAnimatedProperties(Playables::Playable playable, AnimationClip* clip)
{
    // The internal call takes the handle by address, so the handle is first copied into a local.
    // The kind of the playable is not checked here: any playable is accepted and its handle passed
    // on.
    PlayableHandle handle = playable.GetHandle();
    RazezAraruz::Animations::AnimationPlayableExtensions::s_SetAnimatedPropertiesInternal(&handle, clip);
}

#define SCRIPTING_MEMBERS_DEFINE AnimationClipPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationClipPlayable.members.inc"
// The pattern shared by the Create methods of the playables here: start from the null handle, let
// the internal call fill it in through its address, and wrap it with FromHandle only when the call
// reports success. On false the handle is dropped and the null value returned, so a caller has to
// test the result rather than expect an exception.
AnimationClipPlayable AnimationClipPlayable::Create(PlayableGraph graph, AnimationClip* clip)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Animations::AnimationClipPlayable::s_CreateHandleInternal_Injected(&graph, clip,
                                                                                         &handle))
        return get_Null();
    return FromHandle(handle);
}
// This and the accessors below pass the address of the wrapped handle and nothing else. The value
// keeps no copy of the clip or the flags, so each read asks the native node again and copies of
// this value with the same handle see the same settings.
AnimationClip* AnimationClipPlayable::GetAnimationClip()
{
    return RazezAraruz::Animations::AnimationClipPlayable::s_GetAnimationClipInternal(&m_Handle);
}
bool AnimationClipPlayable::GetApplyFootIK()
{
    return RazezAraruz::Animations::AnimationClipPlayable::s_GetApplyFootIKInternal(&m_Handle);
}
bool AnimationClipPlayable::GetApplyPlayableIK()
{
    return RazezAraruz::Animations::AnimationClipPlayable::s_GetApplyPlayableIKInternal(&m_Handle);
}
bool AnimationClipPlayable::GetRemoveStartOffset()
{
    return RazezAraruz::Animations::AnimationClipPlayable::s_GetRemoveStartOffsetInternal(&m_Handle);
}
void AnimationClipPlayable::SetRemoveStartOffset(bool value)
{
    RazezAraruz::Animations::AnimationClipPlayable::s_SetRemoveStartOffsetInternal(&m_Handle, value);
}

// The count is used twice: Create(graph, 3) hands 3 to the internal call and then sets 3 inputs on
// the new handle. normalizeWeights is only forwarded.
AnimationMixerPlayable AnimationMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount,
                                                      bool normalizeWeights)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!s_CreateHandleInternal_Injected(&graph, inputCount, normalizeWeights, &handle))
        return get_Null();
    // Reached only after a successful creation, so the input count is never set on the null
    // handle.
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

// Unlike the plain mixer, the internal call here is given no input count, so SetInputCount is what
// gives the node its layers. With the default of 0 the mixer starts without any, and
// SetLayerMaskFromAvatarMask rejects every index until inputs are added.
AnimationLayerMixerPlayable AnimationLayerMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Animations::AnimationLayerMixerPlayable::s_CreateHandleInternal_Injected(&graph,
                                                                                               &handle))
        return get_NullValue();
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

#define SCRIPTING_MEMBERS_DEFINE AnimationMixerPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationMixerPlayable.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnimationLayerMixerPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationLayerMixerPlayable.members.inc"
// Checks the index first and the mask second, so a call with both wrong raises the out-of-range
// exception. The internal call is reached only with an index below the input count and a mask that
// is not null.
void AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(std::uint32_t layerIndex, AvatarMask* mask)
{
    const std::int32_t count = m_Handle.GetInputCount();
    // Both sides are widened to 64 bits so that the unsigned index is compared by its true value.
    // With 3 inputs, 0 to 2 pass and 3 raises, naming 2 as the highest. An index of 4294967295
    // stays that large and raises too; narrowed to 32 signed bits it would become -1 and pass as
    // below 3.
    if (count < 0 || std::int64_t(layerIndex) >= std::int64_t(count))
    {
        const std::string message = "The layer index " + std::to_string(layerIndex) +
                                    " is out of range: the highest layer index is " +
                                    std::to_string(count - 1) + ".";
        scripting::collections::RaiseArgumentOutOfRange("layerIndex", message.c_str());
    }
    // The object type's own equality decides what counts as null, not a raw pointer comparison.
    if (Object::op_Equality(mask, nullptr))
        scripting::RaiseArgumentNull("mask");
    RazezAraruz::Animations::AnimationLayerMixerPlayable::s_SetLayerMaskFromAvatarMaskInternal(
        &m_Handle, layerIndex, mask);
}

// Returns a copy, so a caller that changes its value leaves the shared one as it was. Create
// answers with this same value when no node could be made.
AnimationLayerMixerPlayable AnimationLayerMixerPlayable::get_NullValue()
{
    return g_NullLayerMixer;
}

#define SCRIPTING_MEMBERS_DEFINE AnimationMotionXToDeltaPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationMotionXToDeltaPlayable.members.inc"
AnimationMotionXToDeltaPlayable AnimationMotionXToDeltaPlayable::Create(PlayableGraph graph)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Animations::AnimationMotionXToDeltaPlayable::s_CreateHandleInternal_Injected(&graph,
                                                                                                   &handle))
        return get_Null();
    // This kind has a fixed single input, which is why Create takes no count.
    handle.SetInputCount(1);
    return FromHandle(handle);
}

#define SCRIPTING_MEMBERS_DEFINE AnimationOffsetPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationOffsetPlayable.members.inc"
// The graph, position and rotation are by-value parameters, so the internal call receives the
// addresses of this call's own copies. The input count is not part of that call and is set
// afterwards.
AnimationOffsetPlayable AnimationOffsetPlayable::Create(PlayableGraph graph, Vector3 position,
                                                        Quaternion rotation, std::int32_t inputCount)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!RazezAraruz::Animations::AnimationOffsetPlayable::s_CreateHandleInternal_Injected(
            &graph, &position, &rotation, &handle))
        return get_Null();
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

// The internal call writes its result through a pointer instead of returning the struct, so a
// local is prepared for it and then returned. GetRotation works the same way.
Vector3 AnimationOffsetPlayable::GetPosition()
{
    Vector3 position{};
    RazezAraruz::Animations::AnimationOffsetPlayable::s_GetPositionInternal_Injected(&m_Handle, &position);
    return position;
}

Quaternion AnimationOffsetPlayable::GetRotation()
{
    Quaternion rotation{};
    RazezAraruz::Animations::AnimationOffsetPlayable::s_GetRotationInternal_Injected(&m_Handle, &rotation);
    return rotation;
}

// Starts from a value over the null handle so that the already-set test in SetHandle passes, and
// leaves the kind check to SetHandle. An exception from there means no value is returned.
AnimatorControllerPlayable AnimatorControllerPlayableMembers::FromHandle(PlayableHandle handle)
{
    AnimatorControllerPlayable value{PlayableHandle::get_Null()};
    SetHandle(value, handle);
    return value;
}

void AnimatorControllerPlayableMembers::SetHandle(AnimatorControllerPlayable& self, PlayableHandle handle)
{
    // Tested before the new handle is looked at, so a value that is already set raises
    // InvalidOperationException even when the new handle is the same one or of the wrong kind.
    if (self.m_Handle.IsValid())
        scripting::collections::RaiseInvalidOperation(
            "Cannot call IPlayable.SetHandle on an instance that already contains a valid handle.");
    Playables::detail::CheckPlayableKind(handle, scripting::ManagedClassOf<AnimatorControllerPlayable>::Get(),
                                         "AnimatorControllerPlayable");
    // Stored last, after both checks, so a call that raises leaves the value with the handle it
    // had.
    self.m_Handle = handle;
}
#define SCRIPTING_MEMBERS_DEFINE AnimationPlayableOutput
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableOutput.members.inc"
// Makes the output through the graph extension class's internal call, wraps it and then sets the
// target as a separate step. A null target is allowed and is passed on as it is;
// CreateAnimationOutput relies on that. When the graph makes no output, the target is never
// touched.
AnimationPlayableOutput AnimationPlayableOutput::Create(PlayableGraph graph, scripting::String* name,
                                                        Animator* target)
{
    PlayableOutputHandle handle = PlayableOutputHandle::get_Null();
    if (!AnimationPlayableGraphExtensions::s_InternalCreateAnimationOutput(&graph, name, &handle))
        return get_Null();
    AnimationPlayableOutput output = FromHandle(handle);
    output.SetTarget(target);
    return output;
}

// The target is read from the native output each time, as the value itself holds only the handle.
Animator* AnimationPlayableOutput::GetTarget()
{
    return RazezAraruz::Animations::AnimationPlayableOutput::s_InternalGetTarget(&m_Handle);
}

void AnimationPlayableOutput::SetTarget(Animator* target)
{
    RazezAraruz::Animations::AnimationPlayableOutput::s_InternalSetTarget(&m_Handle, target);
}
} // namespace RazezAraruz::Animations

namespace RazezAraruz::Experimental::Animations
{
namespace
{
// The outer braces initialise the playable and the inner ones its TypedPlayable base, which
// carries the handle.
AnimationScriptPlayable g_NullScriptPlayable{{RazezAraruz::Playables::PlayableHandle::get_Null()}};
}
AnimationScriptPlayable AnimationScriptPlayable::get_NullValue()
{
    return g_NullScriptPlayable;
}
#define SCRIPTING_MEMBERS_DEFINE AnimationScriptPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimationScriptPlayable.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnimationStream
#include "Managed/RazezAraruz.AnimationModule/AnimationStream.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnimationHumanStream
#include "Managed/RazezAraruz.AnimationModule/AnimationHumanStream.members.inc"
} // namespace RazezAraruz::Experimental::Animations

using namespace RazezAraruz::Animations;
using RazezAraruz::AnimationClip;
using RazezAraruz::Animator;
using RazezAraruz::AvatarMask;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using RazezAraruz::Animations::AnimationClipPlayable;
using RazezAraruz::Animations::AnimationLayerMixerPlayable;
using RazezAraruz::Animations::AnimationMotionXToDeltaPlayable;
using RazezAraruz::Animations::AnimationOffsetPlayable;
using RazezAraruz::Animations::AnimationPlayableBinding;
using RazezAraruz::Animations::AnimationPlayableExtensions;
using RazezAraruz::Animations::AnimationPlayableOutput;
using RazezAraruz::Experimental::Animations::AnimationHumanStream;
using RazezAraruz::Experimental::Animations::AnimationScriptPlayable;
using RazezAraruz::Experimental::Animations::AnimationStream;

// The strings give the managed namespace, class name and image under which the class is
// registered. They are separate from the C++ names, so renaming the C++ type does not change what
// managed lookups see.
SCRIPTING_CLASS(RazezAraruz::AvatarMask, "RazezAraruz", "AvatarMask", RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}
// Value types are registered with their member list alone; no type flags are set in these blocks,
// unlike the classes.
SCRIPTING_VALUE_TYPE(AnimationClipPlayable, "RazezAraruz.Animations", "AnimationClipPlayable",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationClipPlayable.members.inc"
}

SCRIPTING_VALUE_TYPE(AnimationMixerPlayable, "RazezAraruz.Animations", "AnimationMixerPlayable",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationMixerPlayable.members.inc"
} SCRIPTING_VALUE_TYPE(AnimationLayerMixerPlayable, "RazezAraruz.Animations", "AnimationLayerMixerPlayable",
                       RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationLayerMixerPlayable.members.inc"
} SCRIPTING_VALUE_TYPE(AnimationMotionXToDeltaPlayable, "RazezAraruz.Animations",
                       "AnimationMotionXToDeltaPlayable", RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationMotionXToDeltaPlayable.members.inc"
} SCRIPTING_VALUE_TYPE(AnimationOffsetPlayable, "RazezAraruz.Animations", "AnimationOffsetPlayable",
                       RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationOffsetPlayable.members.inc"
} SCRIPTING_VALUE_TYPE(AnimationPlayableOutput, "RazezAraruz.Animations", "AnimationPlayableOutput",
                       RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableOutput.members.inc"
}

// The managed namespace string includes Experimental, matching the C++ namespace; the stream types
// below do the same.
SCRIPTING_VALUE_TYPE(AnimationScriptPlayable, "RazezAraruz.Experimental.Animations",
                     "AnimationScriptPlayable", RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationScriptPlayable.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Experimental::Animations::AnimationStream,
                     "RazezAraruz.Experimental.Animations", "AnimationStream",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationStream.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::Experimental::Animations::AnimationHumanStream,
                     "RazezAraruz.Experimental.Animations", "AnimationHumanStream",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationHumanStream.members.inc"
}

SCRIPTING_CLASS(AnimationPlayableBinding, "RazezAraruz.Animations", "AnimationPlayableBinding",
                RazezAraruz::kAnimationModuleFileName)
{
    // Sealed together with abstract is how .NET metadata marks a static class: it can be neither
    // derived from nor instantiated.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableBinding.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Animations::AnimationPlayableGraphExtensions, "RazezAraruz.Animations",
                "AnimationPlayableGraphExtensions", RazezAraruz::kAnimationModuleFileName)
{
    // A static class as well, but without the public flag, so it stays internal to the module.
    builder.Flags(scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableGraphExtensions.members.inc"
}
SCRIPTING_CLASS(AnimationPlayableExtensions, "RazezAraruz.Animations", "AnimationPlayableExtensions",
                RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayableExtensions.members.inc"
}
