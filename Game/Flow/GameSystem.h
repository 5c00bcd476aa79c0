#pragma once
// A scene's root system: activated when it registers with the game root, deactivated when it is
// replaced or its scene goes. It owns child behaviours, begun as they are added and ended (last
// added first) when it deactivates. Destroyed children are skipped by every list operation.
//
// The scene systems derive from it: MainMenuSystem (MenuController.h), LevelSession (GameRoot.h) and
// SceneLoader (SceneLoading.h).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/EventBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "Game/Screens/EnvironmentColors.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct GameSystem;
struct LevelData;

// GameSystem's virtual members, in slot order.
struct GameSystemVirtuals
{
    void (*OnActivate)(GameSystem*);
    void (*OnDeactivate)(GameSystem*);
};

// The list rules GameRoot's behaviours and a system's children share.
struct BehaviourList
{
    // Begins a live behaviour that is not started and appends it; a destroyed one is ignored.
    static void Add(scripting::List<EventBehaviour*>* list, EventBehaviour* behaviour);
    // Ends a live behaviour; removes it from the list unless `keep`.
    static void Remove(scripting::List<EventBehaviour*>* list, EventBehaviour* behaviour, bool keep);
    // Ends every live entry from the last to the first, then clears the list.
    static void RemoveAll(scripting::List<EventBehaviour*>* list);
};

struct GameSystem : GameBehaviour
{
    SCRIPTING_OBJECT(GameSystem, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameSystem.members.inc"

    void OnActivate()
    {
        scripting::VirtualsOf<GameSystemVirtuals>(this).OnActivate(this);
    }
    void OnDeactivate()
    {
        scripting::VirtualsOf<GameSystemVirtuals>(this).OnDeactivate(this);
    }
};

inline void GameSystem::OnActivateBody() {}
inline void GameSystem::OnDeactivateBody() {}

inline bool GameSystem::get_IsActive()
{
    return m_IsActive;
}
inline void GameSystem::set_IsActive(bool active)
{
    m_IsActive = active;
}

} // namespace Game
