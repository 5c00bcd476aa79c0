#pragma once

// The signature texts of the internal calls TextGeneratorIcalls.cpp (Modules/TextRendering) answers,
// one per engine-backed member of RazezAraruz.TextGenerator: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::TextGenerator
{
inline constexpr char Internal_Create[] = "RazezAraruz.TextGenerator::Internal_Create()";
inline constexpr char Internal_Destroy[] = "RazezAraruz.TextGenerator::Internal_Destroy(System.IntPtr)";
// Extents and pivot travel as four floats (x, y each).
inline constexpr char Populate_Internal_Injected[] =
    "RazezAraruz.TextGenerator::Populate_Internal_Injected(System.String,RazezAraruz.Font,RazezAraruz.Color&,"
    "System.Int32,System.Single,System.Single,RazezAraruz.FontStyle,System.Boolean,System.Boolean,System."
    "Int32,"
    "System.Int32,System.Int32,System.Int32,System.Boolean,RazezAraruz.TextAnchor,System.Single,System."
    "Single,"
    "System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)";
inline constexpr char GetVerticesInternal[] = "RazezAraruz.TextGenerator::GetVerticesInternal(System.Object)";
inline constexpr char GetCharactersInternal[] =
    "RazezAraruz.TextGenerator::GetCharactersInternal(System.Object)";
inline constexpr char GetLinesInternal[] = "RazezAraruz.TextGenerator::GetLinesInternal(System.Object)";
inline constexpr char get_characterCount[] = "RazezAraruz.TextGenerator::get_characterCount()";
inline constexpr char get_lineCount[] = "RazezAraruz.TextGenerator::get_lineCount()";
inline constexpr char get_rectExtents_Injected[] =
    "RazezAraruz.TextGenerator::get_rectExtents_Injected(RazezAraruz.Rect&)";
} // namespace icall::TextGenerator
