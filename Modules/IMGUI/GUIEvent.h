#pragma once
// GUIEvent: the immediate-mode GUI's event record, what OnGUI passes read through the managed Event:
// the type, the mouse position and delta (in the innermost clip's coordinates while a pass runs, in
// screen GUI points otherwise), modifiers, the click count, the key and character, the display the
// event belongs to and an owned command name. A copy duplicates the command name; destroying frees
// it.
//
// Main thread.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

// The managed EventType numbering, as the code compares it.
enum GUIEventType : int32_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventKeyDown = 4,
    kGUIEventKeyUp = 5,
    kGUIEventScrollWheel = 6,
    kGUIEventRepaint = 7,
    kGUIEventLayout = 8,
    kGUIEventDragUpdated = 9,
    kGUIEventDragPerform = 10,
    kGUIEventIgnore = 11,
    kGUIEventUsed = 12,
    kGUIEventDragExited = 16,
    kGUIEventContextClick = 20,
    kGUIEventMouseEnterWindow = 21,
};

// Bit 0 of the modifiers.
inline constexpr int32_t kGUIEventModifierShift = 1;
// The displays an event may belong to.
inline constexpr int32_t kGUIDisplayCount = 8;

struct GUIEvent
{
    int32_t type = kGUIEventIgnore;
    Vector2f mousePosition{0.0f, 0.0f};
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;

    GUIEvent() = default;
    explicit GUIEvent(int32_t display) : displayIndex(display) {}
    GUIEvent(const GUIEvent& other);
    GUIEvent& operator=(const GUIEvent& other);
    ~GUIEvent();

    // Null: no command name.
    const char* GetCommandName() const { return m_CommandName; }
    void SetCommandName(const char* name);
    // The event as used (type 12).
    void Use() { type = kGUIEventUsed; }

private:
    char* m_CommandName = nullptr;
};

// Whether the display index is one of the GUI's displays (0 to 7).
inline bool IsValidGUIDisplay(int32_t display)
{
    return display >= 0 && display < kGUIDisplayCount;
}
