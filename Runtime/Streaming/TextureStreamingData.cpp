/*
 * Keeps the textures, renderers and texture slots that the main thread registers, and sizes and
 * copies the arrays that hold the streaming job's results. A renderer owns at most one contiguous
 * block in a shared slot pool, and slots name textures by index, so texture indices stay fixed
 * while a renderer's index can change on removal. Freed texture records and small freed blocks are
 * chained through their own fields. Before changing a shared record, the caller swaps in a copy
 * through the two functions at the end.
 */
#include "Runtime/Streaming/TextureStreamingData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"

void ComputeStreamingLevelSizes(int width, int height, TextureFormat format, int64_t (&sizes)[kStreamingLevelCount])
{
    int64_t total = 0;
    // Runs from the smallest mip up, so that one running sum yields the total for each level.
    for (int level = kStreamingMaxLevel; level >= 0; --level)
    {
        // A side shifted down to 0 is held at 1: a 4 x 2 texture is 2 x 1 at level 1 and 1 x 1 at
        // levels 2 to 8, and each of those seven still adds its bytes.
        const int w = std::max(1, width >> level);
        const int h = std::max(1, height >> level);
        total += int64_t(ComputeImageSize(w, h, format));
        sizes[level] = total;
    }
}

// ---- TextureStreamingData ----

TextureStreamingData::TextureStreamingData()
    : m_Textures(kMemTextureStreaming), m_Renderers(kMemTextureStreaming), m_Slots(kMemTextureStreaming),
      m_InUse(kMemTextureStreaming)
{
    // -1 ends a list; 0 would name the pool's first slot.
    std::fill(std::begin(m_SlotFreeHeads), std::end(m_SlotFreeHeads), -1);
}

TextureStreamingData* TextureStreamingData::Create()
{
    return NEW_WITH_LABEL(TextureStreamingData, kMemTextureStreaming)();
}

TextureStreamingData* TextureStreamingData::Clone(bool compact) const
{
    TextureStreamingData* copy = Create();
    copy->m_Textures = m_Textures;
    copy->m_InUse = m_InUse;
    // The free chain runs through the copied texture records, so its head and count must go with
    // them.
    copy->m_FreeTextureHead = m_FreeTextureHead;
    copy->m_FreeTextureCount = m_FreeTextureCount;
    copy->m_Renderers = m_Renderers;
    if (!compact)
    {
        // The pool is copied with its holes, because the free lists link through the freed slots
        // and their heads are positions in this layout.
        copy->m_Slots = m_Slots;
        std::copy(std::begin(m_SlotFreeHeads), std::end(m_SlotFreeHeads), copy->m_SlotFreeHeads);
        copy->m_UsedSlots = m_UsedSlots;
        copy->m_FreedSlots = m_FreedSlots;
        return copy;
    }
    // Every renderer's block again, one after the other.
    copy->m_Slots.reserve(m_UsedSlots);
    for (StreamingRendererRecord& renderer : copy->m_Renderers)
    {
        const uint32_t count = renderer.GetSlotCount();
        if (renderer.firstSlot < 0 || count == 0)
        {
            renderer.firstSlot = -1;
            continue;
        }
        // With blocks of 3 slots at 0 and 2 slots at 5, the second renderer's firstSlot becomes 3.
        const int32_t first = int32_t(copy->m_Slots.size());
        copy->m_Slots.insert(copy->m_Slots.end(), m_Slots.data() + renderer.firstSlot,
                             m_Slots.data() + renderer.firstSlot + count);
        renderer.firstSlot = first;
    }
    // The new pool has no holes, so the freed count and list heads keep their constructor values.
    copy->m_UsedSlots = copy->m_Slots.size();
    return copy;
}

int TextureStreamingData::AddTexture(int width, int height, TextureFormat format, int priority, int initialLevel)
{
    StreamingTextureRecord record;
    record.texelCount = float(width) * float(height);
    record.priority = int8_t(std::clamp(priority, -128, 127));
    record.SetRequestedLevel(initialLevel);
    record.SetLoadedLevel(initialLevel);
    ComputeStreamingLevelSizes(width, height, format, record.levelSizes);
    if (m_FreeTextureHead >= 0)
    {
        const int index = m_FreeTextureHead;
        // The next free index must be read before the new record overwrites levelSizes[0], where
        // it is stored.
        m_FreeTextureHead = int32_t(m_Textures[size_t(index)].levelSizes[0]);
        --m_FreeTextureCount;
        m_Textures[size_t(index)] = record;
        m_InUse[size_t(index)] = 1;
        return index;
    }
    m_Textures.push_back(record);
    m_InUse.push_back(1);
    return int(m_Textures.size()) - 1;
}

void TextureStreamingData::FreeTexture(int index)
{
    // Freeing a free record again would link it to itself and make the chain endless, so that call
    // is ignored.
    if (index < 0 || index >= GetTextureCount() || m_Textures[size_t(index)].IsFree())
        return;
    StreamingTextureRecord& record = m_Textures[size_t(index)];
    record = StreamingTextureRecord();
    // Last freed is first reused: after freeing 2 and then 5, the head is 5, which links to 2, and
    // the next AddTexture answers 5.
    record.levelSizes[0] = m_FreeTextureHead;
    m_FreeTextureHead = index;
    ++m_FreeTextureCount;
    m_InUse[size_t(index)] = 0;
}

void TextureStreamingData::RefreshInUse()
{
    m_InUse.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
        m_InUse[i] = m_Textures[i].IsFree() ? 0 : 1;
}

int TextureStreamingData::AddRenderer()
{
    m_Renderers.push_back(StreamingRendererRecord());
    return int(m_Renderers.size()) - 1;
}

int TextureStreamingData::RemoveRenderer(int index)
{
    if (index < 0 || index >= GetRendererCount())
        return index;
    StreamingRendererRecord& removed = m_Renderers[size_t(index)];
    // The block has to be freed first, since the move below overwrites the only record of where it
    // lies.
    FreeBlock(removed.firstSlot, removed.GetSlotCount());
    const int last = GetRendererCount() - 1;
    if (index != last)
        removed = m_Renderers[size_t(last)];
    m_Renderers.pop_back();
    return last;
}

// The index is not checked and must be valid. The slots must not point into this record's own
// pool: freeing overwrites a slot there and growing can move the storage.
void TextureStreamingData::SetRendererSlots(int index, const StreamingSlot* slots, uint32_t count)
{
    StreamingRendererRecord& renderer = m_Renderers[size_t(index)];
    // Freeing before allocating lets a renderer that keeps its slot count, if below 32, get the
    // same block straight back.
    FreeBlock(renderer.firstSlot, renderer.GetSlotCount());
    count = std::min(count, kStreamingRendererSlotCountMask);
    renderer.firstSlot = count == 0 ? -1 : AllocateBlock(count);
    // After a failed allocation the count must be 0 too, so that the flags never promise slots
    // that firstSlot does not have.
    if (renderer.firstSlot < 0)
        count = 0;
    renderer.flags = (renderer.flags & ~kStreamingRendererSlotCountMask) | count;
    if (count != 0)
        std::copy(slots, slots + count, m_Slots.data() + renderer.firstSlot);
}

int32_t TextureStreamingData::AllocateBlock(uint32_t count)
{
    // Only a block of exactly this size is reused; larger ones are not split.
    if (count < uint32_t(kStreamingSlotFreeLists) && m_SlotFreeHeads[count] >= 0)
    {
        const int32_t first = m_SlotFreeHeads[count];
        m_SlotFreeHeads[count] = m_Slots[size_t(first)].textureIndex;
        m_FreedSlots -= count;
        m_UsedSlots += count;
        return first;
    }
    const size_t first = m_Slots.size();
    if (first + count > size_t(INT32_MAX) || !m_Slots.resize(first + count))
    {
        ErrorString("Texture streaming: the renderer slot pool cannot grow; the renderer's textures are not streamed");
        return -1;
    }
    m_UsedSlots += count;
    return int32_t(first);
}

// Used plus freed slots equal the pool size. Blocks of 32 slots or more are only counted as freed,
// and their space returns when Clone compacts.
void TextureStreamingData::FreeBlock(int32_t first, uint32_t count)
{
    if (first < 0 || count == 0)
        return;
    m_UsedSlots -= count;
    m_FreedSlots += count;
    if (count < uint32_t(kStreamingSlotFreeLists))
    {
        m_Slots[size_t(first)].textureIndex = m_SlotFreeHeads[count];
        m_SlotFreeHeads[count] = first;
    }
}

// ---- TextureStreamingResults ----

TextureStreamingResults::TextureStreamingResults()
    : batchValues(kMemTextureStreaming), entries(kMemTextureStreaming), sortedOrder(kMemTextureStreaming),
      changeList(kMemTextureStreaming)
{
}

TextureStreamingResults* TextureStreamingResults::Create()
{
    return NEW_WITH_LABEL(TextureStreamingResults, kMemTextureStreaming)();
}

TextureStreamingResults* TextureStreamingResults::Clone() const
{
    TextureStreamingResults* copy = Create();
    copy->maxLevelReduction = maxLevelReduction;
    copy->masterTextureLimit = masterTextureLimit;
    copy->batchValues = batchValues;
    copy->entries = entries;
    copy->sortedOrder = sortedOrder;
    copy->changeList = changeList;
    copy->changeCount = changeCount;
    copy->renderersPerBatch = renderersPerBatch;
    copy->batchCount = batchCount;
    copy->rendererCount = rendererCount;
    return copy;
}

void TextureStreamingResults::Prepare(int textureCount, int rendererCount_, int renderersPerBatch_,
                                      int changeCapacity, uint8_t startLevel)
{
    rendererCount = std::max(0, rendererCount_);
    renderersPerBatch = std::max(1, renderersPerBatch_);
    // Rounds up in 64 bits so the sum cannot overflow: 1025 renderers at 512 per batch give 3
    // batches, and none still give 1.
    batchCount = std::max(1, int((int64_t(rendererCount) + renderersPerBatch - 1) / renderersPerBatch));
    const size_t textures = size_t(std::max(0, textureCount));
    if (batchValues.size() != size_t(batchCount))
        batchValues.resize(size_t(batchCount));
    // Textures new to a batch start unseen; the others keep their values until the batch runs again.
    for (StreamingBatchValues& values : batchValues)
    {
        const size_t old = values.size();
        values.distanceSq.resize(textures);
        values.level.resize(textures);
        for (size_t i = old; i < textures; ++i)
        {
            // Infinity and the start level leave the merge's minimum unchanged until the batch
            // runs.
            values.distanceSq[i] = __builtin_huge_valf();
            values.level[i] = startLevel;
        }
    }
    entries.resize(textures);
    sortedOrder.resize(textures);
    // A texture is listed at most once, so more capacity than textures is never needed.
    changeList.resize(size_t(std::clamp(changeCapacity, 0, int(textures))));
    changeCount = std::min(changeCount, int(changeList.size()));
}

namespace
{
template <class T>
void ShrinkIfSparse(dynamic_array<T>& array, float fraction)
{
    // At a fraction of 0.5, capacity 1000 with 300 elements is copied (700 > 500), while 600
    // elements stay.
    if (float(array.capacity() - array.size()) > fraction * float(array.capacity()))
    {
        dynamic_array<T> fitted(array);
        array.swap(fitted);
    }
}
} // namespace

void TextureStreamingResults::CompactIfSparse(float fraction)
{
    for (StreamingBatchValues& values : batchValues)
    {
        ShrinkIfSparse(values.distanceSq, fraction);
        ShrinkIfSparse(values.level, fraction);
    }
    ShrinkIfSparse(entries, fraction);
    ShrinkIfSparse(sortedOrder, fraction);
}

void TextureStreamingResults::ResetLevels(uint8_t level)
{
    for (StreamingResultEntry& entry : entries)
        entry.wantedLevel = entry.budgetedLevel = level;
}

void MakeStreamingDataUnique(TextureStreamingData*& record, bool compact)
{
    if (record->GetRefCount() == 1 && !compact)
        return;
    // The clone comes before Release, which may destroy the old record. The caller's reference
    // moves to the copy, so pointers taken from the old record must be fetched again.
    TextureStreamingData* copy = record->Clone(compact);
    record->Release();
    record = copy;
}

void MakeStreamingResultsUnique(TextureStreamingResults*& record)
{
    if (record->GetRefCount() == 1)
        return;
    TextureStreamingResults* copy = record->Clone();
    record->Release();
    record = copy;
}
