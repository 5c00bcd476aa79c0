// The render-loop driver's queues and sort data over hand-made node and material views.
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"

namespace
{
// Turns a small number into a pointer that serves as an identity only. The tests here compare such
// pointers or check them for null, so no Shader object has to exist; reading through one would be
// undefined behaviour.
const Shader* FakeShader(uintptr_t value)
{
    return reinterpret_cast<const Shader*>(value);
}

struct FakeNode
{
    RenderQueueNodeInput node;
    std::vector<RenderQueueMaterialInput> materials;
};

// Serves the nodes vector through the RenderQueueSource interface. Tests fill or clear nodes
// directly and then build, and each call reads the vector afresh, so a change made between two
// builds is seen by the second one.
class FakeSource final : public RenderQueueSource
{
public:
    size_t GetNodeCount() const override { return nodes.size(); }
    void GetNode(size_t index, RenderQueueNodeInput& out) const override
    {
        out = nodes[index].node;
        // The count is taken from the vector and overwrites whatever the test left in
        // node.materialCount. A test therefore only adds materials, and the count cannot disagree
        // with the range that GetMaterial can index.
        out.materialCount = int32_t(nodes[index].materials.size());
    }
    // The indices are not checked: node must be below GetNodeCount() and material must lie in 0 to
    // materialCount - 1. The view is copied out even when its shader is null; the false result is
    // what marks it as not drawable.
    bool GetMaterial(size_t node, int32_t material, RenderQueueMaterialInput& out) const override
    {
        out = nodes[node].materials[size_t(material)];
        return out.shader != nullptr;
    }
    // The replacement matches shaders 1 (sub-shader 0, queue 2000) and 2 (sub-shader 1, queue 3000).
    int32_t FindReplacementSubShader(const RenderQueueMaterialInput& material) const override
    {
        if (material.shader == FakeShader(1))
            return 0;
        if (material.shader == FakeShader(2))
            return 1;
        // -1 stands for no match. ReplacementShader relies on it with shader 7, whose material
        // must end up with no entry in either queue.
        return -1;
    }
    int32_t GetReplacementRenderQueue(int32_t subShader) const override
    {
        return subShader == 0 ? 2000 : 3000;
    }

    std::vector<FakeNode> nodes;
};

// Material with the two inputs that decide the queue. A customQueue of -1 means none is set, so
// the shader's own queue counts; 0 is a real custom queue. Shader 1 is the default, and it is also
// one that the replacement matches.
RenderQueueMaterialInput MaterialView(int32_t customQueue, int32_t shaderQueue, uintptr_t shader = 1)
{
    RenderQueueMaterialInput m;
    m.shader = FakeShader(shader);
    m.customRenderQueue = customQueue;
    m.shaderRenderQueue = shaderQueue;
    return m;
}

// Gives each test a new loop with one context, no scene and a default camera. Only the loop is
// destroyed at the end, because it owns the context; a test that creates another context must
// store it in the context member, since Build and the checks go through that pointer.
class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop = CreateRenderLoop();
        context = CreateRenderLoopContext(*loop, nullptr, 2);
        RenderLoopCameraInput camera;
        // The camera data has to be in the context before any build, because the sort distance of
        // each entry is computed from it. Tests that make a new context and call Build themselves
        // repeat this step; RunRenderLoop takes the camera from its frame instead.
        SetupContextCameraData(*context, camera, false, false);
    }
    void TearDown() override { DestroyRenderLoop(loop); }
    // Runs BuildRenderQueues on the current context with the fake source. With the default
    // arguments there is no replacement shader and an empty sorting group table, so materials keep
    // their own shader and nodes their own centre and sorting value.
    void Build(const Shader* replacement = nullptr, const SortingGroupRecord* groups = nullptr,
               size_t groupCount = 0)
    {
        RenderQueueBuildInput input;
        input.source = &source;
        input.replacementShader = replacement;
        input.sortingGroups = groups;
        input.sortingGroupCount = groupCount;
        BuildRenderQueues(*context, input);
    }

    RenderLoop* loop = nullptr;
    RenderLoopContext* context = nullptr;
    FakeSource source;
};
} // namespace

TEST(RenderQueueEntry, MemoryGoals)
{
    // An upper bound, not an exact size: a smaller layout passes, while a new field that pushes
    // the entry beyond 48 bytes fails.
    EXPECT_LE(sizeof(RenderQueueEntry), 48u);
}

TEST_F(RenderLoopTest, QueueSplitByRenderQueue)
{
    struct Case
    {
        int32_t custom;
        int32_t shaderQueue;
        bool opaque;
        int16_t queue;
    };
    // The limit lies between 2500, the last opaque queue, and 2501, the first transparent one, and
    // is tried with both custom and shader queues. {0, 3000} shows that a custom queue of 0 is
    // honoured: the entry is opaque with queue 0, not transparent with 3000.
    const Case cases[] = {
        {2500, 4000, true, 2500}, {2501, 1000, false, 2501}, {-1, 2500, true, 2500},
        {-1, 2501, false, 2501},  {0, 3000, true, 0},        {-1, 1000, true, 1000},
    };
    FakeNode node;
    // All cases become materials of one node, so the material index equals the case index and the
    // checks below can tell which case an entry came from.
    for (const Case& c : cases)
        node.materials.push_back(MaterialView(c.custom, c.shaderQueue));
    source.nodes.push_back(node);
    Build();
    size_t opaque = 0;
    size_t transparent = 0;
    for (size_t j = 0; j < std::size(cases); ++j)
    {
        const Case& c = cases[j];
        const dynamic_array<RenderQueueEntry>& queue =
            c.opaque ? context->opaqueQueue : context->transparentQueue;
        // Each queue keeps the order of the materials, so a separate counter per queue gives the
        // expected position. Case 3, for instance, is the second transparent one after case 1 and
        // is looked up at transparentQueue[1].
        const size_t at = c.opaque ? opaque++ : transparent++;
        ASSERT_LT(at, queue.size()) << j;
        EXPECT_EQ(queue[at].renderQueue, c.queue) << j;
        // The material index is stored shifted left by one, with the low bit 0 here: case 3 gives
        // 6. Code that reads the field has to shift it back before indexing materials.
        EXPECT_EQ(queue[at].materialIndex, uint16_t(j << 1)) << j;
        EXPECT_EQ(queue[at].subShaderIndex, -1);
        EXPECT_EQ(queue[at].shader, FakeShader(1));
    }
    // The loop only looks at expected positions; comparing the totals also catches surplus entries
    // behind them.
    EXPECT_EQ(context->opaqueQueue.size(), opaque);
    EXPECT_EQ(context->transparentQueue.size(), transparent);
}

// The loop's kept context starts the next render with empty queues, and builds the same queues
// again without allocating.
TEST_F(RenderLoopTest, TheNextRenderStartsEmptyAndRebuildsWithoutAllocating)
{
    FakeNode node;
    node.materials.push_back(MaterialView(-1, 2000));
    node.materials.push_back(MaterialView(-1, 3000));
    // Each node adds one entry to either queue, 2000 being opaque and 3000 transparent, so 300
    // nodes give 300 entries in both. That is enough to make the queues grow during the first
    // build.
    for (int i = 0; i < 300; ++i)
        source.nodes.push_back(node);
    Build();
    ASSERT_EQ(context->opaqueQueue.size(), 300u);
    ASSERT_EQ(context->transparentQueue.size(), 300u);
    for (int render = 0; render < 2; ++render)
    {
        // The pointer must be taken again from the call, as the earlier context is given up when
        // the loop gets its next one. Empty queues alone would not show that their storage was
        // kept; the allocation count below does.
        context = CreateRenderLoopContext(*loop, nullptr, 2);
        EXPECT_TRUE(context->opaqueQueue.empty());
        EXPECT_TRUE(context->transparentQueue.empty());
        RenderLoopCameraInput camera;
        SetupContextCameraData(*context, camera, false, false);
        // Counting starts after the context and camera are set up, so that only the build is
        // measured. Stop() is called before the size checks for the same reason.
        enginetests::AllocationCounter counter;
        // Without this check a counter that is not active would report 0 and the test would pass
        // without having measured anything.
        ASSERT_TRUE(counter.IsCounting());
        Build();
        EXPECT_EQ(counter.Stop(), 0) << "render " << render;
        EXPECT_EQ(context->opaqueQueue.size(), 300u);
        EXPECT_EQ(context->transparentQueue.size(), 300u);
    }
}

TEST_F(RenderLoopTest, SubMeshesAndCullingBits)
{
    struct Case
    {
        int32_t first;
        int32_t count;
        uint32_t culling;
        std::vector<int16_t> want;
    };
    // Material j gets sub-mesh first + j, held at the last one when a count is given: {4, 2} with
    // three materials yields 4, 5, 5. A count of 0 means no limit, hence 4, 5, 6. Culling bits 6
    // and 7 each leave the node in the queue on their own; only both together drop it.
    const Case cases[] = {
        {4, 2, 0, {4, 5, 5}},
        {4, 0, 0, {4, 5, 6}},
        {0, 1, 1u << 6, {0, 0, 0}},
        {0, 1, 1u << 7, {0, 0, 0}},
        {0, 1, (1u << 6) | (1u << 7), {}},
    };
    for (const Case& c : cases)
    {
        // The same context serves all cases, so the source and the queue are both emptied first.
        // Otherwise the size check could count entries of an earlier case.
        source.nodes.clear();
        context->opaqueQueue.clear();
        FakeNode node;
        node.node.firstSubMesh = c.first;
        node.node.subMeshCount = c.count;
        node.node.cullingFlags = c.culling;
        node.materials.assign(3, MaterialView(-1, 2000));
        source.nodes.push_back(node);
        Build();
        ASSERT_EQ(context->opaqueQueue.size(), c.want.size())
            << c.first << " " << c.count << " " << c.culling;
        for (size_t j = 0; j < c.want.size(); ++j)
            EXPECT_EQ(context->opaqueQueue[j].subMeshIndex, c.want[j]) << j;
    }
}

TEST_F(RenderLoopTest, ReplacementShader)
{
    FakeNode node;
    // The materials' own queue of 1000 must not matter once a replacement is active. The first
    // takes 2000 from sub-shader 0 and is opaque; the second takes 3000 from sub-shader 1; the
    // fourth also matches sub-shader 0, but its custom queue of 2600 makes it transparent.
    node.materials = {MaterialView(-1, 1000, 1), MaterialView(-1, 1000, 2), MaterialView(-1, 1000, 7),
                      MaterialView(2600, 1000, 1)};
    source.nodes.push_back(node);
    // 99 differs from every material's shader, so finding it in an entry proves that the
    // replacement was stored and not the material's own shader.
    const Shader* replacement = FakeShader(99);
    Build(replacement);
    ASSERT_EQ(context->opaqueQueue.size(), 1u);
    EXPECT_EQ(context->opaqueQueue[0].shader, replacement);
    EXPECT_EQ(context->opaqueQueue[0].subShaderIndex, 0);
    EXPECT_EQ(context->opaqueQueue[0].renderQueue, 2000);
    EXPECT_EQ(context->opaqueQueue[0].materialIndex, 0);
    // The unmatched shader 7 has no entry; the custom queue wins over the sub-shader's.
    ASSERT_EQ(context->transparentQueue.size(), 2u);
    EXPECT_EQ(context->transparentQueue[0].subShaderIndex, 1);
    EXPECT_EQ(context->transparentQueue[0].renderQueue, 3000);
    EXPECT_EQ(context->transparentQueue[0].materialIndex, 1u << 1);
    EXPECT_EQ(context->transparentQueue[1].renderQueue, 2600);
    // The index counts the node's materials, not the entries made. The skipped third material
    // leaves a gap, so the fourth is stored as 3 << 1 = 6.
    EXPECT_EQ(context->transparentQueue[1].materialIndex, 3u << 1);
    EXPECT_EQ(context->transparentQueue[1].shader, replacement);
}

TEST_F(RenderLoopTest, SortModesFromCameraAndSettings)
{
    struct Case
    {
        bool followsDefault;
        int32_t camera;
        int32_t settings;
        bool orthographic;
        int32_t want;
        float axisZ;
    };
    // followsDefaultSortMode picks mode and axis together from one side: z is 5 from the settings
    // and 7 from the camera, whatever the resulting mode. A chosen mode of 0 is then resolved by
    // the projection. The last case has camera mode 0 and an orthographic camera, so it sorts
    // orthographically although the settings ask for 3.
    const Case cases[] = {
        {true, 3, 0, true, kTransparencySortOrthographic, 5.0f},
        {true, 3, 0, false, kTransparencySortPerspective, 5.0f},
        {true, 0, 3, false, kTransparencySortCustomAxis, 5.0f},
        {false, 3, 1, true, kTransparencySortCustomAxis, 7.0f},
        {false, 0, 3, true, kTransparencySortOrthographic, 7.0f},
    };
    for (const Case& c : cases)
    {
        RenderLoopCameraInput camera;
        camera.followsDefaultSortMode = c.followsDefault;
        camera.cameraSortMode = c.camera;
        camera.settingsSortMode = c.settings;
        camera.orthographic = c.orthographic;
        camera.cameraSortAxis = Vector3f(0.0f, 0.0f, 7.0f);
        camera.settingsSortAxis = Vector3f(0.0f, 0.0f, 5.0f);
        // The last two arguments are the flags checked below as skipCallbackNodes and
        // hasReplacementShader. Both are stored as given and play no part in choosing the sort
        // mode.
        SetupContextCameraData(*context, camera, true, true);
        EXPECT_EQ(context->transparencySortMode, c.want);
        EXPECT_EQ(context->sortAxis.z, c.axisZ);
        EXPECT_TRUE(context->skipCallbackNodes);
        EXPECT_TRUE(context->hasReplacementShader);
    }
}

TEST_F(RenderLoopTest, SortDistanceByMode)
{
    // The camera at (0, 0, -10) looking along +z: camera-space z of a world point is -(z + 10).
    RenderLoopCameraInput camera;
    camera.position = Vector3f(0.0f, 0.0f, -10.0f);
    // Elements 10 and 14 are the z scale and z translation of a column-major matrix. A point at z
    // = -7 becomes 7 - 10 = -3, which is 3 units in front of the camera, as camera space looks
    // along negative z.
    camera.worldToCamera.m_Data[10] = -1.0f;
    camera.worldToCamera.m_Data[14] = -10.0f;
    camera.settingsSortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    struct Case
    {
        int32_t mode;
        Vector3f center;
        float fudge;
        float distance;
    };
    // The perspective distance is -s * |s| with s = d + fudge, where d is the distance to the
    // camera, 3 here. Keeping the sign of s preserves the order when a negative fudge moves a node
    // behind the camera: 3 - 5 = -2 gives +4, where a plain square would give -4.
    const Case cases[] = {
        {kTransparencySortPerspective, {0, 0, -7}, 0.0f, -9.0f},  // -d^2
        {kTransparencySortPerspective, {0, 0, -7}, 1.0f, -16.0f}, // -(3 + 1)^2
        {kTransparencySortPerspective, {0, 0, -7}, -5.0f, 4.0f},  // s = -2: the sign turns
        {kTransparencySortPerspective, {0, 0, -7}, -3.0f, -0.0f}, // s = 0
        {kTransparencySortOrthographic, {0, 0, -7}, 0.5f, -3.5f}, // z - fudge
        {kTransparencySortCustomAxis, {0, 2, -7}, 0.5f, -2.5f},   // -(dot + fudge)
    };
    for (const Case& c : cases)
    {
        camera.settingsSortMode = c.mode;
        SetupContextCameraData(*context, camera, false, false);
        // 123 is a value that no case produces, so a result left unwritten would show up in the
        // checks.
        float distance = 123.0f;
        float z = 123.0f;
        ASSERT_TRUE(ComputeSortDistance(*context, c.center, c.fudge, distance, z));
        EXPECT_FLOAT_EQ(distance, c.distance) << c.mode << " fudge " << c.fudge;
        // The second output is the plain camera-space z of the centre. Neither the mode nor the
        // fudge changes it, so it is -3 in every case.
        EXPECT_FLOAT_EQ(z, -3.0f);
    }
    // 9 is none of the sort modes, and it is written straight into the context because the normal
    // setup would not be the thing under test. The function must return false and leave both
    // outputs untouched.
    context->transparencySortMode = 9;
    float distance = 123.0f;
    float z = 123.0f;
    EXPECT_FALSE(ComputeSortDistance(*context, Vector3f(0, 0, 0), 0.0f, distance, z));
    EXPECT_EQ(distance, 123.0f);
    EXPECT_EQ(z, 123.0f);

    // The entries carry the distance and the depth in front of the camera.
    camera.settingsSortMode = kTransparencySortPerspective;
    // Sets the context up again, since its sort mode still holds the unknown value from above and
    // the build below needs a valid one.
    SetupContextCameraData(*context, camera, false, false);
    FakeNode node;
    node.node.boundsCenter = Vector3f(0, 0, -7);
    node.node.sortingFudge = -5.0f;
    node.materials = {MaterialView(-1, 3000)};
    source.nodes.push_back(node);
    Build();
    ASSERT_EQ(context->transparentQueue.size(), 1u);
    EXPECT_FLOAT_EQ(context->transparentQueue[0].sortDistance, 4.0f);
    // The depth is the negated camera-space z, so it is positive in front of the camera. The fudge
    // of -5 turns sortDistance to +4 but leaves the depth at 3.
    EXPECT_FLOAT_EQ(context->transparentQueue[0].cameraDepth, 3.0f);
}

TEST_F(RenderLoopTest, SortingGroupsInsideAndPastTheTable)
{
    // Each record gives a centre and, as its last member, a sorting value. Centres at z = 5 and z
    // = 9 lead to distances of -25 and -81, so the distance alone tells which record was used, or
    // whether the node's own centre at y = 2 gave -4.
    const SortingGroupRecord groups[2] = {{{0, 0, 5}, {1, 1, 1}, 77}, {{0, 0, 9}, {1, 1, 1}, 88}};
    struct Case
    {
        // The table index sits in the bits from 12 upwards. (1 << 12) | 3 selects record 1, and
        // the low bits, here 3, do not affect which one. An index equal to the table's size or
        // larger must never be read from the table; 0xFFFFF000 gives 0xFFFFF and falls under the
        // same rule.
        uint32_t groupKey;
        uint32_t sortingValue;
        float distance;
    };
    // Camera at the origin (identity), perspective: distance -d^2 of the centre used.
    const Case cases[] = {
        {(1u << 12) | 3, 88, -81.0f}, {(0u << 12) | 1, 77, -25.0f},
        {(2u << 12) | 1, 5, -4.0f},   // at the table's size: the node's own
        {(500u << 12) | 1, 5, -4.0f}, // past it
        {0xFFFFF000u, 5, -4.0f},      // none
    };
    for (const Case& c : cases)
    {
        source.nodes.clear();
        context->opaqueQueue.clear();
        FakeNode node;
        node.node.boundsCenter = Vector3f(0, 2, 0);
        node.node.sortingValue = 5;
        node.node.sortingGroupKey = c.groupKey;
        node.materials = {MaterialView(-1, 2000)};
        source.nodes.push_back(node);
        Build(nullptr, groups, 2);
        ASSERT_EQ(context->opaqueQueue.size(), 1u);
        EXPECT_EQ(context->opaqueQueue[0].sortingValue, c.sortingValue) << std::hex << c.groupKey;
        // The key is passed on unchanged even when it points to no record, so a key found in an
        // entry does not prove that a group was applied.
        EXPECT_EQ(context->opaqueQueue[0].sortingGroupKey, c.groupKey);
        EXPECT_FLOAT_EQ(context->opaqueQueue[0].sortDistance, c.distance) << std::hex << c.groupKey;
    }
}

TEST_F(RenderLoopTest, InstancingKeys)
{
    FakeNode node;
    node.node.meshID = 0x1234;
    node.node.firstSubMesh = 2;
    node.node.subMeshCount = 3;
    RenderQueueMaterialInput plain = MaterialView(-1, 2000);
    // The shared sort ID takes the bits from 20 upwards of the material sort key and the material
    // ID only the low 20: 0x123456 is cut to 0x23456. Materials that differ only above those bits
    // therefore get equal keys.
    plain.sharedSortID = 0xABC;
    plain.materialID = 0x123456;
    RenderQueueMaterialInput instanced = plain;
    instanced.instancingEnabled = true;
    node.materials = {plain, instanced};
    source.nodes.push_back(node);
    Build();
    ASSERT_EQ(context->opaqueQueue.size(), 2u);
    EXPECT_EQ(context->opaqueQueue[0].materialSortKey, (0xABCu << 20) | 0x23456u);
    EXPECT_EQ(context->opaqueQueue[0].instancingKey, 0u);
    // With instancing the material ID is left out of the sort key, so different materials with the
    // same shared sort ID compare equal and can end up next to each other. The mesh moves into the
    // instancing key, which stays 0 for plain materials.
    EXPECT_EQ(context->opaqueQueue[1].materialSortKey, 0xABCu << 20);
    // Mesh ID in the upper half, sub-mesh in the lower. The instanced material is the second one,
    // so its sub-mesh is 2 + 1 = 3.
    EXPECT_EQ(context->opaqueQueue[1].instancingKey, (0x1234u << 16) | 3u);
}

TEST(RenderLoopContext, ReferencesOutliveTheLoopSlot)
{
    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*loop, nullptr, 3);
    EXPECT_EQ(loop->context, context);
    EXPECT_EQ(context->owner, loop);
    EXPECT_EQ(context->renderManagerMode, 3);
    EXPECT_EQ(context->GetRefCount(), 1);
    context->Retain(); // a render job's reference
    context->opaqueQueue.emplace_back();
    // Drops the loop's own reference, taking the count from 2 to 1, and clears the slot. The
    // context is not emptied while someone else holds it, so the entry added above is still there
    // for the job to read.
    ReleaseRenderLoopContext(*loop);
    EXPECT_EQ(loop->context, nullptr);
    EXPECT_EQ(context->GetRefCount(), 1);
    EXPECT_EQ(context->opaqueQueue.size(), 1u);
    context->Release();              // the job's last reference destroys it
    ReleaseRenderLoopContext(*loop); // an empty slot stays empty
    EXPECT_EQ(loop->context, nullptr);
    DestroyRenderLoop(loop);
}

TEST(RenderLoopContext, HoldsTheScenesReferenceUntilTheLastContextReference)
{
    RenderLoop* loop = CreateRenderLoop();
    SharedRendererScene* scene = NEW_WITH_LABEL(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    RenderLoopContext* context = CreateRenderLoopContext(*loop, scene, 2);
    EXPECT_EQ(context->scene, scene);
    // Both pointers lead into members of the scene object, so they are valid only while the scene
    // lives. That is why the context holds a scene reference of its own for as long as it exists.
    EXPECT_EQ(context->nodes, &scene->m_NodeQueue);
    EXPECT_EQ(context->commandBufferNodes, &scene->m_SecondNodeQueue);
    EXPECT_EQ(scene->m_RefCount.load(), 2);
    context->Retain();
    ReleaseRenderLoopContext(*loop);
    EXPECT_EQ(scene->m_RefCount.load(), 2) << "a job still holds the context";
    // The scene's count falls only here, with the context's last reference. The one that remains
    // belongs to the test and is given back below.
    context->Release();
    EXPECT_EQ(scene->m_RefCount.load(), 1);
    scene->Release();
    DestroyRenderLoop(loop);
}

TEST(RenderLoopPath, OnlyTheDeferredPathsHaveALoopOfTheirOwn)
{
    // Paths 2 and 3 map to themselves. Everything else, including numbers outside the known range
    // such as 7 and -1, falls back to forward, so a caller can pass an unchecked path.
    const struct
    {
        int32_t path;
        int32_t drawn;
    } cases[] = {
        {0, kRenderingPathForward},         {1, kRenderingPathForward}, {2, kRenderingPathDeferredLighting},
        {3, kRenderingPathDeferredShading}, {7, kRenderingPathForward}, {-1, kRenderingPathForward},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderLoopDrawnPath(c.path), c.drawn) << c.path;
}

TEST_F(RenderLoopTest, EntriesFromRenderNodes)
{
    SharedMaterialData plain;
    SharedMaterialData instanced;
    instanced.flags = kSharedMaterialInstancingVariants;
    RenderNode nodes[3];
    // One material with a custom queue of 3000.
    RenderNodeMaterialData data0[1];
    data0[0].material = &plain;
    data0[0].renderQueue = 3000;
    nodes[0].materialCount = 1;
    nodes[0].materialEntry.material = &plain;
    // With a single material the entry holds it directly, and word0 carries the material's sort
    // bits shifted left by one: 0x2468 << 1 comes back as 0x2468 in the entry's key.
    nodes[0].materialEntry.word0 = 0x2468u << 1;
    nodes[0].materialData = data0;
    nodes[0].sortingKey = 0x80008005u;
    nodes[0].worldAABB.m_Center = Vector3f(0.0f, 3.0f, 0.0f);
    // Three slots (the middle one empty) of a static batch's sub-meshes 7 and 8.
    RenderNodeMaterialEntry entries[3];
    entries[0].material = &plain;
    entries[0].word0 = 5u << 1;
    entries[2].material = &instanced;
    entries[2].word0 = 6u << 1;
    // With several materials the entry points to an array instead, and its own word0 is 1 while
    // each array element carries a material and its sort bits. Count, pointer and word0 have to be
    // set to match.
    nodes[1].materialCount = 3;
    nodes[1].materialEntry.entries = entries;
    nodes[1].materialEntry.word0 = 1;
    nodes[1].staticBatchFirstSubMesh = 7;
    // The static batch range follows the same clamping as ordinary sub-meshes. Slot 0 gets 7, the
    // empty slot 1 makes no entry, and slot 2 would reach 9 but is held at the last sub-mesh, 8.
    nodes[1].staticBatchSubMeshCount = 2;
    nodes[1].geometryID = 0x42;
    // No material at all.
    nodes[2].materialCount = 1;

    RenderNodeQueueSource nodeSource(nodes, 3);
    RenderQueueBuildInput input;
    input.source = &nodeSource;
    BuildRenderQueues(*context, input);

    ASSERT_EQ(context->transparentQueue.size(), 1u);
    const RenderQueueEntry& first = context->transparentQueue[0];
    EXPECT_EQ(first.nodeIndex, 0u);
    EXPECT_EQ(first.renderQueue, 3000);
    EXPECT_EQ(first.materialSortKey, 0x2468u);
    EXPECT_EQ(first.sortingValue, 0x80008005u);
    EXPECT_FLOAT_EQ(first.sortDistance, -9.0f);
    ASSERT_EQ(context->opaqueQueue.size(), 2u);
    EXPECT_EQ(context->opaqueQueue[0].nodeIndex, 1u);
    EXPECT_EQ(context->opaqueQueue[0].renderQueue, 2000);
    EXPECT_EQ(context->opaqueQueue[0].subMeshIndex, 7);
    EXPECT_EQ(context->opaqueQueue[0].materialSortKey, 5u);
    EXPECT_EQ(context->opaqueQueue[1].subMeshIndex, 8);
    // The empty slot still counts, so the instanced material keeps its slot number 2, stored as 4,
    // although it is only the second entry.
    EXPECT_EQ(context->opaqueQueue[1].materialIndex, 2u << 1);
    // The 6 from word0 is dropped because the material is instanced, and its sortID was left at
    // the default, so nothing remains in the key.
    EXPECT_EQ(context->opaqueQueue[1].materialSortKey, 0u);
    EXPECT_EQ(context->opaqueQueue[1].instancingKey, (0x42u << 16) | 8u);
}

// What the nodes and their materials add: the culling bits of the flag word, the sorting fudge and
// the materials' sort identifiers.
TEST_F(RenderLoopTest, NodeFlagsFudgeAndMaterialSortIDReachTheEntries)
{
    SharedMaterialData material;
    material.sortID = 3;
    SharedMaterialData instanced;
    instanced.flags = kSharedMaterialInstancingVariants;
    instanced.sortID = 5;
    // Combines the rules on real nodes. Bit 6 or 7 alone keeps the node, while both drop it, also
    // among other bits as in 0xFF. A fudge of 1 gives -(3 + 1)^2 = -16, and -5 gives +4. sortID 3
    // lands above bit 20 with 0x11 below it; the instanced material keeps only 5 << 20.
    struct Case
    {
        uint32_t flags;
        float fudge;
        SharedMaterialData* material;
        bool queued;
        float distance;
        uint32_t key;
    };
    // Centres at (0, 3, 0) from a camera at the origin: d = 3.
    const Case cases[] = {
        {0u, 0.0f, &material, true, -9.0f, (3u << 20) | 0x11u},
        {1u << 6, 1.0f, &material, true, -16.0f, (3u << 20) | 0x11u},
        {1u << 7, -5.0f, &instanced, true, 4.0f, 5u << 20},
        {(1u << 6) | (1u << 7), 0.0f, &material, false, 0.0f, 0u},
        {0xFFu, 0.0f, &material, false, 0.0f, 0u},
    };
    RenderNode nodes[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        nodes[i].flags = cases[i].flags;
        nodes[i].sortingFudge = cases[i].fudge;
        nodes[i].materialCount = 1;
        nodes[i].materialEntry.material = cases[i].material;
        nodes[i].materialEntry.word0 = 0x11u << 1;
        nodes[i].worldAABB.m_Center = Vector3f(0.0f, 3.0f, 0.0f);
    }
    RenderNodeQueueSource nodeSource(nodes, std::size(cases));
    RenderQueueBuildInput input;
    input.source = &nodeSource;
    BuildRenderQueues(*context, input);
    // Counts entries separately from cases, since a dropped node leaves none. After the loop it
    // must equal the queue size, which proves that the dropped nodes added nothing.
    size_t next = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        if (!cases[i].queued)
            continue;
        ASSERT_LT(next, context->opaqueQueue.size()) << i;
        const RenderQueueEntry& entry = context->opaqueQueue[next++];
        EXPECT_EQ(entry.nodeIndex, uint32_t(i));
        EXPECT_FLOAT_EQ(entry.sortDistance, cases[i].distance) << i;
        EXPECT_EQ(entry.materialSortKey, cases[i].key) << i;
    }
    EXPECT_EQ(next, context->opaqueQueue.size());
}

namespace
{
// Stands in for the drawing side of RunRenderLoop: each step appends a line of text with its
// arguments, so that one vector comparison checks order, arguments and the absence of extra calls.
// Reading the wireframe state is the one step not recorded.
class RecordingSteps final : public RenderLoopSteps
{
public:
    bool GetWireframe() const override { return wireframe; }
    void SetWireframe(bool on) override
    {
        wireframe = on;
        calls.push_back(std::string("wireframe ") + (on ? "on" : "off"));
    }
    void RunForwardLoop(RenderLoopContext& context, dynamic_array<RenderQueueEntry>& queue, bool opaque,
                        bool dynamicBatching, bool clearFirst, uint32_t flags) override
    {
        // The queue is recognised by its address, not its contents. A queue that belongs to
        // neither member of the context, such as the one with the deferred leftovers, is reported
        // as "other".
        const char* name = &queue == &context.opaqueQueue        ? "opaqueQueue"
                           : &queue == &context.transparentQueue ? "transparentQueue"
                                                                 : "other";
        calls.push_back(std::string("forward ") + name + " " + (opaque ? "opaque" : "transparent") +
                        (dynamicBatching ? " batching" : "") + (clearFirst ? " clear" : "") + " flags " +
                        std::to_string(flags) + " entries " + std::to_string(queue.size()));
        // Wireframe changes made by a loop are undone at the end.
        wireframe = true;
    }
    void DrawSkybox(RenderLoopContext&) override { calls.push_back("skybox"); }
    bool RunDeferredShadingLoop(RenderLoopContext& context,
                                dynamic_array<RenderQueueEntry>& leftovers) override
    {
        calls.push_back("deferred entries " + std::to_string(context.opaqueQueue.size()));
        // The call is recorded before the refusal, so the tests see that the loop was asked. False
        // means that nothing was drawn and the driver has to draw the opaque queue forward;
        // leftovers are filled only when the result is true.
        if (!drawsDeferred)
            return false;
        // Copies the first entries of the opaque queue, bounded by its size, so a leftoverCount
        // that is too large hands over the whole queue instead of reading past it.
        for (size_t i = 0; i < leftoverCount && i < context.opaqueQueue.size(); ++i)
            leftovers.push_back(context.opaqueQueue[i]);
        return true;
    }
    bool RunLegacyDeferredLoop(RenderLoopContext& context,
                               dynamic_array<RenderQueueEntry>& leftovers) override
    {
        calls.push_back("legacy entries " + std::to_string(context.opaqueQueue.size()));
        if (!drawsDeferred)
            return false;
        for (size_t i = 0; i < leftoverCount && i < context.opaqueQueue.size(); ++i)
            leftovers.push_back(context.opaqueQueue[i]);
        return true;
    }
    void RenderMotionVectors(RenderLoopContext&) override { calls.push_back("motion vectors"); }
    void RenderHalos(RenderLoopContext&) override { calls.push_back("halos"); }
    void SetTemporaryTextureStereo(RenderLoopContext&, bool cameraMode) override
    {
        calls.push_back(std::string("stereo ") + (cameraMode ? "camera" : "none"));
    }
    void RenderImageEffects(RenderLoopContext&, bool opaqueOnly) override
    {
        calls.push_back(std::string("image effects ") + (opaqueOnly ? "opaque" : "all"));
    }
    void LoadCameraMatrices(RenderLoopContext&, bool jittered) override
    {
        calls.push_back(std::string("matrices ") + (jittered ? "jittered" : "plain"));
    }
    bool wireframe = false;
    // Whether the deferred loop draws, and how many of the opaque entries it leaves over.
    bool drawsDeferred = false;
    size_t leftoverCount = 0;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(RenderLoopTest, RunsTheStepsInTheirFixedOrderOnEveryPath)
{
    FakeNode node;
    node.materials = {MaterialView(-1, 2000), MaterialView(-1, 3000), MaterialView(-1, 1000)};
    source.nodes.push_back(node);
    for (int32_t path : {0, 1, 2, 3})
    {
        for (bool jittered : {false, true})
        {
            // Each run needs a context in the loop. RunRenderLoop then sets up the camera data and
            // builds the queues itself from the frame, which is why neither is called here.
            context = CreateRenderLoopContext(*loop, nullptr, 2);
            RecordingSteps steps;
            RenderLoopFrame frame;
            frame.renderingPath = path;
            frame.queues.source = &source;
            frame.jitteredTransparentProjection = jittered;
            frame.camera.orthographic = true;
            frame.skipCallbackNodes = true;
            RunRenderLoop(*loop, frame, steps);
            // Only the opaque pass clears. The stereo mode is set around the opaque image effects
            // and reset afterwards. The matrices are loaded for the transparent pass as the frame
            // asks, and the jittered ones are loaded again after it, so a plain projection does
            // not stay in force for later work.
            std::vector<std::string> want = {
                "forward opaqueQueue opaque batching clear flags 0 entries 2",
                "skybox",
                "motion vectors",
                "halos",
                "stereo camera",
                "image effects opaque",
                "stereo none",
                std::string("matrices ") + (jittered ? "jittered" : "plain"),
                "forward transparentQueue transparent batching flags 0 entries 1",
                "matrices jittered",
                "wireframe off",
            };
            // A camera that cannot draw a deferred loop draws its opaque queue forward.
            if (path == kRenderingPathDeferredShading)
                want.insert(want.begin(), "deferred entries 2");
            // The fake refuses to draw here, so the attempt shows up as one extra call at the
            // front and the rest of the list stays the same as for the forward path.
            if (path == kRenderingPathDeferredLighting)
                want.insert(want.begin(), "legacy entries 2");
            EXPECT_EQ(steps.calls, want) << "path " << path;
            // The fake's forward loop leaves wireframe switched on. Finding it off proves that the
            // driver restored the state it had read before drawing.
            EXPECT_FALSE(steps.wireframe);
            EXPECT_EQ(context->transparencySortMode, kTransparencySortOrthographic);
            EXPECT_TRUE(context->skipCallbackNodes);
        }
    }
}

// Either deferred path draws its loop and then the forward loop over its leftovers alone, without
// clearing again; with no leftovers the forward loop is not run for the opaque geometry.
TEST_F(RenderLoopTest, DeferredShadingDrawsItsLoopThenTheLeftoversForward)
{
    FakeNode node;
    node.materials = {MaterialView(-1, 2000), MaterialView(-1, 3000), MaterialView(-1, 1000)};
    source.nodes.push_back(node);
    // Forward calls for leftovers must name the "other" queue and carry no "clear": clearing at
    // that point would wipe out what the deferred loop has just drawn. The entry count matches the
    // leftovers, not the 2 entries of the opaque queue.
    const struct
    {
        int32_t path;
        size_t leftovers;
        const char* loopCall;
        const char* forwardCall;
    } cases[] = {
        {kRenderingPathDeferredShading, 0, "deferred entries 2", nullptr},
        {kRenderingPathDeferredShading, 1, "deferred entries 2",
         "forward other opaque batching flags 0 entries 1"},
        {kRenderingPathDeferredShading, 2, "deferred entries 2",
         "forward other opaque batching flags 0 entries 2"},
        {kRenderingPathDeferredLighting, 0, "legacy entries 2", nullptr},
        {kRenderingPathDeferredLighting, 1, "legacy entries 2",
         "forward other opaque batching flags 0 entries 1"},
    };
    for (const auto& c : cases)
    {
        context = CreateRenderLoopContext(*loop, nullptr, 2);
        RecordingSteps steps;
        steps.drawsDeferred = true;
        steps.leftoverCount = c.leftovers;
        RenderLoopFrame frame;
        frame.renderingPath = c.path;
        frame.queues.source = &source;
        frame.skipCallbackNodes = true;
        RunRenderLoop(*loop, frame, steps);
        std::vector<std::string> want = {c.loopCall, "skybox"};
        // The leftovers are opaque geometry, so their pass comes directly after the deferred loop
        // and before the skybox.
        if (c.forwardCall != nullptr)
            want.insert(want.begin() + 1, c.forwardCall);
        // Must stop the test when there are too few calls, because the next check builds a range
        // of want.size() elements from the front and would run past the end. Only this front part
        // is compared here.
        ASSERT_GE(steps.calls.size(), want.size()) << c.leftovers;
        EXPECT_EQ(std::vector<std::string>(steps.calls.begin(), steps.calls.begin() + want.size()), want)
            << c.leftovers;
        EXPECT_EQ(steps.calls.back(), "wireframe off");
    }
}

TEST(RenderLoopRun, WithoutAContextNothingRuns)
{
    RenderLoop* loop = CreateRenderLoop();
    RecordingSteps steps;
    // The capture has to exist before the run to see its message. A new loop has no context, so
    // the driver logs once and returns without touching a single step, not even the wireframe
    // state.
    LogCapture capture;
    RunRenderLoop(*loop, RenderLoopFrame(), steps);
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(capture.Count("no context"), 1u);
    DestroyRenderLoop(loop);
}

// The render starts by copying the cull's shadow-culling data and scene-culling parameters into the
// context (without what they point to inside the cull) and taking the camera's cache; without them
// the copies are zero.
TEST_F(RenderLoopTest, CopiesTheShadowCullingDataAndTakesTheCache)
{
    ShadowCullContext shadow;
    shadow.shadowRange = 42.0f;
    shadow.camera.position = Vector3f(1.0f, 2.0f, 3.0f);
    shadow.frustumPlanesA[5] = Plane(0.0f, 0.0f, -1.0f, 42.0f);
    // Any non-null address will do, as the test only checks that the context's copy holds null.
    // The pointer does not lead to a real object of that type and must not be followed; the same
    // goes for lodVisibility and the cache below.
    shadow.cullingParameters = reinterpret_cast<const CameraCullingData*>(&shadow);
    SceneCullingParameters scene;
    scene.cullingPlaneCount = 5;
    scene.cullingMask = 0x10u;
    scene.viewPosition = Vector3f(4.0f, 5.0f, 6.0f);
    scene.lodVisibility = reinterpret_cast<const LODVisibilitySet*>(&scene);
    CameraShadowMapCache* cache = reinterpret_cast<CameraShadowMapCache*>(&scene);
    // The run with data comes first, so the second one also shows that nothing of it carries over
    // into the next context.
    for (bool given : {true, false})
    {
        context = CreateRenderLoopContext(*loop, nullptr, 2);
        RecordingSteps steps;
        RenderLoopFrame frame;
        frame.queues.source = &source;
        if (given)
        {
            frame.shadowCulling = &shadow;
            frame.sceneCulling = &scene;
            frame.shadowMapCache = cache;
        }
        RunRenderLoop(*loop, frame, steps);
        // The cull's own objects may change afterwards: the context keeps its copies.
        shadow.shadowRange = 7.0f;
        scene.cullingPlaneCount = 1;
        EXPECT_EQ(context->hasShadowCullingData, given);
        EXPECT_EQ(context->shadowCullingData.shadowRange, given ? 42.0f : 0.0f);
        EXPECT_EQ(context->shadowCullingData.camera.position.z, given ? 3.0f : 0.0f);
        EXPECT_EQ(context->shadowCullingData.frustumPlanesA[5].distance, given ? 42.0f : 0.0f);
        EXPECT_EQ(context->shadowCullingData.cullingParameters, nullptr);
        EXPECT_EQ(context->sceneCullingParameters.cullingPlaneCount, given ? 5 : 0);
        // The mask is the one value here whose default is not zero: without scene culling
        // parameters all its bits are set.
        EXPECT_EQ(context->sceneCullingParameters.cullingMask, given ? 0x10u : 0xFFFFFFFFu);
        EXPECT_EQ(context->sceneCullingParameters.viewPosition.y, given ? 5.0f : 0.0f);
        EXPECT_EQ(context->sceneCullingParameters.lodVisibility, nullptr);
        // Unlike the culling data the cache is handed over as a pointer, not copied, so the
        // context refers to the camera's own object.
        EXPECT_EQ(context->shadowMapCache, given ? cache : nullptr);
        shadow.shadowRange = 42.0f;
        scene.cullingPlaneCount = 5;
    }
}

// A context nothing else holds when its render ends is emptied and kept: the next render gets the
// same block made fresh, and the scene reference went with the release.
TEST(RenderLoopContext, AReleasedContextIsKeptAndComesBackFresh)
{
    RenderLoop* loop = CreateRenderLoop();
    SharedRendererScene* scene = NEW_WITH_LABEL(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    RenderLoopContext* first = CreateRenderLoopContext(*loop, scene, 3);
    // These values and the queue entries are put in so that the reset can be seen; a context that
    // was merely handed back would still show them.
    first->cameraType = 5;
    first->hasShadowCullingData = true;
    first->opaqueQueue.resize(2);
    EXPECT_EQ(scene->m_RefCount.load(), 2);
    ReleaseRenderLoopContext(*loop);
    EXPECT_EQ(loop->context, nullptr);
    EXPECT_EQ(loop->spareContext, first);
    EXPECT_EQ(scene->m_RefCount.load(), 1) << "the kept context holds no scene";
    RenderLoopContext* second = CreateRenderLoopContext(*loop, nullptr, 2);
    // The same address proves that the block was reused. It also means that a pointer kept from
    // the previous render now refers to the new one's context, so only a counted reference may be
    // kept across a release.
    EXPECT_EQ(second, first);
    EXPECT_EQ(loop->spareContext, nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(second->cameraType, 0);
    EXPECT_FALSE(second->hasShadowCullingData);
    EXPECT_TRUE(second->opaqueQueue.empty());
    EXPECT_EQ(second->scene, nullptr);
    EXPECT_EQ(second->renderManagerMode, 2);
    EXPECT_EQ(second->owner, loop);
    scene->Release();
    DestroyRenderLoop(loop); // frees the context in use
}

// A context a job still holds is released to the job, not kept: the next render gets another one.
TEST(RenderLoopContext, AContextAJobHoldsIsNotKept)
{
    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* held = CreateRenderLoopContext(*loop, nullptr, 2);
    // Raises the count to 2, so the release below is not the last one. Keeping the context for
    // reuse at that point would reset it while the job still reads it.
    held->Retain();
    held->cameraType = 7;
    ReleaseRenderLoopContext(*loop);
    EXPECT_EQ(loop->spareContext, nullptr);
    RenderLoopContext* next = CreateRenderLoopContext(*loop, nullptr, 2);
    EXPECT_NE(next, held);
    EXPECT_EQ(held->cameraType, 7) << "the job's context is left as it was";
    held->Release();
    // With no other holder left this context does go into the spare slot, which shows that the
    // earlier refusal depended on the extra reference alone.
    ReleaseRenderLoopContext(*loop); // kept now
    EXPECT_EQ(loop->spareContext, next);
    DestroyRenderLoop(loop); // frees the kept one
}
