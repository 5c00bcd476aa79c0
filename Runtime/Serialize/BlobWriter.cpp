/*
 * Grows the caller's byte array by aligned blocks, zeroing the padding between them, and keeps the
 * open blocks on a stack whose back entry receives the writes. A parent block stores an offset
 * with WriteOffset, which works out where the next block will begin; the caller then opens that
 * block with the same alignment, and may later hand the offset's record to ShareIdentical to fold
 * the block away. A block's cursor counts from the block's start, while slots and targets count
 * from the first byte of the array. Positions are indexes, not pointers, so they stay valid when
 * the array's storage moves.
 */
#include "Runtime/Serialize/BlobWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The largest output the writer produces: 32-bit positions and the byte array's own limit.
constexpr size_t kOutputLimit = std::min(kBlobMaxSize, kDynamicArrayMaxSize);

// Clearing the lowest set bit leaves zero just for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// Zero would pass the bit test, so it is excluded first.
bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Needs a power-of-two alignment, since the mask clears the low bits: 13 rounded to 8 is 20 & ~7 =
// 16, and 16 stays 16.
size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool UsesWideOffsets(int32_t targetPlatform)
{
    for (int32_t platform : kBlobWideOffsetPlatforms)
    {
        if (platform == targetPlatform)
            return true;
    }
    return false;
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, uint32_t word, int32_t targetPlatform)
    : m_Word(word), m_Output(output), m_TargetPlatform(targetPlatform),
      m_WideOffsets(UsesWideOffsets(targetPlatform)), m_Blocks(kMemTempAlloc)
{
}

bool BlobWriter::BeginBlock(size_t size, const void* data, size_t alignment)
{
    // This must come before RoundUp, whose mask is meaningless for other alignments. Capping the
    // alignment as well bounds the sum inside RoundUp.
    if (!IsPowerOfTwo(alignment) || alignment > kOutputLimit)
    {
        ErrorStringMsg("Blob block alignment %zu is not a power of two", alignment);
        return false;
    }
    const size_t start = RoundUp(m_Output.size(), alignment);
    // The size is compared with the room left instead of being added to start, so a huge size
    // cannot wrap around. Testing start first keeps the subtraction from wrapping too.
    if (start > kOutputLimit || size > kOutputLimit - start)
    {
        ErrorStringMsg("Blob block of %zu bytes at %zu passes the largest blob size", size, start);
        return false;
    }
    const size_t before = m_Output.size();
    if (!m_Output.resize_uninitialized(start + size))
        return false;
    // With 13 bytes present, alignment 8 and size 12, the block starts at 16 and the 15 bytes from
    // 13 to 27 are cleared. Fields and gaps that are never written therefore read as zero.
    std::memset(m_Output.data() + before, 0, start + size - before); // the padding and the block
    BlobBlock block;
    block.start = static_cast<uint32_t>(start);
    block.data = data;
    block.size = static_cast<uint32_t>(size);
    if (!m_Blocks.push_back(block))
        return false;
    // The block that a preceding WriteOffset announced now exists.
    m_OffsetPending = false;
    return true;
}

// The cursor starts at size, so a later Write of one or more bytes into this block is refused. The
// source must not lie in the output array, because the resize may move that storage before the
// copy.
bool BlobWriter::BeginFilledBlock(const void* data, size_t size, size_t alignment)
{
    if (data == nullptr && size != 0)
    {
        ErrorString("Blob block filled from no data");
        return false;
    }
    if (!IsPowerOfTwo(alignment) || alignment > kOutputLimit)
    {
        ErrorStringMsg("Blob block alignment %zu is not a power of two", alignment);
        return false;
    }
    const size_t start = RoundUp(m_Output.size(), alignment);
    if (start > kOutputLimit || size > kOutputLimit - start)
    {
        ErrorStringMsg("Blob block of %zu bytes at %zu passes the largest blob size", size, start);
        return false;
    }
    const size_t before = m_Output.size();
    BlobBlock block;
    block.start = static_cast<uint32_t>(start);
    block.cursor = static_cast<uint32_t>(size);
    block.data = data;
    block.size = static_cast<uint32_t>(size);
    if (!m_Blocks.push_back(block))
        return false;
    if (!m_Output.resize_uninitialized(start + size))
    {
        // The block was pushed before the output grew, so it is taken off again to keep the
        // enclosing block the open one.
        m_Blocks.pop_back();
        return false;
    }
    std::memset(m_Output.data() + before, 0, start - before);
    if (size != 0)
        std::memcpy(m_Output.data() + start, data, size);
    m_OffsetPending = false;
    return true;
}

bool BlobWriter::EndBlock()
{
    if (m_Blocks.empty())
    {
        ErrorString("Blob block closed while none is open");
        return false;
    }
    // Just the bookkeeping entry goes; the bytes stay in the output. The enclosing block becomes
    // open again with its cursor where it was.
    m_Blocks.pop_back();
    return true;
}

bool BlobWriter::AlignCursor(size_t alignment)
{
    if (m_Blocks.empty())
    {
        ErrorString("Blob cursor aligned while no block is open");
        return false;
    }
    if (!IsPowerOfTwo(alignment) || alignment > kOutputLimit)
    {
        ErrorStringMsg("Blob cursor alignment %zu is not a power of two", alignment);
        return false;
    }
    BlobBlock& block = m_Blocks.back();
    // The absolute position is rounded, not the cursor, because a block may start at a less
    // aligned place. With start 20, cursor 2 and alignment 8 the position becomes 24 and the
    // cursor 4.
    const size_t position = RoundUp(size_t(block.start) + block.cursor, alignment);
    if (position - block.start > block.size)
    {
        ErrorStringMsg("Blob cursor aligned to %zu passes the end of its %u-byte block", alignment,
                       block.size);
        return false;
    }
    block.cursor = static_cast<uint32_t>(position - block.start);
    return true;
}

bool BlobWriter::Write(const void* data, size_t size, size_t alignment)
{
    // Kept so that a field that does not fit also undoes the alignment step. The 0 for an empty
    // stack is never used, since AlignCursor then fails.
    const uint32_t before = m_Blocks.empty() ? 0 : m_Blocks.back().cursor;
    if (!AlignCursor(alignment))
        return false;
    BlobBlock& block = m_Blocks.back();
    const size_t position = size_t(block.start) + block.cursor;
    // The cursor never passes the block's size, so the subtraction cannot wrap. The second test
    // covers an output that has become shorter than the open block, which is possible because
    // callers can reach the array themselves.
    if (size > size_t(block.size) - block.cursor || position + size > m_Output.size())
    {
        ErrorStringMsg("Blob field of %zu bytes at %zu passes the end of its %u-byte block", size, position,
                       block.size);
        block.cursor = before;
        return false;
    }
    if (size != 0)
        std::memcpy(m_Output.data() + position, data, size);
    block.cursor += static_cast<uint32_t>(size);
    return true;
}

// The slot must already be checked against the output's size, as both callers do. Copying bytes
// allows a slot at any alignment.
void BlobWriter::StoreOffset(uint32_t slot, int64_t offset)
{
    if (m_WideOffsets)
    {
        // Sign-extended, so that an offset back to an earlier copy stays negative.
        std::memcpy(m_Output.data() + slot, &offset, sizeof(int64_t));
        return;
    }
    const int32_t narrow = static_cast<int32_t>(offset);
    std::memcpy(m_Output.data() + slot, &narrow, sizeof(int32_t));
}

bool BlobWriter::WriteOffset(bool hasTarget, BlobOffsetRecord* outRecord, size_t alignment)
{
    m_OffsetPending = hasTarget;
    // Reset before the checks, so a failure or an offset without a target leaves a record that
    // ShareIdentical ignores.
    if (outRecord != nullptr)
        *outRecord = BlobOffsetRecord{};
    if (m_Blocks.empty())
    {
        ErrorString("Blob offset written while no block is open");
        return false;
    }
    if (!IsPowerOfTwo(alignment) || alignment > kOutputLimit)
    {
        ErrorStringMsg("Blob offset alignment %zu is not a power of two", alignment);
        return false;
    }
    BlobBlock& block = m_Blocks.back();
    const size_t width = GetOffsetSize();
    const size_t slot = size_t(block.start) + block.cursor;
    if (size_t(block.cursor) + width > block.size || slot + width > m_Output.size())
    {
        ErrorStringMsg("Blob offset slot at %zu passes the end of its %u-byte block", slot, block.size);
        return false;
    }
    // This is the same rounding BeginBlock applies, so the offset is right only if the next block
    // uses this alignment and the output does not grow in between. With slot 4, 20 bytes of output
    // and alignment 16, the target is 32 and the stored offset 28.
    const size_t target = RoundUp(m_Output.size(), alignment);
    StoreOffset(static_cast<uint32_t>(slot), hasTarget ? int64_t(target) - int64_t(slot) : 0);
    if (outRecord != nullptr && hasTarget)
        *outRecord = BlobOffsetRecord{static_cast<uint32_t>(slot), static_cast<uint32_t>(target),
                                      static_cast<uint32_t>(m_Output.size())};
    // An offset without a target still takes up its slot, so the fields after it keep their
    // places.
    block.cursor += static_cast<uint32_t>(width);
    return true;
}

void BlobWriter::ShareIdentical(const BlobOffsetRecord& record, size_t step)
{
    if (!m_ShareIdentical || record.target == kBlobNoTarget || record.target == 0)
        return;
    const size_t size = m_Output.size();
    const size_t width = GetOffsetSize();
    // The slot must end before the target's padding begins; otherwise the cut below would remove
    // the very offset being redirected. A step of 0 would keep the search on one position.
    if (step == 0 || record.target > size || record.sizeBeforeTarget > record.target ||
        size_t(record.slot) + width > record.sizeBeforeTarget)
    {
        ErrorString("Blob sharing was given an offset record that does not match the blob");
        return;
    }
    // The target is taken to reach to the end of the output, so anything appended after it counts
    // as part of it.
    const size_t length = size - record.target;
    const uint8_t* bytes = m_Output.data();
    // The earlier copy must lie wholly in what remains once the duplicate is dropped.
    for (size_t q = 0; q + length <= record.sizeBeforeTarget; q += step)
    {
        if (length == 0 || std::memcmp(bytes + q, bytes + record.target, length) == 0)
        {
            // Offsets may turn negative here: a slot at 32 and an earlier copy at 16 give -16.
            // Candidates are multiples of step, so step also decides how the shared copy is
            // aligned.
            StoreOffset(record.slot, int64_t(q) - int64_t(record.slot));
            // Cutting back to the size before alignment drops the padding along with the
            // duplicate. With 40 bytes before a target at 48, the output returns to 40.
            m_Output.resize(record.sizeBeforeTarget);
            return;
        }
    }
}

bool BlobWriterBeginBlock(BlobWriter& writer, size_t size, const void* data, size_t alignment)
{
    return writer.BeginBlock(size, data, alignment);
}

bool BlobWriterWriteOffset(BlobWriter& writer, bool hasTarget, BlobOffsetRecord* outRecord, size_t alignment)
{
    return writer.WriteOffset(hasTarget, outRecord, alignment);
}

void BlobWriterShareIdentical(BlobWriter& writer, const BlobOffsetRecord& record, size_t step)
{
    writer.ShareIdentical(record, step);
}
