#pragma once

// The signature texts of the internal calls CameraIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Camera
{
inline constexpr char get_main[] = "RazezAraruz.Camera::get_main()";
inline constexpr char get_backgroundColor_Injected[] =
    "RazezAraruz.Camera::get_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_backgroundColor_Injected[] =
    "RazezAraruz.Camera::set_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char GetAllCamerasCount[] = "RazezAraruz.Camera::GetAllCamerasCount()";
inline constexpr char GetAllCamerasImpl[] = "RazezAraruz.Camera::GetAllCamerasImpl(RazezAraruz.Camera[])";
} // namespace icall::Camera
