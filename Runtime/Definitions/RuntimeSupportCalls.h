#pragma once

// The signature texts of the internal calls RuntimeSupportBindings.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::iOS::Device
{
inline constexpr char get_generation[] = "RazezAraruz.iOS.Device::get_generation()";
} // namespace icall::iOS::Device

namespace icall::iOS::NotificationHelper
{
inline constexpr char DestroyLocal[] = "RazezAraruz.iOS.NotificationHelper::DestroyLocal(System.IntPtr)";
inline constexpr char DestroyRemote[] = "RazezAraruz.iOS.NotificationHelper::DestroyRemote(System.IntPtr)";
} // namespace icall::iOS::NotificationHelper
