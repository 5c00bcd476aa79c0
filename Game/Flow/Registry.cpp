// The registry singleton (Registry.h).

#include "Game/Flow/Registry.h"

#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/GameSystem.h"

namespace Game
{
void Registry::Construct()
{
    m_Behaviours = scripting::List<EventBehaviour*>::New();
    m_Subscriptions = SubscriptionSet::New();
}

void Registry::Awake()
{
    SingletonBehaviour::Awake();
    if (InitializeOnAwake())
        Initialize();
}

void Registry::AddBehaviour(EventBehaviour* behaviour)
{
    BehaviourList::Add(m_Behaviours, behaviour);
}

void Registry::RemoveBehaviour(EventBehaviour* behaviour, bool keepInList)
{
    BehaviourList::Remove(m_Behaviours, behaviour, keepInList);
}

void Registry::RemoveAllBehaviours()
{
    BehaviourList::RemoveAll(m_Behaviours);
}
} // namespace Game

SCRIPTING_CLASS(Game::Registry, Game::kGameNamespace, "Registry", Game::kGameImageName)
{
    using Game::Registry;
    const std::uint16_t hidden = scripting::kFieldPrivate | scripting::kFieldNotSerialized;
    builder.Field<&Registry::m_Behaviours>("behaviours", hidden);
    builder.Field<&Registry::m_Subscriptions>("subscriptions", hidden);
    builder.Constructor<&Registry::Construct>();
    SCRIPTING_METHOD(Awake, scripting::kMethodPrivate);
    SCRIPTING_METHOD(InitializeOnAwake, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(AddBehaviour);
    SCRIPTING_METHOD(RemoveBehaviour);
    SCRIPTING_METHOD(RemoveAllBehaviours);
    SCRIPTING_METHOD(get_Behaviours);
}
