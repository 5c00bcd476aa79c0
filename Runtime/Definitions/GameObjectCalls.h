#pragma once

// The signature texts of the internal calls GameObjectIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::GameObject
{
inline constexpr char GetComponentFastPath[] =
    "RazezAraruz.GameObject::GetComponentFastPath(System.Type,System.IntPtr)";
} // namespace icall::GameObject
