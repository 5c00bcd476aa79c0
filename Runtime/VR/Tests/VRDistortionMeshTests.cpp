// The distortion mirror's objects: each eye's "DistortMesh" made from the plug-in's grid with the eye
// textures (positions in the eye's half, coordinates in the eye's texture or its half of a double-wide
// one, the grid's triangles, bounds), the two combined for a double-wide texture, all rebuilt in place
// when the plug-in reports a change; the material made once from "Hidden/VR/Internal-VRDistortion"
// (or the copy material, said once, without it); no object made per frame; a flipped eye texture
// read through a flipped "_MainTex_ST"; everything destroyed with the eye textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using vrtests::Plugin;

// The plug-in's grid: columns x rows points over the eye's unit square, texture coordinates bent so
// that u and v tell apart from the positions, and the (rows - 1) x (columns x 6 - 6) indices.
struct Grid
{
    std::vector<float> positions, uvs;
    std::vector<uint16_t> indices;
    Grid(int32_t columns, int32_t rows)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
            {
                const float x = float(c) / float(columns - 1), y = float(r) / float(rows - 1);
                positions.insert(positions.end(), {x, y});
                uvs.insert(uvs.end(), {x * 0.8f + 0.1f, y * y});
            }
        for (int32_t r = 0; r + 1 < rows; ++r)
            for (int32_t c = 0; c + 1 < columns; ++c)
            {
                const auto at = [&](int32_t cc, int32_t rr) { return uint16_t(rr * columns + cc); };
                indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c + 1, r + 1),
                                               at(c, r + 1), at(c, r)});
            }
    }
};

struct DistortionPlugin
{
    int32_t calls = 0;
    int32_t changed = 0;
} g_Plugin;

void FillGrid(int32_t, int32_t columns, int32_t rows, float* positions, float* uvs, void* indices)
{
    ++g_Plugin.calls;
    const Grid grid(columns, rows);
    std::copy(grid.positions.begin(), grid.positions.end(), positions);
    std::copy(grid.uvs.begin(), grid.uvs.end(), uvs);
    std::copy(grid.indices.begin(), grid.indices.end(), static_cast<uint16_t*>(indices));
}

int32_t Changed(int32_t query)
{
    return query == -1 ? g_Plugin.changed : 0;
}

class Screen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 32; }
};

class VRDistortionMirror : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        // The first pass set up on the null device keeps the shader layer's first-use tables.
        ExemptMemoryLabelFromThisTest(kMemShader);
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        g_Plugin = DistortionPlugin{};
        Plugin().textureCount = 1;
        Plugin().layouts = 7;
        definition = vrtests::MakeRecordingDefinition("distortion");
        // The eye textures are made headless (as objects); frames draw on a device that draws nothing.
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(nullptr);
        savedCaps = GetGraphicsCaps();
        player = NewManagerObject<PlayerSettings>();
        SetManagerInContext(kManagerPlayerSettings, player);
        mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, mapper);
        previousScreen = GetScreenManagerPtr();
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetCurrentVRDevice(nullptr);
        SetScreenManager(previousScreen);
        {
            LogCapture quiet;
            if (Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy))
                DeleteObjectInternal(copy);
        }
        ClearBlitMaterials();
        SetManagerInContext(kManagerScriptMapper, nullptr);
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(previousGfx);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    Shader* AddShader(const char* name)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, name, 1, false);
        enginetests::RegisterTestShader(*mapper, *shader);
        return shader;
    }
    // Double wide: single-pass stereo on a device that takes only that layout.
    void AskForDoubleWide()
    {
        player->m_StereoRenderingPath = 1;
        GetGraphicsCaps().singlePassStereo = 1;
        Plugin().layouts = kVRLayoutDoubleWide;
    }
    static void GiveGrid(VRDevice& device, int32_t columns, int32_t rows)
    {
        VRDeviceBlock& block = device.GetBlock();
        block.distortionColumns = columns;
        block.distortionRows = rows;
        block.distortionMesh = &FillGrid;
        block.distortionMeshChanged = &Changed;
        block.mirrorMode = 5;
    }
    // One frame's mirror, drawn on the device that draws nothing; the device stays for the rest of
    // the test, so the meshes' buffers are let go on it.
    bool MirrorFrame(VRDevice& device)
    {
        SetGfxDevice(&gfx);
        return device.RenderMirror();
    }

    VRDeviceDefinition definition{};
    GfxDeviceNull gfx;
    GfxDevice* previousGfx = nullptr;
    GraphicsCaps savedCaps;
    PlayerSettings* player = nullptr;
    ScriptMapper* mapper = nullptr;
    Screen screen;
    ScreenManager* previousScreen = nullptr;
};

std::vector<Vector3f> Vertices(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    if (!out.empty())
    {
        EXPECT_TRUE(MeshExtractVertices(mesh, out.data()));
    }
    return out;
}

std::vector<float> Uvs(const Mesh& mesh)
{
    std::vector<float> out(size_t(mesh.GetVertexCount()) * 2);
    if (!out.empty())
    {
        EXPECT_TRUE(MeshExtractUv(mesh, 0, 2, out.data()));
    }
    return out;
}

std::vector<int32_t> Triangles(const Mesh& mesh)
{
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    MeshGetTriangles(mesh, triangles, 0, true);
    return std::vector<int32_t>(triangles.begin(), triangles.end());
}

void ExpectBounds(const Mesh& mesh, float minX, float maxX, const std::string& what)
{
    const Vector3f low = mesh.m_LocalAABB.GetMin(), high = mesh.m_LocalAABB.GetMax();
    EXPECT_NEAR(low.x, minX, 1e-6f) << what;
    EXPECT_NEAR(high.x, maxX, 1e-6f) << what;
    EXPECT_NEAR(low.y, 0.0f, 1e-6f) << what;
    EXPECT_NEAR(high.y, 1.0f, 1e-6f) << what;
    EXPECT_NEAR(low.z, 0.0f, 1e-6f) << what;
    EXPECT_NEAR(high.z, 0.0f, 1e-6f) << what;
}

// Each eye's mesh against the grid computed here: x into the eye's half, u into the eye's half of a
// double-wide texture.
void ExpectEyeMesh(const Mesh& mesh, int eye, bool doubleWide, const Grid& grid)
{
    const std::string what = "eye " + std::to_string(eye) + (doubleWide ? " double wide" : " separate");
    EXPECT_STREQ(mesh.GetName(), "DistortMesh") << what;
    EXPECT_EQ(mesh.GetHideFlags(), 61u) << what;
    const size_t count = grid.positions.size() / 2;
    const std::vector<Vector3f> vertices = Vertices(mesh);
    const std::vector<float> uvs = Uvs(mesh);
    ASSERT_EQ(vertices.size(), count) << what;
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_FLOAT_EQ(vertices[i].x, grid.positions[i * 2] * 0.5f + (eye == 1 ? 0.5f : 0.0f)) << what << " " << i;
        EXPECT_FLOAT_EQ(vertices[i].y, grid.positions[i * 2 + 1]) << what << " " << i;
        EXPECT_EQ(vertices[i].z, 0.0f) << what << " " << i;
        const float u = doubleWide ? grid.uvs[i * 2] / 2.0f + (eye == 1 ? 0.5f : 0.0f) : grid.uvs[i * 2];
        EXPECT_FLOAT_EQ(uvs[i * 2], u) << what << " " << i;
        EXPECT_FLOAT_EQ(uvs[i * 2 + 1], grid.uvs[i * 2 + 1]) << what << " " << i;
    }
    EXPECT_EQ(Triangles(mesh), std::vector<int32_t>(grid.indices.begin(), grid.indices.end())) << what;
    ExpectBounds(mesh, eye == 1 ? 0.5f : 0.0f, eye == 1 ? 1.0f : 0.5f, what);
}

TEST_F(VRDistortionMirror, EachEyesMeshIsMadeFromItsGridAndRebuiltInPlace)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_EQ(device.GetCurrentTargetKind(), kVRLayoutSeparate);
    GiveGrid(device, 3, 4);
    device.RefreshDistortionMeshes();
    Mesh* meshes[2] = {device.GetDistortionMeshObject(0), device.GetDistortionMeshObject(1)};
    ASSERT_NE(meshes[0], nullptr);
    ASSERT_NE(meshes[1], nullptr);
    EXPECT_NE(meshes[0], meshes[1]);
    for (int eye = 0; eye < 2; ++eye)
        ExpectEyeMesh(*meshes[eye], eye, false, Grid(3, 4));
    // Separate textures need no combined mesh.
    EXPECT_EQ(device.GetDistortionMeshObject(2), nullptr);
    const int32_t ids[2] = {meshes[0]->GetInstanceID(), meshes[1]->GetInstanceID()};

    // Nothing changed: the plug-in is not asked again.
    EXPECT_EQ(g_Plugin.calls, 2);
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Plugin.calls, 2);
    // A change the plug-in reports, with another grid: the same objects hold the new grid.
    g_Plugin.changed = 1;
    GiveGrid(device, 5, 2);
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Plugin.calls, 4);
    for (int eye = 0; eye < 2; ++eye)
    {
        ASSERT_EQ(device.GetDistortionMeshObject(eye), meshes[eye]);
        EXPECT_EQ(meshes[eye]->GetInstanceID(), ids[eye]);
        ExpectEyeMesh(*meshes[eye], eye, false, Grid(5, 2));
    }
    g_Plugin.changed = 0;
    // A grid no mesh can have empties the meshes (the mirror draws nothing) and keeps the objects.
    {
        LogCapture log;
        GiveGrid(device, 1, 2);
        device.RefreshDistortionMeshes();
        EXPECT_EQ(log.Count("VR distortion grid of 1 x 2"), 1u);
    }
    for (int eye = 0; eye < 2; ++eye)
    {
        ASSERT_EQ(device.GetDistortionMeshObject(eye), meshes[eye]);
        EXPECT_EQ(meshes[eye]->GetVertexCount(), 0u);
        EXPECT_TRUE(Triangles(*meshes[eye]).empty());
    }
    // A mesh someone else destroyed is made again from the plug-in.
    GiveGrid(device, 3, 4);
    device.RefreshDistortionMeshes();
    DeleteObjectInternal(meshes[1]);
    const int32_t calls = g_Plugin.calls;
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Plugin.calls, calls + 1);
    ASSERT_NE(device.GetDistortionMeshObject(1), nullptr);
    ExpectEyeMesh(*device.GetDistortionMeshObject(1), 1, false, Grid(3, 4));
    device.Shutdown();
}

TEST_F(VRDistortionMirror, ADoubleWideTextureTakesTheTwoEyesCombinedIntoAThirdMesh)
{
    AskForDoubleWide();
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_EQ(device.GetCurrentTargetKind(), kVRLayoutDoubleWide);
    GiveGrid(device, 4, 3);
    device.RefreshDistortionMeshes();
    const Grid grid(4, 3);
    for (int eye = 0; eye < 2; ++eye)
    {
        ASSERT_NE(device.GetDistortionMeshObject(eye), nullptr);
        ExpectEyeMesh(*device.GetDistortionMeshObject(eye), eye, true, grid);
    }
    Mesh* combined = device.GetDistortionMeshObject(2);
    ASSERT_NE(combined, nullptr);
    EXPECT_STREQ(combined->GetName(), "DistortMesh");
    EXPECT_EQ(combined->GetHideFlags(), 61u);
    // Eye 0's vertices, then eye 1's; eye 1's triangles name its vertices past eye 0's.
    const size_t count = grid.positions.size() / 2;
    const std::vector<Vector3f> vertices = Vertices(*combined);
    const std::vector<float> uvs = Uvs(*combined);
    ASSERT_EQ(vertices.size(), count * 2);
    EXPECT_EQ(MeshGetSubMeshCount(*combined), 1u);
    std::vector<int32_t> wanted(grid.indices.begin(), grid.indices.end());
    for (uint16_t index : grid.indices)
        wanted.push_back(int32_t(index) + int32_t(count));
    EXPECT_EQ(Triangles(*combined), wanted);
    for (size_t i = 0; i < count * 2; ++i)
    {
        const size_t g = i % count;
        const bool right = i >= count;
        EXPECT_FLOAT_EQ(vertices[i].x, grid.positions[g * 2] * 0.5f + (right ? 0.5f : 0.0f)) << i;
        EXPECT_FLOAT_EQ(uvs[i * 2], grid.uvs[g * 2] / 2.0f + (right ? 0.5f : 0.0f)) << i;
        EXPECT_FLOAT_EQ(uvs[i * 2 + 1], grid.uvs[g * 2 + 1]) << i;
    }
    ExpectBounds(*combined, 0.0f, 1.0f, "combined");
    // A reported change rebuilds the combined mesh in place too.
    const int32_t id = combined->GetInstanceID();
    g_Plugin.changed = 1;
    GiveGrid(device, 2, 2);
    device.RefreshDistortionMeshes();
    g_Plugin.changed = 0;
    ASSERT_EQ(device.GetDistortionMeshObject(2), combined);
    EXPECT_EQ(combined->GetInstanceID(), id);
    EXPECT_EQ(combined->GetVertexCount(), 8u);
    EXPECT_EQ(Triangles(*combined).size(), 12u);
    device.Shutdown();
}

TEST_F(VRDistortionMirror, TheMaterialIsMadeOnceAndFramesMakeNoObjects)
{
    Shader* shader = AddShader("Hidden/VR/Internal-VRDistortion");
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    GiveGrid(device, 3, 3);
    MirrorFrame(device);
    Material* material = device.GetDistortionMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Shader.GetInstanceID(), shader->GetInstanceID());
    EXPECT_STREQ(MaterialGetShaderOrError(*material)->GetName(), "Hidden/VR/Internal-VRDistortion");
    EXPECT_EQ(material->GetHideFlags(), kMaterialInternalHideFlags);
    {
        LogCapture quiet; // no copy shader here
        EXPECT_NE(material, GetBlitMaterial(BlitMaterialKind::kCopy));
    }
    const size_t live = GetLiveObjectCount();
    const int32_t ids[2] = {device.GetDistortionMeshObject(0)->GetInstanceID(),
                            device.GetDistortionMeshObject(1)->GetInstanceID()};
    MirrorFrame(device);
    MirrorFrame(device);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(device.GetDistortionMaterial(), material);
    // A change from the plug-in is rebuilt into the same objects.
    g_Plugin.changed = 1;
    GiveGrid(device, 6, 5);
    MirrorFrame(device);
    g_Plugin.changed = 0;
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(device.GetDistortionMeshObject(0)->GetInstanceID(), ids[0]);
    EXPECT_EQ(device.GetDistortionMeshObject(1)->GetInstanceID(), ids[1]);
    EXPECT_EQ(device.GetDistortionMeshObject(0)->GetVertexCount(), 30u);
    device.Shutdown();
}

TEST_F(VRDistortionMirror, AFlippedEyeTextureIsReadThroughAFlippedScaleAndOffset)
{
    AddShader("Hidden/VR/Internal-VRDistortion");
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    GiveGrid(device, 3, 3);
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    for (const bool flipped : {true, false})
    {
        SCOPED_TRACE(flipped ? "flipped" : "upright");
        for (int eye = 0; eye < 2; ++eye)
        {
            RenderTexture* texture = device.GetEyeTexture(eye);
            ASSERT_NE(texture, nullptr);
            const float height = 1.0f / float(texture->GetDescriptor().height);
            texture->SetStoredTexelSize(1.0f / float(texture->GetDescriptor().width), flipped ? -height : height);
        }
        MirrorFrame(device);
        Material* material = device.GetDistortionMaterial();
        ASSERT_NE(material, nullptr);
        float st[4] = {0, 0, 0, 0};
        MaterialGetTextureScaleAndOffset(*material, mainTex, st);
        EXPECT_EQ(st[0], 1.0f);
        EXPECT_EQ(st[1], flipped ? -1.0f : 1.0f);
        EXPECT_EQ(st[2], 0.0f);
        EXPECT_EQ(st[3], flipped ? 1.0f : 0.0f);
    }
    device.Shutdown();
}

TEST_F(VRDistortionMirror, WithoutTheShaderOneErrorAndTheCopyMaterial)
{
    AddShader("Hidden/BlitCopy");
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    GiveGrid(device, 3, 3);
    {
        LogCapture log;
        MirrorFrame(device);
        MirrorFrame(device);
        EXPECT_EQ(log.Count("The VR distortion shader \"Hidden/VR/Internal-VRDistortion\" is missing"), 1u);
    }
    Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(device.GetDistortionMaterial(), copy);
    EXPECT_EQ(device.GetEyeTextureSet()->mirror.material, 0);
    // The copy material is not the set's: it outlives the eye textures.
    device.SetEnabled(false);
    EXPECT_EQ(ObjectFromInstanceID(copy->GetInstanceID()), copy);
    device.Shutdown();
}

TEST_F(VRDistortionMirror, TheMirrorsObjectsGoWithTheEyeTextures)
{
    Shader* shader = AddShader("Hidden/VR/Internal-VRDistortion");
    AskForDoubleWide();
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    GiveGrid(device, 3, 3);
    MirrorFrame(device);
    ASSERT_NE(device.GetEyeTextureSet(), nullptr);
    const VRMirrorResources mirror = device.GetEyeTextureSet()->mirror;
    EXPECT_EQ(mirror.shader, shader->GetInstanceID());
    const int32_t made[] = {mirror.material, mirror.meshes[0], mirror.meshes[1], mirror.combined};
    for (int32_t id : made)
    {
        ASSERT_NE(id, 0);
        EXPECT_NE(ObjectFromInstanceID(id), nullptr);
    }
    // Deactivation deletes the eye textures and their mirror resources; the shader stays.
    device.SetEnabled(false);
    EXPECT_EQ(device.GetEyeTextureSet(), nullptr);
    for (int32_t id : made)
        EXPECT_EQ(ObjectFromInstanceID(id), nullptr) << id;
    EXPECT_EQ(ObjectFromInstanceID(shader->GetInstanceID()), shader);
    device.Shutdown();
}
} // namespace
