#pragma once
// The pool of scriptable shadow-caster data: records shared between the main thread and the jobs
// that cull and sort a light's casters, recycled through a lock-free stack instead of being freed.
// The pool lives in a runtime static (GetShadowCasterDataPoolStatic) that engine start-up creates
// and shutdown destroys; destroying it destroys every object still in the pool. Records are handed
// out with one reference (AcquireScriptableShadowCasterData); the last release resets the record
// (its nodes and their references released, the count zeroed, the three lists freed) and returns it
// to the pool, or deletes it when there is no pool.
//
// Threads: objects are returned to the pool from any thread; creation and destruction of the pool
// happen in the runtime-static walks on the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"

struct AtomicNode;
struct AtomicStack;

// The pool's part of a pooled record: its memory label and the node that carries it in the pool
// (freed with the label when the record goes, after the record's own members).
class ShadowCasterDataPoolBase
{
public:
    explicit ShadowCasterDataPoolBase(MemLabelId label);
    virtual ~ShadowCasterDataPoolBase();
    ShadowCasterDataPoolBase(const ShadowCasterDataPoolBase&) = delete;
    ShadowCasterDataPoolBase& operator=(const ShadowCasterDataPoolBase&) = delete;

    MemLabelId GetMemoryLabel() const { return m_Label; }
    AtomicNode* GetPoolNode() const { return m_PoolNode; }

private:
    MemLabelId m_Label;
    AtomicNode* m_PoolNode = nullptr;
};

// One run of sorted casters: the casters drawn into one shadow split (a cascade or a cube face).
struct ShadowCasterSplitRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

// A light's casters for the scriptable render loop: the fence of the jobs that cull and sort them,
// the queue of their render nodes and the render loop's three lists over it: the visible caster
// nodes (indices into the queue), their sort keys in draw order, and per shadow split its run of the
// sorted casters. Everything is under the record's label. Going away it completes the fence, then the
// three lists go, then the node queue, then the pool's part (members go in reverse order).
class ScriptableShadowCasterData : public ShadowCasterDataPoolBase
{
public:
    explicit ScriptableShadowCasterData(MemLabelId label)
        : ShadowCasterDataPoolBase(label), m_CasterNodes(label), m_CasterIndices(label), m_SortKeys(label),
          m_SplitRanges(label)
    {
    }
    ~ScriptableShadowCasterData() override;

    // Releases the nodes and their references, zeroes the count and frees the three lists.
    void Reset();

    JobFence m_Fence;
    std::atomic<int32_t> m_RefCount{0};
    int32_t m_CasterCount = 0;
    RenderNodeQueue m_CasterNodes;
    dynamic_array<uint32_t> m_CasterIndices;
    dynamic_array<uint64_t> m_SortKeys;
    dynamic_array<ShadowCasterSplitRange> m_SplitRanges;
};

struct ShadowCasterDataPoolHeader
{
    MemLabelId label;
    AtomicStack* stack = nullptr;
};

struct ShadowCasterDataPoolStatic
{
    std::atomic<ShadowCasterDataPoolHeader*> header{nullptr};
    MemLabelId label{kMemThreadId};
    size_t alignment = 16;
    char areaName[kStaticLazyNameCapacity] = {};
    char objectName[kStaticLazyNameCapacity] = {};
    RuntimeStaticRecord registration;
};

// Copies the names (null reads as ""; at most 31 characters kept) and creates the pool unless
// defer is set.
void InitShadowCasterDataPoolStatic(ShadowCasterDataPoolStatic& pool, const char* areaName,
                                    const char* objectName, bool defer);
// Makes the header with its stack under the static's label; nothing when it exists.
void CreateShadowCasterDataPool(ShadowCasterDataPoolStatic& pool);
// Destroys and frees every pooled object, the stack and the header; the pointer becomes null.
void DestroyShadowCasterDataPool(ShadowCasterDataPoolStatic& pool);
// Puts an object into the pool (false without a pool; the object is the caller's then).
bool ShadowCasterDataPoolPush(ShadowCasterDataPoolStatic& pool, ScriptableShadowCasterData* data);

// A record from the pool (or a new one under the pool's label) holding one reference.
ScriptableShadowCasterData* AcquireScriptableShadowCasterData(ShadowCasterDataPoolStatic& pool);
void RetainScriptableShadowCasterData(ScriptableShadowCasterData* data);
// Drops one reference; the last one resets the record and returns it to the pool (deletes it
// without a pool). Any thread; null is ignored.
void ReleaseScriptableShadowCasterData(ShadowCasterDataPoolStatic& pool, ScriptableShadowCasterData* data);
// Records waiting in the pool (walks the stack; tests).
size_t CountPooledShadowCasterData(ShadowCasterDataPoolStatic& pool);

// "ShadowCasterDataPoolStatic": registered with the runtime statics, created with them.
ShadowCasterDataPoolStatic& GetShadowCasterDataPoolStatic();
