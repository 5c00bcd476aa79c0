/*
 * Names the managed methods that create audio playables and outputs in a graph and then read or
 * change them. Creation calls take the graph by reference first and the new handle by reference
 * last; later calls take that handle as their first parameter. Playables use PlayableHandle and
 * outputs PlayableOutputHandle, so the two groups of keys can't be exchanged.
 */
#pragma once

// The signature texts of the internal calls AudioPlayableIcalls.cpp (Modules/Audio) answers, for the
// managed audio playables and output. Constants only.

namespace icall::AudioClipPlayable
{
inline constexpr char GetClipInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetClipInternal(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetLoopedInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetLoopedInternal(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetIsChannelPlayingInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetIsChannelPlayingInternal(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetStartDelayInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetStartDelayInternal(RazezAraruz.Playables.PlayableHandle&)";
// The delay is a double; System.Single, the type of the audio source's volume, would not match.
inline constexpr char SetStartDelayInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::SetStartDelayInternal(RazezAraruz.Playables.PlayableHandle&,"
    "System.Double)";
inline constexpr char GetPauseDelayInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::GetPauseDelayInternal(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetPauseDelayInternal[] =
    "RazezAraruz.Audio.AudioClipPlayable::SetPauseDelayInternal(RazezAraruz.Playables.PlayableHandle&,"
    "System.Double)";
// The clip is an object reference and the Boolean follows it; the pieces of the literal join
// without spaces.
inline constexpr char InternalCreateAudioClipPlayable[] =
    "RazezAraruz.Audio.AudioClipPlayable::InternalCreateAudioClipPlayable(RazezAraruz.Playables."
    "PlayableGraph&,"
    "RazezAraruz.AudioClip,System.Boolean,RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::AudioClipPlayable

namespace icall::AudioMixerPlayable
{
// The Int32 and the Boolean stand in the same places as in the animation mixer's creation call,
// but the owning type differs.
inline constexpr char CreateAudioMixerPlayableInternal[] =
    "RazezAraruz.Audio.AudioMixerPlayable::CreateAudioMixerPlayableInternal(RazezAraruz.Playables."
    "PlayableGraph&,System.Int32,System.Boolean,RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::AudioMixerPlayable

namespace icall::AudioPlayableGraphExtensions
{
// The string stands between the graph and the output handle.
inline constexpr char InternalCreateAudioOutput[] =
    "RazezAraruz.Audio.AudioPlayableGraphExtensions::InternalCreateAudioOutput(RazezAraruz.Playables."
    "PlayableGraph&,System.String,RazezAraruz.Playables.PlayableOutputHandle&)";
} // namespace icall::AudioPlayableGraphExtensions

namespace icall::AudioPlayableOutput
{
inline constexpr char InternalGetTarget[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalGetTarget(RazezAraruz.Playables.PlayableOutputHandle&)";
// The target is an AudioSource here, where the animation output takes an Animator.
inline constexpr char InternalSetTarget[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalSetTarget(RazezAraruz.Playables.PlayableOutputHandle&,"
    "RazezAraruz.AudioSource)";
inline constexpr char InternalGetEvaluateOnSeek[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalGetEvaluateOnSeek("
    "RazezAraruz.Playables.PlayableOutputHandle&)";
// Adds a Boolean to the getter's parameter list.
inline constexpr char InternalSetEvaluateOnSeek[] =
    "RazezAraruz.Audio.AudioPlayableOutput::InternalSetEvaluateOnSeek("
    "RazezAraruz.Playables.PlayableOutputHandle&,System.Boolean)";
} // namespace icall::AudioPlayableOutput
