// Intermediate renderers: initialisation (layer, shadow flags, matrix, bounds), their nodes, the
// refusal while the scene defers changes, clearing from a keep count, and the renderer pool.
#include "Runtime/Camera/IntermediateRenderers.h"

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/LogCapture.h"

namespace
{
// Makes destruction observable: the destructor increments an int that the creator owns, so tests
// can tell a destroyed renderer from one that merely left the list. The pointer is dereferenced
// without a null check, so the int must exist and outlive the renderer.
class CountingIntermediateRenderer : public IntermediateRenderer
{
public:
    explicit CountingIntermediateRenderer(int* destroyed)
        : IntermediateRenderer(kMemRenderer), m_Destroyed(destroyed)
    {
    }
    ~CountingIntermediateRenderer() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

class IntermediateRenderersTest : public ::testing::Test
{
protected:
    void TearDown() override { list.FreeStorage(); }
    // Allocated individually under kMemRenderer, not from the mesh pool. The caller holds the
    // renderer until an add succeeds; after that, clearing the list destroys it.
    IntermediateRenderer* NewRenderer()
    {
        return NEW_WITH_LABEL(CountingIntermediateRenderer, kMemRenderer)(&destroyed);
    }
    // Passes the loop index as the low culling mask word, so three renderers get masks 0, 1 and 2.
    // They are added without IntermediateRendererInitialize. A failed ASSERT_TRUE leaves only this
    // helper, and the calling test carries on.
    void AddRenderers(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(AddIntermediateRenderer(list, NewRenderer(), i, 0));
    }

    IntermediateRendererList list;
    int destroyed = 0;
};

constexpr const char* kAfterCullingMessage =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as "
    "OnPreRender, called Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in "
    "the frame, to in OnPreCull, for example.";
} // namespace

TEST_F(IntermediateRenderersTest, InitializeStoresLayerFlagsMatrixAndBounds)
{
    // Layers 0 to 31 are stored as given and anything outside becomes 0. The values 40 and -1 tell
    // this apart from masking with 31, which would give 8 and 31.
    const struct
    {
        int32_t layer;
        uint32_t stored;
    } kLayers[] = {{0, 0}, {5, 5}, {31, 31}, {32, 0}, {40, 0}, {-1, 0}};
    for (const auto& c : kLayers)
    {
        // A new renderer for each case keeps the previous layer and material from leaking in, and
        // lets the material ID be seen as 0 before initialisation sets it to 77.
        IntermediateRenderer renderer(kMemRenderer);
        EXPECT_EQ(renderer.GetRendererType(), RendererType::kIntermediateRenderer);
        EXPECT_EQ(renderer.m_Material.GetInstanceID(), 0);
        Matrix4x4f matrix;
        Matrix4x4fSetIdentity(matrix);
        IntermediateRendererInitialize(renderer, matrix, AABB(), PPtr<Material>::FromInstanceID(77), c.layer,
                                       2, false);
        EXPECT_EQ(renderer.GetLayer(), c.stored) << c.layer;
        EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), 77);
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
    }

    IntermediateRenderer renderer(kMemRenderer);
    // A marker value: neither the matrix passed below nor an identity has 4 in element 0, so any
    // write to the previous matrix would show.
    renderer.m_TransformInfo.previousWorldMatrix.m_Data[0] = 4.0f;
    Matrix4x4f matrix;
    Matrix4x4fSetScale(matrix, Vector3f(2, 2, 2));
    // Element 12 is the x translation. The local centre x of 1 becomes 1 * 2 + 10 = 12 in world
    // space, and the extent of 1 becomes 2, while the local bounds keep their centre at 1.
    matrix.m_Data[12] = 10.0f;
    IntermediateRendererInitialize(renderer, matrix, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)),
                                   PPtr<Material>(), 3, 1, true);
    // The low six bits hold 12, the same number the node test below expects from RendererKind().
    EXPECT_EQ(renderer.m_Flags & 0x3Fu, 12u);
    EXPECT_EQ(RendererCastShadowsFromFlags(renderer.m_Flags), 1u);
    EXPECT_NE(renderer.m_Flags & kRendererFlagsReceiveShadows, 0u);
    EXPECT_NE(renderer.m_Flags & kRendererFlagsIntermediate, 0u);
    EXPECT_EQ(renderer.m_Flags & (7u << 9), 0u) << "bits 9-11 (motion vectors) stay 0";
    EXPECT_NE(renderer.m_Flags & kRendererFlagsDynamicOccludee, 0u) << "bits above 12 are kept";
    EXPECT_EQ(renderer.m_TransformInfo.worldMatrix.m_Data[12], 10.0f);
    EXPECT_EQ(renderer.m_TransformInfo.previousWorldMatrix.m_Data[0], 4.0f) << "not touched";
    EXPECT_EQ(renderer.m_TransformInfo.transformType, uint32_t(kUniformScaleTransform));
    EXPECT_EQ(renderer.m_TransformInfo.localAABB.m_Center.x, 1.0f);
    EXPECT_EQ(renderer.m_TransformInfo.worldAABB.m_Center.x, 12.0f);
    EXPECT_EQ(renderer.m_TransformInfo.worldAABB.m_Extent.y, 2.0f);

    // Initialises the same renderer again, with one mirrored axis and shadows off. The cast and
    // receive bits set by the first call must be cleared, so initialisation has to replace them
    // and not just OR new bits in.
    Matrix4x4fSetScale(matrix, Vector3f(-1, 1, 1));
    IntermediateRendererInitialize(renderer, matrix, AABB(), PPtr<Material>(), 0, 0, false);
    EXPECT_EQ(renderer.m_TransformInfo.transformType, kTransformOddNegativeScale);
    EXPECT_EQ(renderer.m_Flags & (kRendererFlagsCastShadowsMask | kRendererFlagsReceiveShadows), 0u);
}

TEST_F(IntermediateRenderersTest, AddAppendsASceneNodeAndTheWorldBounds)
{
    IntermediateRenderer* renderer = NewRenderer();
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    IntermediateRendererInitialize(*renderer, matrix, AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)),
                                   PPtr<Material>(), 7, 3, true);
    ASSERT_TRUE(AddIntermediateRenderer(list, renderer, 0x11, 0x22));
    ASSERT_EQ(list.size(), 1u);
    const RegistryNode& node = list.GetSceneNodes()[0];
    EXPECT_EQ(node.renderer, renderer);
    // The third argument of the add is the low half of the mask and the fourth the high half: 0x11
    // and 0x22 give 0x0000002200000011.
    EXPECT_EQ(node.sceneCullingMask, (uint64_t(0x22) << 32) | 0x11u);
    EXPECT_EQ(node.layer, 7u);
    EXPECT_EQ(node.occlusionIndex, -1);
    EXPECT_EQ(node.lodGroupIndex, 0u);
    EXPECT_EQ(node.occlusionTest, 1u);
    EXPECT_EQ(node.lodFadeMode, 0u);
    // The whole word is compared, so cast mode 3 must be all it holds; the receive-shadows setting
    // passed as true above must not appear here.
    EXPECT_EQ(node.flags, 3u << 30) << "cast shadows in bits 30-31";
    EXPECT_EQ(list.GetBoundsArray()[0].m_Center.x, 3.0f);
    EXPECT_EQ(list.GetRenderer(0), renderer);
    // Nodes and bounds are parallel arrays, so both must grow by one per add.
    AddRenderers(2);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.GetBoundsArray().size(), 3u);
}

TEST_F(IntermediateRenderersTest, AddingWhileTheSceneDefersIsRefused)
{
    AddRenderers(1);
    list.RaiseDeferCount();
    IntermediateRenderer* late = NewRenderer();
    {
        // The scope limits the capture to the refused call, which must log the message exactly
        // once.
        LogCapture capture;
        EXPECT_FALSE(AddIntermediateRenderer(list, late, 0, 0));
        EXPECT_EQ(capture.Count(kAfterCullingMessage), 1u);
    }
    // A refusal must leave both arrays as they were; a bounds entry without its node would put the
    // two out of step.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.GetBoundsArray().size(), 1u);
    EXPECT_EQ(destroyed, 0) << "the refused renderer stays with the caller";
    list.LowerDeferCount();
    // The same pointer is accepted once the defer count is back down, so a refused renderer can be
    // kept and added later.
    EXPECT_TRUE(AddIntermediateRenderer(list, late, 0, 0));
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(IntermediateRenderersTest, ClearingFromTheKeepCount)
{
    AddRenderers(3);
    ClearIntermediateRenderers(list, 3);
    EXPECT_EQ(destroyed, 0) << "a keep count equal to the size destroys nothing";
    EXPECT_EQ(list.size(), 3u);
    // Keeps the first entry and destroys the two behind it, trimming the bounds to match.
    ClearIntermediateRenderers(list, 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.GetBoundsArray().size(), 1u);
    ClearIntermediateRenderers(list, 0);
    // The counter is cumulative: two from the previous clear plus the last one.
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(list.empty());
}

TEST_F(IntermediateRenderersTest, NodeCarriesTheFallbackRecordAndNoProbeUsage)
{
    std::atomic<int> records{0};
    SharedMaterialData* record = NewCountingMaterialData(&records);
    IntermediateRenderer* renderer = NewRenderer();
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    IntermediateRendererInitialize(*renderer, matrix, AABB(), PPtr<Material>::FromInstanceID(5), 40, 1, true);
    renderer->m_Flags |= (1u << 13) | (1u << 15); // probe usages the node must not carry
    // A plain pointer assignment takes no reference, hence the AddRef that follows. Without it,
    // the renderer's release on clearing would use up the reference the test still holds.
    renderer->m_FallbackMaterialData = record;
    record->AddRef(); // the renderer's own reference
    ASSERT_TRUE(AddIntermediateRenderer(list, renderer, 0, 0));

    TestScene scene;
    scene.nodes.assign(list.GetSceneNodes().begin(), list.GetSceneNodes().end());
    scene.lists = {{0}};
    {
        // The scope ends the queue before the count is read again. The count runs 1 at creation, 2
        // with the renderer, 3 with the node, then back to 2, 1 and 0 as each lets go.
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(node.renderer, renderer);
        EXPECT_EQ(node.RendererKind(), 12);
        EXPECT_EQ(node.layer, 0u) << "layer 40 was stored as 0";
        // The node carries the fallback record itself, even though the renderer was initialised
        // with material ID 5.
        EXPECT_EQ(node.materialEntry.material, record);
        EXPECT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.rendererFlags &
                      (kRendererFlagsReflectionProbeUsageMask | kRendererFlagsLightProbeUsageMask),
                  0u);
        EXPECT_EQ(node.rendererInstanceID, 0);
        EXPECT_EQ(node.draw, nullptr);
        EXPECT_EQ(node.cleanup, nullptr);
        EXPECT_EQ(node.customData, nullptr);
        EXPECT_EQ(record->refCount.load(), 3);
    }
    EXPECT_EQ(record->refCount.load(), 2) << "the queue released the node's reference";
    ClearIntermediateRenderers(list, 0);
    EXPECT_EQ(record->refCount.load(), 1) << "the renderer released its reference";
    record->Release();
    // The counter reaches 1 only with the test's own release, so the record outlived both the
    // queue and the renderer.
    EXPECT_EQ(records.load(), 1);
}

TEST(MeshIntermediateRendererPool, RenderersComeFromAndReturnToThePool)
{
    // Relies on no earlier test leaving the pool alive, as the pool is reached through free
    // functions and shared between tests.
    EXPECT_EQ(NewMeshIntermediateRenderer(), nullptr) << "no pool before start-up";
    CreateMeshIntermediateRendererPool();
    MemoryPool* pool = GetMeshIntermediateRendererPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetLabel().identifier, kMemPoolAlloc.identifier);
    EXPECT_EQ(pool->GetAlignment(), 16u);
    EXPECT_GE(pool->GetBlockSize(), sizeof(IntermediateRenderer));
    CreateMeshIntermediateRendererPool();
    EXPECT_EQ(GetMeshIntermediateRendererPool(), pool) << "a second creation keeps the first pool";
    {
        IntermediateRendererList list;
        IntermediateRenderer* renderer = NewMeshIntermediateRenderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetPool(), pool);
        EXPECT_EQ(pool->GetLiveBlockCount(), 1u);
        ASSERT_TRUE(AddIntermediateRenderer(list, renderer, 0, 0));
        // The same clear call that destroys individually allocated renderers must hand this one's
        // block back to its pool, taking the live count from 1 to 0.
        ClearIntermediateRenderers(list, 0);
        EXPECT_EQ(pool->GetLiveBlockCount(), 0u);
        list.FreeStorage();
    }
    // Comes after the renderer's block has been returned and the list has gone out of scope. It
    // also restores the state without a pool that the first check needs when the test is repeated
    // in one process.
    DestroyMeshIntermediateRendererPool();
    EXPECT_EQ(GetMeshIntermediateRendererPool(), nullptr);
}
