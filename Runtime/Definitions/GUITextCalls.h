#pragma once

// The signature texts of the internal calls GUITextIcalls.cpp (Modules/TextRendering) answers, one
// per engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::GUIText
{
inline constexpr char get_text[] = "RazezAraruz.GUIText::get_text()";
inline constexpr char set_text[] = "RazezAraruz.GUIText::set_text(System.String)";
inline constexpr char get_anchor[] = "RazezAraruz.GUIText::get_anchor()";
inline constexpr char set_anchor[] = "RazezAraruz.GUIText::set_anchor(RazezAraruz.TextAnchor)";
inline constexpr char get_alignment[] = "RazezAraruz.GUIText::get_alignment()";
inline constexpr char set_alignment[] = "RazezAraruz.GUIText::set_alignment(RazezAraruz.TextAlignment)";
inline constexpr char get_fontSize[] = "RazezAraruz.GUIText::get_fontSize()";
inline constexpr char set_fontSize[] = "RazezAraruz.GUIText::set_fontSize(System.Int32)";
inline constexpr char get_color_Injected[] = "RazezAraruz.GUIText::get_color_Injected(RazezAraruz.Color&)";
inline constexpr char set_color_Injected[] = "RazezAraruz.GUIText::set_color_Injected(RazezAraruz.Color&)";
} // namespace icall::GUIText
