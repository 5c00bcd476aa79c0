#pragma once

// The signature texts of the internal calls RectTransformIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::RectTransform
{
inline constexpr char get_rect_Injected[] = "RazezAraruz.RectTransform::get_rect_Injected(RazezAraruz.Rect&)";
inline constexpr char get_anchorMin_Injected[] =
    "RazezAraruz.RectTransform::get_anchorMin_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_anchorMin_Injected[] =
    "RazezAraruz.RectTransform::set_anchorMin_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_anchorMax_Injected[] =
    "RazezAraruz.RectTransform::get_anchorMax_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_anchorMax_Injected[] =
    "RazezAraruz.RectTransform::set_anchorMax_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_anchoredPosition_Injected[] =
    "RazezAraruz.RectTransform::get_anchoredPosition_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_anchoredPosition_Injected[] =
    "RazezAraruz.RectTransform::set_anchoredPosition_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_sizeDelta_Injected[] =
    "RazezAraruz.RectTransform::get_sizeDelta_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_sizeDelta_Injected[] =
    "RazezAraruz.RectTransform::set_sizeDelta_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_pivot_Injected[] =
    "RazezAraruz.RectTransform::get_pivot_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_pivot_Injected[] =
    "RazezAraruz.RectTransform::set_pivot_Injected(RazezAraruz.Vector2&)";
} // namespace icall::RectTransform
