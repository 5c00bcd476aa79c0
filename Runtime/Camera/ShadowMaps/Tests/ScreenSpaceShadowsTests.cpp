// The screen-space shadow mask on a recording null device: the availability tests, the filter-pass
// table, the corner rays, and the mask pass itself with a shader of the four filter passes through
// the graphics settings' built-in setting (its size, clear, quad, keywords, the map's return to the
// pool, the stereo modes and the failures).
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
struct RecordedVertex
{
    float texCoord[3][3];
    float position[3];
};
struct RecordedQuad
{
    GfxPrimitiveType type;
    uint32_t channels;
    int activeEye;
    std::vector<RecordedVertex> vertices;
};
struct RecordedClear
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
};

// Records the immediate-mode quads, clears, eye masks and stereo saves.
class MaskRecordingDevice : public GfxDeviceNull
{
public:
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back({flags, color, depth});
        GfxDeviceNull::Clear(flags, color, depth, stencil);
    }
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channels) override
    {
        quads.push_back({type, channels, GetStereoActiveEye(), {}});
        pending = RecordedVertex{};
    }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        if (unit >= 0 && unit < 3)
        {
            pending.texCoord[unit][0] = x;
            pending.texCoord[unit][1] = y;
            pending.texCoord[unit][2] = z;
        }
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        pending.position[0] = x, pending.position[1] = y, pending.position[2] = z;
        if (!quads.empty())
            quads.back().vertices.push_back(pending);
        pending = RecordedVertex{};
    }
    void ImmediateEnd() override { ++ended; }
    // Any eye value is kept (the null device takes only single eyes).
    void SetStereoActiveEye(int eye) override { GfxDevice::SetStereoActiveEye(eye); }
    int GetStereoActiveEye() const override { return GfxDevice::GetStereoActiveEye(); }
    void SaveStereoMatrices() override
    {
        ++saves;
        GfxDeviceNull::SaveStereoMatrices();
    }
    void RestoreStereoMatrices() override
    {
        ++restores;
        GfxDeviceNull::RestoreStereoMatrices();
    }

    std::vector<RecordedClear> clears;
    std::vector<RecordedQuad> quads;
    RecordedVertex pending{};
    int ended = 0;
    int saves = 0;
    int restores = 0;
};

GraphicsCaps CapsWith(bool native, bool shadows, int npotRT)
{
    GraphicsCaps caps;
    caps.hasNativeShadowMaps = native;
    caps.hasShadows = shadows;
    caps.npotRT = npotRT;
    return caps;
}

bool KeywordOn(const ShaderKeywordSet& set, int32_t keyword)
{
    return (set.words[keyword >> 5] & (1u << (keyword & 31))) != 0;
}

// The camera pixel rectangle the pool sizes -1 x -1 targets from.
Rectf g_CameraPixels{0.0f, 0.0f, 50.7f, 30.2f};
bool CameraRects(Rectf* pixelRect, Rectf* normalizedRect)
{
    if (pixelRect != nullptr)
        *pixelRect = g_CameraPixels;
    if (normalizedRect != nullptr)
        *normalizedRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    return true;
}
} // namespace

TEST(ScreenSpaceShadowsAvailability, NeedsComparisonShadowsAndNonPowerOfTwoTargets)
{
    const struct
    {
        bool native, shadows;
        int npotRT;
        bool supported;
    } cases[] = {{true, true, 2, true},   {true, true, 1, true},  {false, true, 2, false},
                 {true, false, 2, false}, {true, true, 0, false}, {false, false, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenSpaceShadowsSupported(CapsWith(c.native, c.shadows, c.npotRT)), c.supported)
            << c.native << c.shadows << c.npotRT;
}

TEST(ScreenSpaceShadowsAvailability, FollowsTheBuildTheQualityLevelAndTheDistance)
{
    const GraphicsCaps capable = CapsWith(true, true, 2);
    const GraphicsCaps incapable = CapsWith(false, true, 2);
    const struct
    {
        bool checkDistance, build;
        int32_t shadows;
        float distance;
        const GraphicsCaps* caps;
        bool available;
    } cases[] = {
        {true, true, 2, 40.0f, &capable, true},   {true, true, 1, 40.0f, &capable, true},
        {true, true, 2, 0.0f, &capable, false},   {false, true, 2, 0.0f, &capable, true},
        {true, false, 2, 40.0f, &capable, false}, {true, true, 0, 40.0f, &capable, false},
        {false, true, 0, 0.0f, &capable, false},  {true, true, 2, 40.0f, &incapable, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenSpaceShadowsAvailable(c.checkDistance, c.build, c.shadows, c.distance, *c.caps),
                  c.available)
            << c.checkDistance << c.build << c.shadows << " " << c.distance;
}

TEST(ScreenSpaceShadowsAvailability, SoftShadowsNeedBothBuildFlagsQualityTwoTheDeviceAndADistance)
{
    ShadowMapDeviceCaps on, off;
    off.softShadowsOff = true;
    const struct
    {
        bool build, buildSoft;
        int32_t shadows;
        float distance;
        const ShadowMapDeviceCaps* caps;
        bool allowed;
    } cases[] = {
        {true, true, 2, 40.0f, &on, true},   {false, true, 2, 40.0f, &on, false},
        {true, false, 2, 40.0f, &on, false}, {true, true, 1, 40.0f, &on, false},
        {true, true, 2, 0.0f, &on, false},   {true, true, 2, 40.0f, &off, false},
        {true, true, 3, 0.01f, &on, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoftShadowsAllowed(c.build, c.buildSoft, c.shadows, c.distance, *c.caps), c.allowed)
            << c.build << c.buildSoft << c.shadows << " " << c.distance;
}

TEST(ScreenSpaceShadowsAvailability, SoftFilteringNeedsASoftLightAndFilteringOnTheDevice)
{
    ShadowMapSettings settings;
    settings.shadows = 2;
    settings.shadowDistance = 40.0f;
    ShadowMapDeviceCaps caps;
    EXPECT_TRUE(ScreenSpaceShadowSoftFiltering(2, settings, caps));
    EXPECT_FALSE(ScreenSpaceShadowSoftFiltering(1, settings, caps)) << "a hard light";
    caps.softShadows = false;
    EXPECT_FALSE(ScreenSpaceShadowSoftFiltering(2, settings, caps)) << "no soft filtering on the device";
    caps.softShadows = true;
    settings.shadows = 1;
    EXPECT_FALSE(ScreenSpaceShadowSoftFiltering(2, settings, caps)) << "quality 1 is hard only";
}

TEST(ScreenSpaceShadowRays, ExplicitProjectionsForceTheInverseOnlyWithElementThreeZero)
{
    ScreenSpaceShadowCamera camera;
    Matrix4x4fSetIdentity(camera.projection);
    camera.projection.Get(3, 0) = 0.25f;
    camera.implicitProjection = true;
    EXPECT_FALSE(ScreenSpaceShadowForceInverseProjection(camera)) << "implicit";
    camera.implicitProjection = false;
    EXPECT_TRUE(ScreenSpaceShadowForceInverseProjection(camera));
    camera.projection.Get(3, 0) = 0.0f;
    EXPECT_FALSE(ScreenSpaceShadowForceInverseProjection(camera));
}

TEST(ScreenSpaceShadowRays, EachModeGivesTheCornersRays)
{
    ScreenSpaceShadowCamera camera;
    camera.farDistance = 100.0f;
    camera.fieldOfView = 90.0f;
    camera.aspect = 2.0f;
    // The camera at (0, 0, 10) looking down -z: the far corners lie 100 units ahead.
    Matrix4x4fSetIdentity(camera.worldToCamera);
    camera.worldToCamera.Get(2, 3) = -10.0f;
    const float corners[4][2] = {{-200, -100}, {200, -100}, {200, 100}, {-200, 100}};
    for (int i = 0; i < 4; ++i)
        camera.farCorners[i] = Vector3f(corners[i][0], corners[i][1], -90.0f);
    Vector3f rays[4];
    ComputeScreenSpaceShadowRays(camera, ScreenSpaceStereoMode::kOff, 0, rays);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(rays[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(rays[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(rays[i].z, 100.0f) << i << " (z forwards)";
    }
    // In stereo with an implicit projection: tan(45 degrees) = 1, so Y = 100 and X = 200.
    ComputeScreenSpaceShadowRays(camera, ScreenSpaceStereoMode::kInstancing, 1, rays);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rays[i].x, corners[i][0], 1e-3f) << i;
        EXPECT_NEAR(rays[i].y, corners[i][1], 1e-3f) << i;
        EXPECT_FLOAT_EQ(rays[i].z, 100.0f) << i;
    }
}

// An explicit stereo projection: the corners' clip points through its inverse, divided by w; a
// corner whose w is 0 gets a zero ray. The inverse here maps w to 0.5 x + 0.5 (0 on the left edge).
TEST(ScreenSpaceShadowRays, ACornerWithoutAWGetsAZeroRay)
{
    ScreenSpaceShadowCamera camera;
    camera.implicitProjection = false;
    Matrix4x4f inverse;
    Matrix4x4fSetIdentity(inverse);
    inverse.Get(3, 0) = 0.5f, inverse.Get(3, 2) = 1.0f, inverse.Get(3, 3) = -0.45f;
    ASSERT_TRUE(Matrix4x4Invert(inverse, camera.stereoProjection[1]));
    Vector3f rays[4];
    ComputeScreenSpaceShadowRays(camera, ScreenSpaceStereoMode::kSideBySide, 1, rays);
    const float expected[4][3] = {{0, 0, 0}, {1, -1, 0.95f}, {1, 1, 0.95f}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rays[i].x, expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(rays[i].y, expected[i][1], 1e-4f) << i;
        EXPECT_NEAR(rays[i].z, expected[i][2], 1e-4f) << i;
    }
}

namespace
{
class ScreenSpaceShadowsTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return Material::RegisterMaterialClass("Core") && RegisterRenderTextureClass("Core") &&
               RegisterGameManagerClasses() && GraphicsSettings::RegisterGraphicsSettingsClass();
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
        rtCaps.has2DArray = true;
        rtCaps.hasDepthRenderTexture = true;
        rtCaps.hasNativeShadowMap = true;
        rtCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&rtCaps);
        ASSERT_TRUE(InitRenderBufferManager());
        RenderTextureCameraHooks hooks;
        hooks.currentCameraRects = &CameraRects;
        SetRenderTextureCameraHooks(hooks);
        Object* object = ProduceObjectFromType(nullptr, GraphicsSettings::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        settings = static_cast<GraphicsSettings*>(object);
        settings->Reset();
        SetManagerInContext(kManagerGraphicsSettings, settings);
        maskShader = MakeMaskShader(
            {"", kShadowmapFilterSoft, kShadowmapFilterSoftForceInv, kShadowmapFilterHardForceInv});
        settings->m_ScreenSpaceShadows.m_Shader.SetInstanceID(maskShader->GetInstanceID());

        context.keywords = &keywords;
        context.properties = &properties;
        input.passContext = &pass;
        input.events.events = &eventList;
        input.events.passContext = &context;
        input.settings.shadows = 2;
        input.settings.shadowDistance = 40.0f;
        Matrix4x4fSetIdentity(camera.projection);
        Matrix4x4fSetIdentity(camera.worldToCamera);
        for (Matrix4x4f& m : camera.stereoProjection)
            Matrix4x4fSetIdentity(m);
        map = GetRenderBufferManager().GetTemporary(64, 64, 16, kRTFormatShadowmap, 1, 0, 1, 0);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override
    {
        // The cached material is the test's to delete.
        settings->m_ScreenSpaceShadows.m_Mode = kBuiltinShaderModeBuiltin;
        if (Material* material = GetScreenSpaceShadowMaterial())
            DeleteObjectInternal(material);
        ResetScreenSpaceShadowMaterial();
        RenderTextureSetActive(nullptr);
        eventList.ClearAll();
        ClearManagerContext();
        GetRenderBufferManager().ReleaseEverything();
        CleanupRenderBufferManager();
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        RenderTexture::SetCapsOverride(nullptr);
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        ConstantBufferPoolClear(device);
        ResetImmediateDrawPassRecord();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }
    // A shader with one pass per filter value ("" for a pass without the tag).
    Shader* MakeMaskShader(std::initializer_list<const char*> filters)
    {
        Shader* shader = MakeShader("Tests/ScreenSpaceShadows");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/ScreenSpaceShadows";
        AddSerializedProperty(parsed, "_ShadowMapTexture", kSerializedPropertyTexture, {});
        AddSerializedProperty(parsed, "_ODSWorldTexture", kSerializedPropertyTexture, {});
        SerializedSubShader subShader;
        for (const char* filter : filters)
        {
            SerializedPass pass = MakeVertexFragmentPass();
            if (filter[0] != '\0')
                pass.m_State.m_Tags.tags[kShadowmapFilterTag] = filter;
            subShader.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    const ShaderScript::Pass* MaskPass(int index) const
    {
        return maskShader->GetCompiledForm()->subShaders[0]->passes[size_t(index)];
    }
    RenderTexture* Render(int32_t lightShadowType, ShadowProjection projection = ShadowProjection::kCloseFit)
    {
        mask = RenderScreenSpaceShadows(camera, lightShadowType, projection, map, input);
        return mask;
    }
    // A buffer at the light event that clears with a marker depth (10 x (event + 1)).
    void ListenTo(int event)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
        const float color[4] = {0, 0, 0, 0};
        buffer->ClearRenderTargetFlags(kGfxClearDepth, color, 10.0f * float(event + 1), 0);
        ASSERT_TRUE(eventList.Add(event, buffer, 0xFFFFFFFFu));
        buffer->Release();
    }

    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    MaskRecordingDevice device;
    GraphicsSettings* settings = nullptr;
    Shader* maskShader = nullptr;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    CommandBufferPassContext context;
    CommandBufferEventList eventList{kLightEventCount};
    GlobalShaderPassState pass;
    ScreenSpaceShadowInput input;
    ScreenSpaceShadowCamera camera;
    RenderTexture* map = nullptr;
    RenderTexture* mask = nullptr;
};
} // namespace

// The filter passes by tag: soft prefers the "force" soft pass under forceInv, then "PCF_SOFT"; hard
// takes the "force" hard pass under forceInv; everything else, and an index below 1, is pass 0.
TEST_F(ScreenSpaceShadowsTest, ThePassTable)
{
    Shader* partial = MakeMaskShader({"", kShadowmapFilterSoft});
    Shader* untagged = MakeMaskShader({"", ""});
    Shader* softFirst = MakeMaskShader({kShadowmapFilterSoft, kShadowmapFilterHardForceInv});
    const struct
    {
        const Shader* shader;
        bool soft, forceInv;
        int32_t pass;
    } cases[] = {
        {maskShader, false, false, 0}, {maskShader, true, false, 1}, {maskShader, true, true, 2},
        {maskShader, false, true, 3},  {partial, true, true, 1},     {partial, false, true, 0},
        {untagged, true, true, 0},     {untagged, true, false, 0},   {softFirst, true, false, 0},
        {softFirst, false, true, 1},   {nullptr, true, true, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(SelectScreenSpaceShadowPass(cases[i].shader, cases[i].soft, cases[i].forceInv),
                  cases[i].pass)
            << "case " << i;
}

// Outside stereo the mask is a -1 x -1 temporary, so exactly the camera's pixel size; it is cleared
// (colour only) to (1, 0, 1, 0), gets one quad at depth 0.1 with the screen positions and rays, and
// the map goes back to the pool. Receivers then read the mask.
TEST_F(ScreenSpaceShadowsTest, OutsideStereoTheMaskTakesTheCameraPixelSizeAndTheMapGoesBack)
{
    camera.farDistance = 10.0f;
    for (int i = 0; i < 4; ++i)
        camera.farCorners[i] = Vector3f(float(i), 2.0f * float(i), -10.0f);
    LogCapture capture;
    ASSERT_NE(Render(1, ShadowProjection::kStableFit), nullptr);
    // (The test passes' empty programs are reported by the null device; nothing else is logged.)
    EXPECT_EQ(capture.Count(kScreenSpaceShadowsDisabledMessage), 0u);
    EXPECT_EQ(capture.Count("texture property"), 0u);
    EXPECT_EQ(mask->GetDescriptor().width, 50);
    EXPECT_EQ(mask->GetDescriptor().height, 30);
    EXPECT_STREQ(mask->GetName(), "Screenspace ShadowMap");
    EXPECT_EQ(mask->GetDescriptor().colorFormat, kRTFormatARGB32);
    EXPECT_TRUE(map->IsTemporaryFree()) << "the map went back to the pool";
    EXPECT_FALSE(mask->IsTemporaryFree());
    EXPECT_EQ(
        MaterialGetTexture(*GetScreenSpaceShadowMaterial(), FastPropertyNameFromString("_ShadowMapTexture")),
        map);

    ASSERT_FALSE(device.clears.empty());
    EXPECT_EQ(device.clears.back().flags, uint32_t(kGfxClearColor));
    EXPECT_EQ(device.clears.back().color.r, 1.0f);
    EXPECT_EQ(device.clears.back().color.b, 1.0f);
    EXPECT_EQ(device.clears.back().color.a, 0.0f);
    ASSERT_EQ(device.quads.size(), 1u);
    const RecordedQuad& quad = device.quads[0];
    EXPECT_EQ(quad.type, GfxPrimitiveType::Quads);
    EXPECT_EQ(quad.channels & (1u << 6), 0u) << "no second eye's rays";
    ASSERT_EQ(quad.vertices.size(), 4u);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const RecordedVertex& v = quad.vertices[size_t(i)];
        EXPECT_EQ(v.position[0], corners[i][0]) << i;
        EXPECT_EQ(v.position[1], corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v.position[2], 0.1f) << i;
        EXPECT_EQ(v.texCoord[0][0], corners[i][0]) << i;
        EXPECT_EQ(v.texCoord[0][1], corners[i][1]) << i;
        // World-to-camera is the identity: the ray is the corner with z turned forwards.
        EXPECT_FLOAT_EQ(v.texCoord[1][0], float(i)) << i;
        EXPECT_FLOAT_EQ(v.texCoord[1][1], 2.0f * float(i)) << i;
        EXPECT_FLOAT_EQ(v.texCoord[1][2], 10.0f) << i;
    }
    EXPECT_EQ(device.saves, 1);
    EXPECT_EQ(device.restores, 1);
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, MaskPass(0)) << "a hard light draws pass 0";

    const ShaderKeywordSet& k = pass.keywords;
    EXPECT_TRUE(KeywordOn(k, kShadowKeywordScreen));
    EXPECT_FALSE(KeywordOn(k, kShadowKeywordDepth));
    EXPECT_FALSE(KeywordOn(k, kShadowKeywordCube));
    EXPECT_FALSE(KeywordOn(k, kShadowKeywordSoft));
    EXPECT_TRUE(KeywordOn(k, kShadowKeywordSplitSpheres)) << "a shadowed light under stable fit";
}

// A soft light at quality level 1 draws the hard pass, yet receivers still get "SHADOWS_SOFT" (it
// follows the light's type); at level 2 the soft pass is drawn. Close fit has no split spheres.
TEST_F(ScreenSpaceShadowsTest, SoftAtQualityOneDrawsTheHardPassButKeepsTheSoftKeyword)
{
    const struct
    {
        int32_t quality;
        int pass;
    } cases[] = {{1, 0}, {2, 1}};
    for (const auto& c : cases)
    {
        input.settings.shadows = c.quality;
        map = GetRenderBufferManager().GetTemporary(64, 64, 16, kRTFormatShadowmap, 1, 0, 1, 0);
        ASSERT_NE(Render(2), nullptr);
        EXPECT_EQ(GetImmediateDrawPassRecord().pass, MaskPass(c.pass)) << "quality " << c.quality;
        EXPECT_TRUE(KeywordOn(pass.keywords, kShadowKeywordSoft)) << "quality " << c.quality;
        EXPECT_FALSE(KeywordOn(pass.keywords, kShadowKeywordSplitSpheres));
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseTemporary(mask);
    }
    // An explicit projection with element (3, 0) set reads the map through the inverse.
    camera.implicitProjection = false;
    camera.projection.Get(3, 0) = 0.5f;
    map = GetRenderBufferManager().GetTemporary(64, 64, 16, kRTFormatShadowmap, 1, 0, 1, 0);
    ASSERT_NE(Render(2), nullptr);
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, MaskPass(2));
}

// With the built-in setting switched off the warning is logged once, nothing is drawn and the
// result is null; outside stereo the map is already back in the pool, in stereo the caller keeps it.
// The warning is given once a process, so this runs in a fresh run of the program.
TEST_F(ScreenSpaceShadowsTest, ModeZeroLogsOnceAndGivesNoMask)
{
    EXPECT_IN_FRESH_PROCESS({
        settings->m_ScreenSpaceShadows.m_Mode = 0;
        LogCapture capture;
        EXPECT_EQ(Render(1), nullptr);
        EXPECT_TRUE(map->IsTemporaryFree());
        map = GetRenderBufferManager().GetTemporary(64, 64, 16, kRTFormatShadowmap, 1, 0, 1, 0);
        camera.stereo = true;
        EXPECT_EQ(Render(1), nullptr);
        EXPECT_FALSE(map->IsTemporaryFree()) << "in stereo the caller keeps the map";
        EXPECT_EQ(capture.Count(kScreenSpaceShadowsDisabledMessage), 1u);
        EXPECT_TRUE(device.quads.empty());
        EXPECT_FALSE(KeywordOn(pass.keywords, kShadowKeywordScreen));
    });
}

// When the pool gives no texture (here no current camera to size -1 x -1 from) the map goes back
// outside stereo, the light's shadow keywords are off and the result is null.
TEST_F(ScreenSpaceShadowsTest, WithoutATextureFromThePoolTheLightDrawsUnshadowed)
{
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    EXPECT_EQ(Render(2, ShadowProjection::kStableFit), nullptr);
    EXPECT_TRUE(map->IsTemporaryFree());
    EXPECT_TRUE(device.quads.empty());
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSplitSpheres; ++keyword)
        EXPECT_FALSE(KeywordOn(pass.keywords, keyword)) << keyword;
}

// The light's buffers at event 2 run before the quad, those at event 3 after it.
TEST_F(ScreenSpaceShadowsTest, TheLightEventsRunAroundTheMask)
{
    ListenTo(2);
    ListenTo(3);
    ListenTo(4);
    ASSERT_NE(Render(1), nullptr);
    std::vector<float> markers;
    for (const RecordedClear& clear : device.clears)
        if (clear.depth >= 10.0f)
            markers.push_back(clear.depth);
    EXPECT_EQ(markers, (std::vector<float>{30.0f, 40.0f}));
    EXPECT_EQ(device.quads.size(), 1u);
}

// Stereo: the mask takes the eye texture's size times the viewport rectangle (a 2D-array eye
// texture gives two slices) and the map stays with the caller. Side by side draws one quad per eye,
// each with only that eye active and its half of u; modes 2 and 3 draw one quad carrying both eyes'
// rays. The active eyes are restored afterwards.
TEST_F(ScreenSpaceShadowsTest, StereoModesThroughTheDevice)
{
    camera.stereo = true;
    camera.eyeTexture.width = 1001;
    camera.eyeTexture.height = 800;
    camera.eyeTexture.dimension = kTexDim2DArray;
    camera.normalizedViewport = Rectf{0.0f, 0.0f, 0.5f, 0.25f};
    camera.farDistance = 100.0f;
    camera.fieldOfView = 90.0f;
    camera.aspect = 1.0f;
    const struct
    {
        int mode;
        size_t quads;
        bool secondEyeRays;
    } cases[] = {{1, 2, false}, {2, 1, true}, {3, 1, true}};
    for (const auto& c : cases)
    {
        device.quads.clear();
        device.SetSinglePassStereo(c.mode);
        device.SetStereoActiveEye(kStereoBothEyes);
        ASSERT_NE(Render(1), nullptr) << c.mode;
        EXPECT_EQ(mask->GetDescriptor().width, 501) << "1001 x 0.5 rounded half up";
        EXPECT_EQ(mask->GetDescriptor().height, 200);
        EXPECT_EQ(mask->GetDimension(), kTexDim2DArray);
        EXPECT_EQ(mask->GetDescriptor().volumeDepth, 2);
        EXPECT_FALSE(map->IsTemporaryFree()) << c.mode;
        ASSERT_EQ(device.quads.size(), c.quads) << c.mode;
        for (size_t eye = 0; eye < c.quads; ++eye)
        {
            const RecordedQuad& quad = device.quads[eye];
            ASSERT_EQ(quad.vertices.size(), 4u);
            EXPECT_EQ((quad.channels & (1u << 6)) != 0, c.secondEyeRays) << c.mode;
            const float left = c.mode == 1 ? 0.5f * float(eye) : 0.0f;
            const float right = c.mode == 1 ? left + 0.5f : 1.0f;
            EXPECT_EQ(quad.vertices[0].texCoord[0][0], left) << c.mode << " eye " << eye;
            EXPECT_EQ(quad.vertices[1].texCoord[0][0], right) << c.mode << " eye " << eye;
            EXPECT_EQ(quad.activeEye, c.mode == 1 ? int(eye) : kStereoBothEyes) << c.mode << " eye " << eye;
            // The implicit projection's rays: tan(45 degrees) x 100 on both axes.
            EXPECT_NEAR(quad.vertices[2].texCoord[1][0], 100.0f, 1e-3f);
            EXPECT_NEAR(quad.vertices[2].texCoord[1][1], 100.0f, 1e-3f);
            EXPECT_FLOAT_EQ(quad.vertices[2].texCoord[1][2], 100.0f);
            if (c.secondEyeRays)
            {
                EXPECT_FLOAT_EQ(quad.vertices[2].texCoord[2][2], 100.0f);
            }
        }
        EXPECT_EQ(device.GetStereoActiveEye(), kStereoBothEyes) << c.mode;
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseTemporary(mask);
    }
    device.SetSinglePassStereo(0);
}

// The material is made once and kept; after the reset the next use makes a new one.
TEST_F(ScreenSpaceShadowsTest, TheMaterialIsKeptUntilReset)
{
    Material* first = GetScreenSpaceShadowMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetScreenSpaceShadowMaterial(), first);
    const int32_t firstID = first->GetInstanceID();
    ResetScreenSpaceShadowMaterial();
    Material* second = GetScreenSpaceShadowMaterial();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstID);
    DeleteObjectInternal(first);
}
