#pragma once

// The signature texts of the internal calls GraphicsSettingsIcalls.cpp answers: the project-wide
// settings scripts read, RazezAraruz.QualitySettings' colour space and
// RazezAraruz.Rendering.GraphicsSettings' pipeline asset and built-in shader modes. The member's slot
// takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter
// list (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Rendering::GraphicsSettings
{
inline constexpr char GetShaderMode[] =
    "RazezAraruz.Rendering.GraphicsSettings::GetShaderMode(RazezAraruz.Rendering.BuiltinShaderType)";
} // namespace icall::Rendering::GraphicsSettings
