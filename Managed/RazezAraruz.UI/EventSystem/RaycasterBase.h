#pragma once
// RaycasterBase: the base of every raycaster the event systems cast pointers against. A raycaster
// is in the RaycasterRegistry from its OnEnable to its OnDisable; EventSystem::CollectHits asks
// every registered, operational one in registration order.
//
// Virtual operations (RaycasterVirtuals), in slot order: CastPointer (abstract: append this
// raycaster's hits for the pointer, each hit's index the count of hits already in the list),
// viewCamera (abstract, may be null), the obsolete priority (always 0), sortOrderPriority and
// renderOrderPriority (both default to the smallest 32-bit integer).
//
// Threads: main thread only.

#include <cstdint>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::EventSystems
{
inline constexpr std::int32_t kLowestRaycasterPriority = std::numeric_limits<std::int32_t>::min();
inline constexpr const char* kRaycasterPriorityObsoleteMessage =
    "Please use sortOrderPriority and renderOrderPriority";

struct RaycasterBase;

struct RaycasterVirtuals
{
    void (*CastPointer)(RaycasterBase*, PointerEventRecord*, scripting::List<RaycastResult>*);
    Camera* (*get_viewCamera)(RaycasterBase*);
    std::int32_t (*get_priority)(RaycasterBase*);
    std::int32_t (*get_sortOrderPriority)(RaycasterBase*);
    std::int32_t (*get_renderOrderPriority)(RaycasterBase*);
};

struct RaycasterBase : UIComponent
{
    SCRIPTING_OBJECT(RaycasterBase, UIComponent)

    void CastPointer(PointerEventRecord* pointer, scripting::List<RaycastResult>* hits)
    {
        Virtuals().CastPointer(this, pointer, hits);
    }
    Camera* get_viewCamera() { return Virtuals().get_viewCamera(this); }
    std::int32_t get_priority() { return Virtuals().get_priority(this); }
    std::int32_t get_sortOrderPriority() { return Virtuals().get_sortOrderPriority(this); }
    std::int32_t get_renderOrderPriority() { return Virtuals().get_renderOrderPriority(this); }

    // Labelled game object, view camera and both priorities.
    std::string Describe();

private:
    const RaycasterVirtuals& Virtuals() { return scripting::VirtualsOf<RaycasterVirtuals>(this); }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.members.inc"
};

struct RaycasterRegistryStatics
{
    scripting::List<RaycasterBase*>* s_Raycasters;
};

// The enabled raycasters in registration order; created on first use, never torn down.
struct RaycasterRegistry : scripting::Object
{
    SCRIPTING_OBJECT(RaycasterRegistry, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterRegistry.members.inc"
};
} // namespace RazezAraruz::EventSystems
