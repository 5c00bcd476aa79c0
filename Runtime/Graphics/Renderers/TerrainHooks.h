#pragma once
// The terrain and vegetation start-up statics. No terrain, grass or tree renderer exists here, so
// these are the hooks such renderers would use, kept from engine start to shutdown: the shader
// property names terrain, grass, tree and tree-wind rendering bind (four groups), the node
// renderers' pool ("QuadTreeNodeRenderer"), 16 vertex-buffer slots, a general pool of 40-byte
// elements ("MemPoolAlloc", on the process-wide pool list), the terrain-changed message and the
// tree-wind runtime (SpeedTreeWind.h). Only the wind runtime does anything between start and
// shutdown.
//
// Threads: created and destroyed by the runtime-static walks on the main thread; the pools are
// locked and may be used from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"

// "OnTerrainChanged", carrying the changed parts as an int ("TerrainChangedFlags").
extern MessageIdentifier kTerrainChangedMessage;

// A fixed-size pool that several threads may use.
class LockedMemoryPool
{
public:
    LockedMemoryPool(MemLabelId label, const char* name, size_t elementSize, size_t blockSize,
                     size_t alignment)
        : m_Pool(label, name, elementSize, blockSize, alignment)
    {
    }
    void* Allocate()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Pool.Allocate();
    }
    void Deallocate(void* element)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Pool.Deallocate(element);
    }
    void RegisterPool() { m_Pool.RegisterPool(); }
    const MemoryPool& GetPool() const { return m_Pool; }

private:
    Mutex m_Mutex;
    MemoryPool m_Pool;
};

inline constexpr size_t kQuadTreeNodeRendererPoolBlockSize = 3200;
inline constexpr size_t kMemPoolAllocElementSize = 40;
inline constexpr size_t kMemPoolAllocBlockSize = 0x8000;
inline constexpr size_t kTerrainVertexBufferSlotCount = 16;

// A vertex-buffer slot: a value and the buffer it holds (label VertexData), both empty at start.
struct TerrainVertexBufferSlot
{
    uint32_t value = 0;
    void* buffer = nullptr;
};

enum class TerrainPropertyGroup : int32_t
{
    kDetailAndGrass = 0,
    kSpeedTreeWind = 1,
    kSplatMaps = 2,
    kTreeLightingAndBillboards = 3,
};
inline constexpr int32_t kTerrainPropertyGroupCount = 4;

// The names of a group, in registration order, and how many there are.
const char* const* GetTerrainPropertyNameStrings(TerrainPropertyGroup group, size_t& count);
// The registered names of a group (invalid before the statics are created).
const FastPropertyName* GetTerrainPropertyNames(TerrainPropertyGroup group, size_t& count);

// Null outside the statics' lifetime.
LockedMemoryPool* GetQuadTreeNodeRendererPool();
LockedMemoryPool* GetMemPoolAllocPool();
TerrainVertexBufferSlot* GetTerrainVertexBufferSlots();

// What the runtime static does at engine start and shutdown (also for tests). Creating twice, or
// destroying what was not created, does nothing.
void CreateTerrainStatics();
void DestroyTerrainStatics();
bool AreTerrainStaticsCreated();
