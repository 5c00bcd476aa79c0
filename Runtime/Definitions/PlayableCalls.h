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
inline constexpr char IsValid_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::IsValid_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetPlayableType_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetPlayableType_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetScriptInstance_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetScriptInstance_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "System.Object)";
inline constexpr char GetPlayState_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetPlayState_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char Play_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::Play_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char Pause_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::Pause_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetSpeed_Injected[] = "RazezAraruz.Playables.PlayableHandle::SetSpeed_Injected("
                                            "RazezAraruz.Playables.PlayableHandle&,System.Double)";
inline constexpr char GetTime_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetTime_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetTime_Injected[] = "RazezAraruz.Playables.PlayableHandle::SetTime_Injected("
                                           "RazezAraruz.Playables.PlayableHandle&,System.Double)";
inline constexpr char GetDuration_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetDuration_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetDuration_Injected[] = "RazezAraruz.Playables.PlayableHandle::SetDuration_Injected("
                                               "RazezAraruz.Playables.PlayableHandle&,System.Double)";
inline constexpr char SetPropagateSetTime_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetPropagateSetTime_Injected(RazezAraruz.Playables.PlayableHandle&"
    ",System.Boolean)";
inline constexpr char GetGraph_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetGraph_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "RazezAraruz.Playables.PlayableGraph&)";
inline constexpr char GetInputCount_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetInputCount_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetInputCount_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetInputCount_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "System.Int32)";
inline constexpr char SetInputWeight_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetInputWeight_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "RazezAraruz.Playables.PlayableHandle&,System.Single)";
inline constexpr char GetPreviousTime_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetPreviousTime_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetTraversalMode_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetTraversalMode_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "RazezAraruz.Playables.PlayableTraversalMode)";
inline constexpr char GetScriptInstance_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetScriptInstance_Injected(RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetInputHandle_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetInputHandle_Injected(RazezAraruz.Playables.PlayableHandle&,"
    "System.Int32,RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetInputWeightFromIndex_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::SetInputWeightFromIndex_Injected(RazezAraruz.Playables."
    "PlayableHandle&,System.Int32,System.Single)";
inline constexpr char GetInputWeightFromIndex_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetInputWeightFromIndex_Injected(RazezAraruz.Playables."
    "PlayableHandle&,System.Int32)";
inline constexpr char SetDelay_Injected[] = "RazezAraruz.Playables.PlayableHandle::SetDelay_Injected("
                                            "RazezAraruz.Playables.PlayableHandle&,System.Double)";
inline constexpr char GetDelay_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::GetDelay_Injected(RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::Playables::PlayableHandle

namespace icall::Playables::PlayableOutputHandle
{
inline constexpr char IsValid_Injected[] = "RazezAraruz.Playables.PlayableOutputHandle::IsValid_Injected("
                                           "RazezAraruz.Playables.PlayableOutputHandle&)";
inline constexpr char GetPlayableOutputType_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::GetPlayableOutputType_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&)";
inline constexpr char SetReferenceObject_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::SetReferenceObject_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&,RazezAraruz.Object)";
inline constexpr char GetSourcePlayable_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::GetSourcePlayable_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&,RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char SetSourcePlayable_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::SetSourcePlayable_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&,RazezAraruz.Playables.PlayableHandle&)";
inline constexpr char GetSourceOutputPort_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::GetSourceOutputPort_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&)";
inline constexpr char SetSourceOutputPort_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::SetSourceOutputPort_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&,System.Int32)";
inline constexpr char SetWeight_Injected[] = "RazezAraruz.Playables.PlayableOutputHandle::SetWeight_Injected("
                                             "RazezAraruz.Playables.PlayableOutputHandle&,System.Single)";
} // namespace icall::Playables::PlayableOutputHandle
