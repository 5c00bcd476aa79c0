#pragma once

// The signature texts of the internal calls InputDeviceIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Internal::Input::NativeInputSystem
{
inline constexpr char set_hasDeviceDiscoveredCallback[] =
    "RazezAraruzInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback(System.Boolean)";
} // namespace icall::Internal::Input::NativeInputSystem
