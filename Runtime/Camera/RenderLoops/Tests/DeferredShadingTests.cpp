/*
 * Checks the decisions behind deferred shading on hand-built data, without setting up a graphics
 * device. A mask of layers becomes a table of stencil bits, a queue of entries is split into
 * deferred ones and leftovers, and the entries are put in order by their keys. Further tests cover
 * the layout, clears and stencil values of the G-buffer, the light list, the depth decisions and
 * the screen quad. The stencil table links several of these: classification builds one, and the
 * stencil reference of an object reads one. Several tests walk a table of inputs with the expected
 * result in the same row.
 */
#include "Runtime/Camera/RenderLoops/DeferredShading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Camera/CulledLights.h"

namespace
{
// A stencil test as the device runs it: (ref & read) compared with (value & read).
bool StencilEqualPasses(const GfxStencilState& state, uint8_t reference, uint8_t value)
{
    // Only the read mask of the state matters here; its compare function is not consulted, so the
    // helper answers for an equality test whatever the state says.
    return (reference & state.readMask) == (value & state.readMask);
}

// Layers are visited from the lowest up and bits are handed out from 3 down to 0, so layers 0, 3,
// 8 and 9 get bits 3, 2, 1 and 0 and layer 31 comes too late.
TEST(DeferredLightLayers, FiveLightLayersTakeFourBitsInIncreasingOrder)
{
    const uint32_t mask = (1u << 0) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 31);
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(mask, table);
    EXPECT_EQ(table.layerMask, mask);
    // The count covers each layer of the mask, including the one without a bit, so a count above 4
    // tells that some layer could not be given one.
    EXPECT_EQ(table.layerCount, 5);
    EXPECT_EQ(table.bits[0], 3);
    EXPECT_EQ(table.bits[3], 2);
    EXPECT_EQ(table.bits[8], 1);
    // Bit 0 is a valid answer, which is why a layer without a bit reads -1 and not 0.
    EXPECT_EQ(table.bits[9], 0);
    EXPECT_EQ(table.bits[31], -1) << "the fifth layer has no bit";
    EXPECT_EQ(table.bits[1], -1) << "a layer outside the mask has no bit";
}

// The result is a mask of stencil bits, not of layers: a mask without layers 0 and 9 gives bit 3
// and bit 0, that is 0x09.
TEST(DeferredLightLayers, ExcludedBitsAreThoseOfTheLayersAMaskLeavesOut)
{
    LightLayerStencilTable table;
    // The same five layers as in the test above, so layer 31 is in the table's mask but has no bit
    // to exclude it by.
    BuildLightLayerStencilTable((1u << 0) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 31), table);
    struct Case
    {
        uint32_t lightMask;
        uint8_t excluded;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 0},                                  // all layers: nothing excluded
        {~(1u << 3), 1u << 2},                             // layer 3 has bit 2
        {~((1u << 0) | (1u << 9)), (1u << 3) | (1u << 0)}, // two layers
        {~(1u << 31), 0},                                  // the fifth layer cannot be excluded
        {~(1u << 5), 0},                                   // a layer nothing deferred is on
        {0u, 0x0F},                                        // every bit of the table
    };
    // The light mask is printed in hexadecimal on failure, which names the row.
    for (const Case& c : cases)
        EXPECT_EQ(GetExcludedLayerStencilBits(c.lightMask, table), c.excluded) << std::hex << c.lightMask;
}

// The mode is None whenever neither flag is set, even with 4 targets. Once either flag is set the
// device needs a fifth target: 5 is just enough and 4 gives TooFewTargets.
TEST(DeferredShadowMask, ModeFollowsTheFlagsAndTheTargetCount)
{
    struct Case
    {
        bool directional;
        bool local;
        int32_t targets;
        DeferredShadowMaskMode mode;
    };
    const Case cases[] = {
        {false, false, 8, DeferredShadowMaskMode::None},
        {true, false, 8, DeferredShadowMaskMode::InGBuffer},
        {false, true, 5, DeferredShadowMaskMode::InGBuffer},
        {true, true, 4, DeferredShadowMaskMode::TooFewTargets},
        {false, false, 4, DeferredShadowMaskMode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDeferredShadowMaskMode(c.directional, c.local, c.targets), c.mode) << c.targets;
}

// A queue of entries with their classification inputs.
struct Queue
{
    // The three vectors run in parallel: entry i is described by infos[i], and order holds indices
    // into both.
    std::vector<RenderQueueEntry> entries;
    std::vector<DeferredEntryInfo> infos;
    std::vector<uint32_t> order;

    // Returns a reference into infos, so a caller must finish changing one entry before adding the
    // next: a later Add may reallocate the vector and leave the reference dangling.
    DeferredEntryInfo& Add(float depth, int32_t layer)
    {
        RenderQueueEntry entry;
        entry.cameraDepth = depth;
        entries.push_back(entry);
        DeferredEntryInfo info;
        info.hasDeferredSubShader = true;
        info.layer = layer;
        // The box reaches one unit either side of the depth, so an entry at depth 10 spans z from
        // 9 to 11. The receiver tests count on these numbers.
        info.boundsMin = Vector3f(-1.0f, -1.0f, depth - 1.0f);
        info.boundsMax = Vector3f(1.0f, 1.0f, depth + 1.0f);
        infos.push_back(info);
        // The size before the push is the new entry's own index, so the order starts as 0, 1, 2
        // and so on.
        order.push_back(uint32_t(order.size()));
        return infos.back();
    }
    // The input holds raw pointers into this queue. The queue must outlive it, and no entry may be
    // added between this call and the classification.
    DeferredClassifyInput Input() const
    {
        DeferredClassifyInput input;
        input.entries = entries.data();
        input.infos = infos.data();
        input.order = order.data();
        input.count = entries.size();
        // Shadows end at 50, the limit that decides below which receivers count towards the
        // bounds.
        input.shadowDistance = 50.0f;
        return input;
    }
};

TEST(DeferredClassification, WithoutDeferredSubShadersEveryEntryIsLeftOver)
{
    Queue queue;
    // The reference returned by Add is used at once, before the next turn of the loop can move the
    // vector.
    for (int i = 0; i < 4; ++i)
        queue.Add(float(10 * i), i).hasDeferredSubShader = false;
    DeferredClassifyResult result(kMemTempAlloc);
    ClassifyDeferredEntries(queue.Input(), result);
    // The leftovers keep the order of the incoming queue.
    EXPECT_EQ(std::vector<uint32_t>(result.leftoverIndices.begin(), result.leftoverIndices.end()),
              (std::vector<uint32_t>{0, 1, 2, 3}));
    // The mark is kept apart from the leftover list: an entry can be left over without having been
    // sent forward.
    for (uint8_t bit : result.toForward)
        EXPECT_EQ(bit, 0u) << "no deferred sub-shader: not marked as sent forward";
    // With nothing deferred no layer is collected, so the stencil table built from that mask is
    // empty too.
    EXPECT_EQ(result.deferredLayerMask, 0u);
    EXPECT_EQ(result.lightLayerStencil.layerCount, 0);
    EXPECT_FALSE(result.hasReceivers);
}

// With too few targets an object goes forward if it has any lightmap, baked or real-time, while
// baked probes alone do not send it. With no shadow mask but a mixed main light, a baked lightmap
// or baked probes send it and a real-time lightmap does not. With the shadow mask in the G-buffer
// it stays deferred.
TEST(DeferredClassification, LightmappedObjectsGoForwardWhenTheShadowMaskDoesNotFit)
{
    struct Case
    {
        DeferredShadowMaskMode mode;
        bool mainMixed;
        bool baked;
        bool realtimeLightmap;
        ObjectProbeMode probes;
        bool forward;
    };
    const Case cases[] = {
        {DeferredShadowMaskMode::TooFewTargets, false, true, false, ObjectProbeMode::None, true},
        {DeferredShadowMaskMode::TooFewTargets, false, false, true, ObjectProbeMode::None, true},
        {DeferredShadowMaskMode::TooFewTargets, false, false, false, ObjectProbeMode::BakedProbes, false},
        {DeferredShadowMaskMode::InGBuffer, false, true, false, ObjectProbeMode::None, false},
        {DeferredShadowMaskMode::None, true, true, false, ObjectProbeMode::None, true},
        {DeferredShadowMaskMode::None, true, false, false, ObjectProbeMode::BakedProbes, true},
        {DeferredShadowMaskMode::None, true, false, true, ObjectProbeMode::AmbientOnly, false},
        {DeferredShadowMaskMode::None, false, true, false, ObjectProbeMode::BakedProbes, false},
    };
    for (const Case& c : cases)
    {
        Queue queue;
        // The entry at index 0 is the control: it has no lightmap and must stay deferred in each
        // row, whatever happens to its neighbour.
        queue.Add(5.0f, 2);
        // Taken after the first Add, so the reference stays valid for the assignments that follow.
        DeferredEntryInfo& info = queue.Add(6.0f, 4);
        info.hasBakedLightmap = c.baked;
        // This flag covers both kinds of lightmap, while hasBakedLightmap tells the baked kind
        // apart. A row with only a real-time lightmap sets this one alone.
        info.hasLightmap = c.baked || c.realtimeLightmap;
        info.probeMode = c.probes;
        info.receivesShadows = true;
        DeferredClassifyInput input = queue.Input();
        input.shadowMaskMode = c.mode;
        input.mainLightMixed = c.mainMixed;
        DeferredClassifyResult result(kMemTempAlloc);
        ClassifyDeferredEntries(input, result);
        SCOPED_TRACE(testing::Message() << int(c.mode) << c.mainMixed << c.baked << int(c.probes));
        // The marks are indexed by entry, so index 1 is the entry under test; the leftover list
        // below is checked by its length instead.
        EXPECT_EQ(result.toForward[1], c.forward ? 1u : 0u);
        EXPECT_EQ(result.toForward[0], 0u);
        EXPECT_EQ(result.leftoverIndices.size(), c.forward ? 1u : 0u);
        EXPECT_EQ(result.hasReceivers, c.forward) << "a receiver sent forward grows the receiver bounds";
        // An entry sent forward must not claim a stencil bit for its layer: the mask is 0x04 when
        // entry 1 leaves and 0x14 when it stays.
        EXPECT_EQ(result.deferredLayerMask, c.forward ? (1u << 2) : ((1u << 2) | (1u << 4)));
    }
}

// The bounds are the union of the boxes that receive shadows and start before the shadow distance.
// Here those are z 9 to 11 and z 49 to 55, which gives 9 to 55.
TEST(DeferredClassification, ReceiverBoundsTakeOnlyLeftoversInShadowRange)
{
    Queue queue;
    // Each reference in this test is used up before the next Add, which may invalidate it.
    DeferredEntryInfo& near = queue.Add(10.0f, 0);
    near.hasDeferredSubShader = false;
    near.receivesShadows = true;
    // Its centre is beyond the shadow distance but its bounds reach into it.
    DeferredEntryInfo& reaching = queue.Add(52.0f, 0);
    reaching.hasDeferredSubShader = false;
    reaching.receivesShadows = true;
    reaching.boundsMin = Vector3f(-1.0f, -1.0f, 49.0f);
    reaching.boundsMax = Vector3f(1.0f, 1.0f, 55.0f);
    // Its box starts at z 89, well past the limit of 50.
    DeferredEntryInfo& far = queue.Add(90.0f, 0);
    far.hasDeferredSubShader = false;
    far.receivesShadows = true;
    DeferredEntryInfo& notReceiving = queue.Add(20.0f, 0);
    notReceiving.hasDeferredSubShader = false;
    // The box is stretched sideways on purpose: its z range, 19 to 40, already lies inside the
    // expected bounds, so wrongly including it would show only in x and y.
    notReceiving.boundsMax = Vector3f(40.0f, 40.0f, 40.0f);

    DeferredClassifyResult result(kMemTempAlloc);
    ClassifyDeferredEntries(queue.Input(), result);
    // The bounds carry meaning only when there are receivers, so the test stops here if there are
    // none.
    ASSERT_TRUE(result.hasReceivers);
    EXPECT_EQ(result.receiverBoundsMin.z, 9.0f);
    EXPECT_EQ(result.receiverBoundsMax.z, 55.0f) << "the far receiver is left out";
    EXPECT_EQ(result.receiverBoundsMax.x, 1.0f) << "an object that receives no shadows is left out";
    // Growing pads the box by 0.01 on each side of z, turning 9 into 8.99 and 55 into 55.01. It
    // runs after classification, on the bounds found there.
    GrowDeferredReceiverBounds(result);
    EXPECT_FLOAT_EQ(result.receiverBoundsMin.z, 8.99f);
    EXPECT_FLOAT_EQ(result.receiverBoundsMax.z, 55.01f);
}

// A deferred layer enters the stencil table only if its bit is set in lightCullingMaskUnion. Of
// layers 1, 2, 3, 5, 7 and 9 the mask drops 2, and of the five left layer 9 is the last and finds
// no free bit.
TEST(DeferredClassification, TheLayerTableIsTheDeferredLayersSomeLightLeavesOut)
{
    Queue queue;
    for (int32_t layer : {1, 2, 3, 5, 7, 9})
        queue.Add(1.0f, layer);
    DeferredClassifyInput input = queue.Input();
    input.lightCullingMaskUnion = ~(1u << 2);
    DeferredClassifyResult result(kMemTempAlloc);
    ClassifyDeferredEntries(input, result);
    EXPECT_EQ(result.lightLayerStencil.layerCount, 5);
    EXPECT_EQ(result.lightLayerStencil.bits[1], 3);
    EXPECT_EQ(result.lightLayerStencil.bits[2], -1) << "no light leaves layer 2 out";
    EXPECT_EQ(result.lightLayerStencil.bits[3], 2);
    EXPECT_EQ(result.lightLayerStencil.bits[5], 1);
    EXPECT_EQ(result.lightLayerStencil.bits[7], 0);
    EXPECT_EQ(result.lightLayerStencil.bits[9], -1);
}

// The depth is the smallest signed distance along the view axis from the camera to the box.
// Looking along +z from z = -10 the face at -1 is nearest, at 9; looking the other way the face at
// 1 gives -11, and a box behind the camera keeps its negative value.
TEST(DeferredClassification, NearestDepthOfABoxFollowsTheViewAxis)
{
    const Vector3f camera(0.0f, 0.0f, -10.0f);
    EXPECT_FLOAT_EQ(
        DeferredBoundsNearestDepth(Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(0, 0, 1), camera), 9.0f);
    EXPECT_FLOAT_EQ(
        DeferredBoundsNearestDepth(Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(0, 0, -1), camera),
        -11.0f);
}

// Entries and keys for the order.
struct SortCase
{
    // In each row a is the entry expected to come first, and ka and kb are the keys that go with a
    // and b.
    RenderQueueEntry a;
    ForwardEntrySortKey ka;
    RenderQueueEntry b;
    ForwardEntrySortKey kb;
    const char* why;
};

// The comparator works on indices into the arrays of the input, so the pair is laid out as entries
// 0 and 1 and the question becomes whether 0 precedes 1.
bool Less(const SortCase& c, bool distanceSort = true)
{
    const RenderQueueEntry entries[2] = {c.a, c.b};
    const ForwardEntrySortKey keys[2] = {c.ka, c.kb};
    DeferredSortInput input{entries, keys, distanceSort};
    return DeferredEntryLess{&input}(0, 1);
}

// The keys are tried in this order: sorting value, render queue, coarse distance, the static batch
// keys, lightmaps, material, instancing key and exact distance. The last two sort larger values
// first.
TEST(DeferredSort, TheFirstDifferingKeyDecides)
{
    auto entry =
        [](uint32_t sortingValue, int16_t queue, float distance, uint32_t material, uint32_t instancing)
    {
        RenderQueueEntry e;
        e.sortingValue = sortingValue;
        e.renderQueue = queue;
        e.sortDistance = distance;
        e.materialSortKey = material;
        e.instancingKey = instancing;
        return e;
    };
    auto key = [](int32_t batch, uint16_t firstSubMesh, uint32_t lightmaps)
    {
        ForwardEntrySortKey k;
        k.staticBatchIndex = batch;
        k.staticBatchFirstSubMesh = firstSubMesh;
        k.lightmapIndices = lightmaps;
        return k;
    };
    // Where possible the keys that come later favour b, so a wins only if the named key is tried
    // first. In the first row a has sorting value 1 against 2 although its queue, material and
    // lightmaps are larger. Distances 1.0 and 1.5 share a coarse bucket, while 1.0 and 1000 do
    // not.
    const SortCase cases[] = {
        {entry(1, 3000, 0, 9, 0), key(-1, 0, 9), entry(2, 2000, 0, 0, 0), key(-1, 0, 0), "sorting value"},
        {entry(0, 1000, -1, 9, 0), key(-1, 0, 9), entry(0, 2000, 0, 0, 0), key(-1, 0, 0), "render queue"},
        {entry(0, 2000, 1.0f, 9, 0), key(-1, 0, 9), entry(0, 2000, 1000.0f, 0, 0), key(-1, 0, 0), "distance"},
        {entry(0, 2000, 1.0f, 1, 0), key(7, 0, 9), entry(0, 2000, 1.5f, 2, 0), key(3, 0, 0),
         "batched material"},
        {entry(0, 2000, 1.0f, 1, 0), key(3, 0, 9), entry(0, 2000, 1.0f, 1, 0), key(7, 0, 0), "batch"},
        {entry(0, 2000, 1.0f, 1, 0), key(3, 1, 9), entry(0, 2000, 1.0f, 1, 0), key(3, 2, 0),
         "first sub-mesh"},
        {entry(0, 2000, 1.0f, 9, 0), key(3, 1, 9), entry(0, 2000, 1.0f, 1, 0), key(-1, 0, 0),
         "batched first"},
        {entry(0, 2000, 1.0f, 9, 0), key(-1, 0, 1), entry(0, 2000, 1.0f, 1, 0), key(-1, 0, 2), "lightmaps"},
        {entry(0, 2000, 1.0f, 1, 0), key(-1, 0, 1), entry(0, 2000, 1.0f, 2, 0), key(-1, 0, 1), "material"},
        {entry(0, 2000, 1.0f, 1, 5), key(-1, 0, 1), entry(0, 2000, 1.0f, 1, 4), key(-1, 0, 1),
         "instancing desc"},
        {entry(0, 2000, 1.5f, 1, 5), key(-1, 0, 1), entry(0, 2000, 1.0f, 1, 5), key(-1, 0, 1),
         "distance desc"},
    };
    for (const SortCase& c : cases)
    {
        EXPECT_TRUE(Less(c)) << c.why;
        // The reverse question must be answered with no, as a strict ordering requires; a
        // comparator that said yes to both would pass the first check alone.
        SortCase swapped{c.b, c.kb, c.a, c.ka, c.why};
        EXPECT_FALSE(Less(swapped)) << c.why << " (swapped)";
    }
    // Without distance sorting the coarse buckets no longer come first.
    const SortCase bucket{entry(0, 2000, 1000.0f, 1, 0), key(-1, 0, 0), entry(0, 2000, 1.0f, 2, 0),
                          key(-1, 0, 0), "material over distance"};
    // Distances 1000 and 1 fall in different buckets, so b comes first although its material key
    // is larger.
    EXPECT_FALSE(Less(bucket, true));
    EXPECT_TRUE(Less(bucket, false));
}

// The key ranges are small, so entries with equal keys can occur. Their order must not depend on
// where the shuffle placed them, or the results would differ between seeds.
TEST(DeferredSort, AShuffledQueueComesOutInTheSameOrderAtEverySeed)
{
    // The standard fixes the sequence of this generator for a given seed, so the queue is the same
    // on each platform.
    std::mt19937 random(7);
    const size_t count = 300;
    std::vector<RenderQueueEntry> entries(count);
    std::vector<ForwardEntrySortKey> keys(count);
    for (size_t i = 0; i < count; ++i)
    {
        entries[i].renderQueue = int16_t(2000 + random() % 3);
        entries[i].materialSortKey = random() % 5;
        entries[i].sortDistance = -float(random() % 50);
        // About a quarter of the entries belong to one of three static batches; -1 marks the rest
        // as unbatched.
        keys[i].staticBatchIndex = random() % 4 == 0 ? int32_t(random() % 3) : -1;
        keys[i].lightmapIndices = random() % 2;
    }
    // Sorting moves only the indices. The entries and keys stay in place, so one input serves all
    // the sorts below.
    const DeferredSortInput input{entries.data(), keys.data(), true};
    std::vector<uint32_t> first(count);
    std::iota(first.begin(), first.end(), 0u);
    SortDeferredOrder(input, first.data(), count);
    // Checked with the comparator itself, which makes the first result a valid reference for the
    // shuffled runs.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), DeferredEntryLess{&input}));
    for (uint32_t seed : {1u, 2u, 3u})
    {
        std::vector<uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        SortDeferredOrder(input, order.data(), count);
        EXPECT_EQ(order, first) << seed;
    }
}

// There are four targets, and a fifth only when the shadow mask is in the G-buffer. TooFewTargets
// therefore yields four, like None.
TEST(DeferredGBuffer, TargetsFollowTheirTable)
{
    struct Case
    {
        bool hdr;
        DeferredShadowMaskMode mask;
        bool wide;
        int32_t targets;
        bool cameraIsLightBuffer;
        int32_t format2;
    };
    const Case cases[] = {
        {false, DeferredShadowMaskMode::None, true, 4, false, 8},
        {false, DeferredShadowMaskMode::None, false, 4, false, 0},
        {true, DeferredShadowMaskMode::None, true, 4, true, 8},
        {false, DeferredShadowMaskMode::InGBuffer, true, 5, false, 8},
        {false, DeferredShadowMaskMode::TooFewTargets, true, 4, false, 8},
    };
    for (const Case& c : cases)
    {
        int32_t existing = 0;
        for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        {
            const DeferredGBufferTargetDesc desc = DeferredGBufferTarget(i, c.hdr, c.mask, c.wide);
            existing += desc.exists ? 1 : 0;
            if (desc.exists)
            {
                // The types run 10 to 13 for the first four targets, but the fifth has 16 and does
                // not continue the sequence.
                EXPECT_EQ(desc.builtinType, i == 4 ? 16 : 10 + i);
            }
        }
        EXPECT_EQ(existing, c.targets) << "no target 4 without a shadow mask in the G-buffer";
        // With HDR the light is gathered straight in the camera's target, so target 3 is not a
        // buffer of its own.
        EXPECT_EQ(DeferredGBufferTarget(3, c.hdr, c.mask, c.wide).isCameraTarget, c.cameraIsLightBuffer);
        EXPECT_EQ(DeferredGBufferTarget(2, c.hdr, c.mask, c.wide).colorFormat, c.format2);
        EXPECT_EQ(DeferredGBufferTarget(3, c.hdr, c.mask, c.wide).colorFormat, c.format2);
        EXPECT_EQ(DeferredGBufferTarget(0, c.hdr, c.mask, c.wide).readWrite, 0);
        EXPECT_EQ(DeferredGBufferTarget(2, c.hdr, c.mask, c.wide).readWrite, 1);
    }
    // An index past the last target is answered with a description that does not exist, even when
    // the shadow mask is present.
    EXPECT_FALSE(DeferredGBufferTarget(5, false, DeferredShadowMaskMode::InGBuffer, true).exists);
    // The shadow mask adds 4 bytes, from 16 to 20. With HDR target 3 belongs to the camera and is
    // not counted, which brings 16 down to 12.
    EXPECT_EQ(DeferredGBufferBytesPerPixel(false, DeferredShadowMaskMode::None), 16);
    EXPECT_EQ(DeferredGBufferBytesPerPixel(true, DeferredShadowMaskMode::None), 12);
    EXPECT_EQ(DeferredGBufferBytesPerPixel(false, DeferredShadowMaskMode::InGBuffer), 20);
}

TEST(DeferredGBuffer, ClearFlagsFourClearColourOnly)
{
    const DeferredGBufferClear colourOnly = DeferredGBufferClearFor(kCameraClearNothingButColor);
    EXPECT_EQ(colourOnly.clearFlags, 1u);
    EXPECT_EQ(colourOnly.targetFlags, 1u | 4u);
    // These three values lead to the same full clear: the clear flags are 1, 2 and 4 together, and
    // the target flags gain 8 over the colour-only case.
    for (int32_t flags : {1, 2, 3})
    {
        const DeferredGBufferClear all = DeferredGBufferClearFor(flags);
        EXPECT_EQ(all.clearFlags, 7u) << flags;
        EXPECT_EQ(all.targetFlags, 1u | 12u) << flags;
    }
}

// The reference is 0x80 for an object, plus 0x40 unless it has a baked lightmap or baked probes,
// plus the bit of its light layer, plus the bits passed in from outside.
TEST(DeferredGBuffer, StencilReferenceMarksObjectLightmappingAndLayer)
{
    LightLayerStencilTable table;
    // Layers 1, 2, 3 and 4 get bits 3, 2, 1 and 0, so layer 1 adds 0x08 and layer 4 adds 0x01,
    // while layer 6 is the fifth and adds nothing.
    BuildLightLayerStencilTable((1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6), table);
    struct Case
    {
        bool baked;
        ObjectProbeMode probes;
        int32_t layer;
        uint8_t global;
        uint8_t ref;
    };
    const Case cases[] = {
        {false, ObjectProbeMode::AmbientOnly, 1, 0, 0x80 | 0x40 | 0x08},
        {true, ObjectProbeMode::AmbientOnly, 2, 0, 0x80 | 0x04},
        {false, ObjectProbeMode::BakedProbes, 4, 0, 0x80 | 0x01},
        {false, ObjectProbeMode::None, 6, 0, 0x80 | 0x40}, // beyond the fourth light layer
        {false, ObjectProbeMode::None, 0, 0x20, 0x80 | 0x40 | 0x20},
        {false, ObjectProbeMode::None, 40, 0, 0x80 | 0x40}, // a layer out of range gets no bit
    };
    for (const Case& c : cases)
    {
        DeferredEntryInfo info;
        info.hasBakedLightmap = c.baked;
        info.probeMode = c.probes;
        info.layer = c.layer;
        EXPECT_EQ(DeferredGBufferStencilRef(info, table, c.global), c.ref) << c.layer;
    }
    const GfxStencilState state = DeferredGBufferStencilState();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.readMask, 0xFF);
    // 0xCF leaves out 0x30, so the 0x20 that a reference may carry is not stored: 0xE0 in the
    // table above leaves 0xC0 in the buffer.
    EXPECT_EQ(state.writeMask, 0xCF) << "the pre-pass bit is not written by objects";
    EXPECT_EQ(state.func, 8);
    // Both faces use the same function and pass operation, so an object marks its pixels whichever
    // way its triangles wind.
    EXPECT_EQ(state.backFunc, 8);
    EXPECT_EQ(state.passOp, 2);
    EXPECT_EQ(state.backPassOp, 2);
    EXPECT_EQ(state.zFailOp, 0);
    EXPECT_EQ(state.failOp, 0);
}

TEST(DeferredLightList, VisibleLightsInRecordOrderWithTheMainLightLast)
{
    CulledLights lights;
    for (bool visible : {true, true, false, true})
    {
        CulledLight light;
        light.visible = visible;
        lights.lights.push_back(light);
    }
    dynamic_array<uint32_t> order(kMemTempAlloc);
    // Starts at a value that neither call returns, so both 0 and -1 prove that the function wrote
    // its result.
    int32_t main = -2;
    lights.hasMainLight = true;
    BuildDeferredLightList(lights, order, main);
    // With a main light, record 0 is reported through the index and left out of the list, so it is
    // not drawn twice.
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.end()), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(main, 0);
    lights.hasMainLight = false;
    // The same array is passed again without being cleared, so the function has to replace the old
    // contents and not append to them.
    BuildDeferredLightList(lights, order, main);
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.end()), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(main, -1);
}

TEST(DeferredDepth, LeftoverDepthAndTheDepthCopyDecisions)
{
    // Nothing is drawn unless the first argument is true; after that either the depth bit of the
    // mode or the third argument is enough. The depth-normals bit alone is not.
    EXPECT_FALSE(DeferredDrawsLeftoverDepth(false, kDepthTextureModeDepth, true));
    EXPECT_TRUE(DeferredDrawsLeftoverDepth(true, kDepthTextureModeDepth, false));
    EXPECT_TRUE(DeferredDrawsLeftoverDepth(true, 0, true));
    EXPECT_FALSE(DeferredDrawsLeftoverDepth(true, kDepthTextureModeDepthNormals, false));

    DeferredEntryInfo receiver;
    receiver.receivesShadows = true;
    receiver.hasShadowCaster = true;
    // A copy that differs in one field, so the caster flag alone explains the different answers.
    DeferredEntryInfo noCaster = receiver;
    noCaster.hasShadowCaster = false;
    // Without a depth texture mode an object without a shadow caster is skipped; when a depth
    // texture is asked for it is drawn all the same.
    EXPECT_TRUE(DeferredLeftoverDrawsDepth(0, receiver));
    EXPECT_FALSE(DeferredLeftoverDrawsDepth(0, noCaster));
    EXPECT_TRUE(DeferredLeftoverDrawsDepth(kDepthTextureModeDepth, noCaster));

    EXPECT_TRUE(DeferredNeedsDepthCopy(11));
    EXPECT_TRUE(DeferredNeedsDepthCopy(17));
    EXPECT_FALSE(DeferredNeedsDepthCopy(8));
    EXPECT_FALSE(DeferredNeedsDepthCopy(16));
}

// The rectangle is x, y, width and height, and the corners go from the origin corner up, across
// and down. The values are sums of quarters, which a float holds exactly, so they can be compared
// without a tolerance.
TEST(DeferredScreenQuad, CornersGoRoundTheRectangle)
{
    const float rect[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    float corners[4][2];
    DeferredScreenQuadCorners(rect, corners);
    const float expected[4][2] = {{0.25f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i][0], expected[i][0]) << i;
        EXPECT_EQ(corners[i][1], expected[i][1]) << i;
    }
}

// The rays come in the same order as the quad's corners, so ray i belongs to corner i.
TEST(DeferredScreenQuad, RaysAreTheCornersAtTheGivenDistance)
{
    const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Vector3f rays[4];
    // 90 degrees vertically, twice as wide as high.
    Matrix4x4f perspective;
    Matrix4x4SetPerspective(perspective, 90.0f, 2.0f, 0.3f, 100.0f);
    ASSERT_TRUE(DeferredScreenQuadRays(perspective, full, 3.0f, rays));
    // At 90 degrees half the height equals the distance, so y is 3 at distance 3, and the aspect
    // of 2 makes x 6.
    const Vector3f expected[4] = {{-6, -3, 3}, {-6, 3, 3}, {6, 3, 3}, {6, -3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rays[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(rays[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(rays[i].z, expected[i].z, 1e-4f) << i;
    }
    // An orthographic camera's points keep their place across the screen at any depth.
    Matrix4x4f ortho;
    Matrix4x4SetOrtho(ortho, -4.0f, 4.0f, -2.0f, 2.0f, 0.1f, 50.0f);
    // The rectangle covers the quarter from the middle of the screen to its far corner, so x runs
    // from 0 to 4 and y from 0 to 2, whatever the distance.
    const float quarter[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(DeferredScreenQuadRays(ortho, quarter, 10.0f, rays));
    EXPECT_NEAR(rays[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(rays[2].x, 4.0f, 1e-4f);
    EXPECT_NEAR(rays[2].y, 2.0f, 1e-4f);
    EXPECT_NEAR(rays[2].z, 10.0f, 1e-4f);
    // A singular projection gives no rays.
    Matrix4x4f zero;
    Matrix4x4fSetScale(zero, Vector3f(0, 0, 0));
    EXPECT_FALSE(DeferredScreenQuadRays(zero, full, 1.0f, rays));
    // The array still held the orthographic rays, so a zero here shows that the failing call
    // cleared it.
    EXPECT_EQ(rays[0], Vector3f(0, 0, 0));
}

TEST(DeferredStencil, TheGBufferMarksPassTheTestsOfTheirOwnKind)
{
    // A pixel written with a reference keeps the bits of the write mask.
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(1u << 3, table);
    DeferredEntryInfo info;
    info.layer = 3;
    // The reference and the write mask are combined as the device would do it on a pass. The
    // operands are promoted to int, hence the cast back.
    const uint8_t written =
        uint8_t(DeferredGBufferStencilRef(info, table, 0) & DeferredGBufferStencilState().writeMask);
    GfxStencilState deferredOnly;
    // Reading only the object bit makes the test ignore the layer and lightmapping bits that share
    // the same byte.
    deferredOnly.readMask = kDeferredStencilObject;
    EXPECT_TRUE(StencilEqualPasses(deferredOnly, kDeferredStencilObject, written));
    EXPECT_FALSE(StencilEqualPasses(deferredOnly, kDeferredStencilObject, 0)) << "the background";
}
} // namespace
