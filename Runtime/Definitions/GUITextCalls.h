#pragma once

// The signature texts of the internal calls GUITextIcalls.cpp (Modules/TextRendering) answers, one
// per engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::GUIText
{
inline constexpr char get_anchor[] = "RazezAraruz.GUIText::get_anchor()";
inline constexpr char get_alignment[] = "RazezAraruz.GUIText::get_alignment()";
} // namespace icall::GUIText
