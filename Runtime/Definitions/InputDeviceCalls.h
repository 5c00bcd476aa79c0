#pragma once

// The signature texts of the internal calls InputDeviceIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::TouchScreenKeyboard
{
inline constexpr char TouchScreenKeyboard_InternalConstructorHelper[] =
    "RazezAraruz.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(RazezAraruz."
    "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)";
inline constexpr char Internal_Destroy[] = "RazezAraruz.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)";
inline constexpr char get_text[] = "RazezAraruz.TouchScreenKeyboard::get_text()";
inline constexpr char set_text[] = "RazezAraruz.TouchScreenKeyboard::set_text(System.String)";
inline constexpr char get_active[] = "RazezAraruz.TouchScreenKeyboard::get_active()";
inline constexpr char set_active[] = "RazezAraruz.TouchScreenKeyboard::set_active(System.Boolean)";
inline constexpr char get_status[] = "RazezAraruz.TouchScreenKeyboard::get_status()";
inline constexpr char set_characterLimit[] =
    "RazezAraruz.TouchScreenKeyboard::set_characterLimit(System.Int32)";
inline constexpr char GetSelection[] =
    "RazezAraruz.TouchScreenKeyboard::GetSelection(System.Int32&,System.Int32&)";
inline constexpr char SetSelection[] =
    "RazezAraruz.TouchScreenKeyboard::SetSelection(System.Int32,System.Int32)";
} // namespace icall::TouchScreenKeyboard

namespace icall::Internal::Input::NativeInputSystem
{
inline constexpr char set_hasDeviceDiscoveredCallback[] =
    "RazezAraruzInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback(System.Boolean)";
} // namespace icall::Internal::Input::NativeInputSystem
