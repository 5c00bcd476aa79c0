#pragma once

// The signature texts of the internal calls FontIcalls.cpp (Modules/TextRendering) answers, one per
// engine-backed managed member of RazezAraruz.Font: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Font
{
inline constexpr char HasCharacter[] = "RazezAraruz.Font::HasCharacter(System.Int32)";
inline constexpr char GetCharacterInfo[] = "RazezAraruz.Font::GetCharacterInfo(System.Char,RazezAraruz."
                                           "CharacterInfo&,System.Int32,RazezAraruz.FontStyle)";
} // namespace icall::Font
