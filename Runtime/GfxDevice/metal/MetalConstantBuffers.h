#pragma once
// The Metal device's buffer bindings and constant buffers.
//
// MetalBufferBindings: per stage (0 compute, 1 vertex, 2 fragment) 31 slots of buffer and offset
// with dirty ranges; a flush issues each stage's dirty slots with the fewest encoder calls (an
// offset-only call for one slot whose buffer did not change, one range call for several slots).
//
// MetalConstantBufferSet: every constant buffer of the current programs lives in a 64-byte-aligned
// slice of a few blocks of general scratch memory (block 0 ordinary buffers, 1 shared ones, 4 the
// designated per-draw pair) and is bound as a buffer at an offset. A write into a block the GPU may
// already read goes to a fresh copy of the whole block (copy on write), so a frame never waits and a
// draw already encoded keeps the values it was given.
//
// Thread: the thread that executes device commands.

#include <cstdint>
#include <vector>

#include "Metal/Metal.h"

struct MetalCommandState;
class MetalScratchBuffer;

inline constexpr int kMetalBufferSlots = 31;
inline constexpr int kMetalBufferStages = 3;

struct MetalBufferRange
{
    int32_t first = -1;
    int32_t last = -1;
    void Add(int slot)
    {
        first = first < 0 ? slot : (slot < first ? slot : first);
        last = slot > last ? slot : last;
    }
    bool Empty() const { return first < 0; }
};

struct MetalBufferBindings
{
    mtl::Buffer buffers[kMetalBufferStages][kMetalBufferSlots];
    size_t offsets[kMetalBufferStages][kMetalBufferSlots] = {};
    MetalBufferRange bufferDirty[kMetalBufferStages];
    MetalBufferRange offsetDirty[kMetalBufferStages];
    // Marks every bound slot dirty (a new encoder needs them all again).
    void MarkAllDirty(int stage);
    void Reset();
};

// Records one binding (slots outside 0..30 are refused by the caller); flushes the stage at once
// when `flushNow` is set, or when only the offset changed and the buffer range is clean.
void MetalBindBuffer(MetalBufferBindings& bindings, MetalCommandState& commands, int stage, int slot,
                     const mtl::Buffer& buffer, size_t offset, bool flushNow);
void MetalFlushBufferBindings(MetalBufferBindings& bindings, MetalCommandState& commands, int firstStage,
                              int lastStage);

enum class MetalCBBlockState : uint8_t
{
    Idle = 0,
    LayoutNeeded = 1,
    Written = 2,
    Bound = 3,
    RebindNeeded = 4,
};

struct MetalCBBlock
{
    mtl::Buffer buffer;
    uint8_t* base = nullptr; // the scratch range's first byte
    size_t bufferOffset = 0; // the range's offset inside `buffer`
    uint32_t capacity = 0;
    uint32_t highWater = 0;
    uint32_t start = 0; // the live region inside the range
    uint32_t length = 0;
    MetalCBBlockState state = MetalCBBlockState::Idle;
    uint32_t regionsMade = 0; // fresh regions since the frame began (tests)
};

inline constexpr int kMetalCBStages = 6; // compute, vertex, fragment and three further stages
inline constexpr int kMetalCBBlocks = 5;

struct MetalCBRecord
{
    int32_t nameId = 0;
    int32_t size = 0;
    int32_t block = 0;
    uint32_t layoutSize = 0;
    uint32_t offset = 0;
    int32_t bindSlot[kMetalCBStages] = {-1, -1, -1, -1, -1, -1};
};

enum class MetalCBRole
{
    Ordinary,
    Shared,
    Designated, // the per-draw pair in block 4
    DesignatedInBlock0,
};

class MetalConstantBufferSet
{
public:
    explicit MetalConstantBufferSet(MetalScratchBuffer* scratch) : m_Scratch(scratch) {}

    // The record's index; an existing (name, size) only gains the stage's slot.
    int Add(int32_t nameId, int32_t size, MetalCBRole role, int stage, int bindSlot);
    int Find(int32_t nameId, int32_t size) const;
    // True when the bytes changed (false for an idle block or an unchanged small write to a bound one).
    bool Write(int record, uint32_t offset, const void* data, uint32_t length);
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data, uint32_t length);
    void Rebind(const int32_t (*oldNew)[4], int count);
    // Binds every record whose block was written or needs a rebind; those blocks become bound.
    void BindAllWritten(MetalBufferBindings& bindings, MetalCommandState& commands);
    void BindDesignated(MetalBufferBindings& bindings, MetalCommandState& commands);
    // Sets every written record that `stage` (of the six) uses on `encoder` at its slot for that
    // stage: a vertex program's patch kernel reads the vertex stage's constant buffers this way.
    void BindStageOnCompute(int stage, mtl::ComputeCommandEncoder& encoder) const;
    void ClearRecords();
    void FrameBegin();
    void CommandBufferCommitted();
    void InvalidateState();

    const std::vector<MetalCBRecord>& Records() const { return m_Records; }
    const MetalCBBlock& Block(int index) const { return m_Blocks[index]; }
    // The CPU address of a record's bytes (null while its block has no region).
    const uint8_t* RecordBytes(int record) const;
    int DesignatedRecord(int which) const { return m_Designated[which]; }

private:
    void Layout(int block);
    void EnsureCapacity(MetalCBBlock& block);
    void BindRecord(const MetalCBRecord& record, MetalBufferBindings& bindings, MetalCommandState& commands);

    MetalScratchBuffer* m_Scratch = nullptr;
    MetalCBBlock m_Blocks[kMetalCBBlocks];
    std::vector<MetalCBRecord> m_Records;
    int m_Designated[3] = {-1, -1, -1};
};
