// The per-camera shadow map cache: find and insert by light key, and a clear that gives every cached
// shadow map back exactly once, in key order.

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/CameraShadowMapCache.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/SharedLightData.h"

namespace
{
std::vector<RenderTexture*> g_Released;

void Record(RenderTexture* texture)
{
    g_Released.push_back(texture);
}

RenderTexture* Fake(uintptr_t value)
{
    return reinterpret_cast<RenderTexture*>(value * 16);
}

TEST(CameraShadowMapCache, FindsInsertsOnceAndClearsInKeyOrder)
{
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->Empty());
    EXPECT_EQ(cache->Find(7), nullptr);

    const uint32_t keys[] = {30, 7, 0xFFFFFFFFu, 12};
    for (uint32_t key : keys)
    {
        CameraShadowMapCacheEntry entry;
        entry.shadowMap = Fake(key % 1000 + 1);
        entry.value = int32_t(key % 100);
        entry.worldToShadow[2][5] = float(key % 50);
        EXPECT_TRUE(cache->Insert(key, entry));
    }
    // A key already present keeps its entry.
    CameraShadowMapCacheEntry other;
    other.value = -1;
    EXPECT_FALSE(cache->Insert(7, other));
    EXPECT_EQ(cache->Size(), 4u);
    ASSERT_NE(cache->Find(7), nullptr);
    EXPECT_EQ(cache->Find(7)->value, 7);
    EXPECT_EQ(cache->Find(30)->worldToShadow[2][5], 30.0f);
    EXPECT_EQ(cache->Find(8), nullptr);

    // An entry without a shadow map releases nothing.
    CameraShadowMapCacheEntry empty;
    EXPECT_TRUE(cache->Insert(20, empty));

    g_Released.clear();
    cache->Clear(&Record);
    EXPECT_TRUE(cache->Empty());
    EXPECT_EQ(g_Released,
              (std::vector<RenderTexture*>{Fake(8), Fake(13), Fake(31), Fake(0xFFFFFFFFu % 1000 + 1)}));
    g_Released.clear();
    cache->Clear(&Record);
    EXPECT_TRUE(g_Released.empty());
    CameraShadowMapCache::Destroy(cache);
    std::vector<RenderTexture*>().swap(g_Released); // no block outlives the test
}
} // namespace

// The forward loop finds a light's map through the context's cache, keyed by the light's instance
// ID; an entry without a map, another light, or no cache finds nothing.
TEST(CameraShadowMapCache, TheForwardLoopFindsALightsMapThroughTheContext)
{
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    CameraShadowMapCacheEntry withMap;
    withMap.shadowMap = Fake(3);
    withMap.mapTexture = 41;
    withMap.mapDimension = kTexDimCube;
    withMap.worldToShadow[2].m_Data[5] = 0.25f;
    const float splits[5] = {0.3f, 5.0f, 10.0f, 10.1f, 10.201f};
    std::memcpy(withMap.cascadeBlock, splits, sizeof(splits));
    withMap.cascadeSpheres[1] = Vector4f(1.0f, 2.0f, 3.0f, 16.0f);
    withMap.value = 2;
    withMap.mapWidth = 512;
    withMap.mapHeight = 256;
    ASSERT_TRUE(cache->Insert(7, withMap));
    // A directional light's screen-space mask, kept in place of its map.
    CameraShadowMapCacheEntry withMask = withMap;
    withMask.shadowMap = Fake(4);
    withMask.mapDimension = kTexDim2D;
    withMask.mapWidth = 750;
    withMask.mapHeight = 1334;
    withMask.screenSpace = true;
    ASSERT_TRUE(cache->Insert(10, withMask));
    ASSERT_TRUE(cache->Insert(8, CameraShadowMapCacheEntry()));
    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*loop, nullptr, 2);
    struct Case
    {
        int32_t instanceID;
        bool withCache;
        bool found;
    };
    const Case cases[] = {
        {7, true, true}, {10, true, true}, {8, true, false}, {9, true, false}, {7, false, false}};
    for (const Case& c : cases)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->m_LightInstanceID = c.instanceID;
        CulledLight light;
        light.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        ShadowedLightEntry record;
        record.light = &light;
        CopyRenderLoopShadowData(*context, nullptr, nullptr, c.withCache ? cache : nullptr);
        EXPECT_EQ(CameraFindCachedShadowMap(nullptr, *context, record), c.found) << c.instanceID;
        // A found map is bound as the cache holds it, without the record owning it.
        const bool mask = c.instanceID == 10;
        EXPECT_EQ(record.shadowMap, c.found ? Fake(mask ? 4 : 3) : nullptr) << c.instanceID;
        if (!c.found)
            continue;
        EXPECT_EQ(record.mapTexture, TextureID(41));
        EXPECT_EQ(record.mapDimension, mask ? kTexDim2D : kTexDimCube);
        EXPECT_EQ(record.screenSpace, mask);
        EXPECT_EQ(record.mapWidth, mask ? 750 : 512);
        EXPECT_EQ(record.mapHeight, mask ? 1334 : 256);
        EXPECT_FLOAT_EQ(record.worldToShadow[2].m_Data[5], 0.25f);
        EXPECT_FLOAT_EQ(record.splitDistances[1], 5.0f);
        EXPECT_FLOAT_EQ(record.splitDistances[4], 10.201f);
        EXPECT_FLOAT_EQ(record.splitSpheres[1].w, 16.0f);
        EXPECT_EQ(record.cascadeCount, 2);
        EXPECT_EQ(record.shadowType, data->m_Shadows.m_Type);
        EXPECT_FALSE(record.ownsMap);
    }
    ShadowedLightEntry none;
    EXPECT_FALSE(CameraFindCachedShadowMap(nullptr, *context, none));
    DestroyRenderLoop(loop);
    // The maps are the test's stand-ins: nothing goes back to a pool.
    cache->Clear([](RenderTexture*) {});
    CameraShadowMapCache::Destroy(cache);
}
