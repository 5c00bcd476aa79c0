/*
 * Holds the lookup keys that tie managed animation playable methods to native functions, grouped
 * in one namespace per managed type. The namespaces matter because CreateHandleInternal_Injected
 * occurs in five of them with different texts. A key is the full type name, "::", the method name
 * and the parameter types without spaces, and "&" marks a parameter passed by reference. Return
 * types aren't part of it, so a changed return type doesn't show here. A key has to agree
 * character for character with the managed declaration it stands for.
 */
#pragma once

// The signature texts of the internal calls of the animation playables and the animation output
// (RazezAraruz.Animations), answered by Runtime/Export/Animation/AnimationPlayableIcalls.cpp.
// The member's slot takes the whole text, the binding's entry the part before the parameter list.
// Constants only; the managed module and the bindings both include this.

namespace icall::Animations::AnimationPlayableExtensions
{
// The literal is broken in the middle of a type name. Adjacent literals are joined with nothing
// between them, so a space or a lost dot at the break would change the key.
inline constexpr char SetAnimatedPropertiesInternal[] =
    "RazezAraruz.Animations.AnimationPlayableExtensions::SetAnimatedPropertiesInternal(RazezAraruz.Playables."
    "PlayableHandle&,RazezAraruz.AnimationClip)";
} // namespace icall::Animations::AnimationPlayableExtensions

namespace icall::Animations::AnimationPlayableGraphExtensions
{
// The graph and the output handle are passed by reference, while the name is a plain string
// object.
inline constexpr char InternalCreateAnimationOutput[] =
    "RazezAraruz.Animations.AnimationPlayableGraphExtensions::InternalCreateAnimationOutput(RazezAraruz."
    "Playables.PlayableGraph&,System.String,RazezAraruz.Playables.PlayableOutputHandle&)";
} // namespace icall::Animations::AnimationPlayableGraphExtensions

namespace icall::Animations::AnimationPlayableOutput
{
// Outputs have a handle type of their own, PlayableOutputHandle; the PlayableHandle of the
// playables below would make a different key.
inline constexpr char InternalGetTarget[] =
    "RazezAraruz.Animations.AnimationPlayableOutput::InternalGetTarget("
    "RazezAraruz.Playables.PlayableOutputHandle&)";
// The Animator is an object reference and so has no "&", unlike the handle before it.
inline constexpr char InternalSetTarget[] =
    "RazezAraruz.Animations.AnimationPlayableOutput::InternalSetTarget("
    "RazezAraruz.Playables.PlayableOutputHandle&,RazezAraruz.Animator)";
} // namespace icall::Animations::AnimationPlayableOutput

namespace icall::Animations::AnimationClipPlayable
{
// The new handle's parameter comes last, after the graph and the clip, as it does in the other
// creation calls here.
inline constexpr char CreateHandleInternal_Injected[] =
    "RazezAraruz.Animations.AnimationClipPlayable::CreateHandleInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,RazezAraruz.AnimationClip,RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetAnimationClipInternal[] =
    "RazezAraruz.Animations.AnimationClipPlayable::GetAnimationClipInternal(RazezAraruz.Playables."
    "PlayableHandle&)";
inline constexpr char GetApplyFootIKInternal[] =
    "RazezAraruz.Animations.AnimationClipPlayable::GetApplyFootIKInternal(RazezAraruz.Playables."
    "PlayableHandle&)";
inline constexpr char GetApplyPlayableIKInternal[] =
    "RazezAraruz.Animations.AnimationClipPlayable::GetApplyPlayableIKInternal(RazezAraruz.Playables."
    "PlayableHandle&)";
inline constexpr char GetRemoveStartOffsetInternal[] =
    "RazezAraruz.Animations.AnimationClipPlayable::GetRemoveStartOffsetInternal(RazezAraruz.Playables."
    "PlayableHandle&)";
// The setter's key differs from the getter's in the method name as well as in the added Boolean,
// so the parts before the parameter lists stay distinct too.
inline constexpr char SetRemoveStartOffsetInternal[] =
    "RazezAraruz.Animations.AnimationClipPlayable::SetRemoveStartOffsetInternal(RazezAraruz.Playables."
    "PlayableHandle&,System.Boolean)";
} // namespace icall::Animations::AnimationClipPlayable

namespace icall::Animations::AnimationLayerMixerPlayable
{
inline constexpr char CreateHandleInternal_Injected[] =
    "RazezAraruz.Animations.AnimationLayerMixerPlayable::CreateHandleInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,RazezAraruz.Playables.PlayableHandle&)";
// The second parameter is unsigned; writing System.Int32, as the mixer's creation call below does,
// would not match.
inline constexpr char SetLayerMaskFromAvatarMaskInternal[] =
    "RazezAraruz.Animations.AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMaskInternal(RazezAraruz."
    "Playables.PlayableHandle&,System.UInt32,RazezAraruz.AvatarMask)";
} // namespace icall::Animations::AnimationLayerMixerPlayable

namespace icall::Animations::AnimationMixerPlayable
{
// Unlike the layer mixer, this call has an Int32 and a Boolean between the graph and the handle.
inline constexpr char CreateHandleInternal_Injected[] =
    "RazezAraruz.Animations.AnimationMixerPlayable::CreateHandleInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,System.Int32,System.Boolean,RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::Animations::AnimationMixerPlayable

namespace icall::Animations::AnimationMotionXToDeltaPlayable
{
// The parameter list equals the layer mixer's, so only the type name keeps the two keys apart.
inline constexpr char CreateHandleInternal_Injected[] =
    "RazezAraruz.Animations.AnimationMotionXToDeltaPlayable::CreateHandleInternal_Injected(RazezAraruz."
    "Playables.PlayableGraph&,RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::Animations::AnimationMotionXToDeltaPlayable

namespace icall::Animations::AnimationOffsetPlayable
{
// The vector and the quaternion are value types passed by reference, so native code receives their
// addresses rather than copies.
inline constexpr char CreateHandleInternal_Injected[] =
    "RazezAraruz.Animations.AnimationOffsetPlayable::CreateHandleInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,RazezAraruz.Vector3&,RazezAraruz.Quaternion&,RazezAraruz.Playables.PlayableHandle&)";
// The position travels through the by-reference second parameter, and the rotation below does the
// same with a Quaternion.
inline constexpr char GetPositionInternal_Injected[] =
    "RazezAraruz.Animations.AnimationOffsetPlayable::GetPositionInternal_Injected(RazezAraruz.Playables."
    "PlayableHandle&,RazezAraruz.Vector3&)";
inline constexpr char GetRotationInternal_Injected[] =
    "RazezAraruz.Animations.AnimationOffsetPlayable::GetRotationInternal_Injected(RazezAraruz.Playables."
    "PlayableHandle&,RazezAraruz.Quaternion&)";
} // namespace icall::Animations::AnimationOffsetPlayable
