/*
 * Guards a behaviour's begin and end with one started flag, and ties its subscriptions to the end.
 */
#include "Game/Core/EventBehaviour.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
void EventBehaviour::Construct()
{
    m_Subscriptions = SubscriptionSet::New();
}

SubscriptionSet* EventBehaviour::get_Subscriptions()
{
    // Makes the set on demand, so callers, End included, never get a null from here.
    if (m_Subscriptions == nullptr)
        m_Subscriptions = SubscriptionSet::New();
    return m_Subscriptions;
}

void EventBehaviour::Begin()
{
    if (m_Started)
        return;
    OnBegin();
    // Set after OnBegin, so the behaviour does not yet count as started inside it.
    m_Started = true;
}

void EventBehaviour::End()
{
    if (m_Started)
    {
        OnEnd();
        m_Started = false;
    }
    // Runs after OnEnd, which can still use the subscriptions.
    get_Subscriptions()->UnsubscribeAll();
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE EventBehaviour
#include "Game/Core/EventBehaviour.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::EventBehaviour, Game::kGameNamespace, "EventBehaviour", Game::kGameImageName)
{
    using Game::EventBehaviour;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/EventBehaviour.members.inc"
}
