#pragma once

// The signature texts of the internal calls ResourcesIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Resources
{
inline constexpr char FindObjectsOfTypeAll[] = "RazezAraruz.Resources::FindObjectsOfTypeAll(System.Type)";
inline constexpr char Load[] = "RazezAraruz.Resources::Load(System.String,System.Type)";
inline constexpr char LoadAll[] = "RazezAraruz.Resources::LoadAll(System.String,System.Type)";
inline constexpr char GetBuiltinResource[] =
    "RazezAraruz.Resources::GetBuiltinResource(System.Type,System.String)";
} // namespace icall::Resources
