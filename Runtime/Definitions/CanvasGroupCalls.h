#pragma once

// The signature texts of the internal calls CanvasGroupIcalls.cpp answers, one per engine-backed
// member of RazezAraruz.CanvasGroup (the UI module): the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::CanvasGroup
{
inline constexpr char get_alpha[] = "RazezAraruz.CanvasGroup::get_alpha()";
inline constexpr char set_alpha[] = "RazezAraruz.CanvasGroup::set_alpha(System.Single)";
inline constexpr char get_interactable[] = "RazezAraruz.CanvasGroup::get_interactable()";
inline constexpr char set_interactable[] = "RazezAraruz.CanvasGroup::set_interactable(System.Boolean)";
inline constexpr char get_blocksRaycasts[] = "RazezAraruz.CanvasGroup::get_blocksRaycasts()";
inline constexpr char set_blocksRaycasts[] = "RazezAraruz.CanvasGroup::set_blocksRaycasts(System.Boolean)";
inline constexpr char get_ignoreParentGroups[] = "RazezAraruz.CanvasGroup::get_ignoreParentGroups()";
} // namespace icall::CanvasGroup
