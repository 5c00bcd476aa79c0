// Feeds arbitrary bytes to the LZ4 block decoder. The first two bytes pick the destination room (up to
// 64 KiB); the decoder must fail or stay within it, and report no more than it had room for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Utilities/Decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t room = size_t(data[0]) | (size_t(data[1]) << 8);
    std::vector<uint8_t> out(room);
    Lz4Decompressor lz4;
    size_t sourceSize = size - 2;
    size_t destinationSize = room;
    if (lz4.DecompressMemory(data + 2, &sourceSize, out.data(), &destinationSize) &&
        (destinationSize == 0 || destinationSize > room))
        std::abort();
    return 0;
}
