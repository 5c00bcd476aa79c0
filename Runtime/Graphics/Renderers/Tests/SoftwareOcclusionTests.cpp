// The occlusion module: the conservative depth buffer (what an occluder triangle writes, when a box
// counts as occluded) and a camera's cull through the module installed with the renderer class (an
// opaque wall hides a cube behind it; a transparent wall, a camera without occlusion culling, a cube
// beside the wall and a renderer that is no dynamic occludee all keep the cube).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/SoftwareOcclusion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Tests/AllocationCounter.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// A 90-degree view from the origin down -z (camera space is world space).
OcclusionDepthBuffer LookingDownMinusZ()
{
    Matrix4x4f projection, identity;
    Matrix4x4SetPerspective(projection, 90.0f, 1.0f, 0.1f, 100.0f);
    Matrix4x4fSetIdentity(identity);
    OcclusionDepthBuffer buffer;
    buffer.Reset(projection, identity);
    return buffer;
}

// A square wall of half size h at depth d (two triangles, either winding).
void AddWall(OcclusionDepthBuffer& buffer, float h, float d)
{
    const Vector3f a(-h, -h, -d), b(h, -h, -d), c(h, h, -d), e(-h, h, -d);
    EXPECT_TRUE(buffer.AddOccluderTriangle(a, b, c));
    EXPECT_TRUE(buffer.AddOccluderTriangle(a, e, c));
}

TEST(OcclusionDepthBuffer, ABoxIsOccludedOnlyWhenTheWallCoversItWholeAndStandsNearer)
{
    OcclusionDepthBuffer buffer = LookingDownMinusZ();
    AddWall(buffer, 4.0f, 5.0f); // covers x, y in [-4, 4] at depth 5 (screen half-width 5 there)
    struct Case
    {
        const char* name;
        AABB box;
        bool occluded;
    };
    const Case cases[] = {
        {"behind the middle", AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), true},
        {"far behind", AABB(Vector3f(0, 0, -60), Vector3f(5, 5, 5)), true},
        {"behind, sticking out past the edge", AABB(Vector3f(6.5f, 0, -10), Vector3f(1, 1, 1)), false},
        {"in front of the wall", AABB(Vector3f(0, 0, -3), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {"through the wall", AABB(Vector3f(0, 0, -5), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {"touching the wall from behind", AABB(Vector3f(0, 0, -5.5f), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {"the wall's own box", AABB(Vector3f(0, 0, -5), Vector3f(4, 4, 0)), false},
        {"around the eye", AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), false},
        {"behind the eye", AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), false},
        {"off the screen", AABB(Vector3f(-40, 0, -10), Vector3f(1, 1, 1)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.IsBoxOccluded(c.box), c.occluded) << c.name;
}

TEST(OcclusionDepthBuffer, TrianglesThatCannotBeDrawnSafelyAreLeftOut)
{
    OcclusionDepthBuffer buffer = LookingDownMinusZ();
    struct Case
    {
        const char* name;
        Vector3f a, b, c;
    };
    const Case cases[] = {
        {"a corner behind the eye", Vector3f(-4, -4, -5), Vector3f(4, -4, -5), Vector3f(0, 4, 1)},
        {"a corner at the eye", Vector3f(-4, -4, -5), Vector3f(4, -4, -5), Vector3f(0, 0, 0)},
        {"no area", Vector3f(-4, -4, -5), Vector3f(0, 0, -5), Vector3f(4, 4, -5)},
        {"not a number", Vector3f(-4, -4, -5), Vector3f(4, -4, -5), Vector3f(0, NAN, -5)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(buffer.AddOccluderTriangle(c.a, c.b, c.c)) << c.name;
    EXPECT_EQ(buffer.GetTriangleCount(), 0u);
    // Without an occluder nothing is occluded.
    EXPECT_FALSE(buffer.IsBoxOccluded(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1))));
}

// A cell is covered only when its four corners are, with the triangles' farthest depth.
TEST(OcclusionDepthBuffer, CellsTakeTheFarthestDepthOfTrianglesCoveringThemWhole)
{
    OcclusionDepthBuffer buffer = LookingDownMinusZ();
    // A slanted wall from depth 4 (left) to depth 8 (right), wider than the view.
    const Vector3f a(-40, -40, -4), b(80, -80, -8), c(80, 80, -8), e(-40, 40, -4);
    ASSERT_TRUE(buffer.AddOccluderTriangle(a, b, c));
    ASSERT_TRUE(buffer.AddOccluderTriangle(a, c, e));
    for (int x : {0, kSoftwareOcclusionWidth / 2, kSoftwareOcclusionWidth - 1})
        EXPECT_EQ(buffer.GetDepth(x, kSoftwareOcclusionHeight / 2), 8.0f) << x;
    // Something at depth 7 behind the near end of the wall is still not hidden by it.
    EXPECT_FALSE(buffer.IsBoxOccluded(AABB(Vector3f(-2, 0, -7), Vector3f(0.2f, 0.2f, 0.2f))));
    EXPECT_TRUE(buffer.IsBoxOccluded(AABB(Vector3f(-2, 0, -20), Vector3f(0.2f, 0.2f, 0.2f))));

    // A triangle smaller than a cell covers no cell, even with a vertex on a grid corner.
    OcclusionDepthBuffer small = LookingDownMinusZ();
    ASSERT_TRUE(small.AddOccluderTriangle(Vector3f(0, 0, -5), Vector3f(0.1f, 0, -5), Vector3f(0, 0.1f, -5)));
    const int cx = kSoftwareOcclusionWidth / 2, cy = kSoftwareOcclusionHeight / 2;
    EXPECT_TRUE(std::isinf(small.GetDepth(cx, cy)));
    EXPECT_TRUE(std::isinf(small.GetDepth(cx - 1, cy - 1)));
    EXPECT_TRUE(std::isinf(small.GetDepth(-1, 0)));
}

// A mesh's points projected once and shared by its triangles draw the same buffer, cell for cell,
// as its triangles drawn from their world points: the cases of every drawing rule (both windings,
// points behind and at the eye, no area, not a number, partly off the screen) over one shared
// vertex list, and a slanted view so that every projection does real work.
TEST(OcclusionDepthBuffer, SharedProjectedPointsDrawWhatWorldTrianglesDraw)
{
    Matrix4x4f projection, view;
    Matrix4x4SetPerspective(projection, 70.0f, 1.3f, 0.1f, 100.0f);
    Matrix4x4fSetTRS(view, Vector3f(0.3f, -0.2f, 0.5f), Quaternionf(0.1f, 0.2f, 0.05f, 0.97f),
                     Vector3f(1, 1, 1));
    Matrix4x4f clip;
    Matrix4x4fMultiply(projection, view, clip);
    const std::vector<Vector3f> points = {
        Vector3f(-4, -4, -5), Vector3f(4, -4, -6),  Vector3f(4, 4, -7),   Vector3f(-4, 4, -5.5f),
        Vector3f(0, 0, 1),    Vector3f(0, 0, 0),    Vector3f(0, NAN, -5), Vector3f(9, 0, -3),
        Vector3f(-30, 2, -9), Vector3f(2, 30, -12), Vector3f(1, 1, -20),  Vector3f(-1, 2, -2.5f),
    };
    // Index triples into points, each a case of the drawing rules.
    const uint32_t triangles[][3] = {
        {0, 1, 2},   {0, 2, 3},  {2, 1, 0},  {0, 1, 4}, {0, 5, 2}, {0, 6, 2}, {0, 11, 2},
        {7, 8, 9},   {9, 8, 7},  {3, 10, 1}, {0, 0, 2}, {8, 9, 10}, {11, 10, 7},
    };
    OcclusionDepthBuffer fromWorld, fromProjected;
    fromWorld.Reset(clip, view);
    fromProjected.Reset(clip, view);
    std::vector<OcclusionDepthBuffer::ScreenPoint> projected(points.size());
    fromProjected.ProjectPoints(points.data(), points.size(), projected.data());
    // One point at a time gives the same projections.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OcclusionDepthBuffer::ScreenPoint one = fromProjected.ProjectPoint(points[i]);
        EXPECT_EQ(one.inFront, projected[i].inFront) << i;
        if (one.inFront)
        {
            EXPECT_TRUE(one.x == projected[i].x && one.y == projected[i].y && one.depth == projected[i].depth)
                << i;
        }
    }
    for (const auto& t : triangles)
    {
        const bool a = fromWorld.AddOccluderTriangle(points[t[0]], points[t[1]], points[t[2]]);
        const bool b = fromProjected.AddProjectedTriangle(projected[t[0]], projected[t[1]], projected[t[2]]);
        EXPECT_EQ(a, b) << t[0] << " " << t[1] << " " << t[2];
    }
    EXPECT_EQ(fromWorld.GetTriangleCount(), fromProjected.GetTriangleCount());
    EXPECT_GT(fromWorld.GetTriangleCount(), 4u);
    size_t covered = 0;
    for (int y = 0; y < kSoftwareOcclusionHeight; ++y)
        for (int x = 0; x < kSoftwareOcclusionWidth; ++x)
        {
            const float expected = fromWorld.GetDepth(x, y);
            covered += std::isinf(expected) ? 0 : 1;
            const float actual = fromProjected.GetDepth(x, y);
            ASSERT_EQ(std::memcmp(&expected, &actual, sizeof(float)), 0) << x << ", " << y;
        }
    EXPECT_GT(covered, 0u);
}

TEST(OcclusionDepthBuffer, TheTriangleBudgetStopsDrawing)
{
    OcclusionDepthBuffer buffer = LookingDownMinusZ();
    for (size_t i = 0; i < kSoftwareOcclusionMaxTriangles; ++i)
        ASSERT_TRUE(
            buffer.AddOccluderTriangle(Vector3f(0, 0, -5), Vector3f(0.01f, 0, -5), Vector3f(0, 0.01f, -5)));
    EXPECT_FALSE(buffer.AddOccluderTriangle(Vector3f(-4, -4, -5), Vector3f(4, -4, -5), Vector3f(0, 4, -5)));
    EXPECT_EQ(buffer.GetTriangleCount(), kSoftwareOcclusionMaxTriangles);
}

class SoftwareOcclusionCameraTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        GetRenderManager().Reset();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        GetRenderManager().Reset();
        SetGfxDevice(nullptr);
    }

    template <class T>
    T* Add(GameObject& gameObject)
    {
        core::string error;
        auto* component =
            static_cast<T*>(AddComponent(gameObject, T::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }

    // A unit cube (twelve triangles) centred on the origin.
    Mesh* CubeMesh()
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        DestroyAtTearDown(mesh->GetInstanceID());
        std::vector<Vector3f> corners;
        for (int i = 0; i < 8; ++i)
            corners.push_back(
                Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
        MeshSetVertices(*mesh, corners.data(), uint32_t(corners.size()));
        const uint32_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 36, 0, MeshTopology::kTriangles, 0, 0));
        return mesh;
    }

    // A material of a one-pass shader (blending src, dst; depth writes as given) in the queue.
    Material* MaterialOfQueue(int32_t queue, bool depthWrites = true, float src = 1.0f, float dst = 0.0f)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName("Tests/Occluder");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/Occluder";
        SerializedSubShader subShader;
        SerializedPass pass = MakeVertexFragmentPass();
        pass.m_State.zWrite = SerializedShaderFloatValue(depthWrites ? 1.0f : 0.0f);
        pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
        pass.m_State.rtBlend[0].srcBlend = SerializedShaderFloatValue(src);
        pass.m_State.rtBlend[0].destBlend = SerializedShaderFloatValue(dst);
        subShader.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        EXPECT_NE(material, nullptr);
        DestroyAtTearDown(material->GetInstanceID());
        MaterialSetCustomRenderQueue(*material, queue);
        return material;
    }

    MeshRenderer* Cube(const char* name, const Vector3f& position, const Vector3f& scale, Material* material)
    {
        GameObject* gameObject = NewGameObject(name);
        Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(cube));
        auto* renderer = Add<MeshRenderer>(*gameObject);
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Material>(material), 0);
        const TransformAccess access =
            TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject)));
        TransformSetPosition(access, position);
        TransformSetLocalScale(access, scale);
        return renderer;
    }

    // A 60-degree camera at z = -10 looking down +z.
    Camera* Looker()
    {
        GameObject* gameObject = NewGameObject("Looker");
        auto* camera = Add<Camera>(*gameObject);
        camera->SetFov(60.0f);
        TransformSetPosition(
            TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
            Vector3f(0, 0, -10));
        return camera;
    }

    // The renderers of the camera's visible static and dynamic lists.
    std::vector<const BaseRenderer*> Seen(Camera& camera)
    {
        std::vector<const BaseRenderer*> seen;
        CameraCullResults results;
        EXPECT_TRUE(CameraCull(camera, results, 0));
        RendererRegistry& registry = GetRendererRegistry();
        const VisibleIndexList& statics = results.m_SceneOutput.visible[int(CullingList::kStatic)];
        const VisibleIndexList& dynamics = results.m_SceneOutput.visible[int(CullingList::kDynamic)];
        for (size_t i = 0; i < statics.count; ++i)
            seen.push_back(registry.GetNode(statics.indices[i]).renderer);
        for (size_t i = 0; i < dynamics.count; ++i)
            seen.push_back(registry.GetDynamicNodes()[dynamics.indices[i]].renderer);
        return seen;
    }
    static bool Has(const std::vector<const BaseRenderer*>& seen, const BaseRenderer* renderer)
    {
        return std::find(seen.begin(), seen.end(), renderer) != seen.end();
    }

    GfxDeviceNull device;
    Mesh* cube = nullptr;
};

TEST_F(SoftwareOcclusionCameraTest, TheRendererClassInstallsTheModule)
{
    EXPECT_EQ(GetSceneOcclusionInterface(), &GetSoftwareOcclusionInterface());
}

TEST_F(SoftwareOcclusionCameraTest, AnOpaqueWallHidesTheCubeBehindItFromAnOcclusionCullingCamera)
{
    cube = CubeMesh();
    Material* opaque = MaterialOfQueue(2000);
    struct Case
    {
        const char* name;
        int32_t wallQueue;
        bool wallWritesDepth;
        float wallDst; // the wall pass's destination blend factor
        bool cameraOcclusion;
        bool cubeIsDynamicOccludee;
        bool cubeSeen;
    };
    const Case cases[] = {
        {"opaque wall", 2000, true, 0.0f, true, true, false},
        {"alpha-tested wall", 2450, true, 0.0f, true, true, true},
        {"transparent wall", 3000, true, 0.0f, true, true, true},
        {"wall that writes no depth", 2000, false, 0.0f, true, true, true},
        {"blended wall in the opaque queue", 2000, true, 10.0f, true, true, true},
        {"camera without occlusion culling", 2000, true, 0.0f, false, true, true},
        {"cube that is no dynamic occludee", 2000, true, 0.0f, true, false, true},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* wall = Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f),
                                  MaterialOfQueue(c.wallQueue, c.wallWritesDepth, 1.0f, c.wallDst));
        MeshRenderer* hidden = Cube("Hidden", Vector3f(0, 0, 4), Vector3f(1, 1, 1), opaque);
        MeshRenderer* beside = Cube("Beside", Vector3f(6.5f, 0, 4), Vector3f(1, 1, 1), opaque);
        MeshRenderer* outside = Cube("Outside", Vector3f(40, 0, 4), Vector3f(1, 1, 1), opaque);
        if (!c.cubeIsDynamicOccludee)
        {
            hidden->m_Flags &= ~kRendererFlagsDynamicOccludee;
            hidden->AwakeFromLoad(kAwakeFromCode);
        }
        Camera* camera = Looker();
        camera->SetUseOcclusionCulling(c.cameraOcclusion);
        const std::vector<const BaseRenderer*> seen = Seen(*camera);
        EXPECT_TRUE(Has(seen, wall)) << c.name;
        EXPECT_TRUE(Has(seen, beside)) << c.name;
        EXPECT_FALSE(Has(seen, outside)) << c.name;
        EXPECT_EQ(Has(seen, hidden), c.cubeSeen) << c.name;
        for (GameObject* gameObject :
             {&wall->GetGameObject(), &hidden->GetGameObject(), &beside->GetGameObject(),
              &outside->GetGameObject(), &camera->GetGameObject()})
            DestroyObjectImmediately(gameObject, true);
    }
}

// An occlusion-culling camera's steady culls allocate nothing (the query state with its occluder
// scratch lists, the list jobs and the cull's lists are kept from cull to cull) and keep seeing the
// same renderers, the cube behind the wall hidden.
TEST_F(SoftwareOcclusionCameraTest, SteadyOcclusionCullsAllocateNothingAndSeeTheSame)
{
    cube = CubeMesh();
    Material* opaque = MaterialOfQueue(2000);
    MeshRenderer* wall = Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f), opaque);
    MeshRenderer* hidden = Cube("Hidden", Vector3f(0, 0, 4), Vector3f(1, 1, 1), opaque);
    MeshRenderer* beside = Cube("Beside", Vector3f(6.5f, 0, 4), Vector3f(1, 1, 1), opaque);
    Camera* camera = Looker();
    camera->SetUseOcclusionCulling(true);
    auto visibleCount = [&]
    {
        CameraCullResults results;
        EXPECT_TRUE(CameraCull(*camera, results, 0));
        return results.m_SceneOutput.visible[int(CullingList::kStatic)].count +
               results.m_SceneOutput.visible[int(CullingList::kDynamic)].count;
    };
    for (int i = 0; i < 3; ++i)
        visibleCount();
    const std::vector<const BaseRenderer*> first = Seen(*camera);
    ASSERT_TRUE(Has(first, wall));
    ASSERT_TRUE(Has(first, beside));
    ASSERT_FALSE(Has(first, hidden));

    enginetests::AllocationCounter counter;
    ASSERT_TRUE(counter.IsCounting());
    size_t visible = 0;
    for (int i = 0; i < 4; ++i)
        visible += visibleCount();
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(visible, 4 * first.size());
    EXPECT_EQ(Seen(*camera), first);
    for (GameObject* gameObject : {&wall->GetGameObject(), &hidden->GetGameObject(), &beside->GetGameObject(),
                                   &camera->GetGameObject()})
        DestroyObjectImmediately(gameObject, true);
}

// Occluders sharing one mesh each draw it where their own transform puts it, and each renderer's
// material decides for itself: a transparent cube and small opaque cubes made before the wall (so
// met before it) leave the wall its full size and its opacity, and the cubes behind it hidden; the
// one beside it stays seen.
TEST_F(SoftwareOcclusionCameraTest, OccludersSharingAMeshEachDrawItWithTheirOwnTransformAndMaterial)
{
    cube = CubeMesh();
    Material* opaque = MaterialOfQueue(2000);
    MeshRenderer* glass = Cube("Glass", Vector3f(-6.5f, 0, 4), Vector3f(1, 1, 1), MaterialOfQueue(3000));
    MeshRenderer* hidden = Cube("Hidden", Vector3f(0, 0, 4), Vector3f(1, 1, 1), opaque);
    MeshRenderer* beside = Cube("Beside", Vector3f(6.5f, 0, 4), Vector3f(1, 1, 1), opaque);
    MeshRenderer* wall = Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f), MaterialOfQueue(2000));
    MeshRenderer* alsoHidden = Cube("AlsoHidden", Vector3f(2.5f, 2.5f, 6), Vector3f(1, 1, 1), opaque);
    Camera* camera = Looker();
    const std::vector<const BaseRenderer*> seen = Seen(*camera);
    EXPECT_TRUE(Has(seen, wall));
    EXPECT_TRUE(Has(seen, glass));
    EXPECT_TRUE(Has(seen, beside));
    EXPECT_FALSE(Has(seen, hidden));
    EXPECT_FALSE(Has(seen, alsoHidden));
}

// A render with a replacement shader culls by planes alone: the occluders may not be drawn by it.
TEST_F(SoftwareOcclusionCameraTest, ARenderWithAReplacementShaderOccludesNothing)
{
    cube = CubeMesh();
    Material* opaque = MaterialOfQueue(2000);
    Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f), opaque);
    MeshRenderer* hidden = Cube("Hidden", Vector3f(0, 0, 4), Vector3f(1, 1, 1), opaque);
    Camera* camera = Looker();
    EXPECT_FALSE(Has(Seen(*camera), hidden));
    auto* replacement = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
    DestroyAtTearDown(replacement->GetInstanceID());
    camera->SetReplacementShader(replacement, core::string());
    EXPECT_TRUE(Has(Seen(*camera), hidden));
}

// The culling groups of an occlusion-culling camera: a sphere behind the wall is not visible, one
// beside it is; the same camera without occlusion culling sees both.
TEST_F(SoftwareOcclusionCameraTest, ACullingGroupsSphereBehindTheWallIsNotVisible)
{
    cube = CubeMesh();
    Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f), MaterialOfQueue(2000));
    Camera* camera = Looker();
    SetCullingGroupEventSender([](CullingGroup&, ScriptingObjectPtr, const CullingGroupEvent*, int32_t) {});
    const Sphere spheres[] = {Sphere(Vector3f(0, 0, 4), 0.5f), Sphere(Vector3f(6.5f, 0, 4), 0.5f)};
    CullingGroup* group = CreateCullingGroup();
    ASSERT_TRUE(group->SetBoundingSpheres(spheres, 2));
    group->SetTargetCamera(camera);
    for (bool occlusion : {true, false})
    {
        camera->SetUseOcclusionCulling(occlusion);
        Seen(*camera);
        EXPECT_EQ(group->IsVisible(0), !occlusion) << occlusion;
        EXPECT_TRUE(group->IsVisible(1)) << occlusion;
    }
    DisposeCullingGroup(group);
    SetCullingGroupEventSender(nullptr);
}

// A wall on a layer the camera does not draw hides nothing.
TEST_F(SoftwareOcclusionCameraTest, OnlyRenderersTheCameraDrawsOcclude)
{
    cube = CubeMesh();
    Material* opaque = MaterialOfQueue(2000);
    MeshRenderer* wall = Cube("Wall", Vector3f(0, 0, 0), Vector3f(8, 8, 0.5f), opaque);
    MeshRenderer* hidden = Cube("Hidden", Vector3f(0, 0, 4), Vector3f(1, 1, 1), opaque);
    Camera* camera = Looker();
    EXPECT_FALSE(Has(Seen(*camera), hidden));
    GameObjectSetLayer(wall->GetGameObject(), 5);
    camera->SetCullingMask(~(1u << 5));
    const std::vector<const BaseRenderer*> seen = Seen(*camera);
    EXPECT_FALSE(Has(seen, wall));
    EXPECT_TRUE(Has(seen, hidden));
}
} // namespace
