/*
 * Creates and frees atlas records, returns a system's users and textures on destruction, and flags
 * both slots of its record once output is committed. The destructor lowers the user count but does
 * not free the record.
 */
#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"

AtlasRecord* CreateAtlasRecord()
{
    void* memory =
        AllocateWithLabel(sizeof(AtlasRecord), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    AtlasRecord* record = new (memory) AtlasRecord();
    record->users.store(1, std::memory_order_seq_cst);
    record->holds.store(1, std::memory_order_seq_cst);
    // A new record is handed out with one user and no holds.
    record->holds.fetch_sub(1, std::memory_order_seq_cst);
    return record;
}

void FreeAtlasRecord(AtlasRecord* record)
{
    if (record == nullptr)
        return;
    // Placement new built the record, so its destructor is called by hand before the memory
    // returns under the same label.
    record->~AtlasRecord();
    FreeWithLabel(record, kMemGI);
}

AtlasedSystem::~AtlasedSystem()
{
    for (DurezGPUTexture*& texture : outputTextures)
    {
        // Counted per entry, even when the entry holds no texture.
        if (atlasRecord != nullptr)
            atlasRecord->users.fetch_sub(1, std::memory_order_seq_cst);
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void AtlasedSystem::OnOutputCommitted()
{
    if (atlasRecord == nullptr)
        return;
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        atlasRecord->pendingApply[slot].store(1, std::memory_order_relaxed);
        atlasRecord->updated[slot].store(1, std::memory_order_relaxed);
    }
}
