/*
 * Decodes ASTC blocks into a temporary full-size image and copies the part that fits into the
 * caller's pixels. The codec contexts are cached per thread and block size, so decodes on
 * different threads share none. When the library is not built in, the second half supplies
 * versions that answer false.
 */
#include "ASTC/AstcDecoder.h"

#if defined(ASTC_KIT_HAVE_LIBRARY)
// Debian's library exports the codec's functions with C linkage; its header does not say so.
extern "C" {
#include <astcenc.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
constexpr int kBlockSizes[6] = {4, 5, 6, 8, 10, 12};

int BlockSizeIndex(int blockX, int blockY)
{
    for (int i = 0; i < 6; ++i)
        if (kBlockSizes[i] == blockX && blockX == blockY)
            return i;
    return -1;
}

std::mutex g_ContextMutex;

// One context per block size for this thread, made once.
astcenc_context* ContextFor(int index, AstcErrorHook hook)
{
    thread_local astcenc_context* contexts[6] = {};
    if (contexts[index] != nullptr)
        return contexts[index];
    // The slots belong to the thread, so finding one needs no lock; the mutex only makes threads
    // take turns at creating contexts.
    std::lock_guard<std::mutex> lock(g_ContextMutex);
    astcenc_config config;
    const int n = kBlockSizes[index];
    if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(n), unsigned(n), 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &contexts[index]) != ASTCENC_SUCCESS)
    {
        // A failed slot goes back to null, so the next call tries again.
        contexts[index] = nullptr;
        if (hook)
            hook(__FILE__, __LINE__);
    }
    return contexts[index];
}
}  // namespace

bool AstcDecoderAvailable()
{
    return true;
}

bool AstcDecodeImage(const uint8_t* blocks, int blockX, int blockY, int width, int height, uint8_t* dst,
                     int dstWidth, int dstHeight, AstcErrorHook hook)
{
    const int index = BlockSizeIndex(blockX, blockY);
    if (index < 0 || blocks == nullptr || dst == nullptr || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1)
        return false;
    astcenc_context* context = ContextFor(index, hook);
    if (context == nullptr)
        return false;
    // Partial blocks count as whole ones. A 10 x 5 image in 4 x 4 blocks has 3 x 2 blocks, so the
    // caller must supply 96 bytes.
    const size_t blocksX = size_t((width + blockX - 1) / blockX), blocksY = size_t((height + blockY - 1) / blockY);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    void* slices[1] = {pixels.data()};
    astcenc_image image{};
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const astcenc_error status =
        astcenc_decompress_image(context, blocks, blocksX * blocksY * 16, &image, &swizzle, 0);
    // The context is kept for the next image, so it is reset even when this one failed.
    astcenc_decompress_reset(context);
    if (status != ASTCENC_SUCCESS)
    {
        if (hook)
            hook(__FILE__, __LINE__);
        return false;
    }
    // Source and destination rows have their own strides. With width 10 and dstWidth 8, 32 of each
    // 40 bytes are copied; a larger destination keeps its other pixels. A failed decode never gets
    // here, so dst is then unchanged.
    const size_t rowBytes = size_t(std::min(width, dstWidth)) * 4;
    for (int y = 0; y < std::min(height, dstHeight); ++y)
        std::memcpy(dst + size_t(y) * size_t(dstWidth) * 4, pixels.data() + size_t(y) * size_t(width) * 4, rowBytes);
    return true;
}

#else

bool AstcDecoderAvailable()
{
    return false;
}

// Leaves dst alone and does not call the hook.
bool AstcDecodeImage(const uint8_t*, int, int, int, int, uint8_t*, int, int, AstcErrorHook)
{
    return false;
}

#endif
