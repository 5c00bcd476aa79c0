#include "Runtime/Camera/LightProbeProxyVolume.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// A hand-made scene: a transform given as a matrix and scale, renderer bounds and a probe context.
class TestScene : public LightProbeProxyVolumeScene
{
public:
    Matrix4x4f localToWorld;
    Vector3f scale{1, 1, 1};
    bool hasRenderers = true;
    MinMaxAABB worldBounds{Vector3f(0, 0, 0), Vector3f(10, 10, 10)};
    MinMaxAABB localBounds{Vector3f(-5, -5, -5), Vector3f(5, 5, 5)};
    LightProbeEvaluationContext context;
    bool hasContext = false;

    TestScene() { Matrix4x4fSetIdentity(localToWorld); }
    Matrix4x4f GetLocalToWorld() const override { return localToWorld; }
    Vector3f GetLossyScale() const override { return scale; }
    bool GetRenderersWorldBounds(MinMaxAABB& out) const override
    {
        out = worldBounds;
        return hasRenderers;
    }
    bool GetRenderersLocalBounds(MinMaxAABB& out) const override
    {
        out = localBounds;
        return hasRenderers;
    }
    const LightProbeEvaluationContext* FindProbeContext() const override
    {
        return hasContext ? &context : nullptr;
    }
};

LightProbeProxyVolumeFrame Frame(bool supported, bool realtimeGI, bool playing = true)
{
    LightProbeProxyVolumeFrame frame;
    frame.supported = supported;
    frame.realtimeGI = realtimeGI;
    frame.playing = playing;
    return frame;
}

class ProxyVolumeTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().has3DTextures = true;
    }
    void TearDown() override
    {
        for (LightProbeProxyVolume* v : volumes)
            LightProbeProxyVolumeReleaseTextures(*v);
        LightProbeProxyVolumeManager::Destroy();
        TextureTest::TearDown();
    }
    std::vector<LightProbeProxyVolume*> volumes;
    // Volumes whose textures TearDown releases live here, so they outlast the test body.
    LightProbeProxyVolume held[2];
};
} // namespace

// The automatic count per axis: size x density clamped to 0.01..1, rounded, then to the nearer power
// of two (ties up), in 1..32.
TEST(LightProbeProxyVolumeResolution, AutomaticCountsGoToTheNearerPowerOfTwo)
{
    struct Case
    {
        float size, density;
        int32_t expected;
    } cases[] = {
        {10.0f, 0.0f, 1},                      // density 0 is 0.01: 0.1 samples
        {100.0f, 0.0f, 1},                     // 1 sample
        {300.0f, -5.0f, 4},                    // 3 samples, as far from 2 as from 4: up
        {24.0f, 1.0f, 32},                     // 24 equally far from 16 and 32
        {20.0f, 1.0f, 16},  {23.6f, 1.0f, 32}, // rounds to 24
        {23.4f, 1.0f, 16},                     // rounds to 23
        {48.0f, 0.5f, 32},                     // 24 again
        {5.0f, 1.0f, 4},    {6.0f, 1.0f, 8},   // tie between 4 and 8
        {200.0f, 3.0f, 32},                    // density above 1 is 1; more than 32 is 32
        {1e30f, 1.0f, 32},  {__builtin_inff(), 1.0f, 32},
        {0.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightProbeProxyVolumeAutomaticResolution(c.size, c.density), c.expected)
            << c.size << " x " << c.density;
}

// Custom resolutions are taken as given within 1..32; automatic ones come from the box times the
// lossy scale in the local modes, from the world box in world mode.
TEST(LightProbeProxyVolumeResolution, CustomAndAutomaticPerMode)
{
    struct Case
    {
        LightProbeProxyVolumeBoundingBoxMode mode;
        LightProbeProxyVolumeResolutionMode resolution;
        int32_t custom[3];
        Vector3f scale;
        int32_t expected[3];
    } cases[] = {
        {LightProbeProxyVolumeBoundingBoxMode::kAutomaticLocal,
         LightProbeProxyVolumeResolutionMode::kCustom,
         {64, 0, 7},
         Vector3f(1, 1, 1),
         {32, 1, 7}},
        {LightProbeProxyVolumeBoundingBoxMode::kAutomaticLocal,
         LightProbeProxyVolumeResolutionMode::kAutomatic,
         {4, 4, 4},
         Vector3f(2, -1, 0.5f),
         {16, 8, 4}},
        {LightProbeProxyVolumeBoundingBoxMode::kAutomaticWorld,
         LightProbeProxyVolumeResolutionMode::kAutomatic,
         {4, 4, 4},
         Vector3f(2, 2, 2),
         {8, 8, 8}},
        {LightProbeProxyVolumeBoundingBoxMode::kCustom,
         LightProbeProxyVolumeResolutionMode::kAutomatic,
         {4, 4, 4},
         Vector3f(3, 1, 1),
         {32, 8, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        TestScene scene;
        scene.scale = c.scale;
        LightProbeProxyVolume volume;
        volume.scene = &scene;
        volume.boundingBoxMode = c.mode;
        volume.resolutionMode = c.resolution;
        for (int i = 0; i < 3; ++i)
            volume.customResolution[i] = c.custom[i];
        LightProbeProxyVolumeRenderData record;
        LightProbeProxyVolumeUpdate(volume, Frame(false, false), record);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(volume.resolution[i], c.expected[i]) << i;
        // Unsupported: no textures, an empty record.
        EXPECT_EQ(record.combinedTexture, kNoTextureID);
        EXPECT_EQ(volume.textures[volume.currentPair][0], nullptr);
    }
}

// The custom box starts from the renderers' local bounds once, then keeps its own size and origin;
// the world box and a changed resolution mark the volume dirty only when refreshing automatically
// (or when the player is not running).
TEST(LightProbeProxyVolumeBounds, CustomBoxAndDirtyMarking)
{
    TestScene scene;
    scene.localBounds = MinMaxAABB(Vector3f(1, 2, 3), Vector3f(5, 4, 3));
    Matrix4x4SetTranslate(scene.localToWorld, Vector3f(100, 0, 0));
    LightProbeProxyVolume volume;
    volume.scene = &scene;
    volume.boundingBoxMode = LightProbeProxyVolumeBoundingBoxMode::kCustom;
    LightProbeProxyVolumeRenderData record;
    LightProbeProxyVolumeUpdate(volume, Frame(false, false), record);
    EXPECT_EQ(volume.customSize.x, 4.0f);
    EXPECT_EQ(volume.customSize.y, 2.0f);
    EXPECT_EQ(volume.customSize.z, 0.0f);
    EXPECT_EQ(volume.customOrigin.x, 3.0f);
    EXPECT_EQ(volume.customOrigin.y, 3.0f);
    EXPECT_EQ(volume.bounds.m_Center.x, 0.0f);
    EXPECT_EQ(volume.bounds.m_Extent.x, 2.0f);
    // Through the volume matrix: transform, then the origin.
    EXPECT_FLOAT_EQ(volume.worldBounds.m_Center.x, 103.0f);
    EXPECT_FLOAT_EQ(volume.worldBounds.m_Center.z, 3.0f);

    scene.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(50, 50, 50));
    volume.dirty = false;
    LightProbeProxyVolumeUpdate(volume, Frame(false, false), record);
    EXPECT_EQ(volume.customSize.x, 4.0f); // kept
    EXPECT_FALSE(volume.dirty);           // nothing moved

    struct Case
    {
        int32_t refreshMode;
        bool playing;
        bool dirty;
    } cases[] = {{0, true, true}, {1, true, false}, {2, true, false}, {2, false, true}, {1, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.refreshMode << " " << c.playing);
        volume.refreshMode = c.refreshMode;
        volume.dirty = false;
        scene.localToWorld.m_Data[12] += 1.0f; // the volume moved
        LightProbeProxyVolumeUpdate(volume, Frame(false, false, c.playing), record);
        EXPECT_EQ(volume.dirty, c.dirty);
    }
}

// The grid's samples sit on the cell corners (spanning the box) or the cell centres, through the
// volume matrix in the local modes; each point's four texels hold the probes evaluated there.
TEST(LightProbeProxyVolumeGrid, PositionsAndTexels)
{
    TestScene scene;
    Matrix4x4SetTranslate(scene.localToWorld, Vector3f(0, 10, 0));
    LightProbeProxyVolume volume;
    volume.scene = &scene;
    volume.bounds = AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    volume.resolution[0] = 3, volume.resolution[1] = 2, volume.resolution[2] = 1;
    dynamic_array<Vector3f> positions(kMemDynamicArray);
    LightProbeProxyVolumeGridPositions(volume, positions);
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[0].x, -2.0f);
    EXPECT_EQ(positions[1].x, 0.0f);
    EXPECT_EQ(positions[2].x, 2.0f);
    EXPECT_EQ(positions[0].y, 9.0f);
    EXPECT_EQ(positions[3].y, 11.0f);
    EXPECT_EQ(positions[0].z, 0.0f); // one sample: the middle
    volume.probePositionMode = LightProbeProxyVolumeProbePositionMode::kCellCenter;
    LightProbeProxyVolumeGridPositions(volume, positions);
    EXPECT_FLOAT_EQ(positions[0].x, -2.0f + 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(positions[0].y, 9.5f);
    volume.boundingBoxMode = LightProbeProxyVolumeBoundingBoxMode::kAutomaticWorld;
    LightProbeProxyVolumeGridPositions(volume, positions);
    EXPECT_FLOAT_EQ(positions[0].y, -0.5f); // no matrix in world mode

    // Probes whose SH constant term is the x coordinate: the texels follow the points.
    lightprobetest::Cells cells = lightprobetest::MakeGrid(2, 2, 2, 4.0f, 1000);
    // The cells' matrices hold only differences of positions, so the grid may be moved as a whole.
    for (Vector3f& p : cells.positions)
        p = p - Vector3f(4, 4, 4);
    std::vector<SphericalHarmonicsL2> sh(cells.positions.size());
    for (size_t i = 0; i < sh.size(); ++i)
        sh[i].sh[0][0] = cells.positions[i].x;
    LightProbeSetData set;
    set.positions = cells.positions.data();
    set.coefficients = sh.data();
    set.probeCount = cells.positions.size();
    set.tetrahedra = cells.tetrahedra.data();
    set.tetrahedronCount = cells.tetrahedra.size();
    LightProbeData probes;
    ASSERT_TRUE(probes.SetProbes(set));
    LightProbeEvaluationContext context;
    context.probes = &probes;
    volume.probePositionMode = LightProbeProxyVolumeProbePositionMode::kCellCorner;
    volume.boundingBoxMode = LightProbeProxyVolumeBoundingBoxMode::kAutomaticLocal;
    Matrix4x4fSetIdentity(scene.localToWorld);
    std::vector<Vector4f> texels(6 * 4, Vector4f(-7, -7, -7, -7));
    LightProbeProxyVolumeFillGrid(volume, context, texels.data(), nullptr, false);
    LightProbeProxyVolumeGridPositions(volume, positions);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(texels[i * 4].x, positions[i].x, 1e-4f) << i; // red: constant - c6 first
        EXPECT_EQ(texels[i * 4 + 1].x, 0.0f);
        EXPECT_EQ(texels[i * 4 + 3].x, 1.0f); // no occlusion data
    }
}

// Proxy volumes need one of the sampling renderer kinds, 3D textures and a 128-bit float format.
TEST_F(ProxyVolumeTest, SupportFollowsTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool volumes;
        int format;
        bool supported;
    } cases[] = {
        {GfxDeviceRenderer::Metal, true, kGraphicsFormatA32R32G32B32SFloat, true},
        {GfxDeviceRenderer::OpenGLCore, true, kGraphicsFormatR32G32B32A32SFloat, true},
        {GfxDeviceRenderer::OpenGLCore, false, kGraphicsFormatR32G32B32A32SFloat, false},
        {GfxDeviceRenderer::Metal, true, 48, false},
        {GfxDeviceRenderer::OpenGLES3, true, kGraphicsFormatR32G32B32A32SFloat, false},
        {GfxDeviceRenderer::Null, true, kGraphicsFormatR32G32B32A32SFloat, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.renderer));
        caps.renderer = c.renderer;
        caps.has3DTextures = c.volumes;
        std::fill(std::begin(caps.formatCaps), std::end(caps.formatCaps), 0u);
        caps.formatCaps[c.format] = kFormatUsageSample;
        EXPECT_EQ(LightProbeProxyVolumeManager::ComputeSupported(), c.supported);
        LightProbeProxyVolumeManager::Create();
        ASSERT_NE(LightProbeProxyVolumeManager::Get(), nullptr);
        EXPECT_EQ(LightProbeProxyVolumeManager::Get()->IsSupported(), c.supported);
        LightProbeProxyVolumeManager::Destroy();
        EXPECT_EQ(LightProbeProxyVolumeManager::Get(), nullptr);
    }
}

// "light probes changed" marks the automatically refreshed volumes dirty while playing (all of them
// otherwise); a destroyed manager no longer listens.
TEST_F(ProxyVolumeTest, LightProbesChangedMarksVolumesDirty)
{
    LightProbeProxyVolumeManager::Create();
    LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get();
    EXPECT_TRUE(manager->GetVolumes().empty());
    EXPECT_TRUE(manager->GetRenderData().empty());
    LightProbeProxyVolume automatic, everyFrame, onRequest;
    everyFrame.refreshMode = 1;
    onRequest.refreshMode = 7;
    for (LightProbeProxyVolume* v : {&automatic, &everyFrame, &onRequest})
    {
        manager->AddVolume(v);
        v->dirty = false;
    }
    manager->AddVolume(&automatic); // once only
    EXPECT_EQ(manager->GetVolumes().size(), 3u);
    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].InvokeAll();
    // Outside play mode every volume is marked.
    const bool playing = IsPlaying();
    EXPECT_TRUE(automatic.dirty);
    EXPECT_EQ(everyFrame.dirty, !playing);
    EXPECT_EQ(onRequest.dirty, !playing);
    for (LightProbeProxyVolume* v : {&automatic, &everyFrame, &onRequest})
        v->dirty = false;
    manager->MarkAllDirty(true);
    EXPECT_TRUE(automatic.dirty);
    EXPECT_FALSE(everyFrame.dirty);
    EXPECT_FALSE(onRequest.dirty);
    manager->RemoveVolume(&everyFrame);
    EXPECT_EQ(manager->GetVolumes().size(), 2u);
    LightProbeProxyVolumeManager::Destroy();
    automatic.dirty = false;
    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].InvokeAll();
    EXPECT_FALSE(automatic.dirty);
}

// On a supporting device the update makes the double-buffered textures, fills and uploads them and
// hands out the record; turning realtime GI off releases the realtime textures at the next update.
TEST_F(ProxyVolumeTest, UpdateRefreshesTexturesAndRecords)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.renderer = GfxDeviceRenderer::Metal;
    caps.formatCaps[kGraphicsFormatR32G32B32A32SFloat] = kFormatUsageSample;
    LightProbeProxyVolumeManager::Create();
    LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get();
    ASSERT_TRUE(manager->IsSupported());

    TestScene scene;
    LightProbeProxyVolume& first = held[0];
    LightProbeProxyVolume& second = held[1];
    for (LightProbeProxyVolume* v : {&first, &second})
    {
        v->scene = &scene;
        v->resolutionMode = LightProbeProxyVolumeResolutionMode::kCustom;
        v->customResolution[0] = 4, v->customResolution[1] = 2, v->customResolution[2] = 2;
        volumes.push_back(v);
        manager->AddVolume(v);
    }
    second.qualityMode = 1;
    second.boundingBoxMode = LightProbeProxyVolumeBoundingBoxMode::kAutomaticWorld;

    manager->Update(true, true);
    ASSERT_EQ(manager->GetRenderData().size(), 2u);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 1);
    EXPECT_FALSE(first.dirty);
    for (int pair = 0; pair < 2; ++pair)
        for (int kind = 0; kind < 2; ++kind)
        {
            Texture3D* t = first.textures[pair][kind];
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetDataWidth(), 16);
            EXPECT_EQ(t->GetDataHeight(), 2);
            EXPECT_EQ(t->GetDepth(), 2);
            EXPECT_STREQ(t->GetName(), kind == 0 ? kLightProbeProxyVolumeCombinedTextureName
                                                 : kLightProbeProxyVolumeRealtimeTextureName);
            EXPECT_EQ(t->GetHideFlags(), kLightProbeProxyVolumeTextureHideFlags);
        }
    EXPECT_EQ(first.currentPair, 1);
    const LightProbeProxyVolumeRenderData& record = manager->GetRenderData()[0];
    EXPECT_EQ(record.combinedTexture, first.textures[1][0]->GetTextureID());
    EXPECT_EQ(record.realtimeTexture, first.textures[1][1]->GetTextureID());
    EXPECT_TRUE(record.localSpace);
    // Corner probes: the size grows by resolution / (resolution - 1).
    EXPECT_FLOAT_EQ(record.boxSize.x, 10.0f * 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(record.boxSize.y, 20.0f);
    EXPECT_FLOAT_EQ(record.boxOrigin.x, -5.0f);
    EXPECT_FALSE(manager->GetRenderData()[1].localSpace);
    EXPECT_EQ(manager->GetRenderData()[1].qualityMode, 1);
    EXPECT_EQ(manager->GetRenderData()[1].worldToVolume.m_Data[12], 0.0f);
    const size_t uploadsAfterFirst = device.uploads.size();
    EXPECT_GE(uploadsAfterFirst, 4u);

    // Nothing changed: no refresh, the same pair.
    manager->Update(true, true);
    EXPECT_EQ(first.currentPair, 1);
    EXPECT_EQ(device.uploads.size(), uploadsAfterFirst);

    // Realtime GI off: the realtime textures go, the record takes the default 3D texture.
    manager->Update(true, false);
    for (int pair = 0; pair < 2; ++pair)
    {
        EXPECT_EQ(first.textures[pair][1], nullptr);
        EXPECT_NE(first.textures[pair][0], nullptr);
    }
    EXPECT_EQ(first.currentPair, 0);
    EXPECT_EQ(manager->GetRenderData()[0].realtimeTexture, GetDefaultTextureIDForDimension(kTexDim3D));

    // Every-frame volumes refresh each update; a new resolution remakes the textures.
    first.refreshMode = 1;
    manager->Update(true, false);
    EXPECT_EQ(first.currentPair, 1);
    first.refreshMode = 0;
    first.customResolution[0] = 8;
    manager->Update(true, false);
    EXPECT_EQ(first.textures[0][0]->GetDataWidth(), 32);
    EXPECT_EQ(first.textures[1][0]->GetDataWidth(), 32);

    // Once the volumes are gone no record is left naming their textures.
    manager->RemoveVolume(&first);
    manager->RemoveVolume(&second);
    manager->Update(true, false);
    EXPECT_TRUE(manager->GetRenderData().empty());
}
