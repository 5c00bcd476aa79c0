#pragma once
// Small behaviours of the scenes.
//
// - PanelGroup: a list of panels begun and ended together: AddChild starts a panel (its virtual
//   Start) and lists it; RemoveChild hides it (the parameterless Hide) and unlists it unless kept;
//   RemoveAllChildren removes them last to first. Ending the group removes them all.
// - CollisionEventRelay: re-raises the six contact messages as events carrying the message's
//   argument: trigger enter raises AnyA then A1, stay AnyA then A2, exit A3 only; collision enter
//   AnyB then B1, stay AnyB then B2, exit B3 only. It caches its object's transform when it starts
//   (again on a second start). CollisionEventRelay2D is the same over the two-dimensional messages.
//   The payloads are the engine component that touched (the trigger kind) and the contact record
//   (the collision kind); the physics modules send them (tests call the messages directly).
//
// Threads: main thread only.

#include "Game/Core/EventBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct PanelGroup : EventBehaviour
{
    SCRIPTING_OBJECT(PanelGroup, EventBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PanelGroup.members.inc"

    std::int32_t get_ChildCount()
    {
        return m_Children->GetCount();
    }
};

inline void PanelGroup::OnEndBody()
{
    RemoveAllChildren();
}

using ContactEvent = GameEventOf<RazezAraruz::Component*>;
using CollisionEvent = GameEventOf<scripting::Object*>;

struct CollisionEventRelay : GameBehaviour
{
    SCRIPTING_OBJECT(CollisionEventRelay, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CollisionEventRelay.members.inc"
};

struct CollisionEventRelay2D : CollisionEventRelay
{
    SCRIPTING_OBJECT(CollisionEventRelay2D, CollisionEventRelay)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/CollisionEventRelay2D.members.inc"
};

inline void CollisionEventRelay2D::OnTriggerEnter2D(RazezAraruz::Component* other)
{
    OnTriggerEnter(other);
}
inline void CollisionEventRelay2D::OnTriggerStay2D(RazezAraruz::Component* other)
{
    OnTriggerStay(other);
}
inline void CollisionEventRelay2D::OnTriggerExit2D(RazezAraruz::Component* other)
{
    OnTriggerExit(other);
}
inline void CollisionEventRelay2D::OnCollisionEnter2D(scripting::Object* collision)
{
    OnCollisionEnter(collision);
}
inline void CollisionEventRelay2D::OnCollisionStay2D(scripting::Object* collision)
{
    OnCollisionStay(collision);
}
inline void CollisionEventRelay2D::OnCollisionExit2D(scripting::Object* collision)
{
    OnCollisionExit(collision);
}
} // namespace Game
