#pragma once
// EventSystem: the per-scene hub of interface input. Each frame (its Update) only the current
// system, the first enabled one, acts: it ticks the input modules on its game object, lets the
// first supported module that wants activation become active (or, with none active and none
// wanting it, the first supported one; a frame in which the active module changes processes
// nothing) and has the active module process the frame. It owns the selection: a change sends
// deselect to the old object and select to the new one, with the system's record (or the one given).
// CollectHits casts a pointer against every enabled raycaster and sorts the hits front to back:
// across raycasters by camera depth, then sort-order and render-order priority; then by sorting
// layer value, sorting order, draw depth, distance (smaller first) and discovery index.
//
// A system without input modules on its object reads the input kit's pointer itself
// (inputkit::Kit::Pointer), takes the front hit of its raycasters (CollectHits) as the object under
// it and delivers, through the handler interfaces:
//   - pointer enter and exit as the object under the pointer changes (exit before enter), and exit
//     of the last object once the pointer is released;
//   - on a press: down to the nearest handler of the object under the pointer (its press target),
//     and the selection moves to the pressed object's selectable side (a press on nothing clears it);
//   - while held and moved: begin drag once, then drag, to the nearest drag handler of the press;
//   - on release: up to the press target, click when the pointer is released over the object that
//     took the press, end drag when dragging;
//   - player 0's "Confirm" pressed: submit to the current selection.
// A target counts only when every canvas group above it (up to one with ignore-parent-groups)
// blocks raycasts.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::EventSystems
{
struct InputModuleBase;
struct RaycasterBase;

struct EventSystemStatics
{
    scripting::List<struct EventSystem*>* s_Instances;
};

struct EventSystem : UIComponent
{
    SCRIPTING_OBJECT(EventSystem, UIComponent)

    inline static constexpr const char* kLastSelectedObsoleteMessage =
        "lastSelectedGameObject is no longer supported";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.members.inc"

    // Front to back: negative when a comes first.
    static std::int32_t CompareHits(const RaycastResult& a, const RaycastResult& b);

    // Labelled selection, then the active module.
    std::string Describe();

    // One pass over the kit's current frame: what a system without input modules does each frame.
    void Process();

private:
    void SwitchModule(InputModuleBase* module);
    PointerEventRecord* Pointer();
    GameObject* TargetAt(Vector2 position);
    void MoveEnter(GameObject* target);
    void Press(GameObject* target);
    void Release(GameObject* target);
    void DragTo(Vector2 position);

public:
};

inline bool EventSystem::get_isSelecting()
{
    return m_SelectionGuard;
}
inline GameObject* EventSystem::get_lastSelectedGameObject()
{
    return nullptr;
}
inline GameObject* EventSystem::get_initialSelection()
{
    return m_InitialSelection;
}
inline void EventSystem::set_initialSelection(GameObject* value)
{
    m_InitialSelection = value;
}
inline bool EventSystem::get_sendsNavigation()
{
    return m_SendNavigation;
}
inline void EventSystem::set_sendsNavigation(bool value)
{
    m_SendNavigation = value;
}
inline std::int32_t EventSystem::get_dragThresholdPixels()
{
    return m_DragThreshold;
}
inline void EventSystem::set_dragThresholdPixels(std::int32_t value)
{
    m_DragThreshold = value;
}
inline InputModuleBase* EventSystem::get_activeModule()
{
    return m_ActiveModule;
}
inline bool EventSystem::get_hasFocus()
{
    return m_HasFocus;
}
inline void EventSystem::OnApplicationFocus(bool focused)
{
    m_HasFocus = focused;
}

// Whether the canvas groups above the game object (up to one with ignore-parent-groups) let it be
// hit and let it take input.
bool GroupsBlockRaycasts(GameObject* gameObject);
bool GroupsAllowInteraction(GameObject* gameObject);
} // namespace RazezAraruz::EventSystems
