#pragma once
// Drawing a control in a GUI style: the background of the state the control is in (hover, active,
// focused, on or off, and normal when the GUI is disabled) as a nine-slice with the style's border,
// grown by its overflow, and the content (image and text) laid out inside the padding by the image
// position and alignment, moved by the content offset. Everything draws through the GUI texture
// routine with the GUI's clip material, so the clip texture cuts it at the visible rect; text is laid
// out by the text module's generator and drawn as its mesh with the clip-text material (nothing while
// the text module has no generator).
//
// Main thread only, during a repaint (the current context's state).

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class GUIState;
struct GUIContent;
struct GUIStyleValues;
struct GUIStyleStateValues;

// Index of a state record in the style's eight.
enum class GUIStyleStateIndex : int32_t
{
    kNormal = 0,
    kHover = 1,
    kActive = 2,
    kFocused = 3,
    kOnNormal = 4,
    kOnHover = 5,
    kOnActive = 6,
    kOnFocused = 7,
};

// The state record a control draws with.
GUIStyleStateIndex GetStyleState(const GUIStyleValues& style, const GUIState& state, bool isHover,
                                 bool isActive, bool on, bool hasKeyboardFocus);

// How a control with an ID is drawn: the flags worked out from the hot and keyboard controls, the
// mouse and the clip. Working them out also marks the mouse used when it is over the control.
struct GUIControlDrawFlags
{
    bool isHover = false;
    bool isActive = false;
    bool hasKeyboardFocus = false;
    bool mouseOver = false;
};
GUIControlDrawFlags GetGUIControlDrawFlags(GUIState& state, const Rectf& rect, int32_t controlID);

// The background colour (GUI colour times background colour) and the content colour (GUI colour
// times content colour); alpha halved while the GUI is disabled.
ColorRGBAf GUIStyleBackgroundColor(const GUIState& state);
ColorRGBAf GUIStyleContentColor(const GUIState& state);

// Where the image and the text go inside the content rect: the sizes are fitted, the block placed by
// the alignment (0 to 8; others the top left) and moved by the offset. A rect not placed is empty.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f blockSize;
};
GUIContentLayout LayoutContent(const Rectf& contentRect, Vector2f imageSize, const Vector2f& textSize,
                               int32_t imagePosition, int32_t alignment, const Vector2f& contentOffset);

void DrawGUIStyle(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content, bool isHover,
                  bool isActive, bool on, bool hasKeyboardFocus);
void GUIStyleDrawWithControlID(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                               int32_t controlID, bool on);

// The bars of a text cursor (a == b: a 1-point bar one line high before character a, moved 1 point
// left when it is after the last character at or past the rect's right edge) or of a selection
// between characters a and b (one bar on one row; else the rest of the first row, the rows between
// and the start of the last row, which is left out when the selection ends at the row's start).
// Character positions are the style's cursor positions in the rect less the clip offset (the managed
// style's scroll of a text field's content); rows reach to the edges of contentRect. Bars without area are
// left out.
struct GUITextBars
{
    Rectf rects[3];
    int32_t count = 0;
};
GUITextBars GUICursorOrSelectionBars(const GUIStyleValues& style, const Vector2f& clipOffset,
                                     const Rectf& rect, const Rectf& contentRect, const GUIContent& content,
                                     int32_t a, int32_t b);
// The rows of a highlighted range between characters a and b, each 0.95 of a line high (at least 1
// point), appended to bars. Nothing for a range whose positions are not finite.
void GUIRangeHighlightBars(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                           const Rectf& contentRect, const GUIContent& content, int32_t a, int32_t b,
                           dynamic_array<Rectf>& bars);

// Draw with the cursor or selection of a text field above the background and below the content,
// when the control has the keyboard focus. With the range flag, the range first to last is
// highlighted and the cursor drawn at last; otherwise the selection first to last (a cursor when
// they are equal). Nothing of the cursor or selection draws while the GUI is disabled.
void DrawGUIStyleWithTextSelection(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                                   const GUIContent& content, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus, bool range, int32_t first, int32_t last,
                                   const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
// Only the cursor bar before the character at the index, in the current clip-texture matrix.
void DrawCursor(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor);
