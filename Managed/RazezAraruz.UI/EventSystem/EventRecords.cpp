// The event records and raycast hits (EventRecords.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"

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
#include "ScriptingRuntime/MemberTableDefinitions.h"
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
    // The allocation is checked before Construct writes to the record, so a failed one raises an
    // out-of-memory exception. T selects both the managed class and the Construct that runs, which
    // keeps the two in step.
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    record->Construct(eventSystem);
    return record;
}

// Engine liveness, not a pointer test: a destroyed object can still have a non-null pointer, and
// this answers false for it.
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
    // An object whose text form is a null string gives empty text, which stays distinct from the
    // "Null" of a missing object.
    if (scripting::String* string = scripting::ObjectToString(object))
        scripting::StringToUtf8(string, text);
    return text;
}

// Uses the stream's default format of six significant digits: 1.5 and 2 print as "(1.5, 2)", and
// large values switch to exponent form.
std::ostream& operator<<(std::ostream& out, Vector2 v)
{
    return out << "(" << v.x << ", " << v.y << ")";
}

std::ostream& operator<<(std::ostream& out, Vector3 v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Null for a missing or destroyed raycaster, so the camera getters can be asked before any raycast
// has been stored.
Camera* ViewCameraOf(RaycasterBase* raycaster)
{
    return Alive(raycaster) ? raycaster->get_viewCamera() : nullptr;
}
} // namespace

// ---- RaycastResult ----

bool RaycastResult::IsValid() const
{
    // Both halves are needed: a hit goes stale as soon as either its raycaster or the object it
    // struck is destroyed.
    return Alive(raycaster) && Alive(m_GameObject);
}

void RaycastResult::Clear()
{
    *this = RaycastResult{};
    // Set after the reset, which would otherwise overwrite it. A cleared hit therefore has an
    // upward normal of (0, 1, 0).
    worldNormal = Vector3{0.0f, 1.0f, 0.0f};
}

std::string RaycastResult::Describe() const
{
    // This test also protects the lines below, which call the raycaster directly for its two
    // priorities.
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

// Raises on every call and reads neither argument: the struct holds an object reference, which has
// no native form to convert to.
void RaycastResult::ConvertToNative(const RaycastResult&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_GameObject", "RaycastResult");
}

// ---- UIEventRecord ----

void UIEventRecord::Construct(EventSystem* eventSystem)
{
    // Null is accepted here. The accessors that need the event system raise when they are used,
    // not when the record is made.
    m_EventSystem = eventSystem;
}

UIEventRecord* UIEventRecord::New(EventSystem* eventSystem)
{
    return NewRecord<UIEventRecord>(eventSystem);
}

InputModuleBase* UIEventRecord::get_activeModule()
{
    // Tests the pointer alone, not engine liveness, so that a record made without an event system
    // raises a managed error.
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    return m_EventSystem->get_activeModule();
}

GameObject* UIEventRecord::get_selectedGameObject()
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    return m_EventSystem->get_currentSelectedGameObject();
}

void UIEventRecord::set_selectedGameObject(GameObject* value)
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    // The selection lives in the event system, not in the record. The record passes itself along
    // as the event that goes with the change.
    m_EventSystem->SetSelectedGameObject(value, this);
}

// ---- MoveEventRecord ----

void MoveEventRecord::Construct(EventSystem* eventSystem)
{
    // The base part is set first, then the move starts as no movement in no direction.
    UIEventRecord::Construct(eventSystem);
    m_RawMove = Vector2{0.0f, 0.0f};
    m_Direction = NavigationDirection::None;
}

MoveEventRecord* MoveEventRecord::New(EventSystem* eventSystem)
{
    return NewRecord<MoveEventRecord>(eventSystem);
}

// ---- PointerEventRecord ----

void PointerEventRecord::Construct(EventSystem* eventSystem)
{
    UIEventRecord::Construct(eventSystem);
    // Each record gets a list of its own, so the chains of two pointers never mix. get_hoverChain
    // hands out this same list.
    m_HoverChain = scripting::List<GameObject*>::New();
    m_PointerId = -1;
    // The drag threshold applies unless someone turns it off for this record.
    m_DragThresholdApplies = true;
    m_Button = PointerButton::Left;
}

PointerEventRecord* PointerEventRecord::New(EventSystem* eventSystem)
{
    return NewRecord<PointerEventRecord>(eventSystem);
}

// Keeps the target before the current one. Going from A to B leaves A as previous; setting B again
// changes nothing, so A is not overwritten by B. Clearing B then makes B the previous target.
void PointerEventRecord::set_pressTarget(GameObject* value)
{
    // Engine equality: a destroyed target equals null.
    if (Alive(m_PressTarget) == Alive(value) && (!Alive(value) || m_PressTarget == value))
        return;
    // Must come before the next assignment, or the old target would be lost.
    m_PreviousPressTarget = m_PressTarget;
    m_PressTarget = value;
}

// Follows the latest raycast, so the camera can change while the pointer moves. get_pressCamera
// reads the raycast stored for the press instead.
Camera* PointerEventRecord::get_hoverCamera()
{
    return ViewCameraOf(m_PointerCurrentRaycast.raycaster);
}

Camera* PointerEventRecord::get_pressCamera()
{
    return ViewCameraOf(m_PointerPressRaycast.raycaster);
}

// Some labels differ from the members they show: "lastPointerPress" is the previous press target
// and "pointerEnter" the entered object. An invalid raycast describes itself as empty text, which
// leaves a blank line under its heading.
std::string PointerEventRecord::Describe()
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

namespace RazezAraruz::EventSystems
{
// The member list is included twice in this file, here for the definitions and below for the
// registration, so a member is added in the list and not in two places.
#define SCRIPTING_MEMBERS_DEFINE RaycastResult
#include "Managed/RazezAraruz.UI/EventSystem/RaycastResult.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_VALUE_TYPE(RaycastResult, kEventSystemsNamespace, "RaycastResult", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycastResult.members.inc"
}

namespace RazezAraruz::EventSystems
{
// None of the Construct functions in this file touches the flag, so a record that is sent again
// stays used until this is called.
void EventRecordBase::ResetUsed()
{
    m_Used = false;
}

// Sets a flag and no more. EventDispatch::Send does not read it, so the remaining receivers on the
// object still get the record and must ask isUsed themselves.
void EventRecordBase::MarkUsed()
{
    m_Used = true;
}

bool EventRecordBase::isUsed()
{
    return m_Used;
}

// The selector macro is defined again for each type with no #undef between, so the included list
// has to undefine it.
#define SCRIPTING_MEMBERS_DEFINE EventRecordBase
#include "Managed/RazezAraruz.UI/EventSystem/EventRecordBase.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(EventRecordBase, kEventSystemsNamespace, "EventRecordBase", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/EventRecordBase.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE UIEventRecord
#include "Managed/RazezAraruz.UI/EventSystem/UIEventRecord.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(UIEventRecord, kEventSystemsNamespace, "UIEventRecord", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/UIEventRecord.members.inc"
}

namespace RazezAraruz::EventSystems
{
Vector2 MoveEventRecord::get_rawMove()
{
    return m_RawMove;
}

// Stores the vector alone. The direction is not worked out from it, so whoever fills the record
// sets both.
void MoveEventRecord::set_rawMove(Vector2 value)
{
    m_RawMove = value;
}

NavigationDirection MoveEventRecord::get_direction()
{
    return m_Direction;
}

void MoveEventRecord::set_direction(NavigationDirection value)
{
    m_Direction = value;
}

#define SCRIPTING_MEMBERS_DEFINE MoveEventRecord
#include "Managed/RazezAraruz.UI/EventSystem/MoveEventRecord.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(MoveEventRecord, kEventSystemsNamespace, "MoveEventRecord", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/MoveEventRecord.members.inc"
}

namespace RazezAraruz::EventSystems
{
// May return an object that has been destroyed since it was stored, as may the other target
// getters; callers need an engine liveness test, not a null check.
GameObject* PointerEventRecord::get_enteredObject()
{
    return m_EnteredObject;
}

void PointerEventRecord::set_enteredObject(GameObject* value)
{
    m_EnteredObject = value;
}

GameObject* PointerEventRecord::get_pressTarget()
{
    return m_PressTarget;
}

// Has no setter beside it: within this file the value changes only as a side effect of
// set_pressTarget.
GameObject* PointerEventRecord::get_previousPressTarget()
{
    return m_PreviousPressTarget;
}

GameObject* PointerEventRecord::get_rawPressTarget()
{
    return m_RawPressTarget;
}

// A plain store, unlike set_pressTarget: it has no equality test and does not move the previous
// target.
void PointerEventRecord::set_rawPressTarget(GameObject* value)
{
    m_RawPressTarget = value;
}

GameObject* PointerEventRecord::get_dragTarget()
{
    return m_DragTarget;
}

void PointerEventRecord::set_dragTarget(GameObject* value)
{
    m_DragTarget = value;
}

// Returns a copy. To change a field of the stored hit, take the copy, edit it and pass it to
// set_pointerCurrentRaycast; the press raycast works the same way.
RaycastResult PointerEventRecord::get_pointerCurrentRaycast()
{
    return m_PointerCurrentRaycast;
}

void PointerEventRecord::set_pointerCurrentRaycast(RaycastResult value)
{
    m_PointerCurrentRaycast = value;
}

RaycastResult PointerEventRecord::get_pointerPressRaycast()
{
    return m_PointerPressRaycast;
}

void PointerEventRecord::set_pointerPressRaycast(RaycastResult value)
{
    m_PointerPressRaycast = value;
}

// The record's own list, not a copy, so what a caller adds or removes is seen by everyone who
// holds the record.
scripting::List<GameObject*>* PointerEventRecord::get_hoverChain()
{
    return m_HoverChain;
}

bool PointerEventRecord::get_clickEligible()
{
    return m_ClickEligible;
}

void PointerEventRecord::set_clickEligible(bool value)
{
    m_ClickEligible = value;
}

std::int32_t PointerEventRecord::get_pointerId()
{
    return m_PointerId;
}

void PointerEventRecord::set_pointerId(std::int32_t value)
{
    m_PointerId = value;
}

Vector2 PointerEventRecord::get_position()
{
    return m_Position;
}

// Does not update the delta. The caller works out the movement and stores it with set_delta.
void PointerEventRecord::set_position(Vector2 value)
{
    m_Position = value;
}

Vector2 PointerEventRecord::get_delta()
{
    return m_Delta;
}

void PointerEventRecord::set_delta(Vector2 value)
{
    m_Delta = value;
}

Vector2 PointerEventRecord::get_pressPosition()
{
    return m_PressPosition;
}

void PointerEventRecord::set_pressPosition(Vector2 value)
{
    m_PressPosition = value;
}

Vector3 PointerEventRecord::get_worldPosition()
{
    return m_WorldPosition;
}

void PointerEventRecord::set_worldPosition(Vector3 value)
{
    m_WorldPosition = value;
}

Vector3 PointerEventRecord::get_worldNormal()
{
    return m_WorldNormal;
}

void PointerEventRecord::set_worldNormal(Vector3 value)
{
    m_WorldNormal = value;
}

float PointerEventRecord::get_clickTime()
{
    return m_ClickTime;
}

void PointerEventRecord::set_clickTime(float value)
{
    m_ClickTime = value;
}

std::int32_t PointerEventRecord::get_clickCount()
{
    return m_ClickCount;
}

// Independent of the click time: the caller decides whether a click continues a series and stores
// the resulting count.
void PointerEventRecord::set_clickCount(std::int32_t value)
{
    m_ClickCount = value;
}

Vector2 PointerEventRecord::get_scrollDelta()
{
    return m_ScrollDelta;
}

void PointerEventRecord::set_scrollDelta(Vector2 value)
{
    m_ScrollDelta = value;
}

bool PointerEventRecord::get_dragThresholdApplies()
{
    return m_DragThresholdApplies;
}

void PointerEventRecord::set_dragThresholdApplies(bool value)
{
    m_DragThresholdApplies = value;
}

bool PointerEventRecord::get_isDragging()
{
    return m_IsDragging;
}

void PointerEventRecord::set_isDragging(bool value)
{
    m_IsDragging = value;
}

PointerButton PointerEventRecord::get_button()
{
    return m_Button;
}

void PointerEventRecord::set_button(PointerButton value)
{
    m_Button = value;
}

// True for movement in any direction, since squaring removes the sign: a delta of (3, -4) gives
// 25. It needs no square root because the length is only compared with zero.
bool PointerEventRecord::IsMoving()
{
    return m_Delta.get_sqrMagnitude() > 0.0f;
}

// Scrolling down or sideways counts too: (0, -1) gives 1. The answer reflects the last delta
// stored, so it stays true until a zero delta is set.
bool PointerEventRecord::HasScroll()
{
    return m_ScrollDelta.get_sqrMagnitude() > 0.0f;
}

#define SCRIPTING_MEMBERS_DEFINE PointerEventRecord
#include "Managed/RazezAraruz.UI/EventSystem/PointerEventRecord.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(PointerEventRecord, kEventSystemsNamespace, "PointerEventRecord", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/PointerEventRecord.members.inc"
}
