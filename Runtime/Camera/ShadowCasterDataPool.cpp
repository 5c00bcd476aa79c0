/*
 * Hands out reference-counted shadow-caster records and recycles them through a lock-free stack.
 * Acquiring pops a waiting record or builds a new one; the last release waits for the record's
 * jobs, empties it and pushes it back. The stack hangs off a header pointer in the pool static,
 * and a null pointer means there is no pool: acquiring then allocates and the last release
 * deletes. The global pool only registers its callbacks during static construction, and its stack
 * is made when the create callback runs.
 */
#include "Runtime/Camera/ShadowCasterDataPool.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
void CopyName(char (&out)[kStaticLazyNameCapacity], const char* name)
{
    std::memset(out, 0, sizeof(out));
    if (name != nullptr)
        std::strncpy(out, name, kStaticLazyNameCapacity - 1);
}

void CreateCallback(void* userData)
{
    CreateShadowCasterDataPool(*static_cast<ShadowCasterDataPoolStatic*>(userData));
}

void DestroyCallback(void* userData)
{
    DestroyShadowCasterDataPool(*static_cast<ShadowCasterDataPoolStatic*>(userData));
}

ShadowCasterDataPoolStatic g_ShadowCasterDataPool;

struct ShadowCasterDataPoolRegistrar
{
    ShadowCasterDataPoolRegistrar()
    {
        RegisterRuntimeStatic(&g_ShadowCasterDataPool.registration, CreateCallback, DestroyCallback, 0,
                              &g_ShadowCasterDataPool);
        // Deferred, so this only fills in the names; the stack is made later by CreateCallback.
        InitShadowCasterDataPoolStatic(g_ShadowCasterDataPool, nullptr, nullptr, true);
    }
} g_ShadowCasterDataPoolRegistrar;
} // namespace

ShadowCasterDataPoolBase::ShadowCasterDataPoolBase(MemLabelId label) : m_Label(label)
{
    m_PoolNode = static_cast<AtomicNode*>(MALLOC_ALIGNED(label, sizeof(AtomicNode), 16));
    std::memset(m_PoolNode, 0, sizeof(AtomicNode));
    // The node points back at its record as a base-class pointer, so whoever pops it must cast the
    // void pointer to the base first and only then to the derived record.
    m_PoolNode->SetData(0, this);
}

ShadowCasterDataPoolBase::~ShadowCasterDataPoolBase()
{
    FREE_WITH_LABEL(m_Label, m_PoolNode);
}

ScriptableShadowCasterData::~ScriptableShadowCasterData()
{
    // Jobs may still be using the lists and the node queue, so they must finish before the members
    // are destroyed.
    SyncFence(m_Fence);
}

void ScriptableShadowCasterData::Reset()
{
    SyncFence(m_Fence);
    RenderNodeQueueClear(m_CasterNodes, false);
    m_CasterCount = 0;
    m_CasterIndices.clear();
    m_SortKeys.clear();
    m_SplitRanges.clear();
}

void InitShadowCasterDataPoolStatic(ShadowCasterDataPoolStatic& pool, const char* areaName,
                                    const char* objectName, bool defer)
{
    CopyName(pool.areaName, areaName);
    CopyName(pool.objectName, objectName);
    if (!defer)
        CreateShadowCasterDataPool(pool);
}

void CreateShadowCasterDataPool(ShadowCasterDataPoolStatic& pool)
{
    if (pool.header.load(std::memory_order_acquire) != nullptr)
        return;
    void* memory = MALLOC_ALIGNED(pool.label, sizeof(ShadowCasterDataPoolHeader), pool.alignment);
    ShadowCasterDataPoolHeader* header =
        new (memory) ShadowCasterDataPoolHeader{pool.label, AtomicStackCreate()};
    // The header is complete before its pointer is published, so a thread that loads the pointer
    // with acquire also sees the stack in it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    pool.header.store(header, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void DestroyShadowCasterDataPool(ShadowCasterDataPoolStatic& pool)
{
    ShadowCasterDataPoolHeader* header = pool.header.load(std::memory_order_acquire);
    if (header == nullptr)
        return;
    // Only records waiting in the stack are destroyed. One still held elsewhere survives, and its
    // last release finds a null header and deletes it.
    while (!AtomicStackIsEmpty(header->stack))
    {
        AtomicNode* node = AtomicStackPop(header->stack);
        if (node == nullptr)
            continue; // lost a race with a pusher: the stack is read again
        // The node names the record's pool part (its first and only base, so the record's address).
        auto* data = static_cast<ShadowCasterDataPoolBase*>(node->Data(0));
        // The record's destructor frees the node as well, so node must not be touched after this.
        DeleteWithLabel(data, header->label);
    }
    AtomicStackDestroy(header->stack);
    header->~ShadowCasterDataPoolHeader();
    FREE_WITH_LABEL(pool.label, header);
    pool.header.store(nullptr, std::memory_order_seq_cst);
}

bool ShadowCasterDataPoolPush(ShadowCasterDataPoolStatic& pool, ScriptableShadowCasterData* data)
{
    ShadowCasterDataPoolHeader* header = pool.header.load(std::memory_order_acquire);
    if (header == nullptr || data == nullptr)
        return false;
    AtomicStackPush(header->stack, data->GetPoolNode());
    return true;
}

ScriptableShadowCasterData* AcquireScriptableShadowCasterData(ShadowCasterDataPoolStatic& pool)
{
    ScriptableShadowCasterData* data = nullptr;
    if (ShadowCasterDataPoolHeader* header = pool.header.load(std::memory_order_acquire))
        if (AtomicNode* node = AtomicStackPop(header->stack))
            data = static_cast<ScriptableShadowCasterData*>(
                static_cast<ShadowCasterDataPoolBase*>(node->Data(0)));
    if (data == nullptr)
        data = NEW_WITH_LABEL(ScriptableShadowCasterData, pool.label)(pool.label);
    // New and recycled records both arrive with a count of zero. Nobody else holds the record yet,
    // so relaxed order is enough.
    data->m_RefCount.store(1, std::memory_order_relaxed);
    return data;
}

void RetainScriptableShadowCasterData(ScriptableShadowCasterData* data)
{
    if (data != nullptr)
        data->m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseScriptableShadowCasterData(ShadowCasterDataPoolStatic& pool, ScriptableShadowCasterData* data)
{
    // fetch_sub gives the count before the drop: with two holders the first release sees 2 and
    // stops, the second sees 1 and recycles the record.
    if (data == nullptr || data->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The reset must come before the push, because another thread can acquire the record as soon
    // as it is on the stack.
    data->Reset();
    if (!ShadowCasterDataPoolPush(pool, data))
        DeleteWithLabel(data, data->GetMemoryLabel());
}

size_t CountPooledShadowCasterData(ShadowCasterDataPoolStatic& pool)
{
    ShadowCasterDataPoolHeader* header = pool.header.load(std::memory_order_acquire);
    if (header == nullptr)
        return 0;
    // Popped all and pushed back: the order changes, the set does not.
    AtomicNode* first = AtomicStackPopAll(header->stack);
    if (first == nullptr)
        return 0;
    size_t count = 1;
    AtomicNode* last = first;
    while (AtomicNode* next = last->Next())
    {
        last = next;
        ++count;
    }
    AtomicStackPushAll(header->stack, first, last);
    return count;
}

ShadowCasterDataPoolStatic& GetShadowCasterDataPoolStatic()
{
    return g_ShadowCasterDataPool;
}
