#pragma once
// CameraShadowMapCache: per camera, for each shadow-casting light (by its 32-bit key), the shadow map
// and matrices produced for it in the current frame. An ordered map whose nodes live under the
// shadow memory label. Clear returns every cached shadow map to the temporary-texture pool, in key
// order, exactly once. Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;

inline constexpr int kShadowCacheCascadeCount = 4;

struct CameraShadowMapCacheEntry
{
    RenderTexture* shadowMap = nullptr;
    // The map's texture as receivers bind it.
    TextureID mapTexture = kNoTextureID;
    int32_t mapDimension = kTexDim2D;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    // shadowMap is a directional light's screen-space mask, not its map.
    bool screenSpace = false;
    Matrix4x4f worldToShadow[kShadowCacheCascadeCount] = {};
    uint8_t cascadeBlock[20] = {};
    Vector4f cascadeSpheres[kShadowCacheCascadeCount] = {};
    int32_t value = 0;
};

class CameraShadowMapCache
{
public:
    // Returns each shadow map through `release` (the temporary-texture pool when null).
    using ReleaseFunction = void (*)(RenderTexture* texture);

    static CameraShadowMapCache* Create();
    static void Destroy(CameraShadowMapCache* cache);

    // Releases every entry's shadow map in key order, then empties the map.
    void Clear(ReleaseFunction release = nullptr);
    // The entry of `key`, or null.
    CameraShadowMapCacheEntry* Find(uint32_t key);
    // Copies `entry` in when `key` is not present; false when it was.
    bool Insert(uint32_t key, const CameraShadowMapCacheEntry& entry);
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }

private:
    using EntryMap =
        std::map<uint32_t, CameraShadowMapCacheEntry, std::less<uint32_t>,
                 stl_allocator<std::pair<const uint32_t, CameraShadowMapCacheEntry>, kMemShadowId>>;
    EntryMap m_Entries;
};
