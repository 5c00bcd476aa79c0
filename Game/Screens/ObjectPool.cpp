// The object pool (ObjectPool.h).

#include "Game/Screens/ObjectPool.h"

#include "Game/Screens/SoundButton.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Calls the item's override of PooledItem's parameterless virtual `declared`.
void CallHook(PooledItem* item, scripting::MethodRecord* declared)
{
    scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(item, declared), item, nullptr, 0, nullptr);
}

// The record comes from PooledItem itself, not from the item's class, so one record serves items
// of different subclasses; the 0 asks for the overload without parameters.
scripting::MethodRecord* Hook(const char* name)
{
    return scripting::ClassGetMethodFromName(PooledItem::ManagedClass(), name, 0);
}
} // namespace

void PooledItem::OnInitialize()
{
    // The lookup by name runs once, on the first call. The record can be kept for all items
    // because CallHook resolves the override for each item anew.
    static scripting::MethodRecord* const declared = Hook("OnInitialize");
    CallHook(this, declared);
}

void PooledItem::OnSpawn()
{
    static scripting::MethodRecord* const declared = Hook("OnSpawn");
    CallHook(this, declared);
}

void PooledItem::OnDespawn()
{
    static scripting::MethodRecord* const declared = Hook("OnDespawn");
    CallHook(this, declared);
}

void PooledItem::Initialize(ObjectPool* pool)
{
    // Set before the hook runs, so an OnInitialize override can already reach its pool.
    m_Pool = pool;
    OnInitialize();
}

void PooledItem::ReturnToPool()
{
    OnDespawn();
    // Without a live pool the item only gets its OnDespawn: nothing switches it off or lists it as
    // free.
    if (Live(m_Pool))
        m_Pool->Return(this);
}

void ObjectPool::Construct()
{
    m_PrewarmCount = 4;
    m_Active = scripting::List<PooledItem*>::New();
    m_Free = scripting::List<PooledItem*>::New();
}

void ObjectPool::Prewarm()
{
    // Adds to whatever is already free: with a count of 4, two calls leave 8 free items.
    for (std::int32_t i = 0; i < m_PrewarmCount; ++i)
        CreateItem();
}

void ObjectPool::CreateItem()
{
    if (!Live(m_Prefab))
        return;
    auto* item = RazezAraruz::Object::Instantiate<PooledItem>(m_Prefab, get_CachedTransform());
    if (!Live(item))
        return;
    item->get_gameObject()->SetActive(false);
    item->Initialize(this);
    m_Free->Add(item);
}

PooledItem* ObjectPool::Get()
{
    if (m_Free->GetCount() == 0)
        CreateItem();
    // Still empty when CreateItem had no live prefab or got no live copy.
    if (m_Free->GetCount() == 0)
        return nullptr;
    // Taking the last entry means RemoveAt shifts nothing, and the item returned most recently is
    // reused first.
    PooledItem* item = m_Free->GetItem(m_Free->GetCount() - 1);
    m_Free->RemoveAt(m_Free->GetCount() - 1);
    // OnSpawn runs while the object is still switched off, so an override can prepare it before it
    // appears.
    item->Spawn();
    m_Active->Add(item);
    item->get_gameObject()->SetActive(true);
    return item;
}

void ObjectPool::Return(PooledItem* item)
{
    // Remove succeeds only for an item that is handed out, so returning one twice cannot list it
    // twice in m_Free.
    if (m_Active->Remove(item))
        Park(item);
}

void ObjectPool::Park(PooledItem* item)
{
    item->get_gameObject()->SetActive(false);
    item->Despawn();
    m_Free->Add(item);
}

void ObjectPool::ReturnAll()
{
    // Park leaves m_Active alone, so the indices hold during the loop. Destroyed items are not
    // parked and vanish with the Clear.
    for (std::int32_t i = 0; i < m_Active->GetCount(); ++i)
    {
        PooledItem* item = m_Active->GetItem(i);
        if (Live(item))
            Park(item);
    }
    m_Active->Clear();
}
} // namespace Game

using Game::ObjectPool;
using Game::PooledItem;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PooledItem
#include "Game/Screens/PooledItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ObjectPool
#include "Game/Screens/ObjectPool.members.inc"
} // namespace Game

SCRIPTING_CLASS(PooledItem, Game::kGameNamespace, "PooledItem", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PooledItem.members.inc"
}

SCRIPTING_CLASS(ObjectPool, Game::kGameNamespace, "ObjectPool", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ObjectPool.members.inc"
}
