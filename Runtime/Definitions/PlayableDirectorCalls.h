#pragma once

// The signature texts of the internal calls of RazezAraruz.Playables.PlayableDirector, answered by
// Runtime/Export/Director/PlayableDirectorIcalls.cpp. The member's slot takes the whole text,
// the binding's entry the part before the parameter list. Constants only; the managed module and the
// bindings both include this.

namespace icall::Playables::PlayableDirector
{
inline constexpr char set_time[] = "RazezAraruz.Playables.PlayableDirector::set_time(System.Double)";
inline constexpr char get_time[] = "RazezAraruz.Playables.PlayableDirector::get_time()";
inline constexpr char get_duration[] = "RazezAraruz.Playables.PlayableDirector::get_duration()";
inline constexpr char Evaluate[] = "RazezAraruz.Playables.PlayableDirector::Evaluate()";
inline constexpr char Play[] = "RazezAraruz.Playables.PlayableDirector::Play()";
inline constexpr char Stop[] = "RazezAraruz.Playables.PlayableDirector::Stop()";
inline constexpr char Pause[] = "RazezAraruz.Playables.PlayableDirector::Pause()";
inline constexpr char GetWrapMode[] = "RazezAraruz.Playables.PlayableDirector::GetWrapMode()";
inline constexpr char Internal_GetPlayableAsset[] =
    "RazezAraruz.Playables.PlayableDirector::Internal_GetPlayableAsset()";
inline constexpr char GetGraphHandle_Injected[] =
    "RazezAraruz.Playables.PlayableDirector::GetGraphHandle_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char GetReferenceValue_Injected[] =
    "RazezAraruz.Playables.PlayableDirector::GetReferenceValue_Injected(RazezAraruz.PropertyName&,System."
    "Boolean&)";
inline constexpr char GetGenericBinding[] =
    "RazezAraruz.Playables.PlayableDirector::GetGenericBinding(RazezAraruz.Object)";
} // namespace icall::Playables::PlayableDirector
