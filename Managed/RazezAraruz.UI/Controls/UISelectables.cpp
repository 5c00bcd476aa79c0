// Selectable and Button (UISelectables.h).

#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::UI
{
using EventSystems::BaseEventData;
using EventSystems::EventSystem;
using EventSystems::PointerEventData;

void Selectable::Construct()
{
    m_Interactable = true;
}

void Selectable::set_interactable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    if (value)
        return;
    EventSystem* current = EventSystem::get_current();
    if (current != nullptr && Object::op_Implicit(current->m_CurrentSelected) &&
        current->m_CurrentSelected == get_gameObject())
        current->SetSelectedGameObject(nullptr);
}

bool Selectable::IsInteractable()
{
    return m_Interactable && EventSystems::GroupsAllowInteraction(get_gameObject());
}

void Selectable::OnPointerEnter(PointerEventData*)
{
    m_IsPointerInside = true;
}

void Selectable::OnPointerExit(PointerEventData*)
{
    m_IsPointerInside = false;
}

void Selectable::OnPointerDown(PointerEventData*)
{
    m_IsPointerDown = true;
    EventSystem* current = EventSystem::get_current();
    if (IsInteractable() && current != nullptr)
        current->SetSelectedGameObject(get_gameObject());
}

void Selectable::OnPointerUp(PointerEventData*)
{
    m_IsPointerDown = false;
}

void Selectable::OnSelect(BaseEventData*)
{
    m_HasSelection = true;
}

void Selectable::OnDeselect(BaseEventData*)
{
    m_HasSelection = false;
}

void Button::Construct()
{
    Selectable::Construct();
    m_OnClick = Events::DurezEvent<>::New();
}

Events::DurezEvent<>* Button::get_onClick()
{
    // A button whose constructor did not run (made without one) gets its event on first use.
    if (m_OnClick == nullptr)
        m_OnClick = Events::DurezEvent<>::New();
    return m_OnClick;
}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    get_onClick()->Invoke();
}

void Button::OnPointerClick(PointerEventData*)
{
    Press();
}

void Button::OnSubmit(BaseEventData*)
{
    Press();
}
} // namespace RazezAraruz::UI

namespace
{
// A private field the stored form keeps (scene data and clones carry it).
scripting::FieldRecord& Serialized(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_CLASS(Selectable, kUINamespace, "Selectable", kUIFileName)
{
    builder.Implements<IPointerEnterHandler>();
    builder.Implements<IPointerExitHandler>();
    builder.Implements<IPointerDownHandler>();
    builder.Implements<IPointerUpHandler>();
    builder.Implements<ISelectHandler>();
    builder.Implements<IDeselectHandler>();
    Serialized(SCRIPTING_FIELD(m_Interactable, scripting::kFieldPrivate));
    SCRIPTING_FIELD(m_IsPointerInside, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_IsPointerDown, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_HasSelection, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&Selectable::Construct>();
    SCRIPTING_METHOD(get_interactable);
    SCRIPTING_METHOD(set_interactable);
    SCRIPTING_METHOD(IsInteractable);
    SCRIPTING_METHOD(OnPointerEnter);
    SCRIPTING_METHOD(OnPointerExit);
    SCRIPTING_METHOD(OnPointerDown);
    SCRIPTING_METHOD(OnPointerUp);
    SCRIPTING_METHOD(OnSelect);
    SCRIPTING_METHOD(OnDeselect);
}

SCRIPTING_CLASS(Button, kUINamespace, "Button", kUIFileName)
{
    builder.Implements<IPointerClickHandler>();
    builder.Implements<ISubmitHandler>();
    Serialized(SCRIPTING_FIELD(m_OnClick, scripting::kFieldPrivate));
    builder.Constructor<&Button::Construct>();
    SCRIPTING_METHOD(get_onClick);
    SCRIPTING_METHOD(set_onClick);
    SCRIPTING_METHOD(OnPointerClick);
    SCRIPTING_METHOD(OnSubmit);
}
