#pragma once
// A game behaviour with a begin/end life of its own and a subscription set. No engine message begins
// or ends it: a game system begins it when it adds it as a child and ends it when it removes it
// (or the behaviour calls End itself). Begin runs OnBegin once and marks it started; End runs OnEnd
// once when started, clears the mark and, in every case, drops every subscription of the set.
// Subclasses do their set-up in OnBegin and their tear-down in OnEnd.
//
// Threads: main thread only.

#include "Game/Core/GameBehaviour.h"
#include "Game/Core/SubscriptionSet.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
struct EventBehaviour;

// EventBehaviour's virtual members, in slot order.
struct EventBehaviourVirtuals
{
    void (*OnBegin)(EventBehaviour*);
    void (*OnEnd)(EventBehaviour*);
};

struct EventBehaviour : GameBehaviour
{
    SCRIPTING_OBJECT(EventBehaviour, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/EventBehaviour.members.inc"

    void OnBegin()
    {
        scripting::VirtualsOf<EventBehaviourVirtuals>(this).OnBegin(this);
    }
    void OnEnd()
    {
        scripting::VirtualsOf<EventBehaviourVirtuals>(this).OnEnd(this);
    }
};

inline void EventBehaviour::OnBeginBody() {}
inline void EventBehaviour::OnEndBody() {}

inline bool EventBehaviour::get_IsStarted()
{
    return m_Started;
}
inline void EventBehaviour::set_IsStarted(bool started)
{
    m_Started = started;
}
} // namespace Game
