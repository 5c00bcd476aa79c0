#pragma once

// The signature texts of the internal calls TransformIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Transform
{
inline constexpr char GetRoot[] = "RazezAraruz.Transform::GetRoot()";
} // namespace icall::Transform
