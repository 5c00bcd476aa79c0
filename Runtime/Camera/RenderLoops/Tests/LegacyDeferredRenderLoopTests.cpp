// The legacy deferred lighting loop's rules over plain entries and a recording light host: the queue's
// order, the base pass's leftovers, receivers and stencil references, the targets' clears, and the
// light pass's order, light buffer, fake light buffer and per-light stencil.
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/Tests/DeferredQueueFixture.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// --- order -----------------------------------------------------------------------------------------

struct OrderCase
{
    // Printed with a failing expectation, since one loop runs over all rows and the line number
    // alone would not tell which rule broke.
    const char* name;
    // a is compared as index 0 and b as index 1; ka and kb are their extra keys at the same
    // indices.
    RenderQueueEntry a, b;
    ForwardEntrySortKey ka, kb;
    bool distanceSort;
    // The expected answer to "is a less than b". A false row still says something: with a and b
    // differing in a deciding key, b has to win.
    bool aFirst;
};

// Fills only the keys the order reads from the queue entry; everything else keeps its default, so
// two entries built alike tie and the extra sort keys decide.
RenderQueueEntry Entry(uint32_t sortingValue, int16_t queue, float distance, uint32_t material,
                       uint32_t instancing = 0)
{
    RenderQueueEntry e;
    e.sortingValue = sortingValue;
    e.renderQueue = queue;
    e.sortDistance = distance;
    e.materialSortKey = material;
    e.instancingKey = instancing;
    return e;
}

// A key with a static batch. The lightmap word and node order stay at their defaults, so between
// two batched entries only the batch fields can differ.
ForwardEntrySortKey Batched(int32_t id, uint16_t first)
{
    ForwardEntrySortKey k;
    k.staticBatchIndex = id;
    k.staticBatchFirstSubMesh = first;
    return k;
}

// A key without a static batch: the batch index keeps its default, which the order treats as
// unbatched, as the rows mixing Batched and Lightmapped keys show.
ForwardEntrySortKey Lightmapped(uint32_t word, uint16_t batchOrder = 0)
{
    ForwardEntrySortKey k;
    k.lightmapIndices = word;
    k.nodeOrder = batchOrder;
    return k;
}

TEST(LegacyDeferredOrder, TheFirstDifferingKeyDecides)
{
    // Many rows set a lower-ranked key against the expected result, so a skipped key flips the
    // answer. In the queue row, 1000 against 2000 puts a first although distance (9 against 1) and
    // material (9 against 1) both favour b. Distance counts in two places with opposite
    // directions: with distance sort on, the nearer 1.0 precedes 100.0 ahead of the material; as a
    // late tie-breaker the farther 2.0 precedes 1.5. When both are batched, the first sub-mesh is
    // the last key looked at, so instancing 0 against 7 is not consulted.
    const OrderCase cases[] = {
        {"sorting value", Entry(1, 2000, 5, 9), Entry(2, 1000, 1, 1), {}, {}, true, true},
        {"queue", Entry(1, 1000, 9, 9), Entry(1, 2000, 1, 1), {}, {}, true, true},
        {"distance's top bits with distance sort",
         Entry(1, 2000, 1.0f, 9),
         Entry(1, 2000, 100.0f, 1),
         {},
         {},
         true,
         true},
        {"no distance part without distance sort",
         Entry(1, 2000, 1.0f, 9),
         Entry(1, 2000, 100.0f, 1),
         {},
         {},
         false,
         false},
        {"both batched: material", Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 2), Batched(5, 9), Batched(1, 0),
         false, true},
        {"both batched: batch", Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 1), Batched(1, 9), Batched(5, 0),
         false, true},
        {"both batched: first sub-mesh ends it", Entry(1, 2000, 1, 1, 0), Entry(1, 2000, 1, 1, 7),
         Batched(1, 0), Batched(1, 3), false, true},
        {"a batched node first", Entry(1, 2000, 1, 9), Entry(1, 2000, 1, 1), Batched(1, 0), Lightmapped(0),
         false, true},
        {"an unbatched node after", Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 9), Lightmapped(0), Batched(1, 0),
         false, false},
        {"lightmap word before material", Entry(1, 2000, 1, 9), Entry(1, 2000, 1, 1), Lightmapped(1),
         Lightmapped(2), false, true},
        {"material", Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 2), Lightmapped(1), Lightmapped(1), false, true},
        {"instancing key descending", Entry(1, 2000, 1, 1, 9), Entry(1, 2000, 1, 1, 3), {}, {}, false, true},
        {"distance descending", Entry(1, 2000, 2.0f, 1), Entry(1, 2000, 1.5f, 1), {}, {}, false, true},
        {"batch order descending", Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 1), Lightmapped(0, 3),
         Lightmapped(0, 1), false, true},
    };
    for (const OrderCase& c : cases)
    {
        // Entries and keys are parallel arrays: the comparison takes two indices and reads both
        // arrays at each, so they must have the same length and order.
        const RenderQueueEntry entries[2] = {c.a, c.b};
        const ForwardEntrySortKey keys[2] = {c.ka, c.kb};
        DeferredSortInput input;
        input.entries = entries;
        input.keys = keys;
        input.distanceSort = c.distanceSort;
        EXPECT_EQ(LegacyDeferredLess(input, 0, 1), c.aFirst) << c.name;
        // A sort needs an asymmetric comparison. If both directions answered true for one pair,
        // the sorted order would be meaningless, so each row is also asked in reverse.
        EXPECT_FALSE(LegacyDeferredLess(input, 0, 1) && LegacyDeferredLess(input, 1, 0)) << c.name;
    }
}

TEST(LegacyDeferredOrder, TheDistancePartFollowsTheSortModeAndHiddenSurfaceRemoval)
{
    // The first argument decides alone when it is 1 or 2: 1 keeps the distance part even with
    // hidden surface removal, 2 drops it even without. Only 0 follows the second argument, and
    // then inverted: with removal on, the distance part is left out.
    EXPECT_TRUE(LegacyDeferredDistanceSort(1, true));
    EXPECT_TRUE(LegacyDeferredDistanceSort(0, false));
    EXPECT_FALSE(LegacyDeferredDistanceSort(0, true));
    EXPECT_FALSE(LegacyDeferredDistanceSort(2, false));
}

TEST(LegacyDeferredOrder, SortingKeepsEqualEntriesInTheirOrder)
{
    // Entries 0 and 2 are identical in every key. Entry 3 wins by its queue of 1000 despite the
    // largest material key, entry 1 follows by material 1, and the tied pair keeps its incoming
    // order, giving 3, 1, 0, 2.
    const RenderQueueEntry entries[4] = {Entry(1, 2000, 1, 2), Entry(1, 2000, 1, 1), Entry(1, 2000, 1, 2),
                                         Entry(1, 1000, 1, 5)};
    const ForwardEntrySortKey keys[4] = {};
    // The sort permutes these indices and leaves the entries where they are, so the array must
    // start as a valid list of entry indices.
    uint32_t order[4] = {0, 1, 2, 3};
    DeferredSortInput input;
    input.entries = entries;
    input.keys = keys;
    input.distanceSort = false;
    SortLegacyDeferredOrder(input, order, 4);
    EXPECT_EQ(std::vector<uint32_t>(order, order + 4), (std::vector<uint32_t>{3, 1, 0, 2}));
}

// --- base pass -------------------------------------------------------------------------------------

class LegacyDeferredBaseTest : public ::testing::Test
{
protected:
    // An entry at depth 5 with bounds of half-size 1 around (0, 0, 5).
    void Add(bool legacySubShader, bool receives, float depth = 5.0f, int32_t layer = 0, bool baked = false)
    {
        // One entry and one info are pushed together, so index i means the same object in both
        // arrays; the classification gets a single count for the two.
        RenderQueueEntry entry;
        entry.cameraDepth = depth;
        entries.push_back(entry);
        DeferredEntryInfo info;
        info.hasDeferredSubShader = legacySubShader;
        info.receivesShadows = receives;
        info.layer = layer;
        info.hasBakedLightmap = baked;
        // A lightmapped object gets no probes, any other gets ambient probes only, so an info
        // never carries both kinds of baked light.
        info.probeMode = baked ? ObjectProbeMode::None : ObjectProbeMode::AmbientOnly;
        // The box moves with the depth: depth 5 spans z 4 to 6, depth 20 spans 19 to 21. The
        // receiver tests count on this half-size of 1.
        info.boundsMin = Vector3f(-1.0f, -1.0f, depth - 1.0f);
        info.boundsMax = Vector3f(1.0f, 1.0f, depth + 1.0f);
        infos.push_back(info);
    }
    void Run()
    {
        // The pointers are taken again on each run because Add can reallocate the arrays, and some
        // tests add an entry after a first run.
        input.entries = entries.data();
        input.infos = infos.data();
        input.count = entries.size();
        ClassifyLegacyDeferredEntries(input, result);
    }
    dynamic_array<RenderQueueEntry> entries{kMemTempAlloc};
    dynamic_array<DeferredEntryInfo> infos{kMemTempAlloc};
    LegacyDeferredBaseInput input;
    LegacyDeferredBaseResult result{kMemTempAlloc};
};

TEST_F(LegacyDeferredBaseTest, AQueueWithoutLegacySubShadersIsAllLeftovers)
{
    input.shadowDistance = 100.0f;
    Add(false, false);
    Add(false, false);
    Add(false, false);
    Run();
    EXPECT_EQ(std::vector<uint32_t>(result.classified.leftoverIndices.begin(),
                                    result.classified.leftoverIndices.end()),
              (std::vector<uint32_t>{0, 1, 2}));
    // A reference of 0 stands for an entry the legacy base pass does not draw; the frame tests'
    // host uses the same rule to list what was drawn.
    for (uint8_t ref : result.stencilRefs)
        EXPECT_EQ(ref, 0);
    EXPECT_FALSE(result.classified.hasReceivers);
}

TEST_F(LegacyDeferredBaseTest, OnlyLeftoverReceiversSetHasReceiversButEveryReceiverGrowsTheBounds)
{
    input.shadowDistance = 100.0f;
    Add(true, true, 5.0f);
    Run();
    // The only receiver has a legacy sub-shader, so the flag stays false, yet its box of z 4 to 6
    // is already in the bounds. The two results are independent: bounds that are not empty do not
    // imply hasReceivers.
    EXPECT_FALSE(result.classified.hasReceivers);
    EXPECT_FLOAT_EQ(result.classified.receiverBoundsMin.z, 4.0f);
    EXPECT_FLOAT_EQ(result.classified.receiverBoundsMax.z, 6.0f);

    // A leftover receiver spanning z 19 to 21 sets the flag. The bounds grow to the union, 4 to
    // 21, so the first entry still counts in them.
    Add(false, true, 20.0f);
    Run();
    EXPECT_TRUE(result.classified.hasReceivers);
    EXPECT_FLOAT_EQ(result.classified.receiverBoundsMin.z, 4.0f);
    EXPECT_FLOAT_EQ(result.classified.receiverBoundsMax.z, 21.0f);
}

TEST_F(LegacyDeferredBaseTest, AReceiverBeyondTheShadowDistanceIsNone)
{
    input.shadowDistance = 10.0f;
    // Depth 12 with a reach of 1 along the view axis: 11 > 10. Depth 10.5 reaches 9.5.
    Add(false, true, 12.0f);
    Run();
    EXPECT_FALSE(result.classified.hasReceivers);
    // The minimum is still plus infinity, the start value of an empty box: a receiver out of range
    // must not touch the bounds either, not just the flag.
    EXPECT_EQ(result.classified.receiverBoundsMin.x, __builtin_inff());
    // The centre lies beyond the distance of 10 but the near side at 9.5 does not, so the nearest
    // point of the box decides and not its centre.
    Add(false, true, 10.5f);
    Run();
    EXPECT_TRUE(result.classified.hasReceivers);
}

TEST_F(LegacyDeferredBaseTest, TheReferenceMarksObjectsLightmappingAndTheFirstFourExcludedLayers)
{
    // Five layers left out by some light (1, 2, 4, 6, 9): the first four get bits 3, 2, 1, 0.
    input.lightCullingMaskUnion = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 6) | (1u << 9);
    // With no device bits to mix in, the references can be compared exactly with the table below.
    input.deviceGlobalStencilBits = 0;
    struct Case
    {
        int32_t layer;
        bool baked;
        uint8_t ref;
    };
    // Bit 0x80 marks each object drawn here and 0x40 is added when it has no baked lightmap; the
    // low four bits name the excluded layer. Layer 1 without a lightmap gives 0x80 + 0x40 + 0x08 =
    // 0xC8, and layer 4 with one gives 0x80 + 0x02 = 0x82. Layer 9 comes fifth, when the bits are
    // used up, so it reads 0xC0, just like a layer that no light leaves out.
    const Case cases[] = {{1, false, 0xC8}, {2, false, 0xC4}, {4, true, 0x82},
                          {6, false, 0xC1}, {9, false, 0xC0}, {0, true, 0x80}};
    for (const Case& c : cases)
        Add(true, false, 5.0f, c.layer, c.baked);
    Run();
    // The count covers all five excluded layers although only four own a stencil bit, so it must
    // not be used as a number of bits.
    EXPECT_EQ(result.classified.lightLayerStencil.layerCount, 5);
    ASSERT_EQ(result.stencilRefs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(int(result.stencilRefs[i]), int(cases[i].ref)) << "layer " << cases[i].layer;
    EXPECT_TRUE(result.classified.leftoverIndices.empty());
}

TEST(LegacyDeferredTargets, ClearFlagsFourClearTheNormalsColourOnly)
{
    // Flags 4 gives a narrower clear and a different target mask; the other values checked, 1 to
    // 3, share one result.
    const DeferredGBufferClear colorOnly = LegacyDeferredNormalsSpecClear(4);
    EXPECT_EQ(colorOnly.clearFlags, 1u);
    EXPECT_EQ(colorOnly.targetFlags, 4u);
    for (int32_t flags : {1, 2, 3})
    {
        const DeferredGBufferClear all = LegacyDeferredNormalsSpecClear(flags);
        EXPECT_EQ(all.clearFlags, 7u) << flags;
        EXPECT_EQ(all.targetFlags, 12u) << flags;
    }
}

// --- light pass ------------------------------------------------------------------------------------

class RecordingLightHost final : public LegacyDeferredLightHost
{
public:
    // When this answers false, the light pass must stop before its first event, which leaves the
    // call list empty.
    bool HasLegacyDeferredMaterial() override { return material; }
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    // The request is logged before the result is returned, so a failed buffer still shows in the
    // list. The label also checks the colour: red of 1 reads as white, anything else as black, and
    // an alpha unlike red adds a suffix that would break the plain expectations.
    bool CreateLightBuffer(bool fake, const ColorRGBAf& clear) override
    {
        calls.push_back(std::string(fake ? "fake buffer " : "buffer ") +
                        (clear.r == 1.0f ? "white" : "black") + (clear.a == clear.r ? "" : " mixed alpha"));
        return buffers;
    }
    // Volume meshes are reported as present for each volume asked about, so no light in these
    // tests lacks one.
    bool HasVolumeMesh(DeferredLightVolume) override { return true; }
    void RenderLegacyDeferredLight(const DeferredLightDraw& draw) override
    {
        draws.push_back(draw);
        // The shadow index carries the number given to AddLight, which is how a light is told
        // apart in the expected lists.
        calls.push_back("light " + std::to_string(draw.light->shadowIndex) + (draw.mainLight ? " main" : ""));
    }
    bool material = true;
    bool buffers = true;
    std::vector<std::string> calls;
    // The draws are kept whole besides the text log, so that tests can look into the stencil plan
    // of each light.
    std::vector<DeferredLightDraw> draws;
};

class LegacyDeferredLightsTest : public ::testing::Test
{
protected:
    CulledLight& AddLight(LightType type, int32_t name, bool visible = true)
    {
        return AddTestLight(lights, type, name, visible);
    }
    bool Run()
    {
        input.lights = &lights;
        return RenderLegacyDeferredLights(input, host);
    }
    CulledLights lights;
    LegacyDeferredLightsInput input;
    RecordingLightHost host;
};

// A frame without lights still fires events 6 and 7 and still gets a buffer for the final pass.
// The run succeeds, and only the clear colour changes with hdr.
TEST_F(LegacyDeferredLightsTest, WithoutLightsTheFakeBufferIsWhiteForLDRAndBlackForHDR)
{
    EXPECT_TRUE(Run());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event 6", "fake buffer white", "event 7"}));
    host.calls.clear();
    input.hdr = true;
    EXPECT_TRUE(Run());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event 6", "fake buffer black", "event 7"}));
}

// The missing material is found before anything else happens: the visible light causes no event
// and no buffer, and the false result tells the caller that there is no light buffer to read.
TEST_F(LegacyDeferredLightsTest, WithoutTheMaterialNothingIsDrawnAndThereIsNoBuffer)
{
    AddLight(LightType::kPoint, 1);
    host.material = false;
    EXPECT_FALSE(Run());
    EXPECT_TRUE(host.calls.empty());
}

// Light 7 is first in the list but is held back as the main light until 8 and 10 are drawn.
// Invisible light 9 is skipped, and the buffer is made once, after event 6 and before the first
// draw.
TEST_F(LegacyDeferredLightsTest, TheBufferComesBeforeTheFirstLightAndTheMainLightIsLast)
{
    lights.hasMainLight = true;
    AddLight(LightType::kDirectional, 7);
    AddLight(LightType::kPoint, 8);
    AddLight(LightType::kPoint, 9, false);
    AddLight(LightType::kSpot, 10);
    EXPECT_TRUE(Run());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event 6", "buffer white", "light 8", "light 10",
                                                    "light 7 main", "event 7"}));
}

// After the real buffer fails, the fake one is tried, and here it fails too. The light is not
// drawn, yet event 7 still fires, so the two events stay paired even on failure.
TEST_F(LegacyDeferredLightsTest, ABufferThatCannotBeMadeEndsThePassWithoutOne)
{
    AddLight(LightType::kPoint, 1);
    host.buffers = false;
    EXPECT_FALSE(Run());
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"event 6", "buffer white", "fake buffer white", "event 7"}));
}

TEST_F(LegacyDeferredLightsTest, AMixedLightLightsOnlyPixelsWithBothUpperBits)
{
    CulledLight& mixed = AddLight(LightType::kPoint, 1);
    // Set before the second light is added, so the reference need not survive a growth of the
    // light list.
    mixed.bakeKind = LightBakeKind::kMixedSubtractive;
    AddLight(LightType::kPoint, 2);
    ASSERT_TRUE(Run());
    ASSERT_EQ(host.draws.size(), 2u);
    // 0xC0 is the base pass's mark for an object without a baked lightmap, while a lightmapped one
    // has 0x80. With both upper bits in the read mask, the lightmapped object does not match and
    // the mixed light is not added on top of its baked light.
    EXPECT_EQ(host.draws[0].plan.stencilRef, 0xC0);
    EXPECT_EQ(host.draws[0].plan.stencil.readMask & 0xC0, 0xC0);
    EXPECT_FALSE(host.draws[0].plan.twoPass);
    // A realtime light wholly between the planes: the pre-pass mark joins the reference.
    EXPECT_TRUE(host.draws[1].plan.twoPass);
    // The reference is 0x90: the object mark plus the pre-pass bit. Bit 0x40 is absent, so unlike
    // the mixed light this one does not ask for objects without a lightmap.
    EXPECT_EQ(host.draws[1].plan.stencilRef, 0x80 | 0x10);
}

TEST_F(LegacyDeferredLightsTest, AnExcludedLayerJoinsTheReadMask)
{
    // The table covers layers 3 and 5, but the light below leaves out only layer 5. That separates
    // the bits of the light's own excluded layers from all bits handed out.
    BuildLightLayerStencilTable((1u << 3) | (1u << 5), input.table);
    AddLight(LightType::kPoint, 1).cullingMask = ~(1u << 5);
    ASSERT_TRUE(Run());
    ASSERT_EQ(host.draws.size(), 1u);
    // Layer 5 holds bit 2 (layer 3 holds bit 3).
    EXPECT_EQ(host.draws[0].plan.stencil.readMask & 0x0F, 0x04);
    // The layer bit is in the read mask but zero in the reference, so a pixel of layer 5, marked
    // 0xC4, differs under the mask and is refused. Layer 3's 0xC8 differs only in a bit the mask
    // ignores and is still lit.
    EXPECT_EQ(host.draws[0].plan.stencilRef & 0x0F, 0);
}

// --- the whole frame -------------------------------------------------------------------------------

RenderTexture* FakeTexture(uintptr_t value)
{
    // The pointer is only an identity to compare; no texture stands behind it, so nothing run in
    // these tests may dereference it. Each source has its own value: 0x10 normals target, 0x20
    // depth copy, 0x30 depth normals, 0x40 base pass depth.
    return reinterpret_cast<RenderTexture*>(value);
}

// Stands in for the whole frame's host, light pass included. All passes write to one list, so the
// tests see the order across passes and not just within each.
class RecordingLoopHost final : public LegacyDeferredLoopHost
{
public:
    bool HasLegacyDeferredMaterial() override { return material; }
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    bool CreateLightBuffer(bool fake, const ColorRGBAf&) override
    {
        calls.push_back(fake ? "fake buffer" : "buffer");
        return true;
    }
    bool HasVolumeMesh(DeferredLightVolume) override { return true; }
    void RenderLegacyDeferredLight(const DeferredLightDraw& draw) override
    {
        calls.push_back("light " + std::to_string(draw.light->shadowIndex));
    }
    void SetFrameValues() override { calls.push_back("frame values"); }
    // Logs the call and keeps the clear before returning, so a refused target still appears as the
    // last step of the frame.
    bool SetupNormalsSpec(const DeferredGBufferClear& c) override
    {
        clear = c;
        calls.push_back("normals");
        return normals;
    }
    RenderTexture* NormalsSpecTexture() override { return FakeTexture(0x10); }
    void DrawBasePass(const LegacyDeferredQueue& queue) override
    {
        std::string drawn = "base";
        // Walks the entries in sorted order and names only those with a stencil reference, by node
        // index. A queue of leftovers alone therefore logs a bare "base".
        for (uint32_t index : queue.order)
            if (queue.base.stencilRefs[index] != 0)
                drawn += " " + std::to_string(queue.entries[index].nodeIndex);
        calls.push_back(drawn);
    }
    RenderTexture* RenderDeferredBasePassDepth(const LegacyDeferredQueue&) override
    {
        calls.push_back("base depth");
        return FakeTexture(0x40);
    }
    void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool all) override
    {
        calls.push_back("leftover depth " + std::to_string(leftovers.size()) + (all ? " all" : ""));
    }
    RenderTexture* CreateDeferredDepthTexture() override
    {
        calls.push_back("depth copy");
        return FakeTexture(0x20);
    }
    void SetLightPassTextures(RenderTexture* source, bool depth) override
    {
        // Only the base pass depth is named as a source; other textures passed here leave no trace
        // in the log.
        calls.push_back(std::string("light textures") + (depth ? " with depth" : "") +
                        (source == FakeTexture(0x40) ? " from base depth" : ""));
    }
    void ClearStencil() override { calls.push_back("clear stencil"); }
    void BeginFinalPass(bool hasLightBuffer) override
    {
        calls.push_back(hasLightBuffer ? "final target" : "final target, built-in light");
    }
    void DrawFinalPass(const LegacyDeferredQueue&) override { calls.push_back("final"); }
    RenderTexture* CombineDepthNormals() override
    {
        calls.push_back("depth normals");
        return FakeTexture(0x30);
    }
    void RestoreCameraTarget() override { calls.push_back("camera target"); }

    bool material = true;
    bool normals = true;
    DeferredGBufferClear clear;
    std::vector<std::string> calls;
};

class LegacyDeferredLoopTest : public DeferredQueueFixture
{
protected:
    // The pass type makes the shared queue fixture build its entries for the legacy base pass.
    LegacyDeferredLoopTest() : DeferredQueueFixture(ShaderPassType::PrePassBase) {}
    void SetUp() override
    {
        DeferredQueueFixture::SetUp();
        input.shaderLookup = &Lookup;
        // The lookup is a plain function without an object of its own, so the test passes itself
        // along as user data.
        input.shaderLookupUserData = this;
        input.lights = &lights;
    }
    bool Run() { return RenderLegacyDeferredLoop(*context, entries, leftovers, input, host, output); }

    RecordingLoopHost host;
    LegacyDeferredLoopInput input;
    DeferredLoopOutput output;
};

// Entry 0 has the legacy sub-shader and entry 1 does not. Entry 1's depth is drawn before the
// depth copy, so the copy is taken with both objects in place; its colour work is left to the
// caller through leftovers. The depth-normals texture is combined only after event 9, and the
// camera target is restored after that.
TEST_F(LegacyDeferredLoopTest, AFrameRunsItsPassesInOrder)
{
    AddEntry(true);
    AddEntry(false);
    lights.hasMainLight = true;
    AddLight(LightType::kDirectional, 7);
    AddLight(LightType::kPoint, 8);
    input.depthTextureMode = kDepthTextureModeDepth | kDepthTextureModeDepthNormals;
    // Adds the stencil clear between event 7 and the final target, once the lights have finished
    // reading the marks of the base pass.
    input.clearStencilAfterLighting = true;
    ASSERT_TRUE(Run());
    const std::vector<std::string> expected = {"frame values",  "normals",
                                               "event 4",       "base 0",
                                               "event 5",       "leftover depth 1 all",
                                               "depth copy",    "light textures with depth",
                                               "event 6",       "buffer",
                                               "light 8",       "light 7",
                                               "event 7",       "clear stencil",
                                               "final target",  "event 8",
                                               "final",         "event 9",
                                               "depth normals", "camera target"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(output.depthTexture, FakeTexture(0x20));
    EXPECT_TRUE(output.depthHasOwnBuffer);
    EXPECT_EQ(output.depthNormalsTexture, FakeTexture(0x30));
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 1u);
}

// The base pass still runs with nothing to draw, since its target is read later. On Metal the
// normals target's own texture serves as the depth texture, so there is no copy and no separate
// buffer, as depthHasOwnBuffer reports.
TEST_F(LegacyDeferredLoopTest, NoLegacySubShadersLeaveEverythingAndStillRunTheLightAndFinalPasses)
{
    AddEntry(false);
    AddEntry(false);
    input.deviceRenderer = int32_t(GfxDeviceRenderer::Metal);
    ASSERT_TRUE(Run());
    const std::vector<std::string> expected = {
        "frame values", "normals",     "event 4", "base",         "event 5", "light textures with depth",
        "event 6",      "fake buffer", "event 7", "final target", "event 8", "final",
        "event 9"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(leftovers.size(), 2u);
    EXPECT_EQ(output.depthTexture, FakeTexture(0x10)) << "the base pass's texture";
    EXPECT_FALSE(output.depthHasOwnBuffer);
}

// This device gets its depth from an extra base pass depth step instead of a copy. That texture is
// both the source for the light pass and the frame's depth output.
TEST_F(LegacyDeferredLoopTest, OpenGLES2TakesTheBasePassDepthWithItsOwnBuffer)
{
    AddEntry(true);
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    ASSERT_TRUE(Run());
    EXPECT_EQ(output.depthTexture, FakeTexture(0x40));
    EXPECT_TRUE(output.depthHasOwnBuffer);
    const std::vector<std::string> expected = {"frame values",
                                               "normals",
                                               "event 4",
                                               "base 0",
                                               "event 5",
                                               "base depth",
                                               "light textures with depth from base depth",
                                               "event 6",
                                               "fake buffer",
                                               "event 7",
                                               "final target",
                                               "event 8",
                                               "final",
                                               "event 9"};
    EXPECT_EQ(host.calls, expected);
}

// Events 6 and 7 are missing along with the light itself, yet the frame succeeds: the final pass
// still runs and is told that it has no light buffer.
TEST_F(LegacyDeferredLoopTest, WithoutTheMaterialTheFinalPassReadsTheBuiltInLight)
{
    AddEntry(true);
    AddLight(LightType::kPoint, 1);
    host.material = false;
    input.deviceRenderer = int32_t(GfxDeviceRenderer::Metal);
    ASSERT_TRUE(Run());
    const std::vector<std::string> expected = {"frame values",
                                               "normals",
                                               "event 4",
                                               "base 0",
                                               "event 5",
                                               "light textures with depth",
                                               "final target, built-in light",
                                               "event 8",
                                               "final",
                                               "event 9"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(LegacyDeferredLoopTest, ANormalsTargetThatCannotBeMadeDrawsNothingAndLeavesNothing)
{
    AddEntry(false);
    host.normals = false;
    EXPECT_FALSE(Run());
    // The entry would normally end up here, as it has no legacy sub-shader. On failure nothing is
    // handed on, so the caller must go by the false result and not by an empty list.
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"frame values", "normals"}));
}

TEST_F(LegacyDeferredLoopTest, ClearFlagsFourReachTheNormalsTarget)
{
    AddEntry(true);
    input.cameraClearFlags = 4;
    ASSERT_TRUE(Run());
    // Same values as the clear rule's own test for flags 4, now seen at the host, which shows that
    // the frame passes the camera's flags through.
    EXPECT_EQ(host.clear.clearFlags, 1u);
    EXPECT_EQ(host.clear.targetFlags, 4u);
}
} // namespace
