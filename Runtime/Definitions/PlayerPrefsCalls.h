#pragma once

// The signature texts of the internal calls PlayerPrefsIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::PlayerPrefs
{
inline constexpr char TrySetInt[] = "RazezAraruz.PlayerPrefs::TrySetInt(System.String,System.Int32)";
inline constexpr char TrySetFloat[] = "RazezAraruz.PlayerPrefs::TrySetFloat(System.String,System.Single)";
inline constexpr char TrySetSetString[] =
    "RazezAraruz.PlayerPrefs::TrySetSetString(System.String,System.String)";
inline constexpr char GetInt[] = "RazezAraruz.PlayerPrefs::GetInt(System.String,System.Int32)";
inline constexpr char GetFloat[] = "RazezAraruz.PlayerPrefs::GetFloat(System.String,System.Single)";
inline constexpr char GetString[] = "RazezAraruz.PlayerPrefs::GetString(System.String,System.String)";
inline constexpr char HasKey[] = "RazezAraruz.PlayerPrefs::HasKey(System.String)";
inline constexpr char DeleteKey[] = "RazezAraruz.PlayerPrefs::DeleteKey(System.String)";
inline constexpr char DeleteAll[] = "RazezAraruz.PlayerPrefs::DeleteAll()";
inline constexpr char Save[] = "RazezAraruz.PlayerPrefs::Save()";
} // namespace icall::PlayerPrefs
