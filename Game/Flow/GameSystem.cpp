/*
 * Switches a scene system on and off and applies the list rules for the behaviours it begins and
 * ends. Activate runs the hook, sets the flag and then raises the event, so listeners see a system
 * that is already active. Deactivate ends the children first, so its hook runs with an empty child
 * list. A second call in the same state returns at once. The list functions take the list as an
 * argument, so another owner can use them.
 */
#include "Game/Flow/GameSystem.h"

#include "Game/Board/LevelAssets.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
bool IsLive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}
} // namespace

void BehaviourList::Add(scripting::List<EventBehaviour*>* list, EventBehaviour* behaviour)
{
    if (list == nullptr || !IsLive(behaviour))
        return;
    // A behaviour that is already started is appended without a second Begin.
    if (!behaviour->get_IsStarted())
        behaviour->Begin();
    list->Add(behaviour);
}

void BehaviourList::Remove(scripting::List<EventBehaviour*>* list, EventBehaviour* behaviour, bool keep)
{
    if (!IsLive(behaviour))
        return;
    behaviour->End();
    if (!keep && list != nullptr)
        list->Remove(behaviour);
}

void BehaviourList::RemoveAll(scripting::List<EventBehaviour*>* list)
{
    if (list == nullptr)
        return;
    // Ending a behaviour may shorten the list, so the count is read again at each step. If ending
    // entry 3 of 4 leaves one entry, indexes 2 and 1 are passed over and entry 0 is still ended.
    for (std::int32_t i = list->GetCount() - 1; i >= 0; --i)
        if (i < list->GetCount())
            Remove(list, list->GetItem(i), true);
    list->Clear();
}

void GameSystem::Construct()
{
    m_Activated = GameEvent::New();
    m_Children = scripting::List<EventBehaviour*>::New();
}

GameEvent* GameSystem::get_Activated()
{
    if (m_Activated == nullptr)
        m_Activated = GameEvent::New();
    return m_Activated;
}

scripting::List<EventBehaviour*>* GameSystem::get_Children()
{
    if (m_Children == nullptr)
        m_Children = scripting::List<EventBehaviour*>::New();
    return m_Children;
}

void GameSystem::Activate()
{
    if (m_IsActive)
        return;
    OnActivate();
    m_IsActive = true;
    get_Activated()->RaiseEmpty();
}

void GameSystem::Deactivate()
{
    if (!m_IsActive)
        return;
    RemoveAllChildren();
    OnDeactivate();
    m_IsActive = false;
}

void GameSystem::AddChild(EventBehaviour* child)
{
    BehaviourList::Add(get_Children(), child);
}

void GameSystem::RemoveChild(EventBehaviour* child, bool keep)
{
    BehaviourList::Remove(get_Children(), child, keep);
}

void GameSystem::RemoveAllChildren()
{
    BehaviourList::RemoveAll(get_Children());
}

} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameSystem
#include "Game/Flow/GameSystem.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameSystem, Game::kGameNamespace, "GameSystem", Game::kGameImageName)
{
    using Game::GameSystem;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/GameSystem.members.inc"
}
