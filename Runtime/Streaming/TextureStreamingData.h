#pragma once
// The two records mip streaming keeps its bookkeeping in. TextureStreamingData holds what the main
// thread registers (textures, renderers and the renderers' texture slots); TextureStreamingResults
// holds what the streaming job computes (per batch and per texture levels, the sorted order, the
// change list). Both are reference counted with an atomic count so that the job can read a stable
// snapshot while the main thread keeps registering: the main thread makes a record unique (a copy
// when anyone else holds it) before every change, and whoever drops the last reference destroys it.
//
// Level numbers: 0 is the full-size mip; level L means mips 0 ... L-1 are not resident. The memory
// model covers levels 0 to 8.
//
// Threads: the records themselves are not locked. A record with more than one reference is read
// only; the holder of the only reference may change it.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kStreamingLevelCount = 9;
inline constexpr int kStreamingMaxLevel = kStreamingLevelCount - 1;
inline constexpr int kStreamingNoLevel = -1;
// Freed slot blocks smaller than this go to a free list of their size.
inline constexpr int kStreamingSlotFreeLists = 32;
inline constexpr int kStreamingDefaultRenderersPerBatch = 512;

inline constexpr uint32_t kStreamingRendererActive = 1u << 31;
inline constexpr uint32_t kStreamingRendererRebuild = 1u << 30;
inline constexpr uint32_t kStreamingRendererSlotCountMask = (1u << 30) - 1;

// One streamed texture. A free record has texel count -1 and keeps the next free index in
// levelSizes[0]. Level sizes are 64-bit: the largest texture's chain does not fit 32 bits.
struct StreamingTextureRecord
{
    float texelCount = -1.0f;
    int8_t priority = 0;
    // Bits 0-6 requested level, bits 7-13 loaded level, each a signed 7-bit value (-1 none).
    uint16_t levels = 0;
    int64_t levelSizes[kStreamingLevelCount] = {};

    bool IsFree() const { return texelCount < 0.0f; }
    int GetRequestedLevel() const { return DecodeLevel(levels & 0x7F); }
    int GetLoadedLevel() const { return DecodeLevel((levels >> 7) & 0x7F); }
    void SetRequestedLevel(int level) { levels = uint16_t((levels & ~0x7Fu) | EncodeLevel(level)); }
    void SetLoadedLevel(int level) { levels = uint16_t((levels & ~(0x7Fu << 7)) | (EncodeLevel(level) << 7)); }
    bool HasRequestInFlight() const { return GetRequestedLevel() != GetLoadedLevel(); }
    // Bytes at a level; no level (or one past the model) counts as the full size and the last level.
    int64_t SizeAt(int level) const
    {
        return levelSizes[level < 0 ? 0 : (level > kStreamingMaxLevel ? kStreamingMaxLevel : level)];
    }

    static int DecodeLevel(unsigned bits) { return (bits & 0x40) != 0 ? int(bits) - 128 : int(bits); }
    static unsigned EncodeLevel(int level) { return unsigned(level) & 0x7Fu; }
};

struct StreamingRendererRecord
{
    AABB bounds;
    int32_t firstSlot = -1;
    uint32_t flags = 0; // kStreamingRendererActive, kStreamingRendererRebuild, slot count

    uint32_t GetSlotCount() const { return flags & kStreamingRendererSlotCountMask; }
    bool IsActive() const { return (flags & kStreamingRendererActive) != 0; }
};

struct StreamingSlot
{
    int32_t textureIndex = -1;
    float metric = 1.0f; // texel density of the texture on the renderer
};

// The atomic reference count both records share; the holder whose release is the last destroys the
// record and frees it under the texture-streaming label.
template <class T>
class StreamingSharedRecord
{
public:
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        T* self = static_cast<T*>(this);
        self->~T();
        FreeWithLabel(self, kMemTextureStreaming);
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

protected:
    StreamingSharedRecord() = default;
    ~StreamingSharedRecord() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};

// The bytes of mips L ... 8 for every L, each mip at least 1 x 1.
void ComputeStreamingLevelSizes(int width, int height, TextureFormat format, int64_t (&sizes)[kStreamingLevelCount]);

class TextureStreamingData : public StreamingSharedRecord<TextureStreamingData>
{
public:
    static TextureStreamingData* Create();
    // The copy a change needs while the record is shared; compacting rebuilds the slot pool without
    // holes.
    TextureStreamingData* Clone(bool compact) const;

    // ---- Textures ----
    int AddTexture(int width, int height, TextureFormat format, int priority, int initialLevel);
    void FreeTexture(int index);
    int GetTextureCount() const { return int(m_Textures.size()); }
    int GetFreeTextureCount() const { return m_FreeTextureCount; }
    StreamingTextureRecord& GetTexture(int index) { return m_Textures[size_t(index)]; }
    const StreamingTextureRecord& GetTexture(int index) const { return m_Textures[size_t(index)]; }
    bool IsTextureInUse(int index) const { return m_InUse[size_t(index)] != 0; }
    // Refreshes the in-use byte of every record (before each job).
    void RefreshInUse();

    // ---- Renderers ----
    int AddRenderer();
    // Frees the renderer's slot block and moves the last record into its place; answers the index the
    // moved record had (the removed index itself when it was the last).
    int RemoveRenderer(int index);
    int GetRendererCount() const { return int(m_Renderers.size()); }
    StreamingRendererRecord& GetRenderer(int index) { return m_Renderers[size_t(index)]; }
    const StreamingRendererRecord& GetRenderer(int index) const { return m_Renderers[size_t(index)]; }
    // Replaces the renderer's texture slots.
    void SetRendererSlots(int index, const StreamingSlot* slots, uint32_t count);
    const StreamingSlot* GetSlots(const StreamingRendererRecord& renderer) const
    {
        return renderer.firstSlot < 0 ? nullptr : m_Slots.data() + renderer.firstSlot;
    }

    // ---- Slot pool ----
    size_t GetSlotPoolSize() const { return m_Slots.size(); }
    size_t GetUsedSlotCount() const { return m_UsedSlots; }
    size_t GetFreedSlotCount() const { return m_FreedSlots; }
    // Whether more than `fraction` of the pool is freed.
    bool NeedsCompaction(float fraction) const { return float(m_FreedSlots) > fraction * float(m_Slots.size()); }

private:
    friend class StreamingSharedRecord<TextureStreamingData>;
    TextureStreamingData();
    ~TextureStreamingData() = default;
    int32_t AllocateBlock(uint32_t count);
    void FreeBlock(int32_t first, uint32_t count);

    dynamic_array<StreamingTextureRecord> m_Textures;
    dynamic_array<StreamingRendererRecord> m_Renderers;
    dynamic_array<StreamingSlot> m_Slots;
    int32_t m_SlotFreeHeads[kStreamingSlotFreeLists];
    size_t m_UsedSlots = 0;
    size_t m_FreedSlots = 0;
    dynamic_array<uint8_t> m_InUse;
    int32_t m_FreeTextureHead = -1;
    int m_FreeTextureCount = 0;
};

// One batch's value per texture (squared distance, level), kept as two arrays so that the merge over
// the batches runs in vector registers.
struct StreamingBatchValues
{
    dynamic_array<float> distanceSq{kMemTextureStreaming};
    dynamic_array<uint8_t> level{kMemTextureStreaming};

    size_t size() const { return level.size(); }
    void Fill(size_t count, float distance, uint8_t value)
    {
        distanceSq.resize(count);
        level.resize(count);
        std::fill(distanceSq.begin(), distanceSq.end(), distance);
        std::fill(level.begin(), level.end(), value);
    }
};

struct StreamingResultEntry
{
    float distanceSq = 0.0f;
    uint8_t wantedLevel = 0;
    uint8_t budgetedLevel = 0;
    uint32_t sortKey = 0;
};

class TextureStreamingResults : public StreamingSharedRecord<TextureStreamingResults>
{
public:
    static TextureStreamingResults* Create();
    TextureStreamingResults* Clone() const;

    // Sizes every array for the textures and renderers; new per-texture values start at startLevel.
    void Prepare(int textureCount, int rendererCount, int renderersPerBatch, int changeCapacity, uint8_t startLevel);
    // Gives back storage when more than `fraction` of it is unused.
    void CompactIfSparse(float fraction);
    // Every wanted and budgeted level back to level.
    void ResetLevels(uint8_t level);

    int maxLevelReduction = 0;
    int masterTextureLimit = 0;
    dynamic_array<StreamingBatchValues> batchValues;
    dynamic_array<StreamingResultEntry> entries;
    dynamic_array<int32_t> sortedOrder;
    dynamic_array<int32_t> changeList; // its size is the capacity
    int changeCount = 0;
    int renderersPerBatch = kStreamingDefaultRenderersPerBatch;
    int batchCount = 1;
    int rendererCount = 0;

private:
    friend class StreamingSharedRecord<TextureStreamingResults>;
    TextureStreamingResults();
    ~TextureStreamingResults() = default;
};

// Makes *record unique for a change: a copy replaces it when someone else holds it.
void MakeStreamingDataUnique(TextureStreamingData*& record, bool compact);
void MakeStreamingResultsUnique(TextureStreamingResults*& record);
