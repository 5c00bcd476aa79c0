// The mesh filter and the mesh renderer: how the filter's mesh reaches the renderer, the
// instantiated mesh, the renderer's bounds through the mesh's messages, its render node and the
// node's draw, and the stored forms.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/RendererLocalBounds.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr const char* kEditModeMessage =
    "Instantiating mesh due to calling MeshFilter.mesh during edit mode.";

bool g_Playing = true;
bool TestIsPlaying()
{
    return g_Playing;
}

// Records the draws the mesh nodes issue.
class DrawRecordingDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer = nullptr;
        int streamCount = 0;
        DrawBuffersRange range;
        Matrix4x4f world;
        Matrix4x4f view;
    };
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override
    {
        world = matrix;
        GfxDeviceNull::SetWorldMatrixAndType(matrix, transformType);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        (void)streams;
        (void)declaration;
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back(Draw{indexBuffer, streamCount, ranges[i], world, GetViewMatrix()});
    }
    std::vector<Draw> draws;
    Matrix4x4f world;
};

class MeshRendererTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
        g_Playing = true;
        SetMeshFilterPlayingQuery(&TestIsPlaying);
    }
    void TearDown() override
    {
        SetMeshFilterPlayingQuery(nullptr);
        EngineTest::TearDown();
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

    // A mesh of a box's corners with one sub-mesh per entry of subMeshes (each a triangle list over
    // its own vertices), positions spread so each sub-mesh has its own bounds.
    Mesh* NewMesh(const char* name, uint32_t subMeshCount = 1)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        mesh->SetName(name);
        DestroyAtTearDown(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        for (uint32_t s = 0; s < subMeshCount; ++s)
        {
            const float x = float(s) * 10.0f;
            positions.push_back(Vector3f(x, 0, 0));
            positions.push_back(Vector3f(x + 1, 0, 0));
            positions.push_back(Vector3f(x, 2, 3));
        }
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        MeshSetSubMeshCount(*mesh, subMeshCount, false);
        for (uint32_t s = 0; s < subMeshCount; ++s)
        {
            const uint32_t indices[3] = {3 * s, 3 * s + 1, 3 * s + 2};
            EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 3, s, MeshTopology::kTriangles, 0, 0));
        }
        return mesh;
    }

    // The renderer's node in a queue of one node: its index, or -1 when it made none.
    int32_t BuildNode(MeshRenderer& renderer, RenderNodeQueue& queue)
    {
        queue.m_Nodes.push_back(RenderNode());
        pages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.pages = &pages;
        return renderer.AddAsRenderNode(queue, setup);
    }

    static void ExpectBounds(const AABB& box, const Vector3f& center, const Vector3f& extent)
    {
        EXPECT_NEAR(box.m_Center.x, center.x, 1e-5f);
        EXPECT_NEAR(box.m_Center.y, center.y, 1e-5f);
        EXPECT_NEAR(box.m_Center.z, center.z, 1e-5f);
        EXPECT_NEAR(box.m_Extent.x, extent.x, 1e-5f);
        EXPECT_NEAR(box.m_Extent.y, extent.y, 1e-5f);
        EXPECT_NEAR(box.m_Extent.z, extent.z, 1e-5f);
    }

    DrawRecordingDevice device;
    PagedBuffer pages;
};

// Either order of adding the two components ends with the renderer holding the filter's mesh:
// the filter's awake pushes it, and so does "OnDidAddComponent" when the renderer comes second.
TEST_F(MeshRendererTest, TheFiltersMeshReachesTheRendererWhicheverComesFirst)
{
    struct Case
    {
        const char* name;
        bool filterFirst;
    };
    for (const Case& c : {Case{"filter first", true}, Case{"renderer first", false}})
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewMesh("Shared");
        GameObject* gameObject = NewGameObject(c.name);
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = nullptr;
        if (c.filterFirst)
        {
            filter = Add<MeshFilter>(*gameObject);
            ASSERT_NE(filter, nullptr);
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
            renderer = Add<MeshRenderer>(*gameObject);
        }
        else
        {
            renderer = Add<MeshRenderer>(*gameObject);
            filter = Add<MeshFilter>(*gameObject);
            ASSERT_NE(filter, nullptr);
            EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
        }
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetMesh(), PPtr<Mesh>(mesh));
        EXPECT_EQ(renderer->GetCachedMesh(), mesh);
        ExpectBounds(renderer->GetLocalBounds(), mesh->m_LocalAABB.m_Center, mesh->m_LocalAABB.m_Extent);
        // The scene runtime's table is this class's.
        EXPECT_EQ(MeshFilterGetSharedMesh(filter), mesh->GetInstanceID());
    }
}

// MeshFilter.mesh: the first call copies the shared mesh under "<name> Instance" and owns it, the
// second returns the same instance; in edit mode (only) the leak message is logged.
TEST_F(MeshRendererTest, TheInstantiatedMeshIsMadeOnceAndNamedAfterTheSharedMesh)
{
    for (const bool playing : {true, false})
    {
        SCOPED_TRACE(playing ? "playing" : "edit mode");
        g_Playing = playing;
        Mesh* shared = NewMesh("Rock");
        GameObject* gameObject = NewGameObject("Holder");
        MeshFilter* filter = Add<MeshFilter>(*gameObject);
        MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
        ASSERT_NE(renderer, nullptr);
        filter->SetSharedMesh(PPtr<Mesh>(shared));

        LogCapture log;
        Mesh* first = filter->GetInstantiatedMesh();
        ASSERT_NE(first, nullptr);
        DestroyAtTearDown(first->GetInstanceID());
        Mesh* second = filter->GetInstantiatedMesh();
        EXPECT_EQ(first, second);
        EXPECT_NE(first, shared);
        EXPECT_STREQ(first->GetName(), "Rock Instance");
        EXPECT_EQ(first->m_OwnerInstanceID, filter->GetInstanceID());
        EXPECT_EQ(first->GetVertexCount(), shared->GetVertexCount());
        EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(first));
        EXPECT_EQ(renderer->GetCachedMesh(), first);
        EXPECT_EQ(log.Count(kEditModeMessage), playing ? 0u : 1u);
    }
}

// A shared mesh without vertices is reset and claimed rather than copied; without a shared mesh a
// new one is made. Both take the game object's name.
TEST_F(MeshRendererTest, AnEmptySharedMeshIsClaimedInsteadOfCopied)
{
    GameObject* gameObject = NewGameObject("Claimer");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    auto* empty = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    DestroyAtTearDown(empty->GetInstanceID());
    empty->SetName("Empty");
    filter->SetSharedMesh(PPtr<Mesh>(empty));
    EXPECT_EQ(filter->GetInstantiatedMesh(), empty);
    EXPECT_STREQ(empty->GetName(), "Claimer");
    EXPECT_EQ(empty->m_OwnerInstanceID, filter->GetInstanceID());

    GameObject* bare = NewGameObject("Bare");
    MeshFilter* none = Add<MeshFilter>(*bare);
    Mesh* made = none->GetInstantiatedMesh();
    ASSERT_NE(made, nullptr);
    DestroyAtTearDown(made->GetInstanceID());
    EXPECT_STREQ(made->GetName(), "Bare");
    EXPECT_EQ(none->GetSharedMesh(), PPtr<Mesh>(made));
}

// Destroying the mesh reaches the renderer through "OnDidModifyMeshDelete": no mesh, zero bounds
// and no node. An edit reaches it through "OnDidModifyMesh"/"OnDidModifyMeshBounds".
TEST_F(MeshRendererTest, MeshEditsAndDestructionReachTheRenderer)
{
    Mesh* mesh = NewMesh("Doomed");
    GameObject* gameObject = NewGameObject("Drawer");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);

    MeshSetBounds(*mesh, AABB(Vector3f(1, 2, 3), Vector3f(4, 4, 4)));
    ExpectBounds(renderer->GetLocalBounds(), Vector3f(1, 2, 3), Vector3f(4, 4, 4));
    // A content edit recomputes the mesh's bounds, and the renderer follows.
    const Vector3f moved[3] = {Vector3f(-4, -4, -4), Vector3f(4, 4, 4), Vector3f(0, 4, 0)};
    MeshSetVertices(*mesh, moved, 3);
    MeshRecalculateBounds(*mesh);
    ExpectBounds(renderer->GetLocalBounds(), Vector3f(0, 0, 0), Vector3f(4, 4, 4));

    DestroyObjectImmediately(mesh);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    ExpectBounds(renderer->GetLocalBounds(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(BuildNode(*renderer, queue), -1);
    RenderNodeQueueClear(queue, false);
}

// A statically batched renderer draws sub-meshes first .. first + count - 1 of the combined mesh:
// its bounds enclose theirs, its static-batch mesh ID is the mesh's; a new mesh clears the batch.
TEST_F(MeshRendererTest, StaticBatchBoundsEncloseTheBatchedSubMeshes)
{
    Mesh* combined = NewMesh("Combined", 9);
    GameObject* gameObject = NewGameObject("Batched");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(combined));
    renderer->SetMaterialCount(3);
    struct Case
    {
        uint16_t first, count;
        Vector3f center, extent;
    };
    // Sub-mesh s spans x in [10 s, 10 s + 1], y in [0, 2], z in [0, 3].
    const Case cases[] = {
        {0, 0, combined->m_LocalAABB.m_Center, combined->m_LocalAABB.m_Extent},
        {5, 1, Vector3f(50.5f, 1, 1.5f), Vector3f(0.5f, 1, 1.5f)},
        {5, 3, Vector3f(60.5f, 1, 1.5f), Vector3f(10.5f, 1, 1.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
        renderer->m_RendererData.staticBatchFirstSubMesh = c.first;
        renderer->m_RendererData.staticBatchSubMeshCount = c.count;
        renderer->UpdateLocalBounds();
        ExpectBounds(renderer->GetLocalBounds(), c.center, c.extent);
        EXPECT_EQ(renderer->GetStaticBatchMeshID(), c.count != 0 ? combined->GetInstanceID() : 0);
    }
    Mesh* other = NewMesh("Other");
    filter->SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(renderer->m_RendererData.staticBatchSubMeshCount, 0);
    EXPECT_EQ(renderer->m_RendererData.staticBatchFirstSubMesh, 0);
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), 0);
}

// When the game object starts being destroyed its filter first takes the mesh from the renderer,
// so the renderer is no user of the mesh afterwards.
TEST_F(MeshRendererTest, DestroyingTheGameObjectClearsTheRenderersMeshFirst)
{
    Mesh* mesh = NewMesh("Kept");
    GameObject* gameObject = NewGameObject("Going");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    ASSERT_TRUE(mesh->m_Users.next != &mesh->m_Users);
    // What the game object's destruction calls on each component before any goes.
    filter->WillDestroyComponent();
    EXPECT_EQ(renderer->GetMesh().GetInstanceID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(mesh->m_Users.next, &mesh->m_Users) << "the renderer still listens to the mesh";
    DestroyObjectImmediately(gameObject);
    // The mesh outlives the renderer without reaching it.
    MeshSetBounds(*mesh, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
}

// The node holds its own references to the mesh's records and draws the sub-mesh's range with the
// renderer's matrix; the queue's clearing drops the references. An edit after the node was made
// does not change what the node draws.
TEST_F(MeshRendererTest, TheNodeDrawsItsSnapshotOfTheMesh)
{
    Mesh* mesh = NewMesh("Two", 2);
    GameObject* gameObject = NewGameObject("Drawn");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(2);
    TransformSetLocalPosition(
        TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
        Vector3f(3, 4, 5));
    ASSERT_NE(GetRendererUpdateTable(), nullptr);
    EXPECT_TRUE(GetRendererUpdateTable()->IsRegistered(RendererType::kMeshRenderer));
    EXPECT_TRUE(renderer->IsInScene());
    RendererRegistryPrepareForCull();

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.geometryID, mesh->m_MeshID);
    EXPECT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.flags, 3u);
    EXPECT_EQ(mesh->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty), 0) << "the build uploads";
    const auto* record = static_cast<const MeshDrawRecord*>(node.customData);
    ASSERT_NE(record, nullptr);
    SharedMeshData* snapshot = record->data;
    EXPECT_EQ(snapshot, &mesh->GetSharedData());
    EXPECT_EQ(snapshot->refCount.load(), 2);

    // The edit copies the record; the node keeps the old one.
    const uint32_t longer[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(MeshSetTriangles(*mesh, longer, 6, 1, MeshTopology::kTriangles, 0, 0));
    EXPECT_NE(&mesh->GetSharedData(), snapshot);

    for (int32_t subMesh : {0, 1})
        node.draw(device, node, subMesh, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    for (int32_t subMesh : {0, 1})
    {
        const DrawRecordingDevice::Draw& draw = device.draws[size_t(subMesh)];
        EXPECT_EQ(draw.indexBuffer, record->rendering->indexBuffer);
        EXPECT_EQ(draw.range.indexCount, 3u) << "the node draws what the mesh held when it was made";
        EXPECT_EQ(draw.range.firstIndexByte, snapshot->subMeshes[size_t(subMesh)].firstByte);
        EXPECT_EQ(draw.range.topology, int32_t(MeshTopology::kTriangles));
        EXPECT_FLOAT_EQ(draw.world.Get(0, 3), 3.0f);
        EXPECT_FLOAT_EQ(draw.world.Get(1, 3), 4.0f);
        EXPECT_FLOAT_EQ(draw.world.Get(2, 3), 5.0f);
    }
    RenderNodeQueueClear(queue, false);
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1);
}

// The probe lookup starts from the tetrahedron the renderer's last node found, and the renderer
// keeps the one this node found.
// A fixed table: the leak check counts every live allocation between tests.
struct StartHints
{
    int32_t values[4] = {};
    size_t count = 0;
    void Add(int32_t hint)
    {
        if (count < 4)
            values[count++] = hint;
    }
    std::vector<int32_t> List() const { return std::vector<int32_t>(values, values + count); }
} g_ProbeStartHints;
bool FindTetrahedron(const void*, const Vector3f&, int32_t& hint, RenderNodeLightProbeSample&)
{
    g_ProbeStartHints.Add(hint);
    hint = hint < 0 ? 7 : hint + 1;
    return true;
}

TEST_F(MeshRendererTest, TheNodesProbeLookupStartsFromTheRenderersLastTetrahedron)
{
    Mesh* mesh = NewMesh("Probed");
    GameObject* gameObject = NewGameObject("Probed");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    RendererRegistryPrepareForCull();
    const int probes = 1;
    LightProbeContext context;
    context.probes = &probes;
    context.interpolate = &FindTetrahedron;
    g_ProbeStartHints = StartHints();
    for (int build = 0; build < 3; ++build)
    {
        RenderNodeQueue queue(kMemRenderer);
        queue.m_Nodes.push_back(RenderNode());
        // A page cursor of this queue alone (the queue's pages go with it).
        PagedBuffer buildPages;
        buildPages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.pages = &buildPages;
        setup.lightProbeContext = &context;
        ASSERT_EQ(renderer->AddAsRenderNode(queue, setup), 0);
        EXPECT_EQ(queue.GetNode(0).lightProbeSample.tetrahedronIndex, 7 + build);
        RenderNodeQueueClear(queue, false);
    }
    EXPECT_EQ(g_ProbeStartHints.List(), (std::vector<int32_t>{-1, 7, 8}));
    EXPECT_EQ(*renderer->GetLightProbeSearchHint(), 9);
}

// A preparation that fills probe data searches the scene's current probes: the node of a renderer
// inside the grid gets an interpolated sample and the renderer keeps its cell; without probes, or
// when the preparation fills no probe data, the sample has no cell.
LightProbeData* g_CurrentProbes = nullptr;
TEST_F(MeshRendererTest, APreparationWithProbeDataInterpolatesTheScenesProbes)
{
    const lightprobetest::Cells cells = lightprobetest::MakeGrid(2, 2, 2, 1.0f, 1000);
    std::vector<SphericalHarmonicsL2> coefficients(cells.positions.size());
    LightProbeSetData set;
    set.positions = cells.positions.data();
    set.coefficients = coefficients.data();
    set.probeCount = cells.positions.size();
    set.tetrahedra = cells.tetrahedra.data();
    set.tetrahedronCount = cells.tetrahedra.size();
    LightProbeData probes;
    ASSERT_TRUE(probes.SetProbes(set));
    g_CurrentProbes = &probes;

    Mesh* mesh = NewMesh("Probed");
    GameObject* gameObject = NewGameObject("Probed");
    Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    TransformSetLocalPosition(
        TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
        Vector3f(1.25f, 0.5f, 0.75f));
    RendererRegistryPrepareForCull();
    RendererRegistry& registry = GetRendererRegistry();
    std::vector<int32_t> indices;
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
        if (registry.GetNodes()[i].renderer == renderer)
            indices.push_back(int32_t(i));
    ASSERT_EQ(indices.size(), 1u);
    RenderNodeCullingOutput visible;
    visible.scenes[0] =
        RenderNodeSceneInfo{registry.GetBounds(), registry.GetNodes(), registry.GetNodeCount()};
    visible.lists[0] = RenderNodeVisibleList{indices.data(), indices.size(), indices.size()};

    struct Case
    {
        const char* name;
        bool provider;
        RenderNodePrepareFlags flags;
        bool interpolated;
    } cases[] = {
        {"probe data with probes", true, RenderNodePrepareFlags::kFillProbeData, true},
        {"probe data without probes", false, RenderNodePrepareFlags::kFillProbeData, false},
        {"no probe data", true, RenderNodePrepareFlags::kNone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetCurrentLightProbesProvider(c.provider ? +[]() -> LightProbeData* { return g_CurrentProbes; }
                                                 : nullptr);
        *renderer->GetLightProbeSearchHint() = -1;
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodesNow(visible, c.flags, queue);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const RenderNodeLightProbeSample& sample = queue.GetNode(0).lightProbeSample;
        EXPECT_EQ(sample.interpolated != 0, c.interpolated);
        if (c.interpolated)
        {
            // The cell holds the position: its probes' weighted sum is the position.
            ASSERT_GE(sample.tetrahedronIndex, 0);
            EXPECT_EQ(*renderer->GetLightProbeSearchHint(), sample.tetrahedronIndex);
            const LightProbeTetrahedron& cell = cells.tetrahedra[size_t(sample.tetrahedronIndex)];
            Vector3f blended;
            for (int k = 0; k < 4; ++k)
                blended = blended + cells.positions[size_t(cell.indices[k])] * sample.weights[k];
            const Vector3f center = queue.GetNode(0).worldAABB.m_Center;
            EXPECT_NEAR(blended.x, center.x, 1e-4f);
            EXPECT_NEAR(blended.y, center.y, 1e-4f);
            EXPECT_NEAR(blended.z, center.z, 1e-4f);
        }
        else
            EXPECT_EQ(*renderer->GetLightProbeSearchHint(), -1);
        RenderNodeQueueClear(queue, false);
    }
    SetCurrentLightProbesProvider(nullptr);
    g_CurrentProbes = nullptr;
}

// A statically batched node is drawn with the combined mesh's sub-mesh indices (as the render loops
// name them) and draws exactly those sub-meshes.
TEST_F(MeshRendererTest, AStaticallyBatchedNodeDrawsTheSubMeshItIsGiven)
{
    Mesh* combined = NewMesh("Combined", 4);
    GameObject* gameObject = NewGameObject("Batched");
    Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(combined));
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    renderer->SetMaterialCount(2);
    renderer->SetStaticBatchInfo(2, 2);
    RendererRegistryPrepareForCull();
    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    const RenderNode& node = queue.GetNode(0);
    const auto* record = static_cast<const MeshDrawRecord*>(node.customData);
    ASSERT_NE(record, nullptr);
    for (int32_t subMesh : {2, 3})
        node.draw(device, node, subMesh, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(device.draws[i].range.firstIndexByte, record->data->subMeshes[2 + i].firstByte) << i;
    RenderNodeQueueClear(queue, false);
}

// Mip streaming reads a mesh renderer's textures: each registered streamed texture of its materials,
// measured with the mesh's first UV density, the renderer's scale and the texture's tiling, and its
// lightmap's colour and direction textures with the second UV density and the lightmap scale.
TEST_F(MeshRendererTest, StreamedTexturesComeFromTheMaterialsAndTheLightmap)
{
    Mesh* mesh = NewMesh("Textured");
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    MeshSetUv(*mesh, 0, uvs, 2, 3);
    mesh->m_MeshMetrics[0] = 4.0f;
    mesh->m_MeshMetrics[1] = 9.0f;
    auto newTexture = [&](int32_t streamingIndex)
    {
        auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
        DestroyAtTearDown(texture->GetInstanceID());
        texture->SetStreamingIndices(streamingIndex, streamingIndex < 0 ? 0 : -1);
        return texture;
    };
    Texture2D* streamed = newTexture(3);
    Texture2D* notStreamed = newTexture(-1);
    Texture2D* colour = newTexture(4);
    Texture2D* direction = newTexture(5);
    auto* material = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
    DestroyAtTearDown(material->GetInstanceID());
    DurezTexEnv& main = material->m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString("_MainTex"));
    main.m_Texture = PPtr<Texture>::FromInstanceID(streamed->GetInstanceID());
    main.m_Scale = Vector2f(2.0f, 1.0f);
    material->m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString("_Detail")).m_Texture =
        PPtr<Texture>::FromInstanceID(notStreamed->GetInstanceID());

    LightmapSettings* lightmaps = NewManagerObject<LightmapSettings>();
    ASSERT_NE(lightmaps, nullptr);
    lightmaps->GetLightmapsForWriting().resize(1);
    lightmaps->GetLightmapsForWriting()[0].m_Lightmap =
        PPtr<Texture2D>::FromInstanceID(colour->GetInstanceID());
    lightmaps->GetLightmapsForWriting()[0].m_DirLightmap =
        PPtr<Texture2D>::FromInstanceID(direction->GetInstanceID());
    Object* previous = GetManagerFromContext(kManagerLightmapSettings);
    SetManagerInContext(kManagerLightmapSettings, lightmaps);

    GameObject* gameObject = NewGameObject("Textured");
    Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    renderer->SetMaterialCount(2); // the second slot stays empty
    renderer->SetMaterialAt(PPtr<Material>(material), 0);
    TransformSetLocalScale(
        TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
        Vector3f(2, 2, 2));
    RendererRegistryPrepareForCull();
    renderer->m_RendererData.lightmapST = Vector4f(0.5f, 0.25f, 0.0f, 0.0f);

    using Uses = std::vector<std::pair<const Texture2D*, float>>;
    struct Case
    {
        const char* what;
        uint16_t lightmapIndex;
        Uses uses;
    };
    // Scale 2 x 2 x 2 = 8: the main texture 4 x 8 / (2 x 1), the lightmaps 9 x 8 / (0.5 x 0.25).
    const Case cases[] = {
        {"no lightmap", 0xFFFF, {{streamed, 16.0f}}},
        {"lightmap 0", 0, {{streamed, 16.0f}, {colour, 576.0f}, {direction, 576.0f}}},
        {"a lightmap past the table", 1, {{streamed, 16.0f}}},
    };
    for (const Case& c : cases)
    {
        renderer->m_RendererData.lightmapIndex = c.lightmapIndex;
        dynamic_array<TextureStreamingTextureUse> uses(kMemTempAlloc);
        renderer->GatherStreamingTextures(uses);
        Uses seen;
        for (const TextureStreamingTextureUse& use : uses)
            seen.push_back({use.texture, use.metric});
        EXPECT_EQ(seen, c.uses) << c.what;
    }
    EXPECT_EQ(renderer->GetStreamingWorldBounds().m_Center, renderer->m_TransformInfo.worldAABB.m_Center);
    SetManagerInContext(kManagerLightmapSettings, previous);
}

// A command buffer's renderer draw builds the mesh renderer's own node (through the resolver the
// renderer class installs) and draws the asked sub-mesh once per pass with the renderer's matrix.
TEST_F(MeshRendererTest, ACommandBufferDrawsTheRenderersNodePerPass)
{
    Mesh* mesh = NewMesh("Two", 2);
    GameObject* gameObject = NewGameObject("Drawn");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(2);
    TransformSetLocalPosition(
        TransformGetTransformAccess(*static_cast<Transform*>(GameObjectGetTransform(*gameObject))),
        Vector3f(3, 4, 5));
    RendererRegistryPrepareForCull();

    auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
    DestroyAtTearDown(shader->GetInstanceID());
    shader->SetName("Tests/TwoPasses");
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Tests/TwoPasses";
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakeVertexFragmentPass());
    subShader.m_Passes.push_back(MakeVertexFragmentPass());
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    DestroyAtTearDown(material->GetInstanceID());

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    ASSERT_NE(buffer, nullptr);
    buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 1, -1);
    buffer->DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, 1);
    buffer->DrawRenderer(mesh->GetInstanceID(), material->GetInstanceID(), 0, -1);
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties(kMemShader);
    CommandBufferPassContext context;
    context.keywords = &keywords;
    context.properties = &properties;
    ExecuteCommandBuffer(*buffer, context, false, nullptr, kCommandBufferDefaultQueue, nullptr);
    ASSERT_EQ(device.draws.size(), 3u) << "two passes of sub-mesh 1, pass 1 of sub-mesh 0, no mesh draw";
    const uint32_t subMeshes[3] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.draws[i].range.firstIndexByte,
                  mesh->GetSharedData().subMeshes[subMeshes[i]].firstByte);
        EXPECT_FLOAT_EQ(device.draws[i].world.Get(0, 3), 3.0f);
        EXPECT_FLOAT_EQ(device.draws[i].world.Get(2, 3), 5.0f);
    }
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1) << "the nodes' references went with the state";
    buffer->Release();
}

// The renderer's property overrides reach its node with a reference of the node's own, and a node
// made over memory an earlier node used holds no sheet when the renderer has none.
TEST_F(MeshRendererTest, TheNodeCarriesTheRenderersPropertyOverrides)
{
    Mesh* mesh = NewMesh("Tinted");
    GameObject* gameObject = NewGameObject("Tinted");
    Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    renderer->SetMaterialCount(1);
    RendererRegistryPrepareForCull();
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(sheet, nullptr);
    sheet->SetFloat(FastPropertyNameFromString("_Glossiness"), 0.5f);
    sheet->UpdateHash();
    renderer->SetCustomProperties(sheet);
    ASSERT_EQ(sheet->GetRefCount(), 2);

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    EXPECT_EQ(queue.GetNode(0).properties, sheet);
    EXPECT_EQ(queue.GetNode(0).propertiesKey, uint64_t(sheet->GetHash()));
    EXPECT_EQ(sheet->GetRefCount(), 3);
    RenderNodeQueueClear(queue, true);
    EXPECT_EQ(sheet->GetRefCount(), 2);

    // Without overrides, over a node whose memory still names a sheet.
    renderer->SetCustomProperties(nullptr);
    RenderNodeQueue reused(kMemRenderer);
    reused.m_Nodes.push_back(RenderNode());
    reused.m_Nodes[0].properties = sheet;
    reused.m_Nodes[0].propertiesKey = 7;
    pages = PagedBuffer();
    pages.m_Allocator = &reused.m_PageAllocator;
    RenderNodeSetup setup;
    setup.pages = &pages;
    ASSERT_EQ(renderer->AddAsRenderNode(reused, setup), 0);
    EXPECT_EQ(reused.GetNode(0).properties, nullptr);
    EXPECT_EQ(reused.GetNode(0).propertiesKey, 0u);
    RenderNodeQueueClear(reused, false);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

// A material with a sheet of its own draws with it; the mesh renderer's other materials keep the
// renderer-wide sheet, and the node gives its references back when the queue is cleared.
TEST_F(MeshRendererTest, TheNodeCarriesEachMaterialsOwnSheet)
{
    Mesh* mesh = NewMesh("PerMaterial");
    GameObject* gameObject = NewGameObject("PerMaterial");
    Add<MeshFilter>(*gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    renderer->SetMaterialCount(2);
    RendererRegistryPrepareForCull();
    ShaderPropertySheet* wide = ShaderPropertySheet::Create(kMemShader);
    ShaderPropertySheet* own = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(own, nullptr);
    renderer->SetCustomProperties(wide);
    ASSERT_TRUE(renderer->SetMaterialCustomProperties(1, own));

    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.PropertiesFor(0), wide);
    EXPECT_EQ(node.PropertiesFor(1), own);
    EXPECT_EQ(own->GetRefCount(), 3);
    RenderNodeQueueClear(queue, true);
    EXPECT_EQ(own->GetRefCount(), 2);
    EXPECT_EQ(wide->GetRefCount(), 2);
    DestroyObjectImmediately(gameObject);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_EQ(wide->GetRefCount(), 1);
    own->Release();
    wide->Release();
}

// A filter as older data stores it: its mesh under the current or the former name.
struct StoredFilter
{
    bool formerName = false;
    PPtr<Mesh> mesh;
    static const char* GetTypeString() { return "MeshFilter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mesh, formerName ? "m_LodMesh" : "m_Mesh");
    }
};

// The stored forms: the filter's one field after the component's, the renderer's one field after
// the renderer's; the checked read takes the filter's mesh under either name.
TEST_F(MeshRendererTest, StoredFormsEndWithTheMeshReferences)
{
    GameObject* gameObject = NewGameObject("Stored");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    auto lastField = [](Object& object)
    {
        TypeTree tree;
        BuildObjectTypeTree(object, tree, 0);
        TypeTreeIterator root(&tree, 0);
        std::string last;
        for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
            last = std::string(it.Name()) + " " + it.Type();
        return last;
    };
    EXPECT_EQ(lastField(*filter), "m_Mesh PPtr<Mesh>");
    EXPECT_EQ(lastField(*renderer), "m_AdditionalVertexStreams PPtr<Mesh>");

    Mesh* mesh = NewMesh("Old");
    for (const bool former : {false, true})
    {
        SCOPED_TRACE(former ? "m_LodMesh" : "m_Mesh");
        auto* read = static_cast<MeshFilter*>(NewObjectOfType(MeshFilter::GetClassRuntimeType()));
        DestroyAtTearDown(read->GetInstanceID());
        StoredFilter stored;
        stored.formerName = former;
        stored.mesh = PPtr<Mesh>(mesh);
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(WriteValueToMemory(stored, bytes));
        TypeTree tree;
        BuildTypeTreeOf(stored, "Base", tree, 0);
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(read->GetSharedMesh(), PPtr<Mesh>(mesh));
    }
}
// Drawing a mesh now: without a pass, or after a failed one, the message and no draw; otherwise
// every sub-mesh (or the one, clamped) with the given matrix and the camera's view, both matrices put
// back afterwards.
TEST_F(MeshRendererTest, DrawingAMeshNowNeedsAPassAndPutsTheMatricesBack)
{
    Mesh* mesh = NewMesh("Now", 3);
    Matrix4x4f matrix;
    Matrix4x4fSetTR(matrix, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1));
    Matrix4x4f cameraView;
    Matrix4x4fSetTR(cameraView, Vector3f(0, 0, 10), Quaternionf(0, 0, 0, 1));
    Matrix4x4f callerView;
    Matrix4x4fSetTR(callerView, Vector3f(-5, 0, 0), Quaternionf(0, 0, 0, 1));
    struct Case
    {
        const char* what;
        ImmediateModePassState pass;
        int32_t subMesh;
        const char* message;                  // null: drawn
        std::vector<uint32_t> drawnSubMeshes; // in draw order
    };
    const uint32_t position = VertexChannelBit(VertexChannel::kPosition);
    const Case cases[] = {
        {"no pass", {0, -1}, -1, "DrawMesh requires material.SetPass before!", {}},
        {"a failed pass", {7, -1}, -1, "DrawMesh requires a successful material.SetPass before!", {}},
        {"every sub-mesh", {7, int32_t(position)}, -1, nullptr, {0, 1, 2}},
        {"one sub-mesh", {7, int32_t(position)}, 1, nullptr, {1}},
        {"a sub-mesh past the last", {7, int32_t(position)}, 9, nullptr, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.draws.clear();
        device.SetViewMatrix(callerView);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device.SetWorldMatrix(identity);
        LogCapture log;
        EXPECT_EQ(DrawMeshNow(device, *mesh, c.subMesh, matrix, 1, c.pass, &cameraView),
                  c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
        ASSERT_EQ(device.draws.size(), c.drawnSubMeshes.size());
        for (size_t i = 0; i < c.drawnSubMeshes.size(); ++i)
        {
            const DrawRecordingDevice::Draw& draw = device.draws[i];
            EXPECT_EQ(draw.range.firstIndexByte,
                      mesh->GetSharedData().subMeshes[c.drawnSubMeshes[i]].firstByte);
            EXPECT_EQ(draw.range.indexCount, 3u);
            EXPECT_FLOAT_EQ(draw.world.Get(1, 3), 2.0f);
            EXPECT_FLOAT_EQ(draw.view.Get(2, 3), 10.0f) << "drawn from the current camera's view";
        }
        EXPECT_FLOAT_EQ(device.GetWorldMatrix().Get(1, 3), 0.0f) << "the world matrix is put back";
        EXPECT_FLOAT_EQ(device.GetViewMatrix().Get(0, 3), -5.0f) << "the view matrix is put back";
    }
    // At a position and rotation: the translation, unit scale.
    device.draws.clear();
    const ImmediateModePassState pass{7, int32_t(position)};
    ASSERT_TRUE(DrawMeshNowAt(device, *mesh, 0, Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), pass, nullptr));
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].world.Get(0, 3), 4.0f);
    EXPECT_FLOAT_EQ(device.draws[0].world.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(device.draws[0].view.Get(0, 3), -5.0f) << "without a camera the view stays";
}
// Text meshes on the device kinds that stream them go through a dynamic chunk holding the mesh's
// own bytes; other meshes there, and every mesh elsewhere, draw from the mesh's buffers.
class TextStreamingDevice : public DrawRecordingDevice
{
public:
    class RecordingVBO : public DynamicVBO
    {
    public:
        void NewFrame(uint32_t) override {}
        bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                          uint32_t indexCount, int, DynamicVBOChunkHandle* handle) override
        {
            vertices.assign(size_t(vertexStride) * vertexCount, 0);
            indices.assign(size_t(indexStride) * indexCount, 0);
            *handle = NewChunkHandle(DynamicVBOMainFrameNumber());
            handle->vertexData = vertices.data();
            handle->indexData = indices.data();
            return true;
        }
        void SubmitChunk(const DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t indexCount) override
        {
            submitted = {vertexCount, indexCount};
        }
        void DrawRanges(const DynamicVBOChunkHandle&, VertexDeclaration* declaration,
                        const DynamicVBODrawRange* ranges, uint32_t rangeCount) override
        {
            drawnDeclaration = declaration;
            drawnRanges += rangeCount;
            (void)ranges;
        }
        std::vector<uint8_t> vertices, indices;
        std::pair<uint32_t, uint32_t> submitted;
        VertexDeclaration* drawnDeclaration = nullptr;
        uint32_t drawnRanges = 0;
    };
    GfxDeviceRenderer GetRenderer() const override { return renderer; }
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = NEW_WITH_LABEL(RecordingVBO, GetMemoryLabel())();
        return vbo;
    }
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Metal;
    RecordingVBO* vbo = nullptr;
};

TEST_F(MeshRendererTest, TextMeshesStreamOnlyOnTheDeviceKindsThatStreamThem)
{
    EXPECT_TRUE(DeviceStreamsTextMeshes(16));
    EXPECT_TRUE(DeviceStreamsTextMeshes(18));
    EXPECT_TRUE(DeviceStreamsTextMeshes(23));
    EXPECT_FALSE(DeviceStreamsTextMeshes(int32_t(GfxDeviceRenderer::OpenGLES3)));

    TextStreamingDevice streaming;
    SetGfxDevice(&streaming);
    struct Restore
    {
        GfxDevice* device;
        ~Restore() { SetGfxDevice(device); }
    } restore{&device};
    const uint32_t position = VertexChannelBit(VertexChannel::kPosition);
    Mesh* text = NewMesh("Text", 2);
    ASSERT_TRUE(DrawMeshForTextRendering(streaming, *text, position));
    ASSERT_NE(streaming.vbo, nullptr);
    EXPECT_TRUE(streaming.draws.empty()) << "nothing drawn from the mesh's own buffers";
    EXPECT_EQ(streaming.vbo->submitted, std::make_pair(6u, 6u));
    EXPECT_EQ(streaming.vbo->drawnRanges, 1u);
    EXPECT_NE(streaming.vbo->drawnDeclaration, nullptr);
    const SharedMeshData& data = text->GetSharedData();
    ASSERT_EQ(streaming.vbo->vertices.size(), size_t(data.vertexData.GetStream(0).stride) * 6);
    EXPECT_EQ(std::memcmp(streaming.vbo->vertices.data(), data.vertexData.GetData(),
                          streaming.vbo->vertices.size()),
              0);
    ASSERT_EQ(streaming.vbo->indices.size(), data.indexBuffer.size());
    EXPECT_EQ(std::memcmp(streaming.vbo->indices.data(), data.indexBuffer.data(), data.indexBuffer.size()),
              0);

    // A mesh with 32-bit indices, and any mesh on a device that does not stream, draws directly.
    Mesh* wide = NewMesh("Wide", 1);
    MeshSetIndexFormat(*wide, IndexFormat::kUInt32);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(MeshSetTriangles(*wide, triangle, 3, 0, MeshTopology::kTriangles, 0, 0));
    streaming.vbo->drawnRanges = 0;
    ASSERT_TRUE(DrawMeshForTextRendering(streaming, *wide, position));
    EXPECT_EQ(streaming.vbo->drawnRanges, 0u);
    EXPECT_EQ(streaming.draws.size(), 1u);
    streaming.renderer = GfxDeviceRenderer::OpenGLES3;
    ASSERT_TRUE(DrawMeshForTextRendering(streaming, *text, position));
    EXPECT_EQ(streaming.vbo->drawnRanges, 0u);
    EXPECT_EQ(streaming.draws.size(), 3u) << "one draw per sub-mesh";
}

// A mesh that is not readable keeps only its uploaded buffers; its node still draws them.
TEST_F(MeshRendererTest, AMeshThatIsNotReadableStillDraws)
{
    Mesh* mesh = NewMesh("Sealed", 2);
    GameObject* gameObject = NewGameObject("Sealed");
    MeshFilter* filter = Add<MeshFilter>(*gameObject);
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(2);
    MeshUploadMeshData(*mesh, true);
    ASSERT_EQ(mesh->GetVertexCount(), 0u) << "the upload dropped the vertices";
    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*renderer, queue), 0);
    const RenderNode& node = queue.GetNode(0);
    node.draw(device, node, 1, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.indexCount, 3u);
    EXPECT_EQ(device.draws[0].range.firstIndexByte, mesh->GetSharedData().subMeshes[1].firstByte);
    RenderNodeQueueClear(queue, false);
}
} // namespace

namespace
{
// A renderer's local box comes into its own transform's space from the space it draws in: the
// same box when it draws with its own transform, the box moved back by its transform when it draws
// in another space (a batch root). A zero extent, a null renderer and a game object
// without a renderer give the zero box and false.
TEST_F(MeshRendererTest, LocalBoundsComeIntoTheRenderersOwnSpace)
{
    GameObject* gameObject = NewGameObject("Bounded");
    MeshRenderer* renderer = Add<MeshRenderer>(*gameObject);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject));
    const float half = 0.70710678f;
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        float scale;
        bool drawsWithOwnTransform; // else with a batch root at `root`, unturned and unscaled
        Vector3f root;
        AABB local;
        bool found;
        Vector3f center, extent;
    } cases[] = {
        {"own transform", Vector3f(5, -1, 2), Quaternionf(0, 0, half, half), 3.0f, true, Vector3f(0, 0, 0),
         AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), true, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {"world space, moved and scaled", Vector3f(5, 0, 0), Quaternionf::identity(), 2.0f, false,
         Vector3f(0, 0, 0), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), true, Vector3f(-2, 1, 1.5f),
         Vector3f(0.5f, 0.5f, 0.5f)},
        {"world space, turned a quarter about z", Vector3f(0, 0, 0), Quaternionf(0, 0, half, half), 1.0f,
         false, Vector3f(0, 0, 0), AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), true, Vector3f(2, -1, 3),
         Vector3f(2, 1, 3)},
        {"a batch root at x 10", Vector3f(5, 0, 0), Quaternionf::identity(), 2.0f, false, Vector3f(10, 0, 0),
         AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), true, Vector3f(3, 1, 1.5f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"zero extent", Vector3f(5, 0, 0), Quaternionf::identity(), 2.0f, false, Vector3f(0, 0, 0),
         AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0)), false, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        transform->SetPosition(c.position);
        transform->SetRotation(c.rotation);
        transform->SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        if (c.drawsWithOwnTransform)
            TransformGetLocalToWorldMatrix(transform->GetAccess(), renderer->m_TransformInfo.worldMatrix);
        else
        {
            Matrix4x4fSetIdentity(renderer->m_TransformInfo.worldMatrix);
            renderer->m_TransformInfo.worldMatrix.m_Data[12] = c.root.x;
            renderer->m_TransformInfo.worldMatrix.m_Data[13] = c.root.y;
            renderer->m_TransformInfo.worldMatrix.m_Data[14] = c.root.z;
        }
        renderer->m_TransformInfo.localAABB = c.local;
        AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(GetRendererLocalBounds(renderer, box), c.found);
        ExpectBounds(box, c.center, c.extent);
        AABB ofObject(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(GetRendererLocalBoundsOfGameObject(*gameObject, ofObject), c.found);
        ExpectBounds(ofObject, c.center, c.extent);
    }

    AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererLocalBounds(nullptr, box));
    ExpectBounds(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    GameObject* bare = NewGameObject("Bare");
    box = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererLocalBoundsOfGameObject(*bare, box));
    ExpectBounds(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
} // namespace
