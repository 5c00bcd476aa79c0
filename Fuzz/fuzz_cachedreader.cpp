// Random operation sequences over a CachedReader bound to blocks in memory. The input gives the block
// size, the data and then operations of three bytes each (opcode, 16-bit argument). Every block is its
// own allocation, so a read past a block is caught by the sanitizer. While the reader is not failed,
// every byte it hands out must be the source byte at that position; once failed, only zeros.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/File/CachedReader.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"

namespace
{
struct Source
{
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<const uint8_t*> pointers;
    std::vector<uint8_t> bytes;
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The bytes read at position must be the source's, or zeros when the reader failed.
void Verify(const CachedReader& reader, const Source& source, const uint8_t* out, size_t position,
            size_t size)
{
    if (reader.IsFailed())
    {
        for (size_t i = 0; i < size; ++i)
            Check(out[i] == 0);
        return;
    }
    Check(position + size <= source.bytes.size());
    Check(size == 0 || std::memcmp(out, source.bytes.data() + position, size) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t blockSize = 1 + data[0] % 64;
    size_t length = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    size -= 3;
    if (length > size)
        length = size;
    Source source;
    source.bytes.assign(data, data + length);
    for (size_t at = 0; at < length; at += blockSize)
        source.blocks.emplace_back(data + at, data + std::min(length, at + blockSize));
    for (const std::vector<uint8_t>& block : source.blocks)
        source.pointers.push_back(block.data());
    data += length;
    size -= length;

    MemoryCacherReadBlocks backend(source.pointers.data(), length, blockSize);
    CachedReader reader;
    std::vector<uint8_t> out(65536 + 8);
    for (; size >= 3; data += 3, size -= 3)
    {
        const size_t argument = size_t(data[1]) | (size_t(data[2]) << 8);
        const bool bound = reader.IsBound();
        const size_t position = bound ? reader.GetPosition() : 0;
        switch (data[0] % 9)
        {
            case 0:
                if (bound)
                    reader.End();
                reader.InitAt(&backend, argument % (length + 2), (argument >> 4) % (length + 2));
                break;
            case 1:
                if (bound)
                    reader.Seek(argument % (length + 4));
                break;
            case 2:
                if (bound)
                {
                    const size_t n = argument % (blockSize + 1);
                    reader.Read(out.data(), n);
                    Verify(reader, source, out.data(), position, n);
                }
                break;
            case 3:
                if (bound)
                {
                    reader.ReadBulk(out.data(), argument);
                    Verify(reader, source, out.data(), position, argument);
                }
                break;
            case 4:
                if (bound)
                    reader.Skip(argument % (2 * blockSize + 1));
                break;
            case 5:
                if (bound)
                    reader.Align();
                break;
            case 6:
                if (bound)
                {
                    const size_t at = argument % (length + 4);
                    uint64_t value = ~uint64_t(0);
                    reader.ReadU64At(&value, at);
                    Verify(reader, source, reinterpret_cast<const uint8_t*>(&value), at, sizeof(value));
                }
                break;
            case 7:
                if (bound)
                    reader.End();
                break;
            case 8:
                if (bound)
                {
                    uint32_t value = ~0u;
                    reader.Read(value);
                    Verify(reader, source, reinterpret_cast<const uint8_t*>(&value), position, sizeof(value));
                }
                break;
        }
        if (reader.IsBound() && !reader.IsFailed())
            Check(reader.GetPosition() <= reader.GetRangeEnd() && reader.GetPosition() <= length);
    }
    if (reader.IsBound())
        reader.End();
    return 0;
}
