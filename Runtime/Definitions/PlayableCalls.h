#pragma once

// The signature texts of the internal calls PlayableHandleIcalls.cpp answers: the validity tests of
// the playable handles (RazezAraruz.Playables.PlayableHandle and PlayableOutputHandle). The member's
// slot takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the
// parameter list (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include
// this.

namespace icall::Playables::PlayableHandle
{
inline constexpr char IsValid_Injected[] =
    "RazezAraruz.Playables.PlayableHandle::IsValid_Injected(RazezAraruz.Playables.PlayableHandle&)";
} // namespace icall::Playables::PlayableHandle

namespace icall::Playables::PlayableOutputHandle
{
inline constexpr char IsValid_Injected[] =
    "RazezAraruz.Playables.PlayableOutputHandle::IsValid_Injected(RazezAraruz.Playables."
    "PlayableOutputHandle&)";
} // namespace icall::Playables::PlayableOutputHandle
