// Internal calls of RazezAraruz.Event: a managed event owns one native event record (m_OwnedPtr,
// allocated under "EditorGui"); the accessors read and write it, the effective types come from the GUI
// state of the record's display, PopEvent takes the oldest event of the input queue and
// Internal_SetNativeEvent makes a record its display's current event.

#include <cstdint>

#include "Modules/IMGUI/GUIEvent.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
GUIEvent& Self(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<GUIEvent>(self);
}

void* Event_Internal_Create(int32_t displayIndex)
{
    return NEW_WITH_LABEL(GUIEvent, kMemEditorGui)(displayIndex);
}

void Event_Internal_Destroy(void* record)
{
    if (record == nullptr)
        return;
    auto* event = static_cast<GUIEvent*>(record);
    // A state still reading the record goes back to its own copy first.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (GUIState* state = GetGUIStateForDisplay(display))
            state->ReleaseEvent(event);
    DeleteWithLabel(event, kMemEditorGui);
}

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return Self(self).type;
}
void Event_set_type(ScriptingObjectPtr self, int32_t type)
{
    Self(self).type = type;
}
// Without a state for the display (the module not running, or a display outside 0 to 7) the stored
// type is the effective one.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    const GUIEvent& event = Self(self);
    const GUIState* state = GetGUIStateForDisplay(event.displayIndex);
    return state != nullptr ? state->GetEventType(event) : event.type;
}
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const GUIEvent& event = Self(self);
    const GUIState* state = GetGUIStateForDisplay(event.displayIndex);
    return state != nullptr ? state->GetEventTypeForControl(event, controlID) : event.type;
}
void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).mousePosition;
}
void Event_get_delta_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).delta;
}
int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return Self(self).modifiers;
}
void Event_set_modifiers(ScriptingObjectPtr self, int32_t value)
{
    Self(self).modifiers = value;
}
int32_t Event_get_clickCount(ScriptingObjectPtr self)
{
    return Self(self).clickCount;
}
uint16_t Event_get_character(ScriptingObjectPtr self)
{
    return Self(self).character;
}
void Event_set_character(ScriptingObjectPtr self, char16_t value)
{
    Self(self).character = value;
}
int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return Self(self).keyCode;
}
void Event_set_keyCode(ScriptingObjectPtr self, int32_t value)
{
    Self(self).keyCode = uint16_t(value);
}
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value)
{
    Self(self).displayIndex = value;
}
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = Self(self).GetCommandName();
    return NewManagedString(name != nullptr ? name : "");
}
void Event_Internal_Use(ScriptingObjectPtr self)
{
    Self(self).Use();
}

// A null event takes nothing off the queue (the managed callers always pass one).
bool Event_PopEvent(ScriptingObjectPtr target)
{
    void* record = OwnedPtrOfManagedObject(target);
    GUIEventManager* queue = GetInputEventQueue();
    if (record == nullptr || queue == nullptr)
        return false;
    InputEvent input;
    if (!queue->PopEvent(input))
        return false;
    *static_cast<GUIEvent*>(record) = GUIEventFromInputEvent(input);
    return true;
}

void Event_Internal_SetNativeEvent(void* record)
{
    if (record == nullptr)
        return;
    auto* event = static_cast<GUIEvent*>(record);
    if (GUIState* state = GetGUIStateForDisplay(event->displayIndex))
        state->SetNativeEvent(event);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Event
#include "Managed/RazezAraruz.IMGUIModule/Event.members.inc"
