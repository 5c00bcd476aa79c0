#pragma once

// The signature texts of the internal calls CanvasIcalls.cpp answers, one per engine-backed member of
// RazezAraruz.Canvas (the UI module): the member's slot takes the whole text (SCRIPTING_INTERNAL_CALL),
// the binding's entry the part before the parameter list (ICALL_ENTRY_FOR). Constants only; the
// managed module and the bindings both include this.

namespace icall::Canvas
{
inline constexpr char get_renderMode[] = "RazezAraruz.Canvas::get_renderMode()";
inline constexpr char set_renderMode[] = "RazezAraruz.Canvas::set_renderMode(RazezAraruz.RenderMode)";
inline constexpr char get_isRootCanvas[] = "RazezAraruz.Canvas::get_isRootCanvas()";
inline constexpr char get_scaleFactor[] = "RazezAraruz.Canvas::get_scaleFactor()";
inline constexpr char set_scaleFactor[] = "RazezAraruz.Canvas::set_scaleFactor(System.Single)";
inline constexpr char get_referencePixelsPerUnit[] = "RazezAraruz.Canvas::get_referencePixelsPerUnit()";
inline constexpr char set_referencePixelsPerUnit[] =
    "RazezAraruz.Canvas::set_referencePixelsPerUnit(System.Single)";
inline constexpr char get_pixelPerfect[] = "RazezAraruz.Canvas::get_pixelPerfect()";
inline constexpr char get_renderOrder[] = "RazezAraruz.Canvas::get_renderOrder()";
inline constexpr char get_overrideSorting[] = "RazezAraruz.Canvas::get_overrideSorting()";
inline constexpr char set_overrideSorting[] = "RazezAraruz.Canvas::set_overrideSorting(System.Boolean)";
inline constexpr char get_sortingOrder[] = "RazezAraruz.Canvas::get_sortingOrder()";
inline constexpr char set_sortingOrder[] = "RazezAraruz.Canvas::set_sortingOrder(System.Int32)";
inline constexpr char get_targetDisplay[] = "RazezAraruz.Canvas::get_targetDisplay()";
inline constexpr char get_sortingLayerID[] = "RazezAraruz.Canvas::get_sortingLayerID()";
inline constexpr char set_sortingLayerID[] = "RazezAraruz.Canvas::set_sortingLayerID(System.Int32)";
inline constexpr char get_additionalShaderChannels[] = "RazezAraruz.Canvas::get_additionalShaderChannels()";
inline constexpr char set_additionalShaderChannels[] =
    "RazezAraruz.Canvas::set_additionalShaderChannels(RazezAraruz.AdditionalCanvasShaderChannels)";
inline constexpr char get_rootCanvas[] = "RazezAraruz.Canvas::get_rootCanvas()";
inline constexpr char get_worldCamera[] = "RazezAraruz.Canvas::get_worldCamera()";
inline constexpr char GetDefaultCanvasMaterial[] = "RazezAraruz.Canvas::GetDefaultCanvasMaterial()";
inline constexpr char GetETC1SupportedCanvasMaterial[] =
    "RazezAraruz.Canvas::GetETC1SupportedCanvasMaterial()";
} // namespace icall::Canvas
