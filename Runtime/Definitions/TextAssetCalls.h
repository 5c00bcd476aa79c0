#pragma once

// The signature texts of the internal calls TextAssetIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::TextAsset
{
inline constexpr char get_text[] = "RazezAraruz.TextAsset::get_text()";
inline constexpr char get_bytes[] = "RazezAraruz.TextAsset::get_bytes()";
} // namespace icall::TextAsset
