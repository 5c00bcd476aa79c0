#pragma once

// The signature texts of the internal calls InputIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Input
{
inline constexpr char GetKeyInt[] = "RazezAraruz.Input::GetKeyInt(RazezAraruz.KeyCode)";
inline constexpr char get_compositionString[] = "RazezAraruz.Input::get_compositionString()";
} // namespace icall::Input
