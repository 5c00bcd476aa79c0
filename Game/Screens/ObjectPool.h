#pragma once
// A pool of copies of one prefab under the pool's transform. Get hands out a free item (making one
// when none is free; null without a prefab), switched on and spawned; Return and ReturnAll switch
// items off, despawn them and keep them for reuse. An item's own ReturnToPool despawns it and then
// returns it, so it receives OnDespawn twice (kept as the pool's users expect).
//
// PooledItem's virtual members OnInitialize, OnSpawn and OnDespawn (empty here) are managed virtuals
// called through the class records: a subclass registers its override under the same name with
// kMethodVirtual. They run once per hand-out or return, not per frame, so they take no table family
// of their own (the class records have room for few). An exception escaping one reaches the caller.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct ObjectPool;
struct PooledItem;

struct PooledItem : GameBehaviour
{
    SCRIPTING_OBJECT(PooledItem, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/PooledItem.members.inc"

    void OnInitialize();
    void OnSpawn();
    void OnDespawn();
};

inline void PooledItem::OnInitializeBody() {}
inline void PooledItem::OnSpawnBody() {}
inline void PooledItem::OnDespawnBody() {}

inline ObjectPool* PooledItem::get_Pool()
{
    return m_Pool;
}
inline void PooledItem::Spawn()
{
    OnSpawn();
}
inline void PooledItem::Despawn()
{
    OnDespawn();
}

struct ObjectPool : GameBehaviour
{
    SCRIPTING_OBJECT(ObjectPool, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ObjectPool.members.inc"

    std::int32_t get_ActiveCount()
    {
        return m_Active->GetCount();
    }
    std::int32_t get_FreeCount()
    {
        return m_Free->GetCount();
    }
    // Switches the item off, despawns it and keeps it free.
    void Park(PooledItem* item);
};
} // namespace Game
