// Casters drawn into a two-cascade map through the batch renderer with a real shadow-caster pass:
// each cascade's tile gets exactly the casters visible in it, two-sided casters draw without
// culling, and renderer kinds 5 to 8 draw without normal bias.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// One draw as the callbacks below see it. The node field holds the renderer's instance ID, which
// both drawing tests set to the node's index, so it can be compared with that index directly.
struct RecordedDraw
{
    int32_t node;
    int32_t viewportX;
    // For a single draw this is the cull override in force, -1 when there is none. For a batched
    // draw it carries the number of nodes instead.
    int cullMode;
    float normalBias;
};

// A null device that remembers the forced cull mode. The draw list is filled by the two callbacks
// below, not by the device, and it keeps the order in which the renderer issued the draws.
class CasterDevice : public GfxDeviceNull
{
public:
    void SetForceCullMode(int mode) override
    {
        // The last mode set stays readable after rendering, so a test can check that an override
        // was taken back as well as seen by a draw.
        forcedCull = mode;
        GfxDeviceNull::SetForceCullMode(mode);
    }
    int forcedCull = -1;
    std::vector<RecordedDraw> draws;
};

// A batched draw is recorded as one draw of its first node, with the node count as its cull mode.
void RecordBatchedDraw(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run, size_t count,
                       uint32_t, const RenderNodeRunOptions&)
{
    // The downcast holds because the fixture makes its CasterDevice the current device before a
    // test renders. RecordDraw relies on the same thing.
    CasterDevice& recorder = static_cast<CasterDevice&>(device);
    // A run item is an index into the node array, so the first node is reached through run[0] and
    // need not be nodes[0]. The bias is not sampled for batches and stays 0.
    recorder.draws.push_back(
        {nodes[run[0].node].rendererInstanceID, device.GetViewport().x, int(count), 0.0f});
}

// Samples the device at the moment of the draw: the viewport's x tells which atlas tile is being
// filled, and the z of the bias vector is the normal bias set for this caster.
void RecordDraw(GfxDevice& device, const RenderNode& node, int32_t, uint32_t)
{
    CasterDevice& recorder = static_cast<CasterDevice&>(device);
    recorder.draws.push_back({node.rendererInstanceID, device.GetViewport().x, recorder.forcedCull,
                              device.GetBuiltinParamValues().vectors[kShadowVectorLightShadowBias].z});
}

// Gives each test a recording device, a permissive set of render texture caps and an empty job
// header. The tests fill the header by hand, so visibility comes from the masks and ranges they
// write and not from culling.
class ShadowCasterDrawingTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return Material::RegisterMaterialClass("Core") && RegisterRenderTextureClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        // Every capability bit is set for every format, so format support does not decide the
        // outcome of these tests.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 4096;
        rtCaps.npotRT = 2;
        rtCaps.hasDepthRenderTexture = true;
        rtCaps.hasNativeShadowMap = true;
        rtCaps.formats = &formats;
        // The override is passed by address, and rtCaps in turn points to formats. Both are
        // fixture members and outlive the tests' rendering; TearDown clears the override before
        // they go.
        RenderTexture::SetCapsOverride(&rtCaps);
        ASSERT_TRUE(InitRenderBufferManager());
        header = ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
    }
    void TearDown() override
    {
        header->Release();
        // No pool texture may still be the active target when the pool releases everything on the
        // next line.
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseEverything();
        CleanupRenderBufferManager();
        RenderTexture::SetCapsOverride(nullptr);
        DestroyBuiltinTextures();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        ConstantBufferPoolClear(device);
        ResetImmediateDrawPassRecord();
        // The device is detached only after the shader and constant buffer cleanup, which still
        // work with it.
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }
    // A shader whose second pass casts shadows.
    Shader* MakeCasterShader()
    {
        // The forward pass comes first on purpose: the caster pass has to be found by its
        // LightMode tag, and taking pass 0 would be wrong.
        Shader* shader = MakeShader("Tests/Caster");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/Caster";
        SerializedSubShader subShader;
        SerializedPass forward = MakeVertexFragmentPass();
        forward.m_State.m_Tags.tags["LightMode"] = "ForwardBase";
        SerializedPass caster = MakeVertexFragmentPass();
        caster.m_State.m_Tags.tags["LightMode"] = "ShadowCaster";
        subShader.m_Passes.push_back(forward);
        subShader.m_Passes.push_back(caster);
        parsed.m_SubShaders.push_back(subShader);
        // The parsed form must be complete here, because this load step turns it into the compiled
        // form that the tests search for the caster pass.
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }

    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    CasterDevice device;
    ShadowMapJobHeader* header = nullptr;
};
} // namespace

TEST_F(ShadowCasterDrawingTest, EachCascadeDrawsTheCastersVisibleInIt)
{
    Shader* shader = MakeCasterShader();
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    produced.push_back(material);
    material->EnsureSharedData();
    // Filled in by the search below and then stored in the material entries, which name their pass
    // by index.
    int32_t casterPass = -1;
    ASSERT_NE(ShaderFindShadowCasterPass(shader->GetCompiledForm(), casterPass), nullptr);

    header->m_LightType = LightType::kDirectional;
    header->m_ColorFormat = kRTFormatShadowmap;
    // The atlas is two tiles wide and one high: 2 x 256 = 512 by 1 x 256 = 256. Cascade 1
    // therefore starts at x = 256, which is how the draws are told apart later.
    header->m_Width = 512;
    header->m_Height = 256;
    header->m_ProducedCascadeCount = header->m_CascadeCount = 2;
    header->m_AtlasColumns = 2;
    header->m_AtlasRows = 1;
    header->m_TileWidth = 256;
    header->m_TileHeight = 256;
    header->m_LightNormalBias = 0.4f;
    for (int i = 0; i < 2; ++i)
    {
        ShadowCascadeRecord& cascade = header->m_Cascades[i];
        cascade.valid = true;
        Matrix4x4fSetIdentity(cascade.view);
        Matrix4x4fSetIdentity(cascade.projection);
        // The light's normal bias is scaled by the texel size, so a caster that takes the bias
        // gets 0.4 x 0.01 = 0.004.
        cascade.texelSizeX = cascade.texelSizeY = 0.01f;
    }
    // Node 0: a kind-5 caster seen by cascade 0 only; node 1: a two-sided mesh caster in both.
    const struct
    {
        uint32_t kind;
        uint32_t castShadows;
        // Bit i means visible in cascade i: 0x1 is cascade 0 alone, 0x3 is both.
        uint32_t mask;
    } kNodes[] = {{5, 1, 0x1}, {1, 2, 0x3}};
    header->m_NodeQueue.m_Nodes.resize(2);
    for (int i = 0; i < 2; ++i)
    {
        RenderNode& node = header->m_NodeQueue.GetNode(size_t(i));
        // The renderer kind sits in the low bits and the cast-shadows mode above it, where 1 casts
        // one-sided and 2 two-sided.
        node.rendererFlags = kNodes[i].kind | (kNodes[i].castShadows << kRendererFlagsCastShadowsShift);
        node.rendererInstanceID = i;
        node.draw = &RecordDraw;
        ShadowCasterMaterialEntry entry;
        entry.shader = shader;
        entry.material = material;
        entry.shaderPassIndex = casterPass;
        header->m_CasterMaterials.push_back(entry);
        ShadowCasterRange range;
        range.nodeIndex = i;
        range.visibilityMask = kNodes[i].mask;
        range.firstMaterialEntry = i;
        // The end is exclusive, so each node owns exactly one material entry, the one pushed just
        // above.
        range.endMaterialEntry = i + 1;
        header->m_CasterRanges.push_back(range);
    }

    GlobalShaderPassState pass;
    ShadowMapDeviceCaps caps;
    RenderTexture* map = RenderShadowMap(*header, pass, 0, ShadowMapSettings(), caps, ShadowMapLightEvents());
    ASSERT_NE(map, nullptr);
    // The map is unbound before it goes back to the pool, as it may still be the active target.
    RenderTextureSetActive(nullptr);
    GetRenderBufferManager().ReleaseTemporary(map);

    // Mask 0x1 gives one draw and mask 0x3 gives two, so three in all.
    ASSERT_EQ(device.draws.size(), 3u);
    // Cascade 0 (tile at x 0): the one-sided caster first (lower state key), then the two-sided one.
    EXPECT_EQ(device.draws[0].node, 0);
    EXPECT_EQ(device.draws[0].viewportX, 0);
    EXPECT_EQ(device.draws[0].cullMode, -1);
    // The light has a normal bias of 0.4, yet a kind-5 caster must draw with none.
    EXPECT_EQ(device.draws[0].normalBias, 0.0f);
    EXPECT_EQ(device.draws[1].node, 1);
    EXPECT_EQ(device.draws[1].viewportX, 0);
    // Mode 0 switches culling off for the two-sided caster, against -1 for the pass's own mode.
    EXPECT_EQ(device.draws[1].cullMode, 0);
    EXPECT_FLOAT_EQ(device.draws[1].normalBias, 0.4f * 0.01f);
    // Cascade 1 (tile at x 256): the caster seen by both only.
    EXPECT_EQ(device.draws[2].node, 1);
    EXPECT_EQ(device.draws[2].viewportX, 256);
    // Culling is back to the pass's own after the casters.
    EXPECT_EQ(device.forcedCull, -1);
}

TEST(ShadowCasterBatchBreak, StateKeysBreakByTheirHighestDifferingField)
{
    // The material field starts at bit 8. The first case differs only in bits below it (0x3F
    // against 0x11) and must not break the batch.
    const uint32_t material = 5u << 8;
    const struct
    {
        // When several fields differ, the highest one names the break: two-sided outranks
        // material, and material outranks the node flag. In the second case 5 and 6 combine to
        // material 7, so all three differ and two-sided wins.
        uint32_t previous, current;
        ShadowCasterBatchBreak expected;
    } kCases[] = {
        {material | 0x3F, material | 0x11, ShadowCasterBatchBreak::kNone},
        {material, material | kShadowStateKeyTwoSided | kShadowStateKeyNodeFlag | (6u << 8),
         ShadowCasterBatchBreak::kTwoSided},
        {material, (6u << 8) | kShadowStateKeyNodeFlag, ShadowCasterBatchBreak::kMaterial},
        {material, material | kShadowStateKeyNodeFlag, ShadowCasterBatchBreak::kNodeFlag},
        // Bit 30 (the instancing answer, always 0 for casters) is neither of the named fields.
        {material, material | (1u << 30), ShadowCasterBatchBreak::kNodeState},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ShadowCasterStateBreak(c.previous, c.current), c.expected) << std::hex << c.current;
}

TEST(ShadowCasterBatchBreak, TheLightingTestFollowsModeLightmapAndLightData)
{
    RenderNodeLightProbeSample probeA;
    probeA.tetrahedronIndex = 3;
    probeA.weights[0] = 1.0f;
    // Equal content at another address: the batch must accept it by comparing values, not
    // pointers.
    RenderNodeLightProbeSample sameAsA = probeA;
    RenderNodeLightProbeSample probeB = probeA;
    probeB.tetrahedronIndex = 4;
    // Bit 0 says that the batch keeps to one lighting mode, and the mode itself, here 1, is stored
    // above it. Without bit 0 a different mode does not break the batch. A node carries its mode
    // from bit 1 of its flags.
    const uint8_t modeOne = uint8_t(1u | (1u << kShadowBatchLightingModeShift));
    const struct
    {
        const char* label;
        uint8_t flags;
        uint32_t batchEntry;
        // With -1 the shader has no slot for light data, so another lightmap entry breaks the
        // batch at once. With a slot, the light data decides instead.
        int32_t slot;
        // The light data of the node checked before. If the next node has the same pointer, the
        // stored compatible flag is reused, so the same probeB passes or breaks depending on that
        // flag alone.
        const RenderNodeLightProbeSample* last;
        uint32_t nodeEntry;
        const RenderNodeLightProbeSample* nodeData;
        uint32_t nodeFlags;
        ShadowCasterBatchBreak expected;
        bool compatibleAfter;
    } kCases[] = {
        {"lighting modes differ", modeOne, 7, -1, nullptr, 7, nullptr, 2u << 1,
         ShadowCasterBatchBreak::kNodeState, false},
        {"same mode, same lightmap", modeOne, 7, -1, nullptr, 7, nullptr, 1u << 1,
         ShadowCasterBatchBreak::kNone, false},
        {"modes not kept", uint8_t(2u << kShadowBatchLightingModeShift), 7, -1, nullptr, 7, nullptr, 1u << 1,
         ShadowCasterBatchBreak::kNone, false},
        {"another lightmap, no slot", 0, 7, -1, nullptr, 8, nullptr, 0, ShadowCasterBatchBreak::kLightmap,
         false},
        {"another lightmap, no light data", 0, 7, 0, &probeA, 8, nullptr, 0, ShadowCasterBatchBreak::kNone,
         true},
        {"another lightmap, the batch's probes", 0, 7, 0, nullptr, 8, &sameAsA, 0,
         ShadowCasterBatchBreak::kNone, true},
        {"another lightmap, other probes", kShadowBatchLightDataCompatible, 7, 0, nullptr, 8, &probeB, 0,
         ShadowCasterBatchBreak::kLightData, false},
        // The flag is recomputed only when the light data changes.
        {"the light data last seen", 0, 7, 0, &probeB, 8, &probeB, 0, ShadowCasterBatchBreak::kLightData,
         false},
        {"the light data last seen, flag set", kShadowBatchLightDataCompatible, 7, 0, &probeB, 8, &probeB, 0,
         ShadowCasterBatchBreak::kNone, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        // The check writes to the batcher's flags and last light data, so each case starts from a
        // new one.
        ShadowCasterBatchLighting batcher;
        batcher.flags = c.flags;
        batcher.lightmapEntry = c.batchEntry;
        batcher.lightDataSlot = c.slot;
        batcher.batchLightData = &probeA;
        batcher.lastLightData = c.last;
        ShadowCasterNodeLighting node;
        node.lightmapEntry = c.nodeEntry;
        node.lightData = c.nodeData;
        EXPECT_EQ(CheckShadowCasterBatchCompatible(batcher, node, c.nodeFlags), c.expected);
        EXPECT_EQ((batcher.flags & kShadowBatchLightDataCompatible) != 0, c.compatibleAfter);
        // The last light data is compared only where the check gets as far as the light data: a
        // slot exists and the lightmap entries differ.
        if (c.slot != -1 && c.nodeEntry != c.batchEntry)
        {
            EXPECT_EQ(batcher.lastLightData, c.nodeData);
        }
    }
}

TEST(ShadowCasterBatchBreak, ANodesLightingDataComesFromItsLightmapAndProbes)
{
    RenderNode node;
    node.lightmapIndex = 3;
    node.lightmapIndexDynamic = 0xFFFF;
    node.rendererFlags = uint32_t(RendererType::kMeshRenderer);
    // The dynamic index fills the upper 16 bits and the static one the lower: 0xFFFF and 3 give
    // 0xFFFF0003.
    EXPECT_EQ(ShadowCasterLightingOf(node).lightmapEntry, 0xFFFF0003u);
    EXPECT_EQ(ShadowCasterLightingOf(node).lightData, nullptr);
    node.rendererFlags |= uint32_t(LightProbeUsage::kBlendProbes) << kRendererFlagsLightProbeUsageShift;
    EXPECT_EQ(ShadowCasterLightingOf(node).lightData, nullptr) << "no tetrahedron sampled";
    node.lightProbeSample.tetrahedronIndex = 2;
    // Light data needs both blended probes and a sampled tetrahedron. The result points into the
    // node itself, so it is valid only as long as the node is.
    EXPECT_EQ(ShadowCasterLightingOf(node).lightData, &node.lightProbeSample);
}

// Casters of one material and state share a dynamic batch while their lightmap entry is the batch's;
// one of another lightmap entry draws alone.
TEST_F(ShadowCasterDrawingTest, AnotherLightmapEntryStartsANewBatch)
{
    Shader* shader = MakeCasterShader();
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    produced.push_back(material);
    material->EnsureSharedData();
    int32_t casterPass = -1;
    ASSERT_NE(ShaderFindShadowCasterPass(shader->GetCompiledForm(), casterPass), nullptr);

    header->m_LightType = LightType::kSpot;
    header->m_ColorFormat = kRTFormatShadowmap;
    header->m_Width = header->m_Height = 256;
    Matrix4x4fSetIdentity(header->m_SpotView);
    Matrix4x4fSetIdentity(header->m_SpotProjection);
    // Only the last node has another lightmap. Everything else that could break a batch is the
    // same for all three.
    const uint16_t kLightmaps[] = {2, 2, 5};
    header->m_NodeQueue.m_Nodes.resize(3);
    ShadowCasterMaterialEntry entry;
    entry.shader = shader;
    entry.material = material;
    entry.shaderPassIndex = casterPass;
    // One entry serves all three nodes: every range below is the same [0, 1), so the material
    // cannot split the batch.
    header->m_CasterMaterials.push_back(entry);
    for (int i = 0; i < 3; ++i)
    {
        RenderNode& node = header->m_NodeQueue.GetNode(size_t(i));
        node.rendererFlags = uint32_t(RendererType::kMeshRenderer) | (1u << kRendererFlagsCastShadowsShift);
        node.rendererInstanceID = i;
        // Sorting values 1 to 3 keep the records in node order.
        node.sortingKey = uint32_t(i + 1);
        node.lightmapIndex = kLightmaps[i];
        node.draw = &RecordDraw;
        // Both callbacks are set, so the recorded draw shows which path was taken: a run of
        // several nodes or a node alone.
        node.drawBatched = &RecordBatchedDraw;
        ShadowCasterRange range;
        range.nodeIndex = i;
        range.firstMaterialEntry = 0;
        range.endMaterialEntry = 1;
        header->m_CasterRanges.push_back(range);
    }
    GlobalShaderPassState pass;
    ShadowMapSettings settings;
    // The batched callback is reached only with dynamic batching enabled.
    settings.enableDynamicBatching = true;
    RenderTexture* map =
        RenderShadowMap(*header, pass, 0, settings, ShadowMapDeviceCaps(), ShadowMapLightEvents());
    ASSERT_NE(map, nullptr);
    RenderTextureSetActive(nullptr);
    GetRenderBufferManager().ReleaseTemporary(map);

    // Nodes 0 and 1 as one batch of two, node 2 alone (-1: the single draw's cull override).
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].node, 0);
    // Here 2 is the number of nodes in the batch, not a cull mode.
    EXPECT_EQ(device.draws[0].cullMode, 2);
    EXPECT_EQ(device.draws[1].node, 2);
    EXPECT_EQ(device.draws[1].cullMode, -1);
}
