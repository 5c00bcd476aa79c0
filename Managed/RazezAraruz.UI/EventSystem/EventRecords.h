#pragma once
// The records every interface event is delivered with, and one raycast hit.
//
// - EventRecordBase: the used flag a receiver sets to tell the sender it consumed the event.
// - UIEventRecord: bound to one event system for life; its selectedGameObject reads and changes that
//   system's selection (a change sends deselect and select with this record).
// - MoveEventRecord: a navigation move (raw axes and the direction they classify as).
// - PointerEventRecord: one per pointer (a mouse button or a finger), kept by its input module across
//   frames and updated in place, so a receiver may hold it for a gesture. Setting pressTarget to a
//   new object moves the old one to previousPressTarget; the same object again changes nothing.
// - RaycastResult: a value record of one hit (object, raycaster, distance, discovery index, draw
//   depth, sorting layer and order, world point and normal, the cast screen position). It holds
//   references, so it has no plain native form: ConvertToNative raises the runtime's refusal.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Camera;
struct GameObject;

namespace EventSystems
{
struct EventSystem;
struct InputModuleBase;
struct RaycasterBase;

// Pointer ids of the mouse buttons; touches use their finger id.
inline constexpr std::int32_t kLeftMousePointer = -1;
inline constexpr std::int32_t kRightMousePointer = -2;
inline constexpr std::int32_t kMiddleMousePointer = -3;

enum class NavigationDirection : std::int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : std::int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

struct RaycastResult
{
    // Empty for a hit that is not valid; else labelled values of the hit and its raycaster.
    std::string Describe() const;
    // No plain native form: MarshalDirectiveException naming m_GameObject.
    [[noreturn]] static void ConvertToNative(const RaycastResult& hit, void* native);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/RaycastResult.members.inc"
};

inline GameObject* RaycastResult::get_gameObject() const
{
    return m_GameObject;
}
inline void RaycastResult::set_gameObject(GameObject* value)
{
    m_GameObject = value;
}

struct EventRecordBase : scripting::Object
{
    SCRIPTING_OBJECT(EventRecordBase, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/EventRecordBase.members.inc"
};

struct UIEventRecord : EventRecordBase
{
    SCRIPTING_OBJECT(UIEventRecord, EventRecordBase)

    static UIEventRecord* New(EventSystem* eventSystem);

    EventSystem* get_eventSystem() { return m_EventSystem; }

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/UIEventRecord.members.inc"
};

struct MoveEventRecord : UIEventRecord
{
    SCRIPTING_OBJECT(MoveEventRecord, UIEventRecord)

    static MoveEventRecord* New(EventSystem* eventSystem);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/MoveEventRecord.members.inc"
};

struct PointerEventRecord : UIEventRecord
{
    SCRIPTING_OBJECT(PointerEventRecord, UIEventRecord)

    inline static constexpr const char* kWorldPositionObsoleteMessage =
        "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition";
    inline static constexpr const char* kWorldNormalObsoleteMessage =
        "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal";

    static PointerEventRecord* New(EventSystem* eventSystem);

    // Labelled lines of the gesture state, then both hits.
    std::string Describe();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/PointerEventRecord.members.inc"
};
} // namespace EventSystems
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::NavigationDirection)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::PointerButton)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::RaycastResult)

// Hit lists compare their hits field by field (floats as floats).
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::EventSystems::RaycastResult>
{
    static bool Equals(const RazezAraruz::EventSystems::RaycastResult& a,
                       const RazezAraruz::EventSystems::RaycastResult& b)
    {
        using F = EqualityComparer<float>;
        using V3 = EqualityComparer<RazezAraruz::Vector3>;
        return a.m_GameObject == b.m_GameObject && a.raycaster == b.raycaster &&
               F::Equals(a.distance, b.distance) && F::Equals(a.index, b.index) && a.depth == b.depth &&
               a.sortingLayer == b.sortingLayer && a.sortingOrder == b.sortingOrder &&
               V3::Equals(a.worldPosition, b.worldPosition) && V3::Equals(a.worldNormal, b.worldNormal) &&
               EqualityComparer<RazezAraruz::Vector2>::Equals(a.screenPosition, b.screenPosition);
    }
    static std::int32_t Hash(const RazezAraruz::EventSystems::RaycastResult& value)
    {
        return EqualityComparer<float>::Hash(value.distance) ^ value.depth;
    }
};
