#pragma once

// The signature texts of the internal calls NameHashIcalls.cpp answers: the members that turn a name
// into its 32-bit identifier (RazezAraruz.PropertyNameUtils in the core module, RazezAraruz.Animator's
// parameter hash in the animation module). The member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed modules and the bindings both include this.

namespace icall::PropertyNameUtils
{
inline constexpr char PropertyNameFromString_Injected[] =
    "RazezAraruz.PropertyNameUtils::PropertyNameFromString_Injected(System.String,RazezAraruz.PropertyName&)";
} // namespace icall::PropertyNameUtils

namespace icall::Animator
{
inline constexpr char StringToHash[] = "RazezAraruz.Animator::StringToHash(System.String)";
} // namespace icall::Animator
