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
struct RecordedDraw
{
    int32_t node;
    int32_t viewportX;
    int cullMode;
    float normalBias;
};

class CasterDevice : public GfxDeviceNull
{
public:
    void SetForceCullMode(int mode) override
    {
        forcedCull = mode;
        GfxDeviceNull::SetForceCullMode(mode);
    }
    int forcedCull = -1;
    std::vector<RecordedDraw> draws;
};

void RecordDraw(GfxDevice& device, const RenderNode& node, int32_t, uint32_t)
{
    CasterDevice& recorder = static_cast<CasterDevice&>(device);
    recorder.draws.push_back({node.rendererInstanceID, device.GetViewport().x, recorder.forcedCull,
                              device.GetBuiltinParamValues().vectors[kShadowVectorLightShadowBias].z});
}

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
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 4096;
        rtCaps.npotRT = 2;
        rtCaps.hasDepthRenderTexture = true;
        rtCaps.hasNativeShadowMap = true;
        rtCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&rtCaps);
        ASSERT_TRUE(InitRenderBufferManager());
        header = ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
    }
    void TearDown() override
    {
        header->Release();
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
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }
    // A shader whose second pass casts shadows.
    Shader* MakeCasterShader()
    {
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
    int32_t casterPass = -1;
    ASSERT_NE(ShaderFindShadowCasterPass(shader->GetCompiledForm(), casterPass), nullptr);

    header->m_LightType = LightType::kDirectional;
    header->m_ColorFormat = kRTFormatShadowmap;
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
        cascade.texelSizeX = cascade.texelSizeY = 0.01f;
    }
    // Node 0: a kind-5 caster seen by cascade 0 only; node 1: a two-sided mesh caster in both.
    const struct
    {
        uint32_t kind;
        uint32_t castShadows;
        uint32_t mask;
    } kNodes[] = {{5, 1, 0x1}, {1, 2, 0x3}};
    header->m_NodeQueue.m_Nodes.resize(2);
    for (int i = 0; i < 2; ++i)
    {
        RenderNode& node = header->m_NodeQueue.GetNode(size_t(i));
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
        range.endMaterialEntry = i + 1;
        header->m_CasterRanges.push_back(range);
    }

    ShaderPassContext pass;
    ShadowMapDeviceCaps caps;
    RenderTexture* map = RenderShadowMap(*header, pass, 0, ShadowMapSettings(), caps, ShadowMapLightEvents());
    ASSERT_NE(map, nullptr);
    RenderTextureSetActive(nullptr);
    GetRenderBufferManager().ReleaseTemporary(map);

    ASSERT_EQ(device.draws.size(), 3u);
    // Cascade 0 (tile at x 0): the one-sided caster first (lower state key), then the two-sided one.
    EXPECT_EQ(device.draws[0].node, 0);
    EXPECT_EQ(device.draws[0].viewportX, 0);
    EXPECT_EQ(device.draws[0].cullMode, -1);
    EXPECT_EQ(device.draws[0].normalBias, 0.0f);
    EXPECT_EQ(device.draws[1].node, 1);
    EXPECT_EQ(device.draws[1].viewportX, 0);
    EXPECT_EQ(device.draws[1].cullMode, 0);
    EXPECT_FLOAT_EQ(device.draws[1].normalBias, 0.4f * 0.01f);
    // Cascade 1 (tile at x 256): the caster seen by both only.
    EXPECT_EQ(device.draws[2].node, 1);
    EXPECT_EQ(device.draws[2].viewportX, 256);
    // Culling is back to the pass's own after the casters.
    EXPECT_EQ(device.forcedCull, -1);
}
