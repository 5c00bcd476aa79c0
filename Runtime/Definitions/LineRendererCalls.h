/*
 * Gives the managed slots and the native bindings one shared spelling of each line renderer
 * accessor, so an edit here reaches both sides at once. A property appears as a getter with an
 * empty parameter list and a setter whose list holds the value's type. The compiler checks the
 * constant's name but not the characters inside the text, so a typing slip in a signature still
 * builds.
 */
#pragma once

// The signature texts of the internal calls LineRendererIcalls.cpp (Runtime/Export) answers: the
// twenty-eight of RazezAraruz.LineRenderer. Constants only; the managed module and the bindings both
// include this.

namespace icall::LineRenderer
{
// The return type is not part of the text: this getter and get_numCornerVertices both end in an
// empty list, whatever they return.
inline constexpr char get_startWidth[] = "RazezAraruz.LineRenderer::get_startWidth()";
inline constexpr char set_startWidth[] = "RazezAraruz.LineRenderer::set_startWidth(System.Single)";
inline constexpr char get_endWidth[] = "RazezAraruz.LineRenderer::get_endWidth()";
inline constexpr char set_endWidth[] = "RazezAraruz.LineRenderer::set_endWidth(System.Single)";
inline constexpr char get_widthMultiplier[] = "RazezAraruz.LineRenderer::get_widthMultiplier()";
inline constexpr char set_widthMultiplier[] = "RazezAraruz.LineRenderer::set_widthMultiplier(System.Single)";
inline constexpr char get_numCornerVertices[] = "RazezAraruz.LineRenderer::get_numCornerVertices()";
inline constexpr char set_numCornerVertices[] =
    "RazezAraruz.LineRenderer::set_numCornerVertices(System.Int32)";
inline constexpr char get_numCapVertices[] = "RazezAraruz.LineRenderer::get_numCapVertices()";
inline constexpr char set_numCapVertices[] = "RazezAraruz.LineRenderer::set_numCapVertices(System.Int32)";
inline constexpr char get_useWorldSpace[] = "RazezAraruz.LineRenderer::get_useWorldSpace()";
inline constexpr char set_useWorldSpace[] = "RazezAraruz.LineRenderer::set_useWorldSpace(System.Boolean)";
inline constexpr char get_loop[] = "RazezAraruz.LineRenderer::get_loop()";
inline constexpr char set_loop[] = "RazezAraruz.LineRenderer::set_loop(System.Boolean)";
inline constexpr char get_positionCount[] = "RazezAraruz.LineRenderer::get_positionCount()";
inline constexpr char set_positionCount[] = "RazezAraruz.LineRenderer::set_positionCount(System.Int32)";
inline constexpr char get_textureMode[] = "RazezAraruz.LineRenderer::get_textureMode()";
// An enum parameter is spelled with its own full type name, not as System.Int32.
inline constexpr char set_textureMode[] =
    "RazezAraruz.LineRenderer::set_textureMode(RazezAraruz.LineTextureMode)";
inline constexpr char get_alignment[] = "RazezAraruz.LineRenderer::get_alignment()";
inline constexpr char set_alignment[] = "RazezAraruz.LineRenderer::set_alignment(RazezAraruz.LineAlignment)";
// Colours travel by reference, marked by the &, so this getter has a parameter where the plain
// getters have none. Getter and setter lists are identical here, and only the member name tells
// them apart.
inline constexpr char get_startColor_Injected[] =
    "RazezAraruz.LineRenderer::get_startColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_startColor_Injected[] =
    "RazezAraruz.LineRenderer::set_startColor_Injected(RazezAraruz.Color&)";
inline constexpr char get_endColor_Injected[] =
    "RazezAraruz.LineRenderer::get_endColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_endColor_Injected[] =
    "RazezAraruz.LineRenderer::set_endColor_Injected(RazezAraruz.Color&)";
} // namespace icall::LineRenderer
