/*
 * Runs the event handling and drawing of the label, button and toggle. Button and toggle share
 * ClickControl, which links a press to its release through the hot control: mouse down inside
 * takes it, and mouse up by its holder gives it up and counts as a click if still inside. Drawing
 * goes through the installed g_Drawing callbacks, and MakeTempContent fills a ring of contents;
 * both are globals, not part of a GUIState.
 */
#include "Modules/IMGUI/GUIControls.h"

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kTempContentCount = 4;

struct TempContents
{
    GUIContent slots[kTempContentCount];
    int next = 0;
};
TempContents g_Temp;
GUIControlDrawing g_Drawing;

// The event handling shared by the button and the toggle: true on a click.
bool ClickControl(GUIState& state, const Rectf& rect, int32_t id)
{
    GUIEvent& event = state.GetEvent();
    const bool inside = GUIRectContains(rect, event.mousePosition.x, event.mousePosition.y);
    switch (state.GetEventTypeForControl(event, id))
    {
        case kGUIEventMouseDown:
            if (inside)
            {
                state.SetHotControl(id);
                event.Use();
            }
            return false;
        case kGUIEventMouseUp:
            if (state.GetHotControl() != id)
                return false;
            // Released before the inside test, so letting go outside cancels the click without
            // leaving the control hot.
            state.SetHotControl(0);
            event.Use();
            if (!inside)
                return false;
            state.m_Changed = true;
            return true;
        case kGUIEventMouseDrag:
            if (state.GetHotControl() == id)
                event.Use();
            return false;
        case kGUIEventKeyDown:
            if (event.character != kGUISpaceCharacter || state.GetKeyboardControl() != id)
                return false;
            event.Use();
            state.m_Changed = true;
            return true;
        default:
            return false;
    }
}

void DrawForControl(GUIState& state, const GUIStyleValues& style, const Rectf& rect,
                    const GUIContent& content, int32_t id, bool on)
{
    if (state.GetEvent().type == kGUIEventRepaint && g_Drawing.drawForControl != nullptr)
        g_Drawing.drawForControl(style, rect, content, id, on);
}
} // namespace

GUIContent& MakeTempContent(const GUIContent* content)
{
    GUIContent& slot = g_Temp.slots[g_Temp.next];
    // The index runs 0, 1, 2, 3, 0, so the fifth conversion overwrites the first; a null content
    // uses up a slot too.
    g_Temp.next = (g_Temp.next + 1) % kTempContentCount;
    if (content == nullptr)
    {
        ErrorString("GUIContent is null. Use GUIContent.none.");
        slot = GUIContent();
        return slot;
    }
    slot = *content;
    return slot;
}

void ClearTempContents()
{
    g_Temp = TempContents();
}

void SetGUIControlDrawing(const GUIControlDrawing& drawing)
{
    g_Drawing = drawing;
}

bool GUIRectContains(const Rectf& rect, float x, float y)
{
    // Of two rects from 0 to 10 and from 10 to 20, only the second holds 10. A zero or negative
    // size holds no point, so a visible rect of negative size shows no tooltip.
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

void GUIDoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleValues& style)
{
    GUIEvent& event = state.GetEvent();
    if (event.type != kGUIEventRepaint)
        return;
    if (g_Drawing.draw != nullptr)
        g_Drawing.draw(style, rect, content, false, false, false, false);
    if (content.tooltip.empty())
        return;
    const Vector2f mouse = event.mousePosition;
    if (!GUIRectContains(rect, mouse.x, mouse.y))
        return;
    const Rectf& visible = state.GetClipState().GetVisibleRect();
    if (!GUIRectContains(visible, mouse.x, mouse.y))
        return;
    // Replaces an earlier tooltip, so among overlapping labels that have one, the label handled
    // last wins.
    state.m_MouseTooltip.resize_uninitialized(0);
    for (char16_t unit : content.tooltip)
        state.m_MouseTooltip.push_back(uint16_t(unit));
    state.m_HasMouseTooltip = true;
}

bool GUIDoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleValues& style)
{
    // The ID has to match between press and release, as ClickControl compares it with the stored
    // hot control.
    const int32_t id = state.GetControlID(kGUIButtonHint, GUIFocusType::kNative, rect);
    const bool clicked = ClickControl(state, rect, id);
    DrawForControl(state, style, rect, content, id, false);
    return clicked;
}

bool GUIDoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
                 const GUIStyleValues& style)
{
    const bool clicked = ClickControl(state, rect, controlID);
    // Draws the value passed in, not the negated one, so the caller must keep the returned value
    // and pass it back for the next repaint.
    DrawForControl(state, style, rect, content, controlID, value);
    return clicked ? !value : value;
}
