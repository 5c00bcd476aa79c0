// Feeds arbitrary bytes to the LZMA decoder, one call and streaming. The first two bytes pick the
// destination room (up to 64 KiB), the third the streaming piece size. Both paths must fail or stay
// within the destination, and streaming must never report more than it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Utilities/Decompressor.h"

namespace
{
void OneCall(const uint8_t* data, size_t size, size_t room)
{
    std::vector<uint8_t> out(room);
    LzmaDecompressor lzma;
    size_t sourceSize = size;
    size_t destinationSize = room;
    if (lzma.DecompressMemory(data, &sourceSize, out.data(), &destinationSize) &&
        (destinationSize > room || sourceSize > size))
        std::abort();
}

void Streamed(const uint8_t* data, size_t size, size_t room, size_t piece)
{
    std::vector<uint8_t> out(room);
    LzmaDecompressor lzma;
    void* state = nullptr;
    if (!lzma.CreateStreamState(&state))
        std::abort();
    size_t inPos = 0, outPos = 0;
    while (outPos < room)
    {
        size_t sourceSize = std::min(inPos == 0 ? std::max(piece, kLzmaPropertiesSize) : piece, size - inPos);
        size_t destinationSize = std::min(piece, room - outPos);
        const size_t given = sourceSize, roomGiven = destinationSize;
        const bool ok = lzma.DecompressStream(state, data + inPos, &sourceSize, out.data() + outPos,
                                              &destinationSize, kDecompressFinishAny);
        if (sourceSize > given || destinationSize > roomGiven)
            std::abort();
        if (!ok || (sourceSize == 0 && destinationSize == 0))
            break;
        inPos += sourceSize;
        outPos += destinationSize;
    }
    lzma.DestroyStreamState(state);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t room = size_t(data[0]) | (size_t(data[1]) << 8);
    const size_t piece = size_t(data[2]) + 1;
    OneCall(data + 3, size - 3, room);
    Streamed(data + 3, size - 3, room, piece);
    return 0;
}
