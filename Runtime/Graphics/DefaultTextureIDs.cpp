/*
 * Keeps one atomic texture ID per dimension in a static table, where 0 stands for none.
 */
#include "Runtime/Graphics/DefaultTextureIDs.h"

#include <atomic>

namespace
{
std::atomic<int32_t> g_DefaultTextureIDs[kDefaultTextureDimensionCount] = {};
}

int32_t GetDefaultTextureIDForDimension(int32_t dimension)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensionCount)
        return 0;
    // Relaxed order makes the number itself atomic but orders no other memory the writer touched.
    return g_DefaultTextureIDs[dimension].load(std::memory_order_relaxed);
}

void SetDefaultTextureIDForDimension(int32_t dimension, int32_t textureID)
{
    if (dimension >= 0 && dimension < kDefaultTextureDimensionCount)
        g_DefaultTextureIDs[dimension].store(textureID, std::memory_order_relaxed);
}

void ClearDefaultTextureIDs()
{
    for (std::atomic<int32_t>& id : g_DefaultTextureIDs)
        id.store(0, std::memory_order_relaxed);
}
