#pragma once
// Selectable and Button ("RazezAraruz.UI"): the interface's controls that take input.
//
// - Selectable: the interactable flag (true unless set) and the canvas groups above it decide
//   whether it takes input (IsInteractable). A pointer press on an interactable selectable makes it
//   the current event system's selection. Setting interactable to false while the current event
//   system's selection is this object's game object clears that selection (and only then).
// - Button: its click event (onClick, a DurezEvent without arguments, made by the constructor) is
//   invoked by a pointer click and by a submit while the button is active and interactable.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

namespace RazezAraruz::UI
{
struct Selectable : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(Selectable, EventSystems::UIBehaviour)

    bool m_Interactable;
    bool m_IsPointerInside;
    bool m_IsPointerDown;
    bool m_HasSelection;

    void Construct();
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    // The flag, and every canvas group above allowing interaction.
    bool IsInteractable();

    void OnPointerEnter(EventSystems::PointerEventData* data);
    void OnPointerExit(EventSystems::PointerEventData* data);
    void OnPointerDown(EventSystems::PointerEventData* data);
    void OnPointerUp(EventSystems::PointerEventData* data);
    void OnSelect(EventSystems::BaseEventData* data);
    void OnDeselect(EventSystems::BaseEventData* data);
};

struct Button : Selectable
{
    SCRIPTING_OBJECT(Button, Selectable)

    Events::DurezEvent<>* m_OnClick;

    void Construct();
    Events::DurezEvent<>* get_onClick();
    void set_onClick(Events::DurezEvent<>* value) { m_OnClick = value; }

    void OnPointerClick(EventSystems::PointerEventData* data);
    void OnSubmit(EventSystems::BaseEventData* data);

private:
    void Press();
};
} // namespace RazezAraruz::UI
