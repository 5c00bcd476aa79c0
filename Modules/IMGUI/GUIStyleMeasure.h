#pragma once
// Measuring content in a GUI style, for automatic layout: the size a content needs (with optional
// width and height constraints that shrink an image beside or above its text), its height at a given
// width, its minimum and maximum widths, and a style's line height. Text is measured by the text
// module's generator at the pixel density the GUI matrix shows it at (the current context's pixels per
// point times its clip stack's matrix scale); while there is no generator text measures (0, 0).
// Images measure as their texture's size.
//
// Image positions: 0 image left of the text, 1 image above it, 2 image only, 3 text only.
//
// Main thread only.

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct ColorRGBAf;
struct GUIContent;
struct GUIStyleValues;
namespace TextRendering
{
struct GeneratedTextMesh;
}

// Font sizes above this measure as this.
inline constexpr int32_t kGUIMaxFontSize = 500;
// A word-wrapped text's minimum width is at most this.
inline constexpr float kGUIWordWrapMinWidth = 32.0f;

float GUIStyleGetLineHeight(const GUIStyleValues& style);
Vector2f GUIStyleCalcSize(const GUIStyleValues& style, const GUIContent& content);
// Constraints of 0 mean none.
Vector2f GUIStyleCalcSizeWithConstraints(const GUIStyleValues& style, const GUIContent& content,
                                         const Vector2f& constraints);
float GUIStyleCalcHeight(const GUIStyleValues& style, const GUIContent& content, float width);
void GUIStyleCalcMinMaxWidth(const GUIStyleValues& style, const GUIContent& content, float& minWidth,
                             float& maxWidth);

// The rect a content's text is laid out in: the rect shrunk by the padding, each edge rounded to a
// whole point.
Rectf GUIStyleTextRect(const GUIStyleValues& style, const Rectf& rect);
// Where the cursor before the character at the index lies with the content's text laid out in the
// rect (in the text rect, by the style's alignment and word wrap): the top of its line at the
// character's left edge. Indices outside the text are clamped to it; without a generator or text
// the cursor is at the text rect's top left.
Vector2f GUIStyleGetCursorPixelPosition(const GUIStyleValues& style, const Rectf& rect,
                                        const GUIContent& content, int32_t index);
// The index whose cursor lies nearest to the position; 0 without a generator or text.
int32_t GUIStyleGetCursorStringIndex(const GUIStyleValues& style, const Rectf& rect,
                                     const GUIContent& content, const Vector2f& position);

// The content's text laid out for drawing in the rect (in the text rect, by the style's alignment and
// word wrap, as the cursor queries place it) in the colour; false without a generator, a text or
// anything to draw. The mesh is valid until the generator is asked again.
bool GUIStyleLayoutText(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                        const ColorRGBAf& color, TextRendering::GeneratedTextMesh& text);
// Where the laid-out text's mesh origin goes for the text placed in the text rect.
Vector2f GUIStyleTextAnchor(const TextRendering::GeneratedTextMesh& text, const Rectf& textRect);
