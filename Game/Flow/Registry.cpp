// The registry singleton (Registry.h).

#include "Game/Flow/Registry.h"

#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/GameSystem.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace Game
{
// Passes list operations on to BehaviourList, which holds the rules, and supplies the list made at
// construction. That list must exist before a behaviour is added or removed.
void Registry::Construct()
{
    m_Behaviours = scripting::List<EventBehaviour*>::New();
    m_Subscriptions = SubscriptionSet::New();
}

void Registry::Awake()
{
    // The base class's Awake runs first, so Initialize starts on an object whose singleton part
    // has already woken.
    SingletonBehaviour::Awake();
    if (InitializeOnAwake())
        Initialize();
}

void Registry::AddBehaviour(EventBehaviour* behaviour)
{
    BehaviourList::Add(m_Behaviours, behaviour);
}

// keepInList goes through unchanged; BehaviourList decides what it means.
void Registry::RemoveBehaviour(EventBehaviour* behaviour, bool keepInList)
{
    BehaviourList::Remove(m_Behaviours, behaviour, keepInList);
}

void Registry::RemoveAllBehaviours()
{
    BehaviourList::RemoveAll(m_Behaviours);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE Registry
#include "Game/Flow/Registry.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::Registry, Game::kGameNamespace, "Registry", Game::kGameImageName)
{
    using Game::Registry;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Registry.members.inc"
}
