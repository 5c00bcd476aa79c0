/*
 * Keeps a record of each stage's buffer slots, and packs the constant buffers of the current
 * programs into blocks of scratch memory that are bound through those slots. Add or Rebind marks a
 * block for layout, the next write or bind lays it out, and binding makes it Bound. A later write
 * to a bound block moves the whole block to new bytes and asks for a new bind. Bindings can stay
 * pending in the dirty ranges, so MetalFlushBufferBindings has to run before the draw or dispatch
 * that needs them.
 */
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

namespace
{
// Scratch is requested in whole multiples of this, so a small block can be copied many times
// before it needs another range: a 1 KiB block fits 256 times.
constexpr uint32_t kRegionSize = 0x40000; // 256 KiB
constexpr uint32_t kSliceAlignment = 64;

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    // Takes any nonzero multiple, not only powers of two: 65 with multiple 64 gives 128. Zero
    // stays zero, and value + multiple - 1 has to fit in 32 bits.
    return (value + multiple - 1) / multiple * multiple;
}

// Issues one stage's dirty slots on its encoder.
void FlushStage(MetalBufferBindings& b, MetalCommandState& commands, int stage)
{
    MetalBufferRange& offsets = b.offsetDirty[stage];
    MetalBufferRange& buffers = b.bufferDirty[stage];
    if (offsets.Empty() && buffers.Empty())
        return;
    // An empty range holds -1, which would win the min, so each side falls back to the other. The
    // max below needs no such care because -1 loses there.
    const int first = std::min(offsets.Empty() ? buffers.first : offsets.first,
                               buffers.Empty() ? offsets.first : buffers.first);
    const int last = std::max(offsets.last, buffers.last);
    mtl::RenderCommandEncoder render = commands.renderEncoder;
    mtl::ComputeCommandEncoder compute =
        stage == 0 ? MetalCurrentComputeEncoder(commands) : mtl::ComputeCommandEncoder();
    // The offset-only call keeps whatever buffer the encoder already has in the slot, so it is
    // valid only while no buffer in the stage is dirty.
    const bool offsetOnly =
        first == last && buffers.Empty() && GetGraphicsCapsMetal().hasSetVertexBufferOffset;
    if (offsetOnly)
    {
        const size_t offset = b.offsets[stage][first];
        if (stage == 0)
            compute.setBufferOffset(offset, uint32_t(first));
        else if (stage == 1)
            render.setVertexBufferOffset(offset, uint32_t(first));
        else
            render.setFragmentBufferOffset(offset, uint32_t(first));
    }
    else if (first == last)
    {
        const mtl::Buffer& buffer = b.buffers[stage][first];
        const size_t offset = b.offsets[stage][first];
        if (stage == 0)
            compute.setBuffer(buffer, offset, uint32_t(first));
        else if (stage == 1)
            render.setVertexBuffer(buffer, offset, uint32_t(first));
        else
            render.setFragmentBuffer(buffer, offset, uint32_t(first));
    }
    else
    {
        // The range also covers clean slots in between: dirty slots 2 and 5 give {2, 4}, which
        // sends 3 and 4 again with their recorded values.
        const mtl::Range range{uint32_t(first), uint32_t(last - first + 1)};
        if (stage == 0)
            compute.setBuffers(&b.buffers[stage][first], &b.offsets[stage][first], range);
        else if (stage == 1)
            render.setVertexBuffers(&b.buffers[stage][first], &b.offsets[stage][first], range);
        else
            render.setFragmentBuffers(&b.buffers[stage][first], &b.offsets[stage][first], range);
    }
    // Both are references into the bindings, so this clears the stage's real ranges; otherwise the
    // next flush would send the same slots again.
    offsets = MetalBufferRange();
    buffers = MetalBufferRange();
}
} // namespace

// ---- Buffer bindings ----

void MetalBufferBindings::MarkAllDirty(int stage)
{
    for (int i = 0; i < kMetalBufferSlots; ++i)
        if (buffers[stage][i])
        {
            bufferDirty[stage].Add(i);
            offsetDirty[stage].Add(i);
        }
}

// Only the record is cleared; nothing is sent to an encoder.
void MetalBufferBindings::Reset()
{
    for (int s = 0; s < kMetalBufferStages; ++s)
    {
        for (int i = 0; i < kMetalBufferSlots; ++i)
        {
            buffers[s][i] = mtl::Buffer();
            offsets[s][i] = 0;
        }
        bufferDirty[s] = offsetDirty[s] = MetalBufferRange();
    }
}

void MetalBindBuffer(MetalBufferBindings& b, MetalCommandState& commands, int stage, int slot,
                     const mtl::Buffer& buffer, size_t offset, bool flushNow)
{
    if (stage < 0 || stage >= kMetalBufferStages || slot < 0 || slot >= kMetalBufferSlots)
        return;
    // A new buffer dirties both ranges even if the offset is equal, because buffer and offset are
    // set together.
    if (b.buffers[stage][slot] != buffer)
    {
        b.buffers[stage][slot] = buffer;
        b.bufferDirty[stage].Add(slot);
        b.offsets[stage][slot] = offset;
        b.offsetDirty[stage].Add(slot);
    }
    else if (b.offsets[stage][slot] != offset)
    {
        b.offsets[stage][slot] = offset;
        b.offsetDirty[stage].Add(slot);
        // With a buffer change still pending, the offset waits for that flush, so both go out in
        // one call.
        if (b.bufferDirty[stage].Empty() || flushNow)
            FlushStage(b, commands, stage);
        return;
    }
    if (flushNow)
        FlushStage(b, commands, stage);
}

void MetalFlushBufferBindings(MetalBufferBindings& b, MetalCommandState& commands, int firstStage,
                              int lastStage)
{
    // Both ends are inclusive and clamped to the existing stages.
    for (int stage = std::max(firstStage, 0); stage <= lastStage && stage < kMetalBufferStages; ++stage)
        FlushStage(b, commands, stage);
}

// ---- Constant buffers ----

int MetalConstantBufferSet::Find(int32_t nameId, int32_t size) const
{
    // Name and size together form the key, so one name may have several records of different
    // sizes.
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].nameId == nameId && m_Records[i].size == size)
            return int(i);
    return -1;
}

int MetalConstantBufferSet::Add(int32_t nameId, int32_t size, MetalCBRole role, int stage, int bindSlot)
{
    const int found = Find(nameId, size);
    if (found >= 0)
    {
        if (stage >= 0 && stage < kMetalCBStages)
            m_Records[size_t(found)].bindSlot[stage] = bindSlot;
        return found;
    }
    MetalCBRecord record;
    record.nameId = nameId;
    record.size = std::max(size, 0);
    // DesignatedInBlock0 falls through to block 0 with the ordinary buffers; no role maps to
    // blocks 2 or 3.
    record.block = role == MetalCBRole::Shared ? 1 : role == MetalCBRole::Designated ? 4 : 0;
    if (stage >= 0 && stage < kMetalCBStages)
        record.bindSlot[stage] = bindSlot;
    const int index = int(m_Records.size());
    m_Records.push_back(record);
    if (role == MetalCBRole::Designated)
        m_Designated[m_Designated[0] < 0 ? 0 : 1] = index;
    else if (role == MetalCBRole::DesignatedInBlock0)
        m_Designated[2] = index;
    // The new record has no offset yet, so the whole block is laid out again. Layout does not
    // carry old bytes over, so data has to be written after the last Add.
    m_Blocks[record.block].state = MetalCBBlockState::LayoutNeeded;
    return index;
}

// Callers first advance start past the live region. If the block still fits behind it the range is
// kept, otherwise a new range begins at start 0. With length 1024, start 261120 still fits a
// 262144-byte range, but 262144 does not.
void MetalConstantBufferSet::EnsureCapacity(MetalCBBlock& block)
{
    if (block.buffer && block.capacity >= block.start + block.length)
        return;
    // An empty block counts as 1 byte and so still gets a full region; a length of 262145 takes
    // two regions, 524288 bytes.
    const uint32_t size = RoundUp(std::max(block.length, 1u), kRegionSize);
    MetalScratchAllocation allocation;
    uint8_t* memory = m_Scratch ? m_Scratch->Allocate(size, &allocation, kSliceAlignment) : nullptr;
    // If the allocation fails, the null buffer and base are what Write and BindRecord test before
    // using the block.
    block.buffer = memory ? allocation.buffer : mtl::Buffer();
    block.base = memory;
    block.bufferOffset = memory ? allocation.offset : 0;
    block.capacity = memory ? size : 0;
    block.start = 0;
    ++block.regionsMade;
}

void MetalConstantBufferSet::Layout(int index)
{
    MetalCBBlock& block = m_Blocks[index];
    // Steps past the live region first, since draws already encoded may still read it.
    block.start += block.length;
    block.length = 0;
    uint32_t running = 0;
    for (MetalCBRecord& r : m_Records)
        if (r.block == index)
        {
            // Each record takes at least one aligned slice: sizes 16, 100 and 0 get offsets 0, 64
            // and 192, and the block length becomes 256.
            r.offset = running;
            r.layoutSize = uint32_t(r.size);
            running += RoundUp(std::max<uint32_t>(uint32_t(r.size), 1u), kSliceAlignment);
        }
    block.length = running;
    EnsureCapacity(block);
    block.highWater = std::max(block.highWater, block.start + block.length);
    // Set even though no record bytes were written here, so that BindAllWritten binds the block at
    // its new offsets.
    block.state = MetalCBBlockState::Written;
}

bool MetalConstantBufferSet::Write(int index, uint32_t offset, const void* data, uint32_t length)
{
    if (index < 0 || size_t(index) >= m_Records.size() || data == nullptr)
        return false;
    const MetalCBRecord& record = m_Records[size_t(index)];
    MetalCBBlock& block = m_Blocks[record.block];
    if (block.state == MetalCBBlockState::Idle)
        return false;
    // Layout waits for the first write, so a run of Add calls costs one layout.
    if (block.state == MetalCBBlockState::LayoutNeeded)
        Layout(record.block);
    // The sum is made in 64 bits because a 32-bit one could wrap: 0xFFFFFFF0 + 32 would become 16
    // and pass the check.
    if (uint64_t(offset) + length > record.layoutSize || block.base == nullptr)
        return false; // outside the constant buffer (or no memory): nothing is written
    if (block.state == MetalCBBlockState::Bound || block.state == MetalCBBlockState::RebindNeeded)
    {
        const uint8_t* at = block.base + block.start + record.offset + offset;
        // Only writes of up to 64 bytes are compared; a longer one moves the block even if its
        // bytes are equal.
        if (length <= 64 && std::memcmp(at, data, length) == 0)
            return false;
        // Copy on write: the GPU may read the live region, so the block moves to a fresh one.
        const uint8_t* oldBase = block.base;
        const uint32_t oldStart = block.start;
        const mtl::Buffer oldBuffer = block.buffer; // keeps the old range's buffer alive for the copy
        block.start += block.length;
        EnsureCapacity(block);
        if (block.base == nullptr)
            return false;
        // All records share the block's start, so the whole block is copied, not just the slice
        // being written.
        std::memmove(block.base + block.start, oldBase + oldStart, block.length);
        block.highWater = std::max(block.highWater, block.start + block.length);
        // While the block is Written, further writes go in place; the next bind makes it Bound and
        // the next write copies again.
        block.state = MetalCBBlockState::Written;
    }
    uint8_t* destination = block.base + block.start + record.offset + offset;
    std::memcpy(destination, data, length);
    return true;
}

void MetalConstantBufferSet::UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data,
                                                  uint32_t length)
{
    if (data == nullptr)
        return;
    // An unknown name and size gives index -1, which Write refuses.
    Write(Find(nameId, size), 0, data, length);
}

void MetalConstantBufferSet::Rebind(const int32_t (*oldNew)[4], int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Each row is old name, old size, new name, new size. Rows apply in order, so a later row
        // can match what an earlier one produced. The record keeps its index and slots.
        const int found = Find(oldNew[i][0], oldNew[i][1]);
        if (found < 0)
            continue;
        MetalCBRecord& r = m_Records[size_t(found)];
        r.nameId = oldNew[i][2];
        r.size = oldNew[i][3];
        m_Blocks[r.block].state = MetalCBBlockState::LayoutNeeded;
    }
}

void MetalConstantBufferSet::BindRecord(const MetalCBRecord& record, MetalBufferBindings& bindings,
                                        MetalCommandState& commands)
{
    const MetalCBBlock& block = m_Blocks[record.block];
    if (!block.buffer)
        return;
    // Three parts add up: the range inside the buffer, the live region inside the range, and the
    // record inside the region.
    const size_t offset = block.bufferOffset + block.start + record.offset;
    for (int stage = 0; stage < kMetalBufferStages; ++stage)
        if (record.bindSlot[stage] >= 0)
            MetalBindBuffer(bindings, commands, stage, record.bindSlot[stage], block.buffer, offset, false);
}

// Sets the encoder directly, so MetalBufferBindings does not learn of these slots. Being const, it
// cannot lay a block out and skips those whose offsets are not settled.
void MetalConstantBufferSet::BindStageOnCompute(int stage, mtl::ComputeCommandEncoder& encoder) const
{
    if (stage < 0 || stage >= kMetalCBStages)
        return;
    for (const MetalCBRecord& r : m_Records)
    {
        const MetalCBBlock& block = m_Blocks[r.block];
        if (r.bindSlot[stage] < 0 || !block.buffer || block.state == MetalCBBlockState::Idle ||
            block.state == MetalCBBlockState::LayoutNeeded)
            continue;
        encoder.setBuffer(block.buffer, block.bufferOffset + block.start + r.offset,
                          uint32_t(r.bindSlot[stage]));
    }
}

void MetalConstantBufferSet::BindAllWritten(MetalBufferBindings& bindings, MetalCommandState& commands)
{
    // A block whose buffers were added but never written is laid out too: its programs read it.
    for (int b = 0; b < kMetalCBBlocks; ++b)
        if (m_Blocks[b].state == MetalCBBlockState::LayoutNeeded)
            Layout(b);
    for (const MetalCBRecord& r : m_Records)
    {
        const MetalCBBlockState state = m_Blocks[r.block].state;
        if (state == MetalCBBlockState::Written || state == MetalCBBlockState::RebindNeeded)
            BindRecord(r, bindings, commands);
    }
    // States change only after all records are bound; changing them in the loop above would skip a
    // block's second record.
    for (MetalCBBlock& block : m_Blocks)
        if (block.state != MetalCBBlockState::Idle)
            block.state = MetalCBBlockState::Bound;
}

void MetalConstantBufferSet::BindDesignated(MetalBufferBindings& bindings, MetalCommandState& commands)
{
    MetalCBBlock& block = m_Blocks[4];
    if (block.state == MetalCBBlockState::Idle || block.state == MetalCBBlockState::Bound)
        return;
    if (block.state == MetalCBBlockState::LayoutNeeded)
        Layout(4);
    // Entry 2 is left out because its record lives in block 0, which BindAllWritten handles.
    for (int which = 0; which < 2; ++which)
        if (m_Designated[which] >= 0)
            BindRecord(m_Records[size_t(m_Designated[which])], bindings, commands);
    block.state = MetalCBBlockState::Bound;
}

void MetalConstantBufferSet::ClearRecords()
{
    m_Records.clear();
    m_Designated[0] = m_Designated[1] = m_Designated[2] = -1;
    for (MetalCBBlock& block : m_Blocks)
    {
        // The range itself is kept, so the next layout continues behind the old bytes. All record
        // indices handed out earlier become invalid.
        block.start += block.length;
        block.length = 0;
        if (block.state != MetalCBBlockState::Idle)
            block.state = MetalCBBlockState::Idle;
    }
}

void MetalConstantBufferSet::FrameBegin()
{
    ClearRecords();
    for (int b = 0; b < kMetalCBBlocks; ++b)
    {
        MetalCBBlock& block = m_Blocks[b];
        block.regionsMade = 0;
        // These blocks give up their range and take a new one when needed; block 3 keeps its own.
        if (b == 1 || b == 2 || b == 0 || b == 4)
        {
            block.buffer = mtl::Buffer();
            block.base = nullptr;
            block.capacity = 0;
            block.start = block.length = 0;
        }
        block.state = MetalCBBlockState::Idle;
    }
    // Block 0 starts the frame with a fresh region.
    m_Blocks[0].length = kRegionSize;
    // The length is set to a full region only for this call, then cleared so that nothing counts
    // as live. Clearing regionsMade keeps this range out of the frame's count.
    EnsureCapacity(m_Blocks[0]);
    m_Blocks[0].length = 0;
    m_Blocks[0].regionsMade = 0;
}

void MetalConstantBufferSet::CommandBufferCommitted()
{
    for (MetalCBBlock& block : m_Blocks)
        block.highWater = 0;
}

void MetalConstantBufferSet::InvalidateState()
{
    // The bytes remain valid and only the bindings are repeated. Blocks in the other non-idle
    // states get bound anyway.
    for (MetalCBBlock& block : m_Blocks)
        if (block.state == MetalCBBlockState::Bound)
            block.state = MetalCBBlockState::RebindNeeded;
}

const uint8_t* MetalConstantBufferSet::RecordBytes(int index) const
{
    if (index < 0 || size_t(index) >= m_Records.size())
        return nullptr;
    const MetalCBRecord& r = m_Records[size_t(index)];
    const MetalCBBlock& block = m_Blocks[r.block];
    // The address goes stale once a layout or a copying write moves the block, so fetch it again
    // after either.
    return block.base ? block.base + block.start + r.offset : nullptr;
}
