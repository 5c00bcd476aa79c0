#pragma once

// The signature texts of the internal calls RectTransformUtilityIcalls.cpp answers, the static members
// of RazezAraruz.RectTransformUtility (the UI module). The member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::RectTransformUtility
{
inline constexpr char PixelAdjustPoint_Injected[] =
    "RazezAraruz.RectTransformUtility::PixelAdjustPoint_Injected(RazezAraruz.Vector2&,RazezAraruz.Transform,"
    "RazezAraruz.Canvas,RazezAraruz.Vector2&)";
inline constexpr char PixelAdjustRect_Injected[] =
    "RazezAraruz.RectTransformUtility::PixelAdjustRect_Injected(RazezAraruz.RectTransform,RazezAraruz.Canvas,"
    "RazezAraruz.Rect&)";
inline constexpr char PointInRectangle_Injected[] = "RazezAraruz.RectTransformUtility::PointInRectangle_"
                                                    "Injected(RazezAraruz.Vector2&,RazezAraruz.RectTransform,"
                                                    "RazezAraruz.Camera)";
} // namespace icall::RectTransformUtility
