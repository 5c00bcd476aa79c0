/*
 * Builds small scenes by hand and checks which lights and reflection probes the per-object list
 * builders give to each render node. Lights supplies the culled light records and Nodes the render
 * queue; Build runs the light builder and waits for its fence, after which PairsOf cuts one node's
 * slice out of the flat pair array. The slices are bounded by an offsets array with one entry more
 * than there are nodes. Expected results are written out as numbers, taken from an earlier build,
 * or worked out pair by pair with the plain intersection functions. Two tests call the node filter
 * and the job count directly, without building lists.
 */
#include "Runtime/Camera/PerObjectLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/AllocationCounter.h"

namespace
{
// Owns the lights of one scene: made keeps the pointers that the destructor releases, while culled
// holds the records the builder reads. The records are cleared first, so their RetainedPtrs are
// gone before the loop lets go of the lights.
class Lights
{
public:
    ~Lights()
    {
        culled.lights.clear();
        for (SharedLightData* light : made)
            light->Release();
    }
    // A light at the position (forward +z); its culled record with the given bounds and luminance.
    CulledLight& Add(LightType type, Vector3f position, float range, float luminance,
                     int32_t renderMode = kLightRenderModeAuto)
    {
        SharedLightData* light = NewSharedLightData(kMemRenderer);
        light->ResetToDefaults();
        light->m_Type = int32_t(type);
        light->m_Range = range;
        light->m_SpotAngle = 60.0f;
        Matrix4x4f m = kLightIdentityMatrix;
        // Elements 12 to 14 hold the translation. There is no rotation or scale, so the inverse is
        // simply the negated position.
        m.m_Data[12] = position.x, m.m_Data[13] = position.y, m.m_Data[14] = position.z;
        Matrix4x4f inverse = kLightIdentityMatrix;
        inverse.m_Data[12] = -position.x, inverse.m_Data[13] = -position.y, inverse.m_Data[14] = -position.z;
        light->SetTransformMatrices(m, inverse);
        light->RefreshDerivedValues();
        made.push_back(light);
        CulledLight record;
        record.lightData = RetainedPtr<SharedLightData>(light);
        record.type = light->m_Type;
        record.renderMode = renderMode;
        record.cullingMask = 0xFFFFFFFFu;
        record.luminance = luminance;
        // Sphere and box span the full range for every light type. A spot therefore gets bounds
        // much wider than its cone, which the spot case in the groups test relies on.
        record.boundingSphere = Vector4f(position.x, position.y, position.z, range);
        record.boundsCenter = position;
        record.boundsExtents = Vector3f(range, range, range);
        culled.lights.push_back(record);
        // The reference points into culled.lights, and a later Add may move that storage, so use
        // it before adding another light.
        return culled.lights.back();
    }

    // Add appends records but leaves the group counts alone. Each test sets the counts itself, and
    // must add its lights in group order because the counts divide the array by position:
    // directional, on-screen spots, on-screen points, off-screen points.
    CulledLights culled;
    std::vector<SharedLightData*> made;
};

struct Nodes
{
    RenderNodeQueue queue{kMemTempJobAlloc};
    // Grows the queue by one node and returns it for further set-up. The next Add may move the
    // nodes, so finish with the reference before then.
    RenderNode& Add(Vector3f centre, float half = 0.5f)
    {
        queue.m_Nodes.resize(queue.m_Nodes.size() + 1);
        RenderNode& node = queue.m_Nodes.back();
        node.worldAABB = AABB(centre, Vector3f(half, half, half));
        // The local box is centred on the origin and the world matrix only translates, so both
        // boxes describe the same volume.
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(half, half, half));
        Matrix4x4SetTranslate(node.worldMatrix, centre);
        return node;
    }
};

std::vector<ForwardLightPair> PairsOf(const PerObjectLightLists& lists, size_t node)
{
    // Bit 31 of an offset is a flag of the node that starts there, so both ends need the mask.
    // With offsets 3, 3 plus the flag, and 4, the first node is empty and the second owns pair 3;
    // unmasked, the first node's range would run far past the array.
    const uint32_t from = lists.offsets[node] & kPerObjectLightsOffsetMask;
    const uint32_t to = lists.offsets[node + 1] & kPerObjectLightsOffsetMask;
    return std::vector<ForwardLightPair>(lists.pairs.begin() + from, lists.pairs.begin() + to);
}

void Build(const Nodes& nodes, const Lights& lights, PerObjectLightLists& out, int32_t path = 1)
{
    JobFence fence;
    BuildPerObjectLightLists(fence, path, nodes.queue, lights.culled, out, JobFence());
    // The lists may be filled by jobs, so they can be read only once the fence is synced.
    SyncFence(fence);
}

// Render mode 1 adds 1,000 and mode 2 takes 1,000 away: an important light outranks every automatic
// light below 1,000; directional lights rank by luminance alone.
TEST(PerObjectLights, ImportanceBiasAndOrder)
{
    Lights lights;
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 10, 999.0f);
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 10, 1.0f, kLightRenderModeImportant);
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 10, 5.0f, kLightRenderModeNotImportant);
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 10, 0.0f);
    lights.culled.directionalCount = 4;
    Nodes nodes;
    nodes.Add(Vector3f(0, 0, 0));
    PerObjectLightLists out;
    Build(nodes, lights, out);
    const std::vector<ForwardLightPair> pairs = PairsOf(out, 0);
    ASSERT_EQ(pairs.size(), 4u);
    // Records are numbered in the order of the Add calls. The scores are 1 + 1000, 999, 0 and 5 -
    // 1000 = -995, so the brightest automatic light still comes second and the dimmed-down one
    // falls behind a light of zero luminance.
    const int32_t order[4] = {1, 0, 3, 2};
    const float scores[4] = {1001.0f, 999.0f, 0.0f, -995.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pairs[i].record, order[i]) << i;
        EXPECT_FLOAT_EQ(pairs[i].score, scores[i]) << i;
    }
    // A local light falls off with 1 / (1 + 25 d^2 / r^2).
    Lights point;
    const CulledLight& light = point.Add(LightType::kPoint, Vector3f(0, 0, 0), 10, 2.0f);
    // The point is 2 units away, so d^2 is 4 and r^2 is 100: 25 * 4 / 100 = 1, which halves the
    // luminance of 2 to a score of 1.
    EXPECT_FLOAT_EQ(PerObjectLightImportance(light, Vector3f(2, 0, 0)),
                    2.0f / (1.0f + 25.0f * 4.0f / 100.0f));
}

// Groups in their order: a spot and a point on screen, then an off-screen point. Node 0 is near all
// of them, node 1 near none (its offset equals the next node's), node 2 only in reach of the
// off-screen point (bit 31).
TEST(PerObjectLights, GroupsTestsOffsetsAndTheOffScreenBit)
{
    Lights lights;
    lights.Add(LightType::kSpot, Vector3f(0, 0, -5), 10, 1.0f);
    lights.Add(LightType::kPoint, Vector3f(1, 0, 0), 3, 1.0f);
    lights.Add(LightType::kPoint, Vector3f(0, 0, 0), 3, 1.0f);
    lights.Add(LightType::kPoint, Vector3f(40, 0, 0), 3, 1.0f);
    // The counts split the four records: 0 is the spot, 1 and 2 are the on-screen points, 3 is the
    // off-screen point.
    lights.culled.visibleSpotCount = 1;
    lights.culled.visiblePointCount = 2;
    lights.culled.offScreenPointCount = 1;
    Nodes nodes;
    nodes.Add(Vector3f(0, 0, 0));
    nodes.Add(Vector3f(-50, 0, 0));
    nodes.Add(Vector3f(41, 0, 0));
    nodes.Add(Vector3f(0, 8, -5)); // inside the spot's bounding box, beside its apex
    PerObjectLightLists out;
    Build(nodes, lights, out);
    ASSERT_EQ(out.offsets.size(), 5u);
    EXPECT_EQ(PairsOf(out, 0).size(), 3u);
    EXPECT_EQ(out.offsets[0] & kPerObjectLightsOffScreenBit, 0u);
    // Compared without the mask, so this also proves that the off-screen bit of node 1 is clear.
    EXPECT_EQ(out.offsets[1], 3u);
    EXPECT_EQ(out.offsets[2] & kPerObjectLightsOffsetMask, 3u);
    EXPECT_NE(out.offsets[2] & kPerObjectLightsOffScreenBit, 0u);
    ASSERT_EQ(PairsOf(out, 2).size(), 1u);
    EXPECT_EQ(PairsOf(out, 2)[0].record, 3);
    // The node's box starts 7.5 units from the spot's axis and reaches half a unit in front of the
    // apex, where a 60-degree cone is only about 0.3 wide. It lies within the range sphere too, so
    // the cone itself has to reject it.
    EXPECT_TRUE(PairsOf(out, 3).empty());
    // The closing entry is the total: 3 + 0 + 1 + 0 pairs.
    EXPECT_EQ(out.offsets[4], 4u);

    // Layers: a light whose culling mask lacks the node's layer does not reach it.
    lights.culled.lights[1].cullingMask = ~(1u << 7);
    nodes.queue.m_Nodes[0].layer = 7;
    Build(nodes, lights, out);
    EXPECT_EQ(PairsOf(out, 0).size(), 2u);
}

// A steady build into the same output allocates nothing (the job with its batch lists is kept, the
// output keeps its storage), and gives the lists of the first build.
TEST(PerObjectLights, ASteadyBuildIntoTheSameOutputAllocatesNothing)
{
    Lights lights;
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 10, 1.0f);
    lights.Add(LightType::kPoint, Vector3f(-4, 0, 0), 3, 2.0f);
    lights.Add(LightType::kPoint, Vector3f(4, 1, 0), 3, 1.0f);
    lights.culled.directionalCount = 1;
    lights.culled.visiblePointCount = 2;
    Nodes nodes;
    for (int i = 0; i < 400; ++i)
        nodes.Add(Vector3f(float(i % 20) - 10.0f, float(i / 20) - 10.0f, 0.0f));
    PerObjectLightLists out;
    // The first build sizes the output and the kept job; the second repeats it with that storage
    // in place, so counting begins from a steady state.
    Build(nodes, lights, out);
    Build(nodes, lights, out);
    const std::vector<uint32_t> offsets(out.offsets.begin(), out.offsets.end());
    std::vector<uint32_t> pairLights;
    for (const ForwardLightPair& pair : out.pairs)
        pairLights.push_back(uint32_t(pair.record));
    // The directional light alone gives one pair per node, 400 in all, so anything above that
    // comes from the point lights.
    ASSERT_GT(pairLights.size(), 400u) << "the point lights reach some of the nodes";

    // Counting starts after the reference vectors are filled, since their own growth would be
    // counted.
    enginetests::AllocationCounter counter;
    // Without this check, a counter that is not active would report zero and the test would pass
    // for no reason.
    ASSERT_TRUE(counter.IsCounting());
    for (int i = 0; i < 4; ++i)
        Build(nodes, lights, out);
    // Stop comes before the comparisons below, which allocate a vector of their own.
    EXPECT_EQ(counter.Stop(), 0);

    EXPECT_EQ(std::vector<uint32_t>(out.offsets.begin(), out.offsets.end()), offsets);
    ASSERT_EQ(out.pairs.size(), pairLights.size());
    for (size_t p = 0; p < pairLights.size(); ++p)
        EXPECT_EQ(uint32_t(out.pairs[p].record), pairLights[p]) << p;
}

// The value 77 marks the output as untouched. The first call has a node but no lights, the second
// a light but no nodes. The output is read without a sync, as neither call is expected to write to
// it.
TEST(PerObjectLights, NoLightsOrNoNodesLeaveTheOutputAsItWas)
{
    Lights lights;
    Nodes nodes;
    nodes.Add(Vector3f(0, 0, 0));
    PerObjectLightLists out;
    out.offsets.push_back(77u);
    JobFence fence;
    BuildPerObjectLightLists(fence, 1, nodes.queue, lights.culled, out, JobFence());
    ASSERT_EQ(out.offsets.size(), 1u);
    EXPECT_EQ(out.offsets[0], 77u);
    Nodes none;
    lights.Add(LightType::kDirectional, Vector3f(0, 0, 0), 1, 1.0f);
    lights.culled.directionalCount = 1;
    BuildPerObjectLightLists(fence, 1, none.queue, lights.culled, out, JobFence());
    EXPECT_EQ(out.offsets[0], 77u);
}

// On the deferred paths only what the path leaves to the forward pass gets lights: a transparent
// material (queue 3000), a shader without the path's sub-shader, a node flag of bits 15-17, a
// lightmapped node on a device with at most four render targets.
class PerObjectLightsPaths : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
    }
    void TearDown() override
    {
        // The base class tears down while the tag registry still exists, the reverse of the order
        // in SetUp.
        ShaderTest::TearDown();
        DestroyShaderTagRegistry();
    }
    // Makes a shader with a chosen render queue and a chosen sub-shader index for path 3, where -1
    // stands for none. Both are written into the compiled form after AwakeFromLoad, so they
    // replace what loading put there.
    Shader* MakeForm(int32_t queue, int32_t deferredSubShader)
    {
        Shader* shader = MakeShader("Tests/PerObject");
        SerializedShader& parsed = *shader->GetParsedForm();
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeVertexFragmentPass());
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        ShaderScript::IntShader* form = shader->GetCompiledForm();
        // ASSERT_NE would return without a value, which this function cannot do, so the check is
        // an EXPECT followed by an explicit test for null.
        EXPECT_NE(form, nullptr);
        if (form != nullptr)
        {
            form->renderQueue = queue;
            form->pathSubShader[3] = deferredSubShader;
        }
        return shader;
    }
};

TEST_F(PerObjectLightsPaths, DeferredPathsListOnlyForwardDrawnNodes)
{
    SharedMaterialData opaque, transparent, lacking;
    opaque.shader = PPtr<Shader>(MakeForm(2000, 0));
    transparent.shader = PPtr<Shader>(MakeForm(3000, 0));
    lacking.shader = PPtr<Shader>(MakeForm(2000, -1));
    RenderNodeMaterialData materials[4];
    materials[0].material = &opaque;
    materials[1].material = &transparent;
    materials[2].material = &lacking;
    materials[3].material = &opaque;
    materials[3].renderQueue = 2600; // the material's own queue wins over the shader's

    // Left empty for all cases, so the expected answers follow from the node, the path and the
    // render target count.
    CulledLights lights;
    struct Case
    {
        int material;
        int32_t path;
        uint32_t flags;
        uint16_t lightmap;
        int maxRenderTargets;
        bool wants;
    };
    // The first row is the baseline: an opaque material on path 3 that gets no lights. The rows
    // after it change the material, one flag bit, or the lightmap index, where 0xFFFF means no
    // lightmap. Lightmap 3 is tried with 4 and with 8 render targets, and only 4 brings lights.
    // The last two rows show that on paths 1 and 0 the opaque node gets them as well.
    const Case cases[] = {
        {0, 3, 0, 0xFFFF, 8, false}, {1, 3, 0, 0xFFFF, 8, true},        {2, 3, 0, 0xFFFF, 8, true},
        {3, 3, 0, 0xFFFF, 8, true},  {0, 3, 1u << 16, 0xFFFF, 8, true}, {0, 3, 0, 3, 4, true},
        {0, 3, 0, 3, 8, false},      {0, 1, 0, 0xFFFF, 8, true},        {0, 0, 0, 0xFFFF, 8, true},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.materialCount = 1;
        node.materialData = &materials[c.material];
        node.flags = c.flags;
        node.lightmapIndex = c.lightmap;
        EXPECT_EQ(NodeNeedsPerObjectLights(node, c.path, lights, c.maxRenderTargets), c.wants)
            << "material " << c.material << " path " << c.path << " flags " << c.flags;
    }
}

// With 500 pairs to a job, 100 x 50 is 5,000 pairs and fills ten jobs. 10,000 x 32 would fill 640
// but also gives 10, so four workers cap the count there. With no workers everything goes into one
// job.
TEST(PerObjectLights, JobCountBySizedPairs)
{
    struct Case
    {
        size_t nodes, lights;
        int workers, jobs;
    };
    // 1 node x 32 lights: one job; 10,000 x 32 with 4 workers: 10; 100 x 5 (one job's pairs): 1.
    const Case cases[] = {
        {1, 32, 4, 1}, {10000, 32, 4, 10}, {100, 5, 4, 1}, {100, 50, 4, 10}, {10000, 32, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PerObjectListJobCount(c.nodes, c.lights, kPerObjectLightPairsPerJob, c.workers), c.jobs)
            << c.nodes << " x " << c.lights;
}

// Several jobs give the lists one thread gives.
TEST(PerObjectLights, TheSameListsWithFourWorkers)
{
    Lights lights;
    // Lights stand 4 apart with a range of 5, so their spheres overlap and many nodes get several
    // lights to sort.
    for (int i = 0; i < 24; ++i)
        lights.Add(LightType::kPoint, Vector3f(float(i % 6) * 4.0f, float(i / 6) * 4.0f, 0), 5, float(i + 1));
    lights.culled.visiblePointCount = 24;
    Nodes nodes;
    for (int i = 0; i < 600; ++i)
        nodes.Add(Vector3f(float(i % 30) - 5.0f, float(i / 30) - 5.0f, float(i % 7) - 3.0f), 0.3f);
    PerObjectLightLists one, four;
    Build(nodes, lights, one);
    // Workers exist only for the second build. They are stopped before the first ASSERT, which
    // would leave the function on failure with the job system still running.
    JobSystemCreateWithWorkers(4);
    Build(nodes, lights, four);
    JobSystemStop();
    JobSystemDestroy();
    ASSERT_EQ(one.offsets.size(), four.offsets.size());
    // Whole entries are compared, off-screen bit included. The size check above must come first,
    // because std::equal reads as many entries from the second list as the first one has.
    EXPECT_TRUE(std::equal(one.offsets.begin(), one.offsets.end(), four.offsets.begin()));
    ASSERT_EQ(one.pairs.size(), four.pairs.size());
    EXPECT_GT(one.pairs.size(), 600u);
    for (size_t i = 0; i < one.pairs.size(); ++i)
    {
        EXPECT_EQ(one.pairs[i].record, four.pairs[i].record) << i;
        // Exact equality is intended: a pair's score must not depend on which job computed it.
        EXPECT_EQ(one.pairs[i].score, four.pairs[i].score) << i;
    }
    for (size_t n = 0; n + 1 < one.offsets.size(); ++n)
    {
        const std::vector<ForwardLightPair> pairs = PairsOf(one, n);
        // Highest score first; equal scores may stand in either order.
        EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                                   [](const ForwardLightPair& a, const ForwardLightPair& b)
                                   { return a.score > b.score; }))
            << n;
    }
}

// The point groups' four-at-once box test against a plain per-pair reference on seeded scenes: group
// sizes that are no multiple of four, layers, baked lights, a zero and a NaN radius, and a node whose
// box touches a sphere.
TEST(PerObjectLights, PointGroupsMatchThePlainPairTest)
{
    // The seed is fixed, but the compiler may choose the order in which the random arguments of
    // one call are evaluated. The expected lists are therefore computed from the scene and not
    // written down.
    std::mt19937 random(104);
    std::uniform_real_distribution<float> position(-12.0f, 12.0f), range(0.5f, 6.0f), half(0.1f, 1.5f);
    Lights lights;
    const int visible = 7, offScreen = 5;
    for (int i = 0; i < visible + offScreen; ++i)
    {
        CulledLight& light = lights.Add(LightType::kPoint, Vector3f(position(random), position(random), 0),
                                        range(random), 1.0f + float(i));
        // Lights 0, 3, 6 and 9 do not reach layer 0, and lights 1, 6 and 11 are baked, so both
        // groups contain skipped lights between accepted ones.
        light.cullingMask = i % 3 == 0 ? 0xFFFFFFFEu : 0xFFFFFFFFu;
        light.bakingOutput.isBaked = i % 5 == 1;
    }
    lights.culled.lights[2].boundingSphere.w = 0.0f;
    // Comparisons with NaN are false, so "reject when farther" and "accept when nearer" give
    // opposite answers. The batched test has to agree with the plain one here.
    lights.culled.lights[9].boundingSphere.w = std::numeric_limits<float>::quiet_NaN();
    lights.culled.visiblePointCount = visible;
    lights.culled.offScreenPointCount = offScreen;
    Nodes nodes;
    for (int i = 0; i < 400; ++i)
    {
        RenderNode& node =
            nodes.Add(Vector3f(position(random), position(random), position(random) * 0.1f), half(random));
        node.layer = uint32_t(i % 2);
        node.lightmapIndex = i % 4 == 0 ? 3 : 0xFFFF;
    }
    // A node whose box touches light 0's sphere from outside, exactly on the x axis.
    const CulledLight& first = lights.culled.lights[0];
    nodes
        .Add(Vector3f(first.boundingSphere.x + first.boundingSphere.w + 0.5f, first.boundingSphere.y, 0),
             0.5f)
        .lightmapIndex = 0xFFFF;
    PerObjectLightLists lists;
    Build(nodes, lights, lists);
    size_t total = 0;
    for (size_t n = 0; n < nodes.queue.m_Nodes.size(); ++n)
    {
        const RenderNode& node = nodes.queue.m_Nodes[n];
        std::vector<int32_t> expected;
        for (size_t l = 0; l < lights.culled.lights.size(); ++l)
        {
            const CulledLight& light = lights.culled.lights[l];
            const Sphere sphere(
                Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z),
                light.boundingSphere.w);
            // The reference rule, cheapest tests first: the layer, then a baked light on a
            // lightmapped node (indices from 0xFFFE up count as not lightmapped), then the world
            // box, and last the local box under the node's matrix.
            if ((light.cullingMask & (1u << node.layer)) == 0 ||
                (light.bakingOutput.isBaked && node.lightmapIndex < 0xFFFE) ||
                !IntersectAABBSphere(node.worldAABB, sphere) ||
                !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType),
                                                sphere))
                continue;
            expected.push_back(int32_t(l));
        }
        std::vector<int32_t> got;
        for (const ForwardLightPair& pair : PairsOf(lists, n))
            got.push_back(pair.record);
        // The builder orders pairs by score, while expected is in record order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "node " << n;
        // Records from 7 on belong to the off-screen group, so one of them among the node's lights
        // must set the bit, and none must leave it clear.
        const bool offScreenLight =
            std::any_of(expected.begin(), expected.end(), [&](int32_t l) { return l >= visible; });
        EXPECT_EQ((lists.offsets[n] & kPerObjectLightsOffScreenBit) != 0, offScreenLight) << "node " << n;
        total += expected.size();
    }
    // Guards against a scene where nothing overlaps, in which empty lists would match trivially.
    EXPECT_GT(total, 100u) << "the scene gives pairs to check";
}

// Probes: usage 0 gets none; an anchor among the visible probes is the only one; an unknown anchor
// or none gives every overlapping probe in order.
TEST(PerObjectProbes, AnchorsOverlapAndUsage)
{
    dynamic_array<VisibleProbeEntry> probes(kMemTempJobAlloc);
    // With half-size 2 the boxes cover x from -2 to 2, 0 to 4 and 18 to 22. The nodes at x = 1
    // span 0.5 to 1.5 and so meet the first two only.
    const Vector3f centres[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(20, 0, 0)};
    for (int i = 0; i < 3; ++i)
    {
        VisibleProbeEntry entry;
        entry.box = AABB(centres[i], Vector3f(2, 2, 2));
        // Snapshot indices 10 to 12 differ from the array positions 0 to 2, so confusing the two
        // would show: an anchor names a snapshot index, whereas the output lists positions.
        entry.snapshotIndex = 10 + i;
        probes.push_back(entry);
    }
    Nodes nodes;
    const uint32_t blend = 1u << kRendererFlagsReflectionProbeUsageShift;
    nodes.Add(Vector3f(1, 0, 0)).rendererFlags = blend; // no anchor: probes 0 and 1
    nodes.Add(Vector3f(1, 0, 0)).rendererFlags = 0;     // usage off
    RenderNode& anchored = nodes.Add(Vector3f(1, 0, 0));
    anchored.rendererFlags = blend;
    // Snapshot index 12 is position 2, which is listed although its box is far from the node.
    anchored.reflectionProbes[0] = 12; // the far probe, chosen alone
    RenderNode& unknown = nodes.Add(Vector3f(1, 0, 0));
    unknown.rendererFlags = blend;
    unknown.reflectionProbes[0] = 99;
    PerObjectProbeLists out;
    JobFence fence;
    BuildPerObjectProbeLists(fence, nodes.queue, probes, out);
    SyncFence(fence);
    ASSERT_EQ(out.offsets.size(), 5u);
    const std::vector<uint32_t> offsets(out.offsets.begin(), out.offsets.end());
    // The differences are the probe counts per node: 2, 0, 1 and 2. These offsets carry no flag
    // bit, so they are compared as they are.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 2, 2, 3, 5}));
    const std::vector<int32_t> indices(out.indices.begin(), out.indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 0, 1}));
}
} // namespace
