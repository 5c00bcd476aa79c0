// Choosing and blending reflection probes: the overlap measure, the culling batches and jobs, the
// visible list, the two-probe blend of a node and the indirect-lighting case.
#include "Runtime/Camera/ReflectionProbeBlending.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// A snapshot of probes given as (centre, half extents, importance), each with a distinct texture.
struct TestProbe
{
    // Centre and half extents go straight into the bounds record, so a probe at 1 with extent 1
    // spans 0 to 2 on that axis.
    Vector3f center;
    Vector3f extents;
    // Table rows that leave the importance out tie at 1, which leaves overlap and then distance to
    // decide their order.
    int32_t importance = 1;
    bool boxProjection = false;
};

// Bounds and records are parallel arrays: entry i of both describes probe i, and probe indices in
// the tests refer to that position. Existing entries are dropped first, so a snapshot can be
// refilled.
void Fill(ProbeCullingSnapshot& snapshot, const std::vector<TestProbe>& probes)
{
    snapshot.bounds.clear();
    snapshot.records.clear();
    for (size_t i = 0; i < probes.size(); ++i)
    {
        snapshot.bounds.push_back(ReflectionProbeBounds{probes[i].center, probes[i].extents});
        ReflectionProbeRecord record;
        // The texture encodes the probe's index, so an expected 101 in a table means probe 1 was
        // chosen.
        record.texture = TextureID(100 + i);
        record.importance = probes[i].importance;
        record.boxProjection = probes[i].boxProjection;
        // The centre goes into the translation column, so the record's transform and its bounds
        // place the probe at the same point.
        record.localToWorld.Get(0, 3) = probes[i].center.x;
        record.localToWorld.Get(1, 3) = probes[i].center.y;
        record.localToWorld.Get(2, 3) = probes[i].center.z;
        snapshot.records.push_back(record);
    }
    for (ReflectionProbeBlendSlot& slot : snapshot.defaultBlendData.slots)
    {
        // 7 lies outside the probes' range of 100 and up, so a slot holding 7 can only have come
        // from the default data.
        slot.texture = TextureID(7);
        slot.boxExtents = Vector3f(__builtin_inff(), __builtin_inff(), __builtin_inff());
    }
}

// Every probe visible, every visible probe a candidate.
struct Blend
{
    ReflectionProbeBlendData data;
};

// Runs the whole path for one box: fill a snapshot, build the visible list from it, then blend.
// The snapshot must be filled before the list is built, since the list copies its records. The
// result is returned by value because the snapshot and the list end with this call.
Blend BlendFor(const std::vector<TestProbe>& probes, const AABB& node, uint32_t usage)
{
    ProbeCullingSnapshot snapshot;
    Fill(snapshot, probes);
    std::vector<int32_t> indices;
    for (size_t i = 0; i < probes.size(); ++i)
        indices.push_back(int32_t(i));
    dynamic_array<VisibleProbeEntry> visible(kMemTempAlloc);
    // The null second list of length 0 leaves the entries without the second-list flag.
    BuildVisibleProbes(visible, snapshot, indices.data(), indices.size(), nullptr, 0);
    ProbeBlendNode blendNode;
    blendNode.usage = usage;
    blendNode.selectionBox = node;
    Blend out;
    ComputeProbeBlendData(snapshot, visible, indices.data(), indices.size(), blendNode, out.data);
    return out;
}

TEST(ReflectionProbeBlending, OverlapIsTheIntersectionVolumeOrMinusOne)
{
    // Boxes are centre and half extents, so the unit renderer spans -1 to 1 and has volume 8. In
    // the half case the probe spans 0 to 2 along x, and the shared part is 1 * 2 * 2 = 4. Touching
    // faces and a point renderer share no volume, yet yield a tiny positive value, which keeps
    // them distinct from boxes apart at -1.
    struct Case
    {
        AABB renderer, probe;
        float expected;
    } cases[] = {
        {{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {5, 5, 5}}, 8.0f},     // inside
        {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 1}}, 4.0f},     // half
        {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}, 0.00001f}, // touching faces
        {{{0, 0, 0}, {1, 1, 1}}, {{2.5f, 0, 0}, {1, 1, 1}}, -1.0f}, // apart
        {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}, 0.00001f}, // a point renderer
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ProbeOverlap(c.renderer, c.probe), c.expected) << c.probe.m_Center.x;
}

TEST(ReflectionProbeBlending, CullBatchesHoldSixteenProbesAtLeastAndNoMoreThanTheWorkers)
{
    // The count is the probes divided by 16, rounded up, then limited by the workers and never
    // below 1. 100 probes need 7 batches: 16 workers allow them, 4 workers cut them to 4. 1000
    // probes would need 63 and have 32 workers, yet the expected count is 16, so a further ceiling
    // applies there. Zero probes or zero workers still give one batch.
    struct Case
    {
        size_t probes;
        int workers, batches;
    } cases[] = {
        {0, 4, 1}, {1, 4, 1}, {16, 4, 1}, {17, 4, 2}, {100, 4, 4}, {100, 16, 7}, {1000, 32, 16}, {50, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbeCullBatchCount(c.probes, c.workers), c.batches) << c.probes << " / " << c.workers;
}

// Forty probes can be split into up to three batches, so comparing the whole list also checks that
// joining the batch results keeps ascending index order.
TEST(ReflectionProbeBlending, CullingKeepsTheProbesInsideThePlanesInOrder)
{
    ProbeCullingSnapshot snapshot;
    std::vector<TestProbe> probes;
    // Each probe reaches 0.25 to either side. Probe 10 spans 9.75 to 10.25 and so crosses the
    // plane at 9.9, and probe 30 crosses the one at 30.1; both are kept. Probes 9 and 31 end at
    // 9.25 and start at 30.75, wholly outside.
    for (int i = 0; i < 40; ++i)
        probes.push_back({{float(i), 0, 0}, {0.25f, 0.25f, 0.25f}});
    Fill(snapshot, probes);
    // x >= 9.9 and x <= 30.1 (planes face inward).
    const Plane planes[2] = {Plane(1, 0, 0, -9.9f), Plane(-1, 0, 0, 30.1f)};
    // The output has room for every probe, since all of them could pass the planes.
    std::vector<int32_t> output(probes.size(), -1);
    int32_t count = -1;
    JobFence fence;
    ScheduleProbeCullJobs(fence, planes, 2, snapshot, output.data(), &count);
    // The jobs may still be writing until the fence is synced, so the count and the output are
    // read after this point, and the planes and snapshot must stay alive until then.
    SyncFence(fence);
    std::vector<int32_t> expected;
    for (int i = 10; i <= 30; ++i)
        expected.push_back(i);
    // This has to stop the test on a mismatch, because the next check uses the count as the end of
    // a range.
    ASSERT_EQ(count, int32_t(expected.size()));
    EXPECT_EQ(std::vector<int32_t>(output.begin(), output.begin() + count), expected);
    // No probes: nothing scheduled, none kept.
    ProbeCullingSnapshot empty;
    // Back to -1, so that the 0 expected below must have been written by the call itself.
    count = -1;
    ScheduleProbeCullJobs(fence, planes, 2, empty, output.data(), &count);
    SyncFence(fence);
    EXPECT_EQ(count, 0);
}

TEST(ReflectionProbeBlending, TheVisibleListCopiesRecordsAndFlagsTheSecondList)
{
    ProbeCullingSnapshot snapshot;
    Fill(snapshot, {{{0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {1, 1, 1}}, {{9, 0, 0}, {2, 2, 2}}});
    // The list follows the order of these indices, not the snapshot's: probe 2 comes first. 7 and
    // -1 match none of the three probes.
    const int32_t visibleIndices[] = {2, 0, 7, -1};
    // The flag is set by membership: visible probe 0 appears here and probe 2 does not. The 9
    // matches nothing and has no effect.
    const int32_t second[] = {0, 9};
    dynamic_array<VisibleProbeEntry> visible(kMemTempAlloc);
    BuildVisibleProbes(visible, snapshot, visibleIndices, 4, second, 2);
    ASSERT_EQ(visible.size(), 2u) << "indices outside the snapshot are skipped";
    EXPECT_EQ(visible[0].snapshotIndex, 2);
    EXPECT_EQ(visible[0].record.texture, TextureID(102));
    EXPECT_EQ(visible[0].box.m_Extent.x, 2.0f);
    EXPECT_EQ(visible[0].inSecondList, 0);
    EXPECT_EQ(visible[1].snapshotIndex, 0);
    EXPECT_EQ(visible[1].inSecondList, 1);
}

TEST(ReflectionProbeBlending, TheBlendFollowsImportanceOverlapAndDistance)
{
    const AABB node({0, 0, 0}, {1, 1, 1}); // volume 8
    struct Case
    {
        const char* what;
        std::vector<TestProbe> probes;
        // 0 turns probes off, 1 blends between probes, 2 also blends with the sky, and 3 is the
        // simple mode, which gives the first probe full weight even when a second one fills the
        // other slot.
        uint32_t usage;
        // Slots without a chosen probe hold the default, texture 7.
        TextureID slot0, slot1;
        // The factor is the share of slot 0. For differing importance it is that probe's overlap
        // over the node's volume: a probe at -1.5 spans -2.5 to -0.5, shares 0.5 * 2 * 2 = 2, and
        // gets 2 / 8. For equal importance, overlaps of 4 and 2 give 4 / 6. When the second lies
        // inside the first, its own share of 1 / 8 is taken off 1.
        float factor;
    } cases[] = {
        {"one probe covering half, blend with the sky", {{{1, 0, 0}, {1, 1, 1}}}, 2, 100, 7, 0.5f},
        {"one probe covering half, blend probes", {{{1, 0, 0}, {1, 1, 1}}}, 1, 100, 7, 1.0f},
        {"simple usage", {{{1, 0, 0}, {1, 1, 1}}, {{-1, 0, 0}, {1, 1, 1}}}, 3, 100, 101, 1.0f},
        {"a probe apart is never chosen, whatever its importance",
         {{{9, 0, 0}, {1, 1, 1}, 50}, {{1, 0, 0}, {1, 1, 1}}},
         1,
         101,
         7,
         1.0f},
        {"no probe meets the box", {{{9, 0, 0}, {1, 1, 1}}}, 1, 7, 7, 0.0f},
        {"higher importance first, weighed by its overlap",
         {{{1, 0, 0}, {1, 1, 1}, 1}, {{-1.5f, 0, 0}, {1, 1, 1}, 2}},
         1,
         101,
         100,
         2.0f / 8.0f},
        {"a small important probe over a big one: its own share",
         {{{0, 0, 0}, {5, 5, 5}, 1}, {{1.5f, 0, 0}, {1, 1, 1}, 3}},
         1,
         101,
         100,
         2.0f / 8.0f},
        {"equal importance: the larger overlap first, shared by overlap",
         {{{1.5f, 0, 0}, {1, 1, 1}}, {{-1, 0, 0}, {1, 1, 1}}},
         1,
         101,
         100,
         4.0f / 6.0f},
        {"equal importance and overlap: the nearer centre first",
         {{{-1.5f, 3, 0}, {1, 5, 1}}, {{1.5f, 0, 0}, {1, 1, 1}}},
         1,
         101,
         100,
         0.5f},
        {"the second inside the first",
         {{{0, 0, 0}, {5, 5, 5}}, {{0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}}},
         1,
         100,
         101,
         1.0f - 1.0f / 8.0f},
        {"usage off", {{{0, 0, 0}, {5, 5, 5}}}, 0, 7, 7, 0.0f},
    };
    for (const Case& c : cases)
    {
        const Blend blend = BlendFor(c.probes, node, c.usage);
        EXPECT_EQ(blend.data.slots[0].texture, c.slot0) << c.what;
        EXPECT_EQ(blend.data.slots[1].texture, c.slot1) << c.what;
        EXPECT_FLOAT_EQ(blend.data.blendFactor, c.factor) << c.what;
    }
}

TEST(ReflectionProbeBlending, BoxProjectionGrowsTheSlotsBoxOverTheNode)
{
    // The node spans 1 to 3 along x and sticks out of the probe's box, which ends at 2, so growing
    // the box has a visible effect.
    const AABB node({2, 0, 0}, {1, 1, 1});
    const Blend plain = BlendFor({{{0, 0, 0}, {2, 2, 2}}}, node, 1);
    EXPECT_EQ(plain.data.slots[0].boxExtents.x, 2.0f);
    EXPECT_EQ(plain.data.slots[0].boxProjection, 0.0f);
    const Blend projected = BlendFor({{{0, 0, 0}, {2, 2, 2}, 1, true}}, node, 1);
    EXPECT_EQ(projected.data.slots[0].boxProjection, 1.0f);
    // From -2 to 3 along x: centre 0.5, half extent 2.5; y and z keep the probe's.
    EXPECT_FLOAT_EQ(projected.data.slots[0].boxCenter.x, 0.5f);
    EXPECT_FLOAT_EQ(projected.data.slots[0].boxExtents.x, 2.5f);
    EXPECT_FLOAT_EQ(projected.data.slots[0].boxExtents.y, 2.0f);
    // Growing the box moves its centre to 0.5, but the probe's position must stay at 0.
    EXPECT_EQ(projected.data.slots[0].position.x, 0.0f);
}

TEST(ReflectionProbeBlending, TheIndirectLightingCaseFollowsLightmapsAndProbeUsage)
{
    constexpr uint16_t kNone = 0xFFFF;
    struct Case
    {
        // With usage 3 and no lightmap, bit 0 decides: context 1 gives case 4, context 2 gives
        // case 1.
        uint8_t context;
        uint32_t usage;
        uint16_t staticIndex, dynamicIndex;
        // The third and fifth rows differ in this value alone: 2 gives case 3, while 1 falls back
        // to the static lightmap's case 0.
        uint8_t lodFade;
        bool pass;
        int32_t expected;
    } cases[] = {
        {0, 1, kNone, 3, 0, false, 0},      // a dynamic lightmap first
        {3, 4, kNone, kNone, 0, false, 5},  // the proxy volume
        {2, 1, 5, kNone, 2, true, 3},       // probes with a static lightmap, cross-fading pass
        {2, 2, kNone, kNone, 2, true, 4},   // probes without a lightmap, cross-fading pass
        {2, 1, 5, kNone, 1, true, 0},       // no cross-fade: the static lightmap
        {1, 3, kNone, kNone, 0, false, 4},  // usage 3 with context bit 0
        {2, 3, kNone, kNone, 0, false, 1},  // usage 3 without bit 0
        {0, 1, kNone, kNone, 0, false, 1},  // no context bits
        {2, 1, 0xFFFE, 0xFFFE, 2, true, 4}, // 0xFFFE is none too
    };
    for (const Case& c : cases)
    {
        IndirectLightingInput input;
        input.contextFlags = c.context;
        input.lightProbeUsage = c.usage;
        input.staticLightmapIndex = c.staticIndex;
        input.dynamicLightmapIndex = c.dynamicIndex;
        input.lodFadeMode = c.lodFade;
        input.passFlag = c.pass;
        // The context is cast because a uint8_t would be streamed as a character, not a number.
        EXPECT_EQ(NodeIndirectLightingCase(input), c.expected)
            << int(c.context) << " " << c.usage << " " << c.staticIndex << " " << c.dynamicIndex;
    }
}
TEST(ReflectionProbeBlending, ARenderNodeBlendsByItsUsageBitsBoxAndAnchor)
{
    ProbeCullingSnapshot snapshot;
    // Probe 0 covers half of the node's box used below. Probe 1 has the higher importance but lies
    // far away, so overlap alone would never choose it.
    Fill(snapshot, {{{1, 0, 0}, {1, 1, 1}}, {{40, 0, 0}, {1, 1, 1}, 3}});
    const int32_t all[] = {0, 1};
    dynamic_array<VisibleProbeEntry> visible(kMemTempAlloc);
    BuildVisibleProbes(visible, snapshot, all, 2, nullptr, 0);
    struct Case
    {
        uint32_t usage;
        // -1 means no anchor, and the probe is then chosen by overlap. An index of 0 or more names
        // the probe to use, without regard to overlap.
        int16_t anchor;
        TextureID slot0;
        float factor;
    } cases[] = {
        {0, -1, 7, 0.0f},   // off: the default reflection
        {2, -1, 100, 0.5f}, // half covered, blended with the sky
        {1, -1, 100, 1.0f},
        {1, 1, 101, 1.0f}, // the anchor's own probe, far away
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        // Clears the usage bits before writing the new value, so the node's other flags keep their
        // defaults.
        node.rendererFlags = (node.rendererFlags & ~kRendererFlagsReflectionProbeUsageMask) |
                             (c.usage << kRendererFlagsReflectionProbeUsageShift);
        node.probeBlendBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        node.reflectionProbes[0] = c.anchor;
        node.reflectionProbes[1] = c.anchor >= 0 ? 3 : -1;
        ReflectionProbeBlendData data;
        GetProbeBlendData(snapshot, visible, all, 2, node, data);
        EXPECT_EQ(data.slots[0].texture, c.slot0) << c.usage << " " << c.anchor;
        EXPECT_FLOAT_EQ(data.blendFactor, c.factor) << c.usage << " " << c.anchor;
    }
}
} // namespace
