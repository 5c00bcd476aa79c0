#pragma once

// The signature texts of the internal calls TextGeneratorIcalls.cpp (Modules/TextRendering) answers,
// one per engine-backed member of RazezAraruz.TextGenerator: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::TextGenerator
{
inline constexpr char Internal_Destroy[] = "RazezAraruz.TextGenerator::Internal_Destroy(System.IntPtr)";
} // namespace icall::TextGenerator
