#pragma once

// The signature texts of the internal calls ObjectIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Object
{
inline constexpr char Destroy[] = "RazezAraruz.Object::Destroy(RazezAraruz.Object,System.Single)";
inline constexpr char DestroyImmediate[] =
    "RazezAraruz.Object::DestroyImmediate(RazezAraruz.Object,System.Boolean)";
inline constexpr char FindObjectsOfType[] = "RazezAraruz.Object::FindObjectsOfType(System.Type)";
inline constexpr char DontDestroyOnLoad[] = "RazezAraruz.Object::DontDestroyOnLoad(RazezAraruz.Object)";
inline constexpr char set_hideFlags[] = "RazezAraruz.Object::set_hideFlags(RazezAraruz.HideFlags)";
inline constexpr char Internal_CloneSingle[] = "RazezAraruz.Object::Internal_CloneSingle(RazezAraruz.Object)";
inline constexpr char Internal_CloneSingleWithParent[] =
    "RazezAraruz.Object::Internal_CloneSingleWithParent(RazezAraruz.Object,RazezAraruz.Transform,System."
    "Boolean)";
inline constexpr char Internal_InstantiateSingle_Injected[] =
    "RazezAraruz.Object::Internal_InstantiateSingle_Injected(RazezAraruz.Object,RazezAraruz.Vector3&,"
    "RazezAraruz.Quaternion&)";
inline constexpr char ToString[] = "RazezAraruz.Object::ToString(RazezAraruz.Object)";
inline constexpr char GetName[] = "RazezAraruz.Object::GetName(RazezAraruz.Object)";
inline constexpr char SetName[] = "RazezAraruz.Object::SetName(RazezAraruz.Object,System.String)";
} // namespace icall::Object
