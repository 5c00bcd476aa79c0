// The renderer data block as constructed, the sorting and lightmap accessors, and the kind names.
#include "Runtime/Camera/BaseRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"

TEST(BaseRenderer, ConstructorSetsTheDataBlockDefaults)
{
    // The first check pins the whole flag word; the accessor checks after it read single fields
    // out of the same word. A default that moves to another bit therefore fails the first check
    // even if its own accessor moved with it.
    TestRenderer renderer(RendererType::kSpriteRenderer);
    EXPECT_EQ(renderer.m_Flags, 3u | 0x40540u);
    EXPECT_EQ(renderer.GetRendererType(), RendererType::kSpriteRenderer);
    EXPECT_EQ(RendererCastShadowsFromFlags(renderer.m_Flags), 1u);
    EXPECT_NE(renderer.m_Flags & kRendererFlagsReceiveShadows, 0u);
    EXPECT_NE(renderer.m_Flags & kRendererFlagsDynamicOccludee, 0u);
    EXPECT_EQ((renderer.m_Flags & kRendererFlagsMotionVectorsMask) >> kRendererFlagsMotionVectorsShift, 1u);
    EXPECT_EQ(LightProbeUsageFromFlags(renderer.m_Flags), LightProbeUsage::kOff);
    EXPECT_EQ(renderer.m_RendererData.staticBatchFirstSubMesh, 0u);
    EXPECT_EQ(renderer.m_RendererData.staticBatchSubMeshCount, 0u);
    // The key of layer 0 and order 0: each half is biased by 0x8000, so zero is stored as 0x8000
    // in both.
    EXPECT_EQ(renderer.m_RendererData.sortingKey, 0x80008000u);
    // Group id 0xFFFFF in the upper 20 bits and group order 0 in the lower 12.
    EXPECT_EQ(renderer.m_RendererData.sortingGroup, 0xFFFFF000u);
    EXPECT_EQ(renderer.m_RendererData.lightmapST.x, 1.0f);
    EXPECT_EQ(renderer.m_RendererData.lightmapST.y, 1.0f);
    EXPECT_EQ(renderer.m_RendererData.lightmapST.z, 0.0f);
    EXPECT_EQ(renderer.m_RendererData.lightmapSTDynamic.x, 1.0f);
    // 0xFFFF stands for no lightmap, and GetLightmapIndex turns it into -1.
    EXPECT_EQ(renderer.m_RendererData.lightmapIndex, 0xFFFFu);
    EXPECT_EQ(renderer.m_RendererData.lightmapIndexDynamic, 0xFFFFu);
    EXPECT_EQ(renderer.m_RenderingLayerMask, 0xFFFFFFFFu);
    EXPECT_EQ(renderer.m_FallbackMaterialData, nullptr);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), 0);
    EXPECT_TRUE(renderer.CanBeRenderNode());
}

TEST(BaseRenderer, SortingKeyBiasesLayerAndOrder)
{
    // Both values get 0x8000 added and the layer goes in the high half, so unsigned comparison of
    // keys sorts by layer first and then by order. Layer 1, order 5 gives 0x8001 and 0x8005, hence
    // 0x80018005. Order -1 gives 0x7FFF, just below order 0, without borrowing from the layer.
    const struct
    {
        int32_t layer, order;
        uint32_t key;
    } kCases[] = {{0, -1, 0x80007FFFu}, {0, 0, 0x80008000u},           {1, 5, 0x80018005u},
                  {-1, 0, 0x7FFF8000u}, {-32768, -32768, 0x00000000u}, {32767, 32767, 0xFFFFFFFFu}};
    for (const auto& c : kCases)
        EXPECT_EQ(MakeRendererSortingKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
}

TEST(BaseRenderer, SortingGroupAndSortingData)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    EXPECT_EQ(renderer.GetSortingGroupID(), 0xFFFFFu);
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 0u);
    renderer.SetSortingGroupID(0x12345);
    // The bit above the twelve must not spill into the id: 0x12345 stays whole and the word
    // becomes 0x12345ABC.
    renderer.SetSortingGroupOrder(0x1ABC); // only the low 12 bits are kept
    EXPECT_EQ(renderer.GetSortingGroupID(), 0x12345u);
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 0xABCu);
    EXPECT_EQ(renderer.m_RendererData.sortingGroup, 0x12345ABCu);
    // The group word is the high half and the sorting key the low half, so groups are compared
    // before layers and orders.
    EXPECT_EQ(renderer.GetSortingData(), (uint64_t(0x12345ABCu) << 32) | 0x80008000u);
    // The key is passed first and the group second, the reverse of their places in the 64-bit
    // value.
    renderer.SetSortingData(0x80007FFFu, 0xFFFFF001u);
    EXPECT_EQ(renderer.GetSortingData(), (uint64_t(0xFFFFF001u) << 32) | 0x80007FFFu);
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 1u);
}

TEST(BaseRenderer, LightmapIndexNoneReadsAsMinusOne)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    EXPECT_EQ(renderer.GetLightmapIndex(0), -1);
    EXPECT_EQ(renderer.GetLightmapIndex(1), -1);
    renderer.m_RendererData.lightmapIndex = 3;
    // One below the marker is still a real index and must be widened without a sign: 65534, not
    // -2.
    renderer.m_RendererData.lightmapIndexDynamic = 0xFFFE;
    EXPECT_EQ(renderer.GetLightmapIndex(0), 3);
    EXPECT_EQ(renderer.GetLightmapIndex(1), 0xFFFE);
}

TEST(BaseRenderer, SetLightmapSTPicksStaticOrDynamic)
{
    TestRenderer renderer(RendererType::kMeshRenderer);
    renderer.SetLightmapST(0, Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    renderer.SetLightmapST(1, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    // An index that is neither 0 nor 1 must leave both vectors alone; a 9 in the checks below
    // would show where it landed.
    renderer.SetLightmapST(2, Vector4f(9.0f, 9.0f, 9.0f, 9.0f)); // ignored
    EXPECT_EQ(renderer.m_RendererData.lightmapST.y, 0.25f);
    EXPECT_EQ(renderer.m_RendererData.lightmapST.w, 0.2f);
    EXPECT_EQ(renderer.m_RendererData.lightmapSTDynamic.x, 2.0f);
    EXPECT_EQ(renderer.m_RendererData.lightmapSTDynamic.w, 5.0f);
}

TEST(BaseRenderer, KindNames)
{
    EXPECT_STREQ(GetRendererTypeName(RendererType::kUnknown), "Unknown");
    EXPECT_STREQ(GetRendererTypeName(RendererType::kParticleSystemRenderer), "ParticleSystemRenderer");
    EXPECT_STREQ(GetRendererTypeName(RendererType::kIntermediateRenderer), "IntermediateRenderer");
    // A value that names no kind gives a null pointer, not "Unknown", so a caller that prints the
    // name has to test it first.
    EXPECT_EQ(GetRendererTypeName(static_cast<RendererType>(13)), nullptr);
}
