#pragma once

// The signature texts of GUIUtility's copy-buffer internal calls, whose natives live with the
// platform's clipboard (Runtime/Export/Platform) rather than with the GUI's bindings: the member's
// slot takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the
// parameter list (ICALL_ENTRY_FOR). Every other GUI member's text comes from its table. Constants
// only.

namespace icall::GUIUtility
{
inline constexpr char get_systemCopyBuffer[] = "RazezAraruz.GUIUtility::get_systemCopyBuffer()";
inline constexpr char set_systemCopyBuffer[] = "RazezAraruz.GUIUtility::set_systemCopyBuffer(System.String)";
} // namespace icall::GUIUtility
