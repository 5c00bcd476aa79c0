// A forward record's shadow map from the light's caster-culling record, on a recording null device
// with the render-texture pool and the real shadow-map job: a directional and a spot light each get
// one map (their own texture, matrices and job header), with the light's events around it; casters
// without a shadow-caster pass leave the map cleared with no caster job; lights without shadows,
// without a culling record or with an empty caster box get none.
#include "Runtime/Camera/RenderLoops/ForwardShadowMaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowCasterCullJobs.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
class MapRecordingDevice : public TextureRecordingDevice
{
public:
    void Clear(uint32_t flags, const ColorRGBAf&, float depth, int) override
    {
        clears.push_back({flags, depth});
    }
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        // The caster jobs are counted, not run: the test casters have no shader to draw with.
        (void)setup;
        (void)commands;
        (void)userData;
        casterJobs += count;
        SyncFence(dependsOn);
    }
    struct Cleared
    {
        uint32_t flags;
        float depth;
    };
    std::vector<Cleared> clears;
    int casterJobs = 0;
};

// A renderer of one material slot holding the given record.
class CasterRenderer : public TestRenderer
{
public:
    explicit CasterRenderer(SharedMaterialData* material) : TestRenderer(RendererType::kMeshRenderer)
    {
        m_FallbackMaterialData = material;
        materials.push_back(0);
    }
};

// The depth a light event's buffer clears with: the event shows among the device's clears.
float EventDepth(int event)
{
    return 10.0f + float(event);
}

class ForwardShadowMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreatePropertyNameRegistry());
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 4096;
        rtCaps.npotRT = 2;
        rtCaps.hasDepthRenderTexture = true;
        rtCaps.hasNativeShadowMap = true;
        rtCaps.hasRenderToCubemap = true;
        rtCaps.hasDepthCubemap = true;
        rtCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&rtCaps);
        SetGfxDevice(&device);
        ASSERT_TRUE(InitRenderBufferManager());

        // A perspective camera at the origin looking down -z, 1280 x 720, shadows to 40.
        ShadowCullCameraValues& camera = context.camera;
        Matrix4x4fSetIdentity(camera.cameraToWorld);
        Matrix4x4fSetIdentity(camera.worldToCamera);
        Matrix4x4SetPerspective(camera.standardProjection, 60.0f, 16.0f / 9.0f, 0.3f, 100.0f);
        camera.cullingWorldToClip = camera.standardProjection;
        camera.worldToClip = camera.standardProjection;
        camera.pixelWidth = 1280.0f;
        camera.pixelHeight = 720.0f;
        camera.cameraNear = camera.projectionNear = 0.3f;
        camera.cameraFar = camera.projectionFar = 100.0f;
        camera.aspect = 16.0f / 9.0f;
        Matrix4x4Invert(camera.cullingWorldToClip, context.cullingClipToWorld);
        context.shadowRange = 40.0f;
        context.shadowRangeOverProjectionFar = 0.4f;

        // Two casters of one material slot each.
        material = NewCountingMaterialData(&destroyedMaterials);
        for (int i = 0; i < 2; ++i)
        {
            renderers.push_back(std::make_unique<CasterRenderer>(material));
            renderers.back()->tag = i;
            scene.Add(renderers.back().get());
        }
        sceneInput.lists[0].nodes = scene.nodes.data();
        sceneInput.lists[0].count = scene.nodes.size();

        source.cameraContext = &context;
        source.casterScene = &sceneInput;
        source.cameraFar = 100.0f;
        source.settings.shadows = 2;
        source.settings.shadowResolution = 2;
        source.settings.shadowDistance = 40.0f;
        source.settings.shadowCascades = 1;
        source.caps.maxRenderTextureSize = 4096;
        source.caps.maxCubeMapSize = 4096;
        source.caps.videoMemoryMB = 1024.0f;
        source.caps.nativeShadowMaps = true;
        source.caps.renderToCubemap = true;
    }
    void TearDown() override
    {
        for (ShadowedLightEntry& record : records)
            ReleaseRecord(record);
        lights.lights.clear();
        cull.reset();
        renderers.clear();
        material->Release();
        GetRenderBufferManager().ReleaseEverything();
        CleanupRenderBufferManager();
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
        DestroyPropertyNameRegistry();
    }
    void ReleaseRecord(ShadowedLightEntry& record)
    {
        RenderTextureSetActive(nullptr);
        ForwardShaderRenderLoop loop(kMemTempAlloc);
        loop.mainShadow = record;
        ForwardLoopReleaseShadowMaps(loop);
        record = ShadowedLightEntry();
    }
    // A shadowed light of the given type; its casters are the scene's two nodes inside `casterBox`.
    void AddLight(LightType type, int32_t shadowType, const MinMaxAABB& casterBox)
    {
        SharedLightData* data = NewSharedLightData(kMemRenderer);
        data->ResetToDefaults();
        data->m_Type = int32_t(type);
        data->m_Shadows.m_Type = shadowType;
        data->m_Range = 20.0f;
        data->m_SpotAngle = 60.0f;
        Matrix4x4fSetIdentity(data->m_LocalToWorld);
        data->m_LocalToWorld.m_Data[14] = -5.0f; // in front of the camera
        Matrix4x4Invert(data->m_LocalToWorld, data->m_WorldToLocal);
        data->RefreshDerivedValues();
        // Events 0 and 1 (around the map) clear with their marker depth.
        for (int event : {0, 1})
        {
            RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
            const float color[4] = {0, 0, 0, 0};
            buffer->ClearRenderTargetFlags(kGfxClearDepth, color, EventDepth(event), 0);
            EXPECT_TRUE(data->m_CommandBuffers.Add(event, buffer, 0xFFFFFFFFu));
            buffer->Release();
        }
        CulledLight light;
        light.lightData = RetainedPtr<SharedLightData>(data);
        data->Release();
        light.type = int32_t(type);
        light.visible = light.needsShadows = true;
        light.shadowIndex = int32_t(lights.lights.size());
        light.screenRects[0] = light.screenRects[1] = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        lights.lights.push_back(light);
        boxes.push_back(casterBox);
    }
    // One culling record per light, as a completed caster cull leaves it: both nodes visible.
    void MakeCullRecords()
    {
        cull = std::make_unique<LightCasterCullRecord[]>(lights.lights.size());
        for (size_t i = 0; i < lights.lights.size(); ++i)
        {
            LightCasterCullRecord& record = cull[i];
            record.visibleLightIndex = int32_t(i);
            record.storage[0].push_back(0u);
            record.storage[0].push_back(1u);
            record.visible[0].indices = record.storage[0].data();
            record.visible[0].count = record.storage[0].size();
            record.visible[0].capacity = record.storage[0].size();
            record.casterBounds = boxes[i];
        }
        source.cullRecords = cull.get();
        source.cullRecordCount = lights.lights.size();
        records.resize(lights.lights.size());
        for (size_t i = 0; i < records.size(); ++i)
            records[i].light = &lights.lights[i];
    }
    std::vector<float> EventsRun() const
    {
        std::vector<float> run;
        for (const MapRecordingDevice::Cleared& clear : device.clears)
            if (clear.depth >= 10.0f)
                run.push_back(clear.depth);
        return run;
    }
    int MapClears() const
    {
        int count = 0;
        for (const MapRecordingDevice::Cleared& clear : device.clears)
            count += clear.depth == 1.0f && clear.flags == 7u ? 1 : 0;
        return count;
    }

    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    MapRecordingDevice device;
    ShadowCullContext context;
    std::atomic<int> destroyedMaterials{0};
    SharedMaterialData* material = nullptr;
    std::vector<std::unique_ptr<CasterRenderer>> renderers;
    TestScene scene;
    SceneCullingInput sceneInput;
    CulledLights lights;
    std::vector<MinMaxAABB> boxes;
    std::unique_ptr<LightCasterCullRecord[]> cull;
    ForwardShadowMapSource source;
    std::vector<ShadowedLightEntry> records;
};

// Every material slot casts, with no shader: the job makes a caster range per node.
bool EverySlotCasts(const SharedMaterialData&, const ReplacementShader&, ShadowCasterMaterialEntry& out)
{
    out.shaderPassIndex = 0;
    return true;
}
void JobWithCasterPasses(void* header)
{
    RunShadowMapJob(*static_cast<ShadowMapJobHeader*>(header), &EverySlotCasts);
}

const MinMaxAABB kCasterBox(Vector3f(-1.0f, -1.0f, -6.0f), Vector3f(1.0f, 1.0f, -4.0f));
} // namespace

TEST_F(ForwardShadowMapTest, DirectionalAndSpotLightsGetOneMapEachWithTheirEvents)
{
    AddLight(LightType::kDirectional, 2, kCasterBox);
    AddLight(LightType::kSpot, 1, kCasterBox);
    MakeCullRecords();
    const struct
    {
        const char* what;
        JobFunc job;
        bool casts;
    } kJobs[] = {
        {"casters with a caster pass", &JobWithCasterPasses, true},
        // The engine's job: the test materials have no shader, so no caster range is made.
        {"casters without a caster pass", nullptr, false},
    };
    const int32_t kShadowTypes[] = {2, 1};
    RenderBufferManager& pool = GetRenderBufferManager();
    for (const auto& job : kJobs)
    {
        source.shadowMapJob = job.job;
        std::vector<RenderTexture*> maps;
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << job.what << ", light " << i);
            device.clears.clear();
            device.casterJobs = 0;
            ShadowedLightEntry& record = records[i];
            ASSERT_TRUE(RenderForwardShadowMap(source, record));
            EXPECT_TRUE(record.hasMap);
            ASSERT_NE(record.shadowMap, nullptr);
            EXPECT_STREQ(record.shadowMap->GetName(), "Shadowmap");
            EXPECT_EQ(record.mapTexture, record.shadowMap->GetTextureID());
            EXPECT_NE(record.mapTexture, kNoTextureID);
            EXPECT_EQ(record.mapDimension, kTexDim2D);
            EXPECT_NE(record.job, nullptr);
            EXPECT_TRUE(record.ownsMap);
            EXPECT_EQ(record.cascadeCount, 1);
            EXPECT_EQ(record.shadowType, kShadowTypes[i]);
            // With casters the light's matrix projects; without, receivers get the no-shadow matrix.
            EXPECT_EQ(record.worldToShadow[0].m_Data[0] != 0.0f, job.casts);
            if (!job.casts)
            {
                EXPECT_FLOAT_EQ(record.worldToShadow[0].m_Data[15], 1.0f);
            }
            // Strength 1: no light left in the shadow; the fade reaches over the last fifth of 40.
            EXPECT_FLOAT_EQ(record.lightShadowData.x, 0.0f);
            EXPECT_FLOAT_EQ(record.lightShadowData.z, 1.0f / (0.2f * 40.0f));
            // The map is cleared once, event 0 runs before and event 1 after it; the casters are
            // drawn by caster jobs only when there are caster ranges.
            EXPECT_EQ(MapClears(), 1);
            EXPECT_EQ(EventsRun(), (std::vector<float>{EventDepth(0), EventDepth(1)}));
            EXPECT_EQ(device.casterJobs > 0, job.casts);
            for (RenderTexture* earlier : maps)
                EXPECT_NE(earlier, record.shadowMap);
            maps.push_back(record.shadowMap);
        }
        // Both maps go back to the pool with the records; the headers are dropped.
        EXPECT_EQ(pool.GetInUseTextureCount(), 2u);
        for (ShadowedLightEntry& record : records)
        {
            const CulledLight* light = record.light;
            ReleaseRecord(record);
            record.light = light;
        }
        EXPECT_EQ(pool.GetInUseTextureCount(), 0u);
    }
}

TEST_F(ForwardShadowMapTest, LightsWithoutShadowsRecordsOrCastersGetNoMap)
{
    const MinMaxAABB kEmpty;                          // the inverted empty box of a cull without casters
    AddLight(LightType::kSpot, 0, kCasterBox);        // shadows off
    AddLight(LightType::kDirectional, 2, kEmpty);     // no caster in range
    AddLight(LightType::kDirectional, 2, kCasterBox); // culled into no record
    AddLight(LightType::kDirectional, 2, kCasterBox); // no camera context
    MakeCullRecords();
    lights.lights[2].shadowIndex = -1;
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "light " << i);
        device.clears.clear();
        ForwardShadowMapSource use = source;
        if (i == 3)
            use.cameraContext = nullptr;
        EXPECT_FALSE(RenderForwardShadowMap(use, records[i]));
        EXPECT_FALSE(records[i].hasMap);
        EXPECT_EQ(records[i].shadowMap, nullptr);
        EXPECT_EQ(records[i].job, nullptr);
        EXPECT_TRUE(EventsRun().empty());
        EXPECT_EQ(MapClears(), 0);
    }
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
}

// With the tier's cascaded shadow maps on, a directional light's map goes to the screen-space mask;
// while the graphics settings give no mask material (here: no settings at all) the light draws
// unshadowed: no map, no job, the map back in the pool and the warning logged once. A spot light is
// never resolved on screen: it keeps its own map.
// The warning is given once a process: this runs in a fresh run of the program.
TEST_F(ForwardShadowMapTest, CascadedDirectionalMapWithoutAMaskMaterialDrawsUnshadowed)
{
    EXPECT_IN_FRESH_PROCESS({
        AddLight(LightType::kDirectional, 2, kCasterBox);
        AddLight(LightType::kDirectional, 1, kCasterBox);
        AddLight(LightType::kSpot, 1, kCasterBox);
        MakeCullRecords();
        ScreenSpaceShadowCamera camera;
        source.screenSpaceCamera = &camera;
        source.settings.useCascadedShadowMaps = true;
        source.settings.shadowCascades = 2;
        LogCapture capture;
        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(testing::Message() << "light " << i);
            device.clears.clear();
            EXPECT_FALSE(RenderForwardShadowMap(source, records[i]));
            EXPECT_FALSE(records[i].hasMap);
            EXPECT_FALSE(records[i].screenSpace);
            EXPECT_EQ(records[i].shadowMap, nullptr);
            EXPECT_EQ(records[i].screenSpaceMask, nullptr);
            EXPECT_EQ(records[i].job, nullptr);
            EXPECT_EQ(records[i].light, &lights.lights[i]);
            // The map was drawn before the mask was asked for.
            EXPECT_EQ(MapClears(), 1);
            EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
        }
        EXPECT_EQ(capture.Count(kScreenSpaceShadowsDisabledMessage), 1u);
        ShadowedLightEntry& spot = records[2];
        ASSERT_TRUE(RenderForwardShadowMap(source, spot));
        EXPECT_FALSE(spot.screenSpace);
        ASSERT_NE(spot.shadowMap, nullptr);
        EXPECT_EQ(spot.mapTexture, spot.shadowMap->GetTextureID());
        EXPECT_EQ(spot.mapWidth, spot.shadowMap->GetDataWidth());
        EXPECT_EQ(spot.mapHeight, spot.shadowMap->GetDataHeight());
        EXPECT_GT(spot.mapWidth, 0);
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 1u);
    });
}
