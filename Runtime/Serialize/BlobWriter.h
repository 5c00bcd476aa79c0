#pragma once
// BlobWriter: builds runtime data (animation clip, avatar and controller constants) as one contiguous
// byte blob in which nested structures point at each other by relative offsets, so the blob can be
// copied or stored as bytes and used in place. The writer appends aligned blocks, writes the relative
// offsets that link them and can fold a block that repeats earlier bytes into the earlier copy; the
// callers fill in the structures' own fields and close the blocks they open.
//
// Ownership: the output array belongs to the caller. One thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

// Offset records of an offset without a target carry this value in all three fields.
inline constexpr uint32_t kBlobNoTarget = 0xFFFFF;
// Target platforms whose blobs use 8-byte offsets.
inline constexpr int32_t kBlobWideOffsetPlatforms[] = {19, 24, 25};
// The output never grows past what 32-bit positions address.
inline constexpr size_t kBlobMaxSize = UINT32_MAX;

struct BlobBlock
{
    uint32_t start = 0;
    uint32_t cursor = 0; // bytes of the block written so far (fields and offset slots)
    const void* data = nullptr;
    uint32_t size = 0;
};

struct BlobOffsetRecord
{
    uint32_t slot = kBlobNoTarget;
    uint32_t target = kBlobNoTarget;
    uint32_t sizeBeforeTarget = kBlobNoTarget; // the output's size before the target was aligned
};

class BlobWriter
{
public:
    BlobWriter(dynamic_array<uint8_t>& output, uint32_t word, int32_t targetPlatform);

    // Opens a block of size bytes at the output's end rounded up to alignment (a power of two); new bytes
    // are zero. False (logged, nothing changed) for a bad alignment or an output that would pass
    // kBlobMaxSize.
    bool BeginBlock(size_t size, const void* data, size_t alignment);
    // Opens a block as BeginBlock does but holding a copy of its size bytes (data, not null unless size is
    // 0), with the cursor at its end: for blocks whose packed bytes are the data as it lies in memory.
    bool BeginFilledBlock(const void* data, size_t size, size_t alignment);
    // Closes the open block. False (logged) when none is open.
    bool EndBlock();
    // Writes the relative offset from the open block's next slot to where the next block of the given
    // alignment will begin (0 without a target). False (logged, nothing written) when no block is open or
    // the slot would pass the block's end.
    bool WriteOffset(bool hasTarget, BlobOffsetRecord* outRecord, size_t alignment);
    // Moves the open block's cursor up so that its absolute position is a multiple of alignment (a power
    // of two). False (logged, nothing changed) when no block is open or that passes the block's end.
    bool AlignCursor(size_t alignment);
    // Copies size bytes at the open block's cursor, first aligned as AlignCursor does, and advances the
    // cursor past them. False (logged, nothing written) when no block is open or they pass its end.
    bool Write(const void* data, size_t size, size_t alignment);
    // Folds the target block of the record, written last, into an earlier identical run of bytes found at a
    // multiple of step. Does nothing unless sharing is on.
    void ShareIdentical(const BlobOffsetRecord& record, size_t step);

    void SetShareIdentical(bool share) { m_ShareIdentical = share; }
    bool GetShareIdentical() const { return m_ShareIdentical; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    bool IsOffsetPending() const { return m_OffsetPending; }
    size_t GetOffsetSize() const { return m_WideOffsets ? 8 : 4; }
    size_t GetOpenBlockCount() const { return m_Blocks.size(); }
    const BlobBlock* GetOpenBlock() const { return m_Blocks.empty() ? nullptr : &m_Blocks.back(); }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    // The construction word, kept for the callers; the writer does not read it.
    uint32_t GetWord() const { return m_Word; }
    // Callers write their structures' fields into the blocks they opened through this array.
    dynamic_array<uint8_t>& GetOutput() { return m_Output; }

private:
    void StoreOffset(uint32_t slot, int64_t offset);

    uint32_t m_Word;
    dynamic_array<uint8_t>& m_Output;
    int32_t m_TargetPlatform;
    bool m_OffsetPending = true;
    bool m_ShareIdentical = false;
    bool m_WideOffsets = false;
    dynamic_array<BlobBlock> m_Blocks;
};

bool BlobWriterBeginBlock(BlobWriter& writer, size_t size, const void* data, size_t alignment);
bool BlobWriterWriteOffset(BlobWriter& writer, bool hasTarget, BlobOffsetRecord* outRecord, size_t alignment);
void BlobWriterShareIdentical(BlobWriter& writer, const BlobOffsetRecord& record, size_t step);
