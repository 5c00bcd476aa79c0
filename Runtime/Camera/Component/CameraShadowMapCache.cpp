/*
 * Keeps one shadow map entry per 32-bit key and, on clearing, hands each texture to the caller's
 * release function or back to the temporary pool.
 */
#include "Runtime/Camera/Component/CameraShadowMapCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
void ReleaseToPool(RenderTexture* texture)
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTemporary(texture);
}
} // namespace

CameraShadowMapCache* CameraShadowMapCache::Create()
{
    return NEW_WITH_LABEL(CameraShadowMapCache, kMemShadow)();
}

void CameraShadowMapCache::Destroy(CameraShadowMapCache* cache)
{
    DeleteWithLabel(cache, kMemShadow);
}

void CameraShadowMapCache::Clear(ReleaseFunction release)
{
    if (release == nullptr)
        release = &ReleaseToPool;
    // Taken out first: a release that reaches back into the cache sees it empty.
    EntryMap entries;
    entries.swap(m_Entries);
    for (const auto& [key, entry] : entries)
    {
        // Entries without a texture are dropped without a release call.
        if (entry.shadowMap != nullptr)
            release(entry.shadowMap);
    }
}

// The pointer leads into the map; don't keep it past Clear.
CameraShadowMapCacheEntry* CameraShadowMapCache::Find(uint32_t key)
{
    auto it = m_Entries.find(key);
    return it != m_Entries.end() ? &it->second : nullptr;
}

// An existing key keeps its entry and the answer is false, so the new entry's texture isn't taken
// over.
bool CameraShadowMapCache::Insert(uint32_t key, const CameraShadowMapCacheEntry& entry)
{
    return m_Entries.emplace(key, entry).second;
}
