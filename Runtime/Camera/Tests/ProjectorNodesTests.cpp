// Projector render nodes over hand-made queues: which nodes receive (the frustum, the ignored
// layers), when no node is added (no material, no placement, the current camera's tests, a frustum
// that meets nothing), the projector's matrices (the orthographic box mapped to 0..1), the matrices
// and sub-meshes each receiver is redrawn with, and the material references the node holds.
#include "Runtime/Camera/ProjectorNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
Matrix4x4f g_WorldToLocal;
bool g_Placed = true;
bool g_HasCamera = false;
ProjectorCameraValues g_Camera;

bool TestWorldToLocal(const Projector&, Matrix4x4f& worldToLocal)
{
    worldToLocal = g_WorldToLocal;
    return g_Placed;
}

bool TestCurrentCamera(ProjectorCameraValues& camera)
{
    camera = g_Camera;
    return g_HasCamera;
}

const ProjectorNodeHooks kHooks = {&TestWorldToLocal, &TestCurrentCamera};

// m x (p, 1) after the divide by w.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// What a receiver's draw callback saw.
struct DrawCall
{
    const RenderNode* node;
    int32_t subMesh;
    Matrix4x4f projector, distance, clip, world;
};
std::vector<DrawCall> g_Draws;

void RecordDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t)
{
    const BuiltinShaderParamValues& b = device.GetBuiltinParamValues();
    g_Draws.push_back(DrawCall{&node, subMesh, b.matrices[kBuiltinMatrixProjector],
                               b.matrices[kBuiltinMatrixProjectorDistance],
                               b.matrices[kBuiltinMatrixProjectorClip], device.GetWorldMatrix()});
}

void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " element " << i;
}

class ProjectorNodesTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return Material::RegisterMaterialClass("Core") && GameObject::RegisterGameObjectClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        SetProjectorNodeHooks(&kHooks);
        Matrix4x4fSetIdentity(g_WorldToLocal);
        g_Placed = true;
        g_HasCamera = false;
        g_Camera = ProjectorCameraValues();
        g_Draws.clear();
        pages.m_Allocator = &queue.m_PageAllocator;

        material = MaterialCreateWithShader(MakeOnePassShader("Tests/Projected"), kMaterialInternalHideFlags);
        ASSERT_NE(material, nullptr);
        produced.push_back(material);

        // An orthographic box x -3..3, y -2..2, z 0.5..10.5 at the origin, looking along +z.
        projector.m_Orthographic = true;
        projector.m_OrthographicSize = 2.0f;
        projector.m_AspectRatio = 1.5f;
        projector.m_NearClipPlane = 0.5f;
        projector.m_FarClipPlane = 10.5f;
        projector.m_Material = PPtr<Material>(material);
    }
    void TearDown() override
    {
        ClearQueue();
        SetProjectorNodeHooks(nullptr);
        std::vector<DrawCall>().swap(g_Draws); // a global: give its memory back within the test
        DestroyBuiltinTextures();
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        SetErrorShader(nullptr);
        ShaderCleanupBuiltins();
        ConstantBufferPoolClear(device);
        ResetImmediateDrawPassRecord();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // A shader of one sub-shader with one usable pass.
    Shader* MakeOnePassShader(const char* name)
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeVertexFragmentPass());
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    // Renderer nodes at these centres (half-size 0.25) and layers, then room for `extra` nodes.
    void MakeNodes(const std::vector<Vector3f>& centres, const std::vector<uint32_t>& layers, size_t extra)
    {
        queue.m_Nodes.resize(centres.size() + extra);
        for (size_t i = 0; i < centres.size(); ++i)
        {
            RenderNode& node = queue.m_Nodes[i];
            node.worldAABB = AABB(centres[i], Vector3f(0.25f, 0.25f, 0.25f));
            Matrix4x4SetTranslate(node.worldMatrix, centres[i]);
            node.layer = i < layers.size() ? layers[i] : 0u;
            node.draw = &RecordDraw;
            node.materialCount = 1;
            node.materialData = &noMaterial;
        }
        queue.m_PreparedCount = int32_t(centres.size());
    }
    // Clears the queue (the receivers' material arrays are the tests' own) and starts a new page
    // cursor: the queue frees the pages the old one pointed into.
    void ClearQueue()
    {
        for (RenderNode& node : queue.m_Nodes)
            if (node.projectorNode == 0)
            {
                node.materialData = nullptr;
                node.materialCount = 0;
            }
        RenderNodeQueueClear(queue, true);
        pages = PagedBuffer();
        pages.m_Allocator = &queue.m_PageAllocator;
    }
    const ProjectorNodeData* DataOf(int32_t index) const
    {
        return static_cast<const ProjectorNodeData*>(queue.m_Nodes[size_t(index)].customData);
    }
    std::vector<int32_t> ReceiversOf(int32_t index) const
    {
        const ProjectorNodeData* data = DataOf(index);
        return data != nullptr ? std::vector<int32_t>(data->receivers, data->receivers + data->receiverCount)
                               : std::vector<int32_t>();
    }

    GfxDeviceNull device;
    RenderNodeQueue queue{kMemRenderer};
    PagedBuffer pages;
    Material* material = nullptr;
    Projector projector;
    RenderNodeMaterialData noMaterial;
};
} // namespace

// A projector adds its node only when it has a material and a placement, the current camera lets
// it through, and its frustum meets at least one node.
TEST_F(ProjectorNodesTest, NoNodeWithoutAMaterialAPlacementACameraPassOrAReceiver)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> centres;
        bool material, placed, hasCamera;
        ProjectorCameraValues camera;
        bool added;
    };
    ProjectorCameraValues layerOff;
    layerOff.cullingMask = ~(1u << 5);
    ProjectorCameraValues otherLayersOff;
    otherLayersOff.cullingMask = 1u << 5;
    ProjectorCameraValues otherScene;
    otherScene.hasCullingScene = true;
    otherScene.sceneCullingMask = 0;
    ProjectorCameraValues someScene;
    someScene.hasCullingScene = true;
    someScene.sceneCullingMask = 1u << 3;
    ProjectorCameraValues replacement;
    replacement.replacementShaderResolves = true;
    const std::vector<Vector3f> inside = {Vector3f(0, 0, 5)};
    const std::vector<Vector3f> outside = {Vector3f(10, 0, 5), Vector3f(0, 0, -5), Vector3f(0, 4, 5),
                                           Vector3f(0, 0, 12)};
    const Case cases[] = {
        {"a receiver in the box", inside, true, true, false, {}, true},
        {"nothing in the box", outside, true, true, false, {}, false},
        {"no nodes at all", {}, true, true, false, {}, false},
        {"no material", inside, false, true, false, {}, false},
        {"no placement", inside, true, false, false, {}, false},
        {"the camera culls the projector's layer", inside, true, true, true, layerOff, false},
        {"the camera sees only the projector's layer", inside, true, true, true, otherLayersOff, true},
        {"the camera's scene shares no bit", inside, true, true, true, otherScene, false},
        {"the camera's scene shares a bit", inside, true, true, true, someScene, true},
        {"a replacement shader", inside, true, true, true, replacement, false},
    };
    GameObject* gameObject = static_cast<GameObject*>(ProduceObjectFromType(
        nullptr, GameObject::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(gameObject, nullptr);
    produced.push_back(gameObject);
    ASSERT_TRUE(GameObjectSetLayer(*gameObject, 5));
    projector.m_GameObject = gameObject;
    for (const Case& c : cases)
    {
        projector.m_Material = c.material ? PPtr<Material>(material) : PPtr<Material>();
        g_Placed = c.placed;
        g_HasCamera = c.hasCamera;
        g_Camera = c.camera;
        MakeNodes(c.centres, {}, 1);
        const int32_t prepared = queue.m_PreparedCount;
        Projector* set[] = {&projector};
        EXPECT_EQ(AddProjectorNodes(queue, pages, set, 1), c.added ? 1 : 0) << c.what;
        EXPECT_EQ(queue.GetProjectorCount(), c.added ? 1 : 0) << c.what;
        ASSERT_EQ(queue.GetNodeCount(), size_t(prepared) + (c.added ? 1u : 0u)) << c.what;
        if (c.added)
        {
            const RenderNode& node = queue.GetNode(size_t(prepared));
            EXPECT_EQ(node.projectorNode, 1u) << c.what;
            EXPECT_EQ(node.layer, 5u) << c.what;
            EXPECT_EQ(node.materialCount, 1) << c.what;
            EXPECT_EQ(node.materialEntry.material, material->sharedData) << c.what;
            EXPECT_NE(node.draw, nullptr) << c.what;
            EXPECT_EQ(node.cleanup, &CleanupProjectorNode) << c.what;
            EXPECT_EQ(ReceiversOf(prepared), std::vector<int32_t>{0}) << c.what;
        }
        ClearQueue();
    }
}

// A queue whose prepared count is not within its nodes gets no projector node, and says why.
TEST_F(ProjectorNodesTest, AQueueWithoutItsPreparedNodesGetsNoProjectorNode)
{
    MakeNodes({Vector3f(0, 0, 5)}, {}, 0);
    Projector* set[] = {&projector};
    for (int32_t prepared : {2, -1})
    {
        queue.m_PreparedCount = prepared;
        LogCapture capture;
        EXPECT_EQ(AddProjectorNodes(queue, pages, set, 1), 0);
        EXPECT_EQ(capture.Count("prepared nodes are not in its 1 nodes"), 1u);
        EXPECT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ(queue.GetProjectorCount(), 0);
    }
    queue.m_PreparedCount = 1;
    LogCapture capture;
    EXPECT_FALSE(AddProjectorNode(queue, pages, 1, projector, queue.GetNodes(), 1)) << "no slot 1";
    EXPECT_EQ(capture.Count("is outside the queue's 1 nodes"), 1u);
    EXPECT_FALSE(AddProjectorNode(queue, pages, 0, projector, nullptr, 1)) << "no nodes to receive";
}

// Receivers are the earlier nodes in node order whose bounds meet the frustum, outside the ignored
// layers; a second projector sees only the renderers' nodes, not the first projector's.
TEST_F(ProjectorNodesTest, ReceiversInIgnoredLayersAreNotRedrawn)
{
    const std::vector<Vector3f> centres = {Vector3f(0, 0, 5),           Vector3f(10, 0, 5),
                                           Vector3f(2.9f, 1.9f, 10.4f), Vector3f(1, 1, 2),
                                           Vector3f(-2.9f, 0, 1),       Vector3f(0, 0, 0.3f)};
    const std::vector<uint32_t> layers = {0, 0, 3, 4, 3, 0};
    struct Case
    {
        uint32_t ignoreLayers;
        std::vector<int32_t> receivers;
    };
    const Case cases[] = {
        {0u, {0, 2, 3, 4, 5}},
        {1u << 3, {0, 3, 5}},
        {(1u << 3) | (1u << 4), {0, 5}},
        {1u << 0, {2, 3, 4}},
        {~0u, {}},
    };
    for (const Case& c : cases)
    {
        projector.m_IgnoreLayers = c.ignoreLayers;
        Projector second = projector;
        second.m_IgnoreLayers = 0;
        MakeNodes(centres, layers, 2);
        Projector* set[] = {&projector, &second};
        const int32_t added = AddProjectorNodes(queue, pages, set, 2);
        const bool first = !c.receivers.empty();
        ASSERT_EQ(added, first ? 2 : 1) << c.ignoreLayers;
        if (first)
        {
            EXPECT_EQ(ReceiversOf(6), c.receivers) << c.ignoreLayers;
        }
        EXPECT_EQ(ReceiversOf(first ? 7 : 6), (std::vector<int32_t>{0, 2, 3, 4, 5})) << c.ignoreLayers;

        // Drawing reaches exactly the receivers.
        g_Draws.clear();
        GlobalShaderPassState context;
        DrawProjectorReceivers(queue, 6, device, context);
        std::vector<int32_t> drawn;
        for (const DrawCall& call : g_Draws)
            drawn.push_back(int32_t(call.node - queue.GetNodes()));
        EXPECT_EQ(drawn, first ? c.receivers : (std::vector<int32_t>{0, 2, 3, 4, 5})) << c.ignoreLayers;
        ClearQueue();
    }
}

// Size 2 and aspect 1.5 project over x -3..3 and y -2..2; the distance and clip matrices give the
// distance along the axis over the far plane and over the near-to-far range.
TEST_F(ProjectorNodesTest, TheProjectorsMatricesMapItsFrustum)
{
    // Placed at (1, 2, 3), unrotated: the world-to-local matrix moves it back to the origin.
    Matrix4x4SetTranslate(g_WorldToLocal, Vector3f(-1.0f, -2.0f, -3.0f));
    ProjectorNodeData data;
    ComputeProjectorMatrices(projector, g_WorldToLocal, data);
    struct Case
    {
        Vector3f world;
        float u, v, distance, clip;
    };
    const Case cases[] = {
        {Vector3f(-2.0f, 0.0f, 3.5f), 0.0f, 0.0f, 0.5f / 10.5f, 0.0f},
        {Vector3f(4.0f, 4.0f, 13.5f), 1.0f, 1.0f, 1.0f, 1.0f},
        {Vector3f(1.0f, 2.0f, 8.0f), 0.5f, 0.5f, 5.0f / 10.5f, 0.45f},
        {Vector3f(2.5f, 1.0f, 5.0f), 0.75f, 0.25f, 2.0f / 10.5f, 0.15f},
    };
    for (const Case& c : cases)
    {
        const Vector3f uv = Project(data.projectorMatrix, c.world);
        EXPECT_NEAR(uv.x, c.u, 1e-5f) << c.world.x;
        EXPECT_NEAR(uv.y, c.v, 1e-5f) << c.world.y;
        EXPECT_NEAR(Project(data.projectorDistanceMatrix, c.world).x, c.distance, 1e-5f) << c.world.z;
        EXPECT_NEAR(Project(data.projectorClipMatrix, c.world).x, c.clip, 1e-5f) << c.world.z;
        const Vector3f clip = Project(data.viewProjection, c.world);
        EXPECT_NEAR(clip.x, c.u * 2.0f - 1.0f, 1e-5f);
        EXPECT_NEAR(clip.y, c.v * 2.0f - 1.0f, 1e-5f);
    }

    // A 90-degree perspective projector: the near plane's corner maps to (1, 1).
    projector.m_Orthographic = false;
    projector.m_FieldOfView = 90.0f;
    projector.m_AspectRatio = 1.0f;
    projector.m_NearClipPlane = 1.0f;
    projector.m_FarClipPlane = 11.0f;
    Matrix4x4fSetIdentity(g_WorldToLocal);
    ComputeProjectorMatrices(projector, g_WorldToLocal, data);
    const Vector3f corner = Project(data.projectorMatrix, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    const Vector3f far = Project(data.projectorMatrix, Vector3f(-11.0f, 0.0f, 11.0f));
    EXPECT_NEAR(far.x, 0.0f, 1e-5f);
    EXPECT_NEAR(far.y, 0.5f, 1e-5f);
}

// Each receiver is drawn with the projector's matrices times its own local-to-world, its own world
// matrix, one sub-mesh per material (clamped to its sub-meshes), skipping materials whose shader
// ignores projectors; clearing the queue gives back both references the node took.
TEST_F(ProjectorNodesTest, EachReceiverIsDrawnWithItsMatricesAndTheReferencesComeBack)
{
    Matrix4x4SetTranslate(g_WorldToLocal, Vector3f(0.0f, 0.0f, -1.0f));
    MakeNodes({Vector3f(0, 0, 5), Vector3f(20, 0, 5), Vector3f(1, -1, 8)}, {}, 1);

    // The third node: two sub-meshes, three materials, the second ignoring projectors.
    Shader* ignoring = MakeOnePassShader("Tests/IgnoresProjectors");
    ASSERT_NE(ignoring->GetCompiledForm(), nullptr);
    ignoring->GetCompiledForm()->ignoreProjector = true;
    SharedMaterialData ignoringData;
    ignoringData.shader = PPtr<Shader>(ignoring);
    RenderNodeMaterialData materials[3];
    materials[1].material = &ignoringData;
    BatchSubMesh subMeshes[2];
    BatchMesh mesh;
    mesh.subMeshes = subMeshes;
    mesh.subMeshCount = 2;
    RenderNode& third = queue.m_Nodes[2];
    third.rendererFlags = uint32_t(kRendererKindMesh);
    third.mesh = &mesh;
    third.materialCount = 3;
    third.materialData = materials;

    // Prepared once, so that the node's acquisition finds the record as it is.
    MaterialAcquireForRendering(*material)->Release();
    SharedMaterialData& record = *material->sharedData;
    const int32_t before = record.refCount.load();
    Projector* set[] = {&projector};
    ASSERT_EQ(AddProjectorNodes(queue, pages, set, 1), 1);
    EXPECT_EQ(ReceiversOf(3), (std::vector<int32_t>{0, 2}));
    const ProjectorNodeData* data = DataOf(3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->materialData, material->sharedData);
    EXPECT_EQ(data->passCount, 1);
    EXPECT_EQ(data->subShaderIndex, 0);
    EXPECT_EQ(material->sharedData->refCount.load(), before + 2);

    // Through the node's own draw callback, as a render loop calls it.
    const RenderNode& node = queue.GetNode(3);
    node.draw(device, node, 0, 0);
    struct Expected
    {
        int32_t node;
        int32_t subMesh;
    };
    const Expected expected[] = {{0, 0}, {2, 0}, {2, 1}};
    ASSERT_EQ(g_Draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const DrawCall& call = g_Draws[i];
        const RenderNode& receiver = queue.GetNode(size_t(expected[i].node));
        EXPECT_EQ(call.node, &receiver) << i;
        EXPECT_EQ(call.subMesh, expected[i].subMesh) << i;
        Matrix4x4f want;
        Matrix4x4fMultiply(data->projectorMatrix, receiver.worldMatrix, want);
        ExpectMatrixNear(call.projector, want, "durez_Projector");
        Matrix4x4fMultiply(data->projectorDistanceMatrix, receiver.worldMatrix, want);
        ExpectMatrixNear(call.distance, want, "durez_ProjectorDistance");
        Matrix4x4fMultiply(data->projectorClipMatrix, receiver.worldMatrix, want);
        ExpectMatrixNear(call.clip, want, "durez_ProjectorClip");
        ExpectMatrixNear(call.world, receiver.worldMatrix, "world");
    }
    // The receiver's local origin lands where the projector sees it: (1, -1, 8) is 7 along the axis.
    const Vector3f uv = Project(g_Draws[2].projector, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(uv.x, (1.0f + 3.0f) / 6.0f, 1e-5f);
    EXPECT_NEAR(uv.y, (-1.0f + 2.0f) / 4.0f, 1e-5f);
    EXPECT_NEAR(Project(g_Draws[2].distance, Vector3f(0.0f, 0.0f, 0.0f)).x, 7.0f / 10.5f, 1e-5f);
    EXPECT_EQ(GetBuiltinMatrixParamName(kBuiltinMatrixProjector), std::string("durez_Projector"));
    EXPECT_EQ(GetBuiltinMatrixParamName(kBuiltinMatrixProjectorDistance),
              std::string("durez_ProjectorDistance"));
    EXPECT_EQ(GetBuiltinMatrixParamName(kBuiltinMatrixProjectorClip), std::string("durez_ProjectorClip"));

    // Drawing again repeats the same calls; a node that is no projector node, or no node, draws nothing.
    g_Draws.clear();
    GlobalShaderPassState context;
    DrawProjectorReceivers(queue, 3, device, context);
    EXPECT_EQ(g_Draws.size(), 3u);
    DrawProjectorReceivers(queue, 0, device, context);
    DrawProjectorReceivers(queue, 99, device, context);
    DrawProjectorReceivers(queue, -1, device, context);
    EXPECT_EQ(g_Draws.size(), 3u);

    ClearQueue();
    EXPECT_EQ(record.refCount.load(), before);

    // A projector whose material went away since its node was made draws nothing.
    MakeNodes({Vector3f(0, 0, 5)}, {}, 1);
    ASSERT_EQ(AddProjectorNodes(queue, pages, set, 1), 1);
    produced.erase(std::find(produced.begin(), produced.end(), material));
    DeleteObjectInternal(material);
    g_Draws.clear();
    DrawProjectorReceivers(queue, 1, device, context);
    EXPECT_TRUE(g_Draws.empty());
}

// Preparing a queue that appends projectors lets each projector of the render manager's set add its
// node after the renderers' nodes; without the flag, or with an empty set, none is added.
TEST_F(ProjectorNodesTest, TheRenderManagersProjectorsJoinAPreparedQueue)
{
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    TestScene scene;
    scene.lists.resize(1);
    const Vector3f centres[] = {Vector3f(0, 0, 5), Vector3f(20, 0, 5), Vector3f(1, 1, 2)};
    for (int i = 0; i < 3; ++i)
    {
        renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
        TestRenderer& renderer = *renderers.back();
        renderer.tag = i;
        renderer.m_TransformInfo.worldAABB = AABB(centres[i], Vector3f(0.25f, 0.25f, 0.25f));
        scene.lists[0].push_back(scene.Add(&renderer));
    }
    RenderNodeQueue prepared(kMemRenderer);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kAppendProjectors, prepared);
    EXPECT_EQ(prepared.GetProjectorCount(), 0) << "an empty set adds nothing";
    ASSERT_EQ(prepared.GetNodeCount(), 3u);

    GetRenderManager().AddProjector(&projector);
    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, prepared);
    EXPECT_EQ(prepared.GetProjectorCount(), 0) << "the queue did not ask for projectors";
    EXPECT_EQ(prepared.GetNodeCount(), 3u);

    PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kAppendProjectors, prepared);
    EXPECT_EQ(prepared.GetProjectorCount(), 1);
    ASSERT_EQ(prepared.GetNodeCount(), 4u);
    const auto* data = static_cast<const ProjectorNodeData*>(prepared.GetNode(3).customData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<int32_t>(data->receivers, data->receivers + data->receiverCount),
              (std::vector<int32_t>{0, 2}))
        << "the renderer outside the projector's box receives nothing";
    GetRenderManager().RemoveProjector(&projector);
    RenderNodeQueueClear(prepared, true);
}
