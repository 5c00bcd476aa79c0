/*
 * Keeps output in separately allocated blocks, so bytes already written stay at their address as
 * the output grows. A caller fills the chunk it was given and hands the fill position to
 * ChunkedWriterNextChunk, which records it and appends a block only when the current one is full.
 */
#include "Runtime/Utilities/ChunkedWriter.h"

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

ChunkedWriter::ChunkedWriter(size_t blockSize, MemLabelId label)
    : m_Blocks(label), m_BlockSize(blockSize), m_Label(label)
{
}

ChunkedWriter::~ChunkedWriter()
{
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        FREE_WITH_LABEL(m_Label, m_Blocks[i].data);
}

size_t ChunkedWriter::GetSize() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        total += m_Blocks[i].used;
    return total;
}

core::string ChunkedWriter::ToString() const
{
    core::string result;
    result.reserve(GetSize());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        result.append(m_Blocks[i].data, m_Blocks[i].used);
    return result;
}

void ChunkedWriter::RecordFill(char* filledTo)
{
    if (m_Blocks.size() == 0)
        return;
    Block& block = m_Blocks[m_Blocks.size() - 1];
    // Compared as addresses: the pointer may come from anywhere.
    const uintptr_t at = reinterpret_cast<uintptr_t>(filledTo);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data);
    // Both bounds are inclusive: with a 16-byte block and 10 bytes used, offsets 10 (nothing
    // added) to 16 (full) are accepted, so used never shrinks.
    if (at < start + block.used || at > start + m_BlockSize)
    {
        ErrorStringMsg("Chunked writer was given a fill position outside its current block");
        return;
    }
    block.used = static_cast<size_t>(filledTo - block.data);
    m_Cursor = filledTo;
}

char* ChunkedWriter::AppendBlock()
{
    if (m_BlockSize == 0)
    {
        ErrorStringMsg("Chunked writer has a block size of 0");
        return nullptr;
    }
    char* data = static_cast<char*>(MALLOC_WITH_LABEL(m_Label, m_BlockSize));
    if (data == nullptr)
        return nullptr;
    if (!m_Blocks.push_back(Block{data, 0}))
    {
        // The list did not take the block, so the destructor would never free it.
        FREE_WITH_LABEL(m_Label, data);
        return nullptr;
    }
    m_Cursor = data;
    m_ChunkEnd = data + m_BlockSize;
    return data;
}

char* ChunkedWriterNextChunk(ChunkedWriter& writer, char** end, bool moreData)
{
    writer.RecordFill(*end);
    // Before the first block both pointers are null and therefore equal, so the first request also
    // allocates.
    if (moreData && writer.m_Cursor == writer.m_ChunkEnd && writer.AppendBlock() == nullptr)
    {
        *end = nullptr;
        return nullptr;
    }
    *end = writer.m_ChunkEnd;
    return writer.m_Cursor;
}
