// The GC handle table. Slot values live in chunks of uncollectable (scanned, never freed) collector
// memory, so a strong slot is a root. A weak slot holds its object's address disguised, which the
// collector does not treat as a reference, and is registered as a disappearing link: the collector
// clears it when the object is reclaimed. Weak targets are read under the collector's allocation lock
// so a reclaimed object is never revived between the collector's decision and the clearing. Slot
// bookkeeping (kind, generation, free list) is ordinary native memory and holds no references.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/GCHandle.h"

#include <mutex>
#include <vector>

namespace scripting
{
namespace
{
// Handle value: bit 31 clear (positive as int32), generation in bits 24-30, slot index in bits 2-23,
// kind in bits 0-1 (never 0, so no handle equals kInvalidGCHandle).
constexpr std::uint32_t kKindBits = 2;
constexpr std::uint32_t kIndexBits = 22;
constexpr std::uint32_t kGenerationBits = 7;
constexpr std::uint32_t kKindMask = (1u << kKindBits) - 1;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
constexpr std::size_t kChunkSize = 4096;
constexpr std::size_t kMaxSlots = std::size_t(1) << kIndexBits;
constexpr std::size_t kMaxChunks = kMaxSlots / kChunkSize;
static_assert(kKindBits + kIndexBits + kGenerationBits == 31);

struct SlotInfo
{
    std::uint8_t kind = 0; // GCHandleKind; 0 when free
    std::uint8_t generation = 0;
    std::uint32_t nextFree = 0;
};

struct HandleTable
{
    std::mutex mutex;
    void** chunks[kMaxChunks] = {};
    std::vector<SlotInfo> info;
    std::uint32_t freeHead = UINT32_MAX;
    std::size_t liveCount = 0;

    void*& Slot(std::uint32_t index) { return chunks[index / kChunkSize][index % kChunkSize]; }
};

HandleTable& Table()
{
    static HandleTable* const table = new HandleTable; // outlives every handle owner
    return *table;
}

GCHandle MakeHandle(std::uint32_t index, std::uint8_t generation, GCHandleKind kind)
{
    return (static_cast<std::uint32_t>(generation) << (kKindBits + kIndexBits)) | (index << kKindBits) |
           static_cast<std::uint32_t>(kind);
}

// The slot index of a live handle, or UINT32_MAX for a stale or foreign value. Table lock held.
std::uint32_t LiveIndex(HandleTable& table, GCHandle handle)
{
    const std::uint32_t index = (handle >> kKindBits) & kIndexMask;
    const std::uint32_t generation = (handle >> (kKindBits + kIndexBits)) & kGenerationMask;
    if (index >= table.info.size() || (handle & 0x80000000u) != 0)
        return UINT32_MAX;
    const SlotInfo& info = table.info[index];
    if (info.kind == 0 || info.kind != (handle & kKindMask) || info.generation != generation)
        return UINT32_MAX;
    return index;
}

bool TakeSlot(HandleTable& table, std::uint32_t& index)
{
    if (table.freeHead != UINT32_MAX)
    {
        index = table.freeHead;
        table.freeHead = table.info[index].nextFree;
        return true;
    }
    if (table.info.size() >= kMaxSlots)
        return false;
    index = static_cast<std::uint32_t>(table.info.size());
    if (index % kChunkSize == 0)
    {
        void* chunk = GC_MALLOC_UNCOLLECTABLE(kChunkSize * sizeof(void*));
        if (chunk == nullptr)
            return false;
        table.chunks[index / kChunkSize] = static_cast<void**>(chunk);
    }
    table.info.emplace_back();
    return true;
}

GCHandle NewHandle(Object* object, GCHandleKind kind)
{
    detail::EnsureRuntimeInitialized();
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::uint32_t index;
    if (!TakeSlot(table, index))
    {
        detail::Log(LogLevel::kError, "GC handle table is full (%zu handles)", table.liveCount);
        return kInvalidGCHandle;
    }
    SlotInfo& info = table.info[index];
    info.kind = static_cast<std::uint8_t>(kind);
    void*& slot = table.Slot(index);
    if (kind == GCHandleKind::kWeak && object != nullptr)
    {
        slot = reinterpret_cast<void*>(GC_HIDE_POINTER(object));
        GC_general_register_disappearing_link(&slot, object);
    }
    else
        slot = kind == GCHandleKind::kWeak ? nullptr : object;
    ++table.liveCount;
    return MakeHandle(index, info.generation, kind);
}

void* RevealWeak(void* slotAddress)
{
    void* disguised = *static_cast<void**>(slotAddress);
    return disguised != nullptr ? GC_REVEAL_POINTER(reinterpret_cast<GC_hidden_pointer>(disguised)) : nullptr;
}
} // namespace

GCHandle GCHandleNew(Object* object, bool /*pinned: objects never move*/)
{
    return NewHandle(object, GCHandleKind::kStrong);
}

GCHandle GCHandleNewWeak(Object* object, bool /*trackResurrection: there are no finalizers yet*/)
{
    return NewHandle(object, GCHandleKind::kWeak);
}

Object* GCHandleGetTarget(GCHandle handle)
{
    if (handle == kInvalidGCHandle)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uint32_t index = LiveIndex(table, handle);
    if (index == UINT32_MAX)
    {
        detail::Log(LogLevel::kError, "GCHandleGetTarget: stale or invalid handle %u", handle);
        return nullptr;
    }
    void*& slot = table.Slot(index);
    if (table.info[index].kind == static_cast<std::uint8_t>(GCHandleKind::kWeak))
        return static_cast<Object*>(GC_call_with_alloc_lock(&RevealWeak, &slot));
    return static_cast<Object*>(slot);
}

GCHandleKind GCHandleGetKind(GCHandle handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uint32_t index = LiveIndex(table, handle);
    return index == UINT32_MAX ? GCHandleKind::kNone : static_cast<GCHandleKind>(table.info[index].kind);
}

bool GCHandleIsValid(GCHandle handle)
{
    return GCHandleGetKind(handle) != GCHandleKind::kNone;
}

void GCHandleFree(GCHandle handle)
{
    if (handle == kInvalidGCHandle)
        return;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uint32_t index = LiveIndex(table, handle);
    if (index == UINT32_MAX)
    {
        detail::Log(LogLevel::kError, "GCHandleFree: stale or invalid handle %u", handle);
        return;
    }
    SlotInfo& info = table.info[index];
    void*& slot = table.Slot(index);
    // A weak slot's link must go before the slot is reused, or the collector would later clear
    // whatever the next owner stores there.
    if (info.kind == static_cast<std::uint8_t>(GCHandleKind::kWeak))
        GC_unregister_disappearing_link(&slot);
    slot = nullptr;
    info.kind = 0;
    info.generation = static_cast<std::uint8_t>((info.generation + 1) & kGenerationMask);
    info.nextFree = table.freeHead;
    table.freeHead = index;
    --table.liveCount;
}

std::size_t GCHandleCount()
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.liveCount;
}
} // namespace scripting
