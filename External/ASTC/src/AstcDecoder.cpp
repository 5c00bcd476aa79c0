#include "ASTC/AstcDecoder.h"

#if defined(ASTC_KIT_HAVE_LIBRARY)
#include <astcenc.h>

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

// Context creation reads and builds the library's shared tables; one mutex keeps first uses on
// several threads from doing it at once.
std::mutex g_ContextMutex;

// The decoding contexts of one thread, one per block size, freed when the thread ends. A context is
// single-threaded state (its decompression scratch), so threads never share one.
struct ThreadContexts
{
    astcenc_context* contexts[6] = {};
    ~ThreadContexts()
    {
        for (astcenc_context* context : contexts)
            if (context != nullptr)
                astcenc_context_free(context);
    }
};

astcenc_context* ContextFor(int index, AstcErrorHook hook)
{
    thread_local ThreadContexts thread;
    astcenc_context*& context = thread.contexts[index];
    if (context != nullptr)
        return context;
    std::lock_guard<std::mutex> lock(g_ContextMutex);
    astcenc_config config;
    const unsigned n = unsigned(kBlockSizes[index]);
    if (astcenc_config_init(ASTCENC_PRF_LDR, n, n, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) !=
            ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
    {
        context = nullptr;
        if (hook)
            hook(__FILE__, __LINE__);
    }
    return context;
}

bool DecodeInto(astcenc_context* context, const uint8_t* blocks, size_t blockBytes, int width, int height,
                uint8_t* pixels)
{
    void* slices[1] = {pixels};
    astcenc_image image{};
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const astcenc_error status = astcenc_decompress_image(context, blocks, blockBytes, &image, &swizzle, 0);
    astcenc_decompress_reset(context);
    return status == ASTCENC_SUCCESS;
}
}  // namespace

bool AstcDecoderAvailable()
{
    return true;
}

bool AstcPrepareThreadContexts(AstcErrorHook hook)
{
    bool made = true;
    for (int index = 0; index < 6; ++index)
        made = ContextFor(index, hook) != nullptr && made;
    return made;
}

bool AstcDecodeImage(const uint8_t* blocks, int blockX, int blockY, int width, int height, uint8_t* dst,
                     int dstWidth, int dstHeight, AstcErrorHook hook)
{
    const int index = BlockSizeIndex(blockX, blockY);
    if (index < 0 || blocks == nullptr || dst == nullptr || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1)
        return false;
    // Sides the library's unsigned sizes and our 64-bit byte counts hold without question.
    constexpr int kMaxSide = 1 << 16;
    if (width > kMaxSide || height > kMaxSide)
        return false;
    astcenc_context* context = ContextFor(index, hook);
    if (context == nullptr)
        return false;
    const size_t blocksX = size_t((width + blockX - 1) / blockX), blocksY = size_t((height + blockY - 1) / blockY);
    const size_t blockBytes = blocksX * blocksY * 16;
    bool decoded;
    if (dstWidth == width && dstHeight >= height)
    {
        // The destination has the image's rows: the library writes straight into it.
        decoded = DecodeInto(context, blocks, blockBytes, width, height, dst);
    }
    else
    {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        decoded = DecodeInto(context, blocks, blockBytes, width, height, pixels.data());
        if (decoded)
        {
            const size_t rowBytes = size_t(std::min(width, dstWidth)) * 4;
            for (int y = 0; y < std::min(height, dstHeight); ++y)
                std::memcpy(dst + size_t(y) * size_t(dstWidth) * 4, pixels.data() + size_t(y) * size_t(width) * 4,
                            rowBytes);
        }
    }
    if (!decoded && hook)
        hook(__FILE__, __LINE__);
    return decoded;
}

#else

bool AstcDecoderAvailable()
{
    return false;
}

bool AstcPrepareThreadContexts(AstcErrorHook)
{
    return false;
}

bool AstcDecodeImage(const uint8_t*, int, int, int, int, uint8_t*, int, int, AstcErrorHook)
{
    return false;
}

#endif
