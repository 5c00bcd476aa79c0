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
    // Construct is called through T, so a derived record runs its own version, which calls the
    // base version first. Fields that Construct does not set keep what ObjectNew left in them.
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    record->Construct(eventSystem);
    return record;
}

// A plain pointer test would still accept an object the engine has destroyed. This one is false
// for such an object as well as for null.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// An engine object's text form ("Null" for none or a destroyed one).
std::string TextOf(Object* object)
{
    if (!Alive(object))
        return "Null";
    // Stays empty if the object's text form is a null string.
    std::string text;
    if (scripting::String* string = scripting::ObjectToString(object))
        scripting::StringToUtf8(string, text);
    return text;
}

// Uses the stream's default number format, so (0.5, 1) prints as "(0.5, 1)", with no fixed count
// of decimals.
std::ostream& operator<<(std::ostream& out, Vector2 v)
{
    return out << "(" << v.x << ", " << v.y << ")";
}

std::ostream& operator<<(std::ostream& out, Vector3 v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// A hit can outlive the raycaster that made it, so the raycaster is asked for its camera only
// while it is alive.
Camera* ViewCameraOf(RaycasterBase* raycaster)
{
    return Alive(raycaster) ? raycaster->get_viewCamera() : nullptr;
}
} // namespace

// ---- RaycastResult ----

bool RaycastResult::IsValid() const
{
    // A hit goes stale by itself: once either object is destroyed this turns false, although the
    // fields still hold their pointers.
    return Alive(raycaster) && Alive(m_GameObject);
}

void RaycastResult::Clear()
{
    *this = RaycastResult{};
    // Has to follow the reset, which would overwrite it. A cleared hit therefore has a normal
    // pointing up along y.
    worldNormal = Vector3{0.0f, 1.0f, 0.0f};
}

std::string RaycastResult::Describe() const
{
    // Gives empty text for a stale or cleared hit. It also guards the two priority calls below,
    // which use the raycaster directly.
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
    // The last line has no line break, so a caller that goes on writing adds its own.
    return out.str();
}

// Writes nothing to the native side and uses neither argument: a conversion always ends in the
// error that names the reference field.
void RaycastResult::ConvertToNative(const RaycastResult&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_GameObject", "RaycastResult");
}

// ---- BaseEventData ----

void BaseEventData::Construct(EventSystem* eventSystem)
{
    // A null event system is accepted here. The error comes later, when a property that goes
    // through it is used.
    m_EventSystem = eventSystem;
}

BaseEventData* BaseEventData::New(EventSystem* eventSystem)
{
    return NewRecord<BaseEventData>(eventSystem);
}

// Asked of the event system on each call and not kept in the record, so the answer can change
// during the record's life.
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

// The selection is stored in the event system, not here. This record goes along as the data of the
// selection change.
void BaseEventData::set_selectedGameObject(GameObject* value)
{
    if (m_EventSystem == nullptr)
        scripting::RaiseNullReference();
    m_EventSystem->SetSelectedGameObject(value, this);
}

// ---- MoveEventData ----

void MoveEventData::Construct(EventSystem* eventSystem)
{
    // The base part comes first and stores the event system. The move then starts as zero with no
    // direction.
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
    // Each record gets a list of its own, so two pointers do not share a hover chain.
    m_HoverChain = scripting::List<GameObject*>::New();
    // The id stays -1 until a caller sets another one.
    m_PointerId = -1;
    m_DragThresholdApplies = true;
    m_Button = PointerButton::Left;
}

PointerEventData* PointerEventData::New(EventSystem* eventSystem)
{
    return NewRecord<PointerEventData>(eventSystem);
}

// Remembers the old target only on a real change. Setting A, then null, then B leaves A as the
// previous target after the second step, but null after the third. Setting A twice does nothing
// the second time, so the previous target is not overwritten by A itself.
void PointerEventData::set_pressTarget(GameObject* value)
{
    // Engine equality: a destroyed target equals null.
    if (Alive(m_PressTarget) == Alive(value) && (!Alive(value) || m_PressTarget == value))
        return;
    // Must come before the next line, which overwrites the old target.
    m_PreviousPressTarget = m_PressTarget;
    m_PressTarget = value;
}

// Follows the current hit, so it can change whenever a new one is stored. It is null when that hit
// has no live raycaster.
Camera* PointerEventData::get_hoverCamera()
{
    return ViewCameraOf(m_PointerCurrentRaycast.raycaster);
}

// Uses the hit stored for the press, so it keeps its answer while the pointer moves over what
// other cameras show.
Camera* PointerEventData::get_pressCamera()
{
    return ViewCameraOf(m_PointerPressRaycast.raycaster);
}

// Some labels differ from the field names: "pointerEnter" shows the entered object and
// "lastPointerPress" the previous press target. A hit that is not valid leaves an empty line under
// its heading.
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

// The two enums are registered with empty bodies, by name only.
SCRIPTING_VALUE_TYPE(NavigationDirection, kEventSystemsNamespace, "NavigationDirection", kUIFileName) {}
SCRIPTING_VALUE_TYPE(PointerButton, kEventSystemsNamespace, "PointerButton", kUIFileName) {}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE RaycastResult
#include "Managed/RazezAraruz.UI/EventSystem/RaycastResult.members.inc"
} // namespace RazezAraruz::EventSystems

// Registered as a value type, unlike the event records below, which are classes.
SCRIPTING_VALUE_TYPE(RaycastResult, kEventSystemsNamespace, "RaycastResult", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycastResult.members.inc"
}

namespace RazezAraruz::EventSystems
{
// Construct does not touch this flag, so a record that is used again for another event still
// counts as used until this is called.
void EventDataBase::ResetUsed()
{
    m_Used = false;
}

// Only sets the flag. Stopping further handling is up to the code that reads isUsed.
void EventDataBase::MarkUsed()
{
    m_Used = true;
}

bool EventDataBase::isUsed()
{
    return m_Used;
}

#define SCRIPTING_MEMBERS_DEFINE EventDataBase
#include "Managed/RazezAraruz.UI/EventSystem/EventDataBase.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(EventDataBase, kEventSystemsNamespace, "EventDataBase", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/EventDataBase.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE BaseEventData
#include "Managed/RazezAraruz.UI/EventSystem/BaseEventData.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(BaseEventData, kEventSystemsNamespace, "BaseEventData", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/BaseEventData.members.inc"
}

namespace RazezAraruz::EventSystems
{
Vector2 MoveEventData::get_rawMove()
{
    return m_RawMove;
}

// Does not work out the direction from the vector. The caller sets both, or the record holds a new
// move with an old direction.
void MoveEventData::set_rawMove(Vector2 value)
{
    m_RawMove = value;
}

NavigationDirection MoveEventData::get_direction()
{
    return m_Direction;
}

void MoveEventData::set_direction(NavigationDirection value)
{
    m_Direction = value;
}

#define SCRIPTING_MEMBERS_DEFINE MoveEventData
#include "Managed/RazezAraruz.UI/EventSystem/MoveEventData.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(MoveEventData, kEventSystemsNamespace, "MoveEventData", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/MoveEventData.members.inc"
}

namespace RazezAraruz::EventSystems
{
// Returns the stored pointer as it is, so the object may have been destroyed since. The same holds
// for the other target getters.
GameObject* PointerEventData::get_enteredObject()
{
    return m_EnteredObject;
}

void PointerEventData::set_enteredObject(GameObject* value)
{
    m_EnteredObject = value;
}

GameObject* PointerEventData::get_pressTarget()
{
    return m_PressTarget;
}

// There is no setter beside it: the value changes as a side effect of set_pressTarget.
GameObject* PointerEventData::get_previousPressTarget()
{
    return m_PreviousPressTarget;
}

GameObject* PointerEventData::get_rawPressTarget()
{
    return m_RawPressTarget;
}

// A plain store with no history, unlike set_pressTarget.
void PointerEventData::set_rawPressTarget(GameObject* value)
{
    m_RawPressTarget = value;
}

GameObject* PointerEventData::get_dragTarget()
{
    return m_DragTarget;
}

void PointerEventData::set_dragTarget(GameObject* value)
{
    m_DragTarget = value;
}

// Returns a copy. To change one field of the stored hit, change the copy and pass it to the
// setter.
RaycastResult PointerEventData::get_pointerCurrentRaycast()
{
    return m_PointerCurrentRaycast;
}

void PointerEventData::set_pointerCurrentRaycast(RaycastResult value)
{
    m_PointerCurrentRaycast = value;
}

RaycastResult PointerEventData::get_pointerPressRaycast()
{
    return m_PointerPressRaycast;
}

// Also decides what get_pressCamera returns from now on.
void PointerEventData::set_pointerPressRaycast(RaycastResult value)
{
    m_PointerPressRaycast = value;
}

// Returns the list itself, so callers add and remove entries in place and the record sees it.
scripting::List<GameObject*>* PointerEventData::get_hoverChain()
{
    return m_HoverChain;
}

bool PointerEventData::get_clickEligible()
{
    return m_ClickEligible;
}

void PointerEventData::set_clickEligible(bool value)
{
    m_ClickEligible = value;
}

std::int32_t PointerEventData::get_pointerId()
{
    return m_PointerId;
}

void PointerEventData::set_pointerId(std::int32_t value)
{
    m_PointerId = value;
}

Vector2 PointerEventData::get_position()
{
    return m_Position;
}

// Leaves the delta alone. The caller works out the movement and stores it separately, before the
// old position is lost.
void PointerEventData::set_position(Vector2 value)
{
    m_Position = value;
}

Vector2 PointerEventData::get_delta()
{
    return m_Delta;
}

void PointerEventData::set_delta(Vector2 value)
{
    m_Delta = value;
}

Vector2 PointerEventData::get_pressPosition()
{
    return m_PressPosition;
}

void PointerEventData::set_pressPosition(Vector2 value)
{
    m_PressPosition = value;
}

Vector3 PointerEventData::get_worldPosition()
{
    return m_WorldPosition;
}

void PointerEventData::set_worldPosition(Vector3 value)
{
    m_WorldPosition = value;
}

Vector3 PointerEventData::get_worldNormal()
{
    return m_WorldNormal;
}

void PointerEventData::set_worldNormal(Vector3 value)
{
    m_WorldNormal = value;
}

float PointerEventData::get_clickTime()
{
    return m_ClickTime;
}

// Does not touch the click count, which the caller keeps in step.
void PointerEventData::set_clickTime(float value)
{
    m_ClickTime = value;
}

std::int32_t PointerEventData::get_clickCount()
{
    return m_ClickCount;
}

void PointerEventData::set_clickCount(std::int32_t value)
{
    m_ClickCount = value;
}

Vector2 PointerEventData::get_scrollDelta()
{
    return m_ScrollDelta;
}

void PointerEventData::set_scrollDelta(Vector2 value)
{
    m_ScrollDelta = value;
}

bool PointerEventData::get_dragThresholdApplies()
{
    return m_DragThresholdApplies;
}

// Only stores the choice. The distance comparison is not made in this record.
void PointerEventData::set_dragThresholdApplies(bool value)
{
    m_DragThresholdApplies = value;
}

bool PointerEventData::get_isDragging()
{
    return m_IsDragging;
}

// Independent of the drag target: a target can be set while this is still false.
void PointerEventData::set_isDragging(bool value)
{
    m_IsDragging = value;
}

PointerButton PointerEventData::get_button()
{
    return m_Button;
}

void PointerEventData::set_button(PointerButton value)
{
    m_Button = value;
}

// Compares the squared length, which needs no square root. A delta of (3, 4) gives 25 and counts
// as moving, and there is no tolerance, so a small jitter counts as well.
bool PointerEventData::IsMoving()
{
    return m_Delta.get_sqrMagnitude() > 0.0f;
}

// The direction does not matter: scrolling by (0, -1) gives 1, the same as (0, 1).
bool PointerEventData::HasScroll()
{
    return m_ScrollDelta.get_sqrMagnitude() > 0.0f;
}

#define SCRIPTING_MEMBERS_DEFINE PointerEventData
#include "Managed/RazezAraruz.UI/EventSystem/PointerEventData.members.inc"
} // namespace RazezAraruz::EventSystems

// The type's name and namespace here are what the scripting side knows it by, so renaming the C++
// struct alone does not change them.
SCRIPTING_CLASS(PointerEventData, kEventSystemsNamespace, "PointerEventData", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/PointerEventData.members.inc"
}
