#pragma once
// The label, the button and the toggle of the immediate-mode GUI: how each reacts to the current
// event as its control sees it (GUIState::GetEventTypeForControl), takes and releases the hot
// control, uses events and reports clicks; on repaint each is drawn in its style through the style
// drawing the GUI installs (GUIControlDrawing; nothing is drawn while none is installed).
//
// Contents cross from the managed side into a ring of four temporary records: a converted content
// stays valid until four further conversions.
//
// Main thread only, inside an OnGUI pass (the current context's state).

#include <cstdint>
#include <string>

#include "Runtime/Math/Rect.h"

class GUIState;
struct GUIStyleValues;

// The button's control-ID hint.
inline constexpr int32_t kGUIButtonHint = 2001146706;
// The character of the space key.
inline constexpr uint16_t kGUISpaceCharacter = 32;

struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    // A texture's instance ID, 0 none.
    int32_t image = 0;
};

// The next slot of the temporary ring filled with a copy of the content; a null content logs
// "GUIContent is null. Use GUIContent.none." and gives an empty one.
GUIContent& MakeTempContent(const GUIContent* content);
// Empties the ring (module stop and tests).
void ClearTempContents();

// Style drawing of a control: the style, the rect, the content and either the four state flags
// (hover, active, on, keyboard focus) or the control ID whose state the drawing works out.
struct GUIControlDrawing
{
    void (*draw)(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content, bool isHover,
                 bool isActive, bool on, bool hasKeyboardFocus) = nullptr;
    void (*drawForControl)(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                           int32_t controlID, bool on) = nullptr;
};
void SetGUIControlDrawing(const GUIControlDrawing& drawing);

// Left and top inclusive, right and bottom exclusive.
bool GUIRectContains(const Rectf& rect, float x, float y);

void GUIDoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleValues& style);
// True on a click: released over the button while it was pressed, or space while it has focus.
bool GUIDoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleValues& style);
// The value after the event: negated on a click.
bool GUIDoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
                 const GUIStyleValues& style);
