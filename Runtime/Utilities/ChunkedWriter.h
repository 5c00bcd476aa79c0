#pragma once
// ChunkedWriter: an append-only byte sink kept as a list of fixed-size blocks,
// for output whose total size is not known up front (no reallocation or copy
// of what was already written). Blocks are allocated under the writer's label
// and freed by its destructor. A writer is not thread-safe; one thread at a
// time fills it.
//
// Writers fill the current block between GetCursor() and GetChunkEnd() and call
// ChunkedWriterNextChunk to report how far they got and to get more room.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ChunkedWriter
{
public:
    struct Block
    {
        char* data;
        size_t used;
    };

    ChunkedWriter(size_t blockSize, MemLabelId label);
    ~ChunkedWriter();
    ChunkedWriter(const ChunkedWriter&) = delete;
    ChunkedWriter& operator=(const ChunkedWriter&) = delete;

    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    const Block& GetBlock(size_t index) const { return m_Blocks[index]; }
    // Bytes recorded as written across all blocks.
    size_t GetSize() const;
    // The recorded bytes in order, as one string.
    core::string ToString() const;

    // The free part of the current block (both null before the first block).
    char* GetCursor() const { return m_Cursor; }
    char* GetChunkEnd() const { return m_ChunkEnd; }

private:
    friend char* ChunkedWriterNextChunk(ChunkedWriter& writer, char** end, bool moreData);
    void RecordFill(char* filledTo);
    char* AppendBlock();

    dynamic_array<Block> m_Blocks;
    size_t m_BlockSize;
    MemLabelId m_Label;
    char* m_Cursor = nullptr;
    char* m_ChunkEnd = nullptr;
};

// *end says how far the current chunk was filled (a pointer inside the current
// block; a pointer outside it is logged and ignored). When moreData is set the
// free part of the current block is returned, or, when it is full, a new block
// of the writer's block size; *end is set to the returned chunk's end. At the
// end (moreData false) no block is allocated: the free part of the current
// block is returned (possibly empty). Returns null (error logged) when a block
// cannot be had or the block size is 0.
char* ChunkedWriterNextChunk(ChunkedWriter& writer, char** end, bool moreData);
