// The decoders' shared base: the memory byte source and the header's bomb limits.

#include "Modules/ImageConversion/ImageDecoder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

// Hands out the bytes in order and moves the source forward, so each byte is read once. A short
// count marks the end: with 10 bytes left, a request for 16 returns 10 and the next returns 0.
size_t MemoryByteSourceRead(void* source, void* destination, size_t count)
{
    auto* memory = static_cast<MemoryByteSource*>(source);
    const size_t n = std::min(count, memory->remaining);
    if (n != 0)
    {
        std::memcpy(destination, memory->data, n);
        memory->data += n;
        memory->remaining -= n;
    }
    return n;
}

bool CheckDecodedImageSize(const char* kind, uint64_t width, uint64_t height)
{
    // The sides are tested before the product, which could otherwise wrap: 2^32 x 2^32 is 0 in 64
    // bits. Four bytes per pixel are counted whatever the target format.
    if (width > kMaxDecodedImageSide || height > kMaxDecodedImageSide ||
        width * height * 4 > kMaxDecodedImageBytes)
    {
        ErrorStringMsg("%s image of %llu x %llu pixels is larger than the decoder accepts (%u pixels a side, "
                       "%llu bytes of pixels)",
                       kind, static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                       kMaxDecodedImageSide, static_cast<unsigned long long>(kMaxDecodedImageBytes));
        return false;
    }
    return true;
}

void ImageDecoder::SetSource(void* userData, ImageByteReadFunction read)
{
    // An earlier error sticks: a failed decoder ignores a new source.
    if (m_Error)
        return;
    m_UserData = userData;
    m_Read = read;
    ReadHeader();
}
