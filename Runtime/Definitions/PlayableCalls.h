#pragma once

// The signature texts of the internal calls of the playable graphs, handles and output handles
// (RazezAraruz.Playables.PlayableGraph, PlayableHandle and PlayableOutputHandle), answered by
// PlayableGraphIcalls.cpp and PlayableHandleIcalls.cpp. The member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.
//
// Besides the queries and changes of existing graphs, the graph's Create, Destroy, Play, Stop and
// SetTimeUpdateMode and the handle's SetDelay and GetDelay let a script build and run a graph of its
// own.

namespace icall::Playables::PlayableGraph
{
inline constexpr char Create_Injected[] = "RazezAraruz.Playables.PlayableGraph::Create_Injected(System."
                                          "String,RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char IsValid_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::IsValid_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char IsPlaying_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::IsPlaying_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char GetResolver_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::GetResolver_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char GetPlayableCount_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::GetPlayableCount_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char GetRootPlayableCount_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::GetRootPlayableCount_Injected(RazezAraruz.Playables.PlayableGraph&"
    ")";
inline constexpr char CreatePlayableHandle_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::CreatePlayableHandle_Injected(RazezAraruz.Playables.PlayableGraph&,"
    "RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char CreateScriptOutputInternal_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::CreateScriptOutputInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,System.String,RazezAraruz.Playables.PlayableOutputHandle&)";
inline constexpr char GetRootPlayableInternal_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::GetRootPlayableInternal_Injected(RazezAraruz.Playables."
    "PlayableGraph&,System.Int32,RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char ConnectInternal_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::ConnectInternal_Injected(RazezAraruz.Playables.PlayableGraph&,"
    "RazezAraruz.Playables.PlayableHandle&,System.Int32,RazezAraruz.Playables.PlayableHandle&,System.Int32)";
inline constexpr char Play_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::Play_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char Stop_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::Stop_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char Destroy_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::Destroy_Injected(RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char SetTimeUpdateMode_Injected[] =
    "RazezAraruz.Playables.PlayableGraph::SetTimeUpdateMode_Injected(RazezAraruz.Playables.PlayableGraph&,"
    "RazezAraruz.Playables.DirectorUpdateMode)";
} // namespace icall::Playables::PlayableGraph

namespace icall::Playables::PlayableHandle
{
inline constexpr char SetInputWeightFromIndex_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetInputWeightFromIndex_Injected(RazezAraruz.Playables."
    "PlayableHandle&,System.Int32,System.Single)";
} // namespace icall::Playables::PlayableHandle
