#pragma once
// Registry: a singleton (SingletonBehaviour<Registry>) holding a list of running behaviours and a
// subscription set, both made by its constructor. It initialises itself when it wakes
// (InitializeOnAwake); its behaviours follow the game root's rules (BehaviourList). Nothing in the game
// reaches it by code: it acts when a scene holds it.
//
// Threads: main thread only.

#include "Game/Core/SingletonBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct EventBehaviour;
struct SubscriptionSet;

struct Registry : SingletonBehaviour<Registry>
{
    SCRIPTING_OBJECT(Registry, SingletonBehaviour<Registry>)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Registry.members.inc"
};

inline bool Registry::InitializeOnAwake()
{
    return true;
}
inline scripting::List<EventBehaviour*>* Registry::get_Behaviours()
{
    return m_Behaviours;
}
} // namespace Game
