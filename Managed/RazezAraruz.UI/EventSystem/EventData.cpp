// The event records and raycast hits (EventData.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventData.h"

#include <sstream>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// A new record of the class, constructed for the event system.
template <class T>
T* NewRecord(EventSystem* eventSystem)
{
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    record->Construct(eventSystem);
    return record;
}

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// An engine object's text form ("Null" for none or a destroyed one).
std::string TextOf(Object* object)
{
    if (!Alive(object))
        return "Null";
    std::string text;
    if (scripting::String* string = scripting::ObjectToString(object))
        scripting::StringToUtf8(string, text);
    return text;
}

std::ostream& operator<<(std::ostream& out, Vector2 v)
{
    return out << "(" << v.x << ", " << v.y << ")";
}

std::ostream& operator<<(std::ostream& out, Vector3 v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

Camera* ViewCameraOf(RaycasterBase* raycaster)
{
    return Alive(raycaster) ? raycaster->get_viewCamera() : nullptr;
}
} // namespace

// ---- RaycastResult ----

bool RaycastResult::IsValid() const
{
    return Alive(raycaster) && Alive(m_GameObject);
}

void RaycastResult::Clear()
{
    *this = RaycastResult{};
    worldNormal = Vector3{0.0f, 1.0f, 0.0f};
}

std::string RaycastResult::Describe() const
{
    if (!IsValid())
        return std::string();
    std::ostringstream out;
    out << "Name: " << TextOf(m_GameObject) << "\n"
        << "module: " << TextOf(raycaster) << "\n"
        << "distance: " << distance << "\n"
        << "index: " << index << "\n"
        << "depth: " << depth << "\n"
        << "worldNormal: " << worldNormal << "\n"
        << "worldPosition: " << worldPosition << "\n"
        << "screenPosition: " << screenPosition << "\n"
        << "module.sortOrderPriority: " << raycaster->get_sortOrderPriority() << "\n"
        << "module.renderOrderPriority: " << raycaster->get_renderOrderPriority() << "\n"
        << "sortingLayer: " << sortingLayer << "\n"
        << "sortingOrder: " << sortingOrder;
    return out.str();
}

void RaycastResult::ConvertToNative(const RaycastResult&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_GameObject", "RaycastResult");
}

// ---- BaseEventData ----

void BaseEventData::Construct(EventSystem* eventSystem)
{
    m_EventSystem = eventSystem;
}

BaseEventData* BaseEventData::New(EventSystem* eventSystem)
{
    return NewRecord<BaseEventData>(eventSystem);
}

InputModuleBase* BaseEventData::get_activeModule()
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    return m_EventSystem->get_activeModule();
}

GameObject* BaseEventData::get_selectedGameObject()
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    return m_EventSystem->get_currentSelectedGameObject();
}

void BaseEventData::set_selectedGameObject(GameObject* value)
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    m_EventSystem->SetSelectedGameObject(value, this);
}

// ---- MoveEventData ----

void MoveEventData::Construct(EventSystem* eventSystem)
{
    BaseEventData::Construct(eventSystem);
    m_RawMove = Vector2{0.0f, 0.0f};
    m_Direction = NavigationDirection::None;
}

MoveEventData* MoveEventData::New(EventSystem* eventSystem)
{
    return NewRecord<MoveEventData>(eventSystem);
}

// ---- PointerEventData ----

void PointerEventData::Construct(EventSystem* eventSystem)
{
    BaseEventData::Construct(eventSystem);
    m_HoverChain = scripting::List<GameObject*>::New();
    m_PointerId = -1;
    m_DragThresholdApplies = true;
    m_Button = PointerButton::Left;
}

PointerEventData* PointerEventData::New(EventSystem* eventSystem)
{
    return NewRecord<PointerEventData>(eventSystem);
}

void PointerEventData::set_pressTarget(GameObject* value)
{
    // Engine equality: a destroyed target equals null.
    if (Alive(m_PressTarget) == Alive(value) && (!Alive(value) || m_PressTarget == value))
        return;
    m_PreviousPressTarget = m_PressTarget;
    m_PressTarget = value;
}

Camera* PointerEventData::get_hoverCamera()
{
    return ViewCameraOf(m_PointerCurrentRaycast.raycaster);
}

Camera* PointerEventData::get_pressCamera()
{
    return ViewCameraOf(m_PointerPressRaycast.raycaster);
}

std::string PointerEventData::Describe()
{
    std::ostringstream out;
    out << "<b>Position</b>: " << m_Position << "\n"
        << "<b>delta</b>: " << m_Delta << "\n"
        << "<b>eligibleForClick</b>: " << (m_ClickEligible ? "True" : "False") << "\n"
        << "<b>pointerEnter</b>: " << TextOf(m_EnteredObject) << "\n"
        << "<b>pointerPress</b>: " << TextOf(m_PressTarget) << "\n"
        << "<b>lastPointerPress</b>: " << TextOf(m_PreviousPressTarget) << "\n"
        << "<b>pointerDrag</b>: " << TextOf(m_DragTarget) << "\n"
        << "<b>Use Drag Threshold</b>: " << (m_DragThresholdApplies ? "True" : "False") << "\n"
        << "<b>Current Raycast:</b>\n"
        << m_PointerCurrentRaycast.Describe() << "\n"
        << "<b>Press Raycast:</b>\n"
        << m_PointerPressRaycast.Describe();
    return out.str();
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(NavigationDirection, kEventSystemsNamespace, "NavigationDirection", kUIFileName) {}
SCRIPTING_VALUE_TYPE(PointerButton, kEventSystemsNamespace, "PointerButton", kUIFileName) {}

SCRIPTING_VALUE_TYPE(RaycastResult, kEventSystemsNamespace, "RaycastResult", kUIFileName)
{
    SCRIPTING_FIELD(m_GameObject, scripting::kFieldPrivate);
    SCRIPTING_FIELD(raycaster);
    SCRIPTING_FIELD(distance);
    SCRIPTING_FIELD(index);
    SCRIPTING_FIELD(depth);
    SCRIPTING_FIELD(sortingLayer);
    SCRIPTING_FIELD(sortingOrder);
    SCRIPTING_FIELD(worldPosition);
    SCRIPTING_FIELD(worldNormal);
    SCRIPTING_FIELD(screenPosition);
    SCRIPTING_METHOD(get_gameObject);
    SCRIPTING_METHOD(set_gameObject);
    SCRIPTING_METHOD(IsValid);
    SCRIPTING_METHOD(Clear);
}

SCRIPTING_CLASS(EventDataBase, kEventSystemsNamespace, "EventDataBase", kUIFileName)
{
    SCRIPTING_FIELD(m_Used, scripting::kFieldPrivate);
    SCRIPTING_METHOD(ResetUsed);
    SCRIPTING_METHOD(MarkUsed);
    SCRIPTING_METHOD(isUsed);
}

SCRIPTING_CLASS(BaseEventData, kEventSystemsNamespace, "BaseEventData", kUIFileName)
{
    SCRIPTING_FIELD(m_EventSystem, scripting::kFieldPrivate);
    builder.Constructor<&BaseEventData::Construct>();
    SCRIPTING_METHOD(get_activeModule);
    SCRIPTING_METHOD(get_selectedGameObject);
    SCRIPTING_METHOD(set_selectedGameObject);
}

SCRIPTING_CLASS(MoveEventData, kEventSystemsNamespace, "MoveEventData", kUIFileName)
{
    SCRIPTING_FIELD(m_RawMove, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Direction, scripting::kFieldPrivate);
    builder.Constructor<&MoveEventData::Construct>();
    SCRIPTING_METHOD(get_rawMove);
    SCRIPTING_METHOD(set_rawMove);
    SCRIPTING_METHOD(get_direction);
    SCRIPTING_METHOD(set_direction);
}

SCRIPTING_CLASS(PointerEventData, kEventSystemsNamespace, "PointerEventData", kUIFileName)
{
    SCRIPTING_FIELD(m_EnteredObject, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PressTarget, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PreviousPressTarget, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_RawPressTarget, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_DragTarget, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PointerCurrentRaycast, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PointerPressRaycast, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_HoverChain, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ClickEligible, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PointerId, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Position, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Delta, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PressPosition, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_WorldPosition, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_WorldNormal, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ClickTime, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ClickCount, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ScrollDelta, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_DragThresholdApplies, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_IsDragging, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Button, scripting::kFieldPrivate);
    builder.Constructor<&PointerEventData::Construct>();
    SCRIPTING_METHOD(get_enteredObject);
    SCRIPTING_METHOD(set_enteredObject);
    SCRIPTING_METHOD(get_pressTarget);
    SCRIPTING_METHOD(set_pressTarget);
    SCRIPTING_METHOD(get_previousPressTarget);
    SCRIPTING_METHOD(get_rawPressTarget);
    SCRIPTING_METHOD(set_rawPressTarget);
    SCRIPTING_METHOD(get_dragTarget);
    SCRIPTING_METHOD(set_dragTarget);
    SCRIPTING_METHOD(get_pointerCurrentRaycast);
    SCRIPTING_METHOD(set_pointerCurrentRaycast);
    SCRIPTING_METHOD(get_pointerPressRaycast);
    SCRIPTING_METHOD(set_pointerPressRaycast);
    SCRIPTING_METHOD(get_hoverChain);
    SCRIPTING_METHOD(get_clickEligible);
    SCRIPTING_METHOD(set_clickEligible);
    SCRIPTING_METHOD(get_pointerId);
    SCRIPTING_METHOD(set_pointerId);
    SCRIPTING_METHOD(get_position);
    SCRIPTING_METHOD(set_position);
    SCRIPTING_METHOD(get_delta);
    SCRIPTING_METHOD(set_delta);
    SCRIPTING_METHOD(get_pressPosition);
    SCRIPTING_METHOD(set_pressPosition);
    SCRIPTING_METHOD(get_worldPosition);
    SCRIPTING_METHOD(set_worldPosition);
    SCRIPTING_METHOD(get_worldNormal);
    SCRIPTING_METHOD(set_worldNormal);
    SCRIPTING_METHOD(get_clickTime);
    SCRIPTING_METHOD(set_clickTime);
    SCRIPTING_METHOD(get_clickCount);
    SCRIPTING_METHOD(set_clickCount);
    SCRIPTING_METHOD(get_scrollDelta);
    SCRIPTING_METHOD(set_scrollDelta);
    SCRIPTING_METHOD(get_dragThresholdApplies);
    SCRIPTING_METHOD(set_dragThresholdApplies);
    SCRIPTING_METHOD(get_isDragging);
    SCRIPTING_METHOD(set_isDragging);
    SCRIPTING_METHOD(get_button);
    SCRIPTING_METHOD(set_button);
    SCRIPTING_METHOD(IsMoving);
    SCRIPTING_METHOD(HasScroll);
    SCRIPTING_METHOD(get_hoverCamera);
    SCRIPTING_METHOD(get_pressCamera);
}
