// The batch renderer over a recording device double and hand-made nodes: what is drawn alone and what
// in batches, by which callback, with which flags and per-instance data.
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tests/LogCapture.h"

namespace
{
// The draw callbacks are plain function pointers without user data, so they reach the running
// test's log through this pointer. SetUp points it at the fixture's log and TearDown clears it.
std::vector<std::string>* g_Log = nullptr;

class RecordingDevice final : public GfxDeviceNull
{
public:
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        ++propertyUploads;
        // The downcast holds only because HasDynamicProperties() was asked first; a plain sheet is
        // recorded as 0 dynamic properties.
        lastUploadDynamicCount =
            sheet.HasDynamicProperties()
                ? static_cast<const DynamicPropertySheet&>(sheet).GetDynamicProperties().size()
                : 0;
    }
    int propertyUploads = 0;
    size_t lastUploadDynamicCount = 0;
};

// Writes a run as node:subMesh pairs joined by commas: node 0 and node 1, both with submesh 0,
// give "0:0,1:0".
std::string Items(const RenderNodeRunItem* run, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(run[i].node) + ":" + std::to_string(run[i].subMesh);
    return text;
}

// Two renderer kinds: A and B draw alike but are different kinds; C draws alone only.
void DrawA(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    g_Log->push_back("A one " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh));
}
void DrawB(GfxDevice&, const RenderNode& node, int32_t subMesh, uint32_t)
{
    g_Log->push_back("B one " + std::to_string(node.rendererInstanceID) + ":" + std::to_string(subMesh));
}
// The number after "ch" is the channels argument, which the tests expect to equal the pass handle
// they applied: handle 5 gives "ch5". The " dyn" and " inst" endings show which options the batch
// renderer passed.
void BatchA(GfxDevice&, const RenderNode*, const RenderNodeRunItem* run, size_t count, uint32_t channels,
            const RenderNodeRunOptions& options)
{
    g_Log->push_back("A batch " + Items(run, count) + " ch" + std::to_string(channels) +
                     (options.dynamicBatching ? " dyn" : "") +
                     (options.drawInstanced != nullptr ? " inst" : ""));
}
// Leaves channels and options out of its line, so B batches are compared by their items alone.
void BatchB(GfxDevice&, const RenderNode*, const RenderNodeRunItem* run, size_t count, uint32_t,
            const RenderNodeRunOptions&)
{
    g_Log->push_back("B batch " + Items(run, count));
}
// Does nothing when called. Its address is what counts: a non-null drawInstanced makes BatchA add
// " inst" to its line.
void DrawInstancedDummy(GfxDevice&, const RenderNode*, const RenderNodeRunItem*, size_t, void*) {}

class BatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log = &log;
        device.GetBuiltinParamValues().Reset();
    }
    void TearDown() override { g_Log = nullptr; }

    // Nodes of kind 'A', 'B' or 'C' (C has no batched draw); the node index is its instance id.
    void MakeNodes(const std::string& kinds)
    {
        // Writes the instance id and the two callbacks and nothing else. A test that calls this
        // again inside a loop has to set other fields, such as lodFade, itself.
        queue.m_Nodes.resize(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            RenderNode& node = queue.GetNode(i);
            node.rendererInstanceID = int32_t(i);
            // Kind C shares DrawA, so it logs as "A one"; the null batched callback is all that
            // sets it apart from A.
            node.draw = kinds[i] == 'B' ? &DrawB : &DrawA;
            node.drawBatched = kinds[i] == 'A' ? &BatchA : kinds[i] == 'B' ? &BatchB : nullptr;
        }
    }
    static BatchItem Item(int node, int subMesh = 0) { return BatchItem{node, subMesh, 0, 0}; }
    // Chooses the mode with renderer flags 0, meaning the renderer offers no kind of instancing.
    // Tests that want an instanced pass call SetAppliedPass with the mode themselves.
    void Apply(BatchRenderer& batch, int32_t handle, const BatchPassInfo& info, bool multiPass = false)
    {
        batch.SetAppliedPass(handle, batch.ChooseInstancingMode(0, info, keywords), multiPass, info);
    }

    RecordingDevice device;
    RenderNodeQueue queue{kMemRenderer};
    std::vector<std::string> log;
    ShaderKeywordSet keywords;
};
} // namespace

TEST(BatchItem, MemoryGoals)
{
    // The assertion stops the build when the size changes; the expectation reports the same goal
    // as a test result.
    static_assert(sizeof(BatchItem) == 16);
    EXPECT_EQ(sizeof(BatchItem), 16u);
}

TEST_F(BatchRendererTest, UnusablePassDrawsNothingUntilAnotherPassIsApplied)
{
    MakeNodes("AAAA");
    BatchPassInfo info;
    {
        // The three flags stand for dynamic batching, instancing and batching disabled, in that
        // order. The renderer has its own scope because its destructor draws what is still
        // pending: node 3 is added below without a Flush and is still expected in the log.
        BatchRenderer batch(device, queue, true, false, false);
        Apply(batch, 7, info);
        batch.Add(Item(0));
        batch.Flush();
        // Handle -1 stands for a pass that could not be set up. Nodes 1 and 2 are dropped when
        // added, not kept for the next usable pass, so only nodes 0 and 3 reach the log.
        Apply(batch, -1, info);
        const float value[4] = {1, 2, 3, 4};
        AppendDynamicVector(batch.GetPendingProperties(), BuiltinParamID(BuiltinParamTable::Vector, 64),
                            value);
        batch.Add(Item(1));
        batch.Add(Item(2));
        EXPECT_EQ(batch.GetPendingCount(), 0u);
        // The pending per-draw value was discarded with the unusable pass, not uploaded later.
        EXPECT_FALSE(batch.GetPendingProperties().HasDynamicProperties());
        batch.Flush();
        EXPECT_EQ(device.propertyUploads, 0);
        Apply(batch, 9, info);
        batch.Add(Item(3));
    }
    const std::vector<std::string> want = {"A one 0:0", "A one 3:0"};
    EXPECT_EQ(log, want);
}

// The material's pass applied for real: a pass without programs cannot be set up, so it answers -1
// and the nodes after it draw nothing; the keywords keep the instancing choice.
TEST_F(BatchRendererTest, ApplyingAPassWithoutProgramsDrawsNothingAfterIt)
{
    MakeNodes("AA");
    SharedMaterialData material;
    ShaderScript::Pass pass;
    BatchPassInfo info;
    ShaderKeywordSet set;
    // The keyword is switched on beforehand so that its removal can be seen. The renderer flags
    // offer instancing, yet the bit must go because this batch renderer was made without it, and
    // it must go even though the pass itself fails.
    set.words[0] = kKeywordInstancingOnBit;
    {
        BatchRenderer batch(device, queue, true, false, false);
        Apply(batch, 3, info);
        batch.Add(Item(0));
        batch.Flush(); // as callers do before the state changes
        EXPECT_EQ(batch.ApplyShaderPass(material, pass, 0, kBatchRendererOffersInstancing, false, info, set),
                  -1);
        EXPECT_EQ(batch.GetAppliedPass(), -1);
        EXPECT_EQ(set.words[0] & kKeywordInstancingOnBit, 0u) << "instancing is not allowed here";
        batch.Add(Item(1));
        // The node was not queued at all, so the destructor has nothing left to draw.
        EXPECT_EQ(batch.GetPendingCount(), 0u);
    }
    const std::vector<std::string> want = {"A one 0:0"};
    EXPECT_EQ(log, want);
}

TEST_F(BatchRendererTest, NodesWithOtherOwnValuesStartANewBatch)
{
    MakeNodes("AAAAA");
    ShaderPropertySheet first;
    ShaderPropertySheet sameValues;
    ShaderPropertySheet other;
    // Nodes 0 and 1 share one sheet, and node 2 has a different sheet under the same key 11. All
    // three are expected in one batch, so the key decides and not the sheet's address. Key 12 and
    // the missing sheet each end the batch before them.
    queue.GetNode(0).properties = &first;
    queue.GetNode(0).propertiesKey = 11;
    queue.GetNode(1).properties = &first;
    queue.GetNode(1).propertiesKey = 11;
    queue.GetNode(2).properties = &sameValues;
    queue.GetNode(2).propertiesKey = 11;
    queue.GetNode(3).properties = &other;
    queue.GetNode(3).propertiesKey = 12;
    queue.GetNode(4).properties = nullptr;
    {
        BatchRenderer batch(device, queue, true, false, false);
        BatchPassInfo info;
        Apply(batch, 1, info);
        for (int i = 0; i < 5; ++i)
            batch.Add(Item(i));
    }
    const std::vector<std::string> want = {"A batch 0:0,1:0,2:0 ch1 dyn", "A one 3:0", "A one 4:0"};
    EXPECT_EQ(log, want);
    // Each draw applied its first node's values when it had any.
    EXPECT_EQ(device.propertyUploads, 2);
    // The sheets are the test's own: the nodes hold no reference to give back.
    for (int i = 0; i < 5; ++i)
        queue.GetNode(i).properties = nullptr;
}

// Nodes with a sheet per submesh batch by the sheet of the submesh each draws; a batch applies its
// first submesh's sheet.
TEST_F(BatchRendererTest, PerSubMeshSheetsDecideByTheSubMeshDrawn)
{
    MakeNodes("AAA");
    ShaderPropertySheet red;
    ShaderPropertySheet blue;
    // Both sheets set the same property to different values, so their hashes are meant to differ
    // and keep the submeshes apart.
    red.SetFloat(3, 1.0f);
    blue.SetFloat(3, 2.0f);
    // The hashes are refreshed after the values are set, because node 2 takes its key from
    // red.GetHash() below and must match what nodes 0 and 1 use for submesh 0.
    red.UpdateHash();
    blue.UpdateHash();
    const ShaderPropertySheet* perSubMesh[] = {&red, &blue};
    for (int i = 0; i < 2; ++i)
    {
        queue.GetNode(size_t(i)).subMeshProperties = perSubMesh;
        queue.GetNode(size_t(i)).subMeshPropertyCount = 2;
    }
    queue.GetNode(2).properties = &red;
    queue.GetNode(2).propertiesKey = red.GetHash();
    {
        BatchRenderer batch(device, queue, true, false, false);
        BatchPassInfo info;
        Apply(batch, 1, info);
        // Submesh 0 is red for all three nodes, which gives one batch. For submesh 1 nodes 0 and 1
        // switch to blue, while node 2 has a single red sheet for all its submeshes and is drawn
        // alone.
        batch.Add(Item(0, 0));
        batch.Add(Item(1, 0));
        batch.Add(Item(2, 0));
        batch.Add(Item(0, 1));
        batch.Add(Item(1, 1));
        batch.Add(Item(2, 1));
    }
    const std::vector<std::string> want = {"A batch 0:0,1:0,2:0 ch1 dyn", "A batch 0:1,1:1 ch1 dyn",
                                           "A one 2:1"};
    EXPECT_EQ(log, want);
    // One upload per draw: red, then blue, then red again for node 2.
    EXPECT_EQ(device.propertyUploads, 3);
    // The sheets and the pointer array are locals that die before the fixture's queue, so the
    // nodes must let go of them here.
    for (int i = 0; i < 3; ++i)
    {
        queue.GetNode(size_t(i)).subMeshProperties = nullptr;
        queue.GetNode(size_t(i)).subMeshPropertyCount = 0;
        queue.GetNode(size_t(i)).properties = nullptr;
    }
}

TEST_F(BatchRendererTest, KindsNeverShareABatch)
{
    MakeNodes("AABBAC");
    BatchPassInfo info;
    {
        BatchRenderer batch(device, queue, true, false, false);
        Apply(batch, 3, info);
        // The submesh equals the node index, which shows that different submeshes may share a
        // batch. Node 4 is of kind A again but does not rejoin the earlier A batch, since a batch
        // holds neighbours only. Node 5 cannot join node 4 because it has no batched callback.
        for (int i = 0; i < 6; ++i)
            batch.Add(Item(i, i));
    }
    const std::vector<std::string> want = {"A batch 0:0,1:1 ch3 dyn", "B batch 2:2,3:3", "A one 4:4",
                                           "A one 5:5"};
    EXPECT_EQ(log, want);
}

TEST_F(BatchRendererTest, DisableBatchingTagAndFading)
{
    struct Case
    {
        uint8_t tag;
        float fades[3];
        std::vector<std::string> want;
    };
    // Tag 0 batches whatever the fades are, tag 1 never batches, and tag 2 takes out the fading
    // nodes. A negative fade counts as fading too: with -0.5 on node 0, nodes 1 and 2 still form a
    // batch.
    const Case cases[] = {
        {0, {0.0f, 0.5f, 0.0f}, {"A batch 0:0,1:0,2:0 ch1 dyn"}},
        {1, {0.0f, 0.0f, 0.0f}, {"A one 0:0", "A one 1:0", "A one 2:0"}},
        // Only while fading: the fading node is drawn alone between two batches of one.
        {2, {0.0f, 0.5f, 0.0f}, {"A one 0:0", "A one 1:0", "A one 2:0"}},
        {2, {0.0f, 0.0f, 0.25f}, {"A batch 0:0,1:0 ch1 dyn", "A one 2:0"}},
        {2, {-0.5f, 0.0f, 0.0f}, {"A one 0:0", "A batch 1:0,2:0 ch1 dyn"}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        MakeNodes("AAA");
        for (int i = 0; i < 3; ++i)
            queue.GetNode(size_t(i)).lodFade = c.fades[i];
        BatchPassInfo info;
        info.disableBatching = c.tag;
        {
            BatchRenderer batch(device, queue, true, false, false);
            Apply(batch, 1, info);
            // The tag takes two bits of the pass flags, hence the mask of 3 after the shift.
            EXPECT_EQ((batch.GetPassFlags() >> BatchRenderer::kPassDisableBatchingShift) & 3, c.tag);
            for (int i = 0; i < 3; ++i)
                batch.Add(Item(i));
        }
        EXPECT_EQ(log, c.want) << "tag " << int(c.tag) << " fades " << c.fades[0] << " " << c.fades[1] << " "
                               << c.fades[2];
    }
}

TEST_F(BatchRendererTest, MultiPassIsNeverDynamicallyBatched)
{
    struct Case
    {
        bool multiPass;
        bool dynamicBatching;
        std::string want;
    };
    // All three cases still join both nodes into one batch; what changes is whether the draw may
    // use dynamic batching. That needs the renderer's permission and a single-pass light set-up,
    // so the second case loses " dyn" although batching is allowed.
    const Case cases[] = {
        {false, true, "A batch 0:0,1:0 ch5 dyn"},
        {true, true, "A batch 0:0,1:0 ch5"},
        {false, false, "A batch 0:0,1:0 ch5"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        MakeNodes("AA");
        BatchPassInfo info;
        BatchDrawFlags flags;
        {
            BatchRenderer batch(device, queue, c.dynamicBatching, false, false);
            Apply(batch, 5, info, c.multiPass);
            batch.Add(Item(0));
            batch.Add(Item(1));
            // Flushed by hand because the flags of the last draw have to be read while the
            // renderer still exists.
            batch.Flush();
            flags = batch.GetLastDrawFlags();
        }
        // A fatal check, since log[0] is read next and an empty log has no such element.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], c.want);
        EXPECT_EQ(flags.dynamicBatchingSinglePass, c.dynamicBatching && !c.multiPass ? 1 : 0);
        EXPECT_EQ(flags.singlePass, c.multiPass ? 0 : 1);
    }
}

TEST_F(BatchRendererTest, BatchingDisabledAndUnbatchablePassesDrawAlone)
{
    MakeNodes("AA");
    {
        // Instancing is asked for here too, but with batching disabled it is expected to be off.
        BatchRenderer batch(device, queue, true, true, true);
        EXPECT_TRUE(batch.IsBatchingDisabled());
        EXPECT_FALSE(batch.IsInstancingAllowed());
        BatchPassInfo info;
        Apply(batch, 2, info);
        batch.Add(Item(0));
        batch.Add(Item(1));
        // Both nodes were drawn inside Add, so nothing waits for a flush.
        EXPECT_EQ(batch.GetPendingCount(), 0u);
    }
    {
        BatchRenderer batch(device, queue, true, false, false);
        BatchPassInfo info;
        // Here batching as such is allowed and it is the pass that refuses it. Both renderers
        // write to the same log, hence four lines below.
        info.batchable = false;
        Apply(batch, 2, info);
        batch.Add(Item(0));
        batch.Add(Item(1));
    }
    const std::vector<std::string> want = {"A one 0:0", "A one 1:0", "A one 0:0", "A one 1:0"};
    EXPECT_EQ(log, want);
}

TEST_F(BatchRendererTest, PendingPropertiesAreUploadedWithTheNextNode)
{
    MakeNodes("A");
    BatchRenderer batch(device, queue, true, false, false);
    BatchPassInfo info;
    Apply(batch, 2, info);
    const float value[4] = {1, 2, 3, 4};
    AppendDynamicVector(batch.GetPendingProperties(), BuiltinParamID(BuiltinParamTable::Vector, 64), value);
    AppendDynamicVector(batch.GetPendingProperties(), BuiltinParamID(BuiltinParamTable::Vector, 65), value);
    batch.Add(Item(0));
    // Checked straight after Add and before any Flush: the pending values go out when the node is
    // added. Both vectors travel in one upload, and the pending sheet is empty afterwards.
    EXPECT_EQ(device.propertyUploads, 1);
    EXPECT_EQ(device.lastUploadDynamicCount, 2u);
    EXPECT_FALSE(batch.GetPendingProperties().HasDynamicProperties());
    batch.Add(Item(0));
    // Nothing was pending for the second node, so the count stays at 1.
    EXPECT_EQ(device.propertyUploads, 1);
}

TEST_F(BatchRendererTest, NodeOutsideTheQueueIsRefused)
{
    MakeNodes("A");
    BatchRenderer batch(device, queue, true, false, false);
    BatchPassInfo info;
    Apply(batch, 2, info);
    // Has to exist before the two Adds, whose messages it counts.
    LogCapture capture;
    // With one node the only valid index is 0, so 1 tests the upper bound and -1 the lower. The
    // Flush that follows shows that neither item was queued.
    batch.Add(Item(1));
    batch.Add(Item(-1));
    batch.Flush();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(capture.Count("outside the 1 nodes"), 2u);
}

TEST_F(BatchRendererTest, WorldTransformSign)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    int index = -1;
    // The name maps are shared state that may already be built. The test builds them only when
    // they are missing and destroys only what it built, so other tests find them as they were.
    const bool built = AreBuiltinParamNameMapsBuilt();
    if (!built)
        BuildBuiltinParamNameMaps();
    const bool found = FindBuiltinVectorParam("durez_WorldTransformParams", index);
    if (!built)
        DestroyBuiltinParamNameMaps();
    ASSERT_TRUE(found);
    EXPECT_EQ(index, kBuiltinVectorWorldTransformParams);
    // Cleared first, so that the dirty check below can only be met by SetWorldTransformSign.
    builtins.dirty = 0;
    SetWorldTransformSign(device, true);
    EXPECT_EQ(builtins.vectors[index].w, -1.0f);
    EXPECT_EQ(builtins.dirty, 1);
    SetWorldTransformSign(device, false);
    EXPECT_EQ(builtins.vectors[index].w, 1.0f);
}

class BatchRendererInstancingTest : public BatchRendererTest
{
protected:
    void SetUp() override
    {
        BatchRendererTest::SetUp();
        // The graphics caps are global, so they are copied before being changed and put back in
        // TearDown. InitInstancingCapabilities runs after each change because instancing support
        // is worked out from the caps.
        saved = GetGraphicsCaps();
        GetGraphicsCaps().hasInstancing = true;
        GetGraphicsCaps().maxConstantBufferSize = 1u << 16;
        InitInstancingCapabilities();
        // A fatal failure in SetUp keeps the test body from running, so no instancing test goes on
        // without support.
        ASSERT_TRUE(IsInstancingSupported());
    }
    void TearDown() override
    {
        // The caps go back before the capabilities are worked out again; the other order would
        // leave instancing switched on for later tests.
        GetGraphicsCaps() = saved;
        InitInstancingCapabilities();
        BatchRendererTest::TearDown();
    }
    GraphicsCaps saved;
};

TEST_F(BatchRendererInstancingTest, ModeKeywordsAndKeyRebuilds)
{
    BatchRenderer batch(device, queue, true, true, false);
    ASSERT_TRUE(batch.IsInstancingAllowed());
    struct Case
    {
        uint32_t rendererFlags;
        uint32_t materialFlags;
        bool passInstancing;
        bool passProcedural;
        BatchInstancingMode want;
    };
    // Instancing needs the renderer's offer, the material's flag and the pass's support together.
    // The second case lacks the material flag. The third lacks it as well but falls to procedural,
    // which does not need it. The fourth offers procedural to a pass that has none.
    const Case cases[] = {
        {kBatchRendererOffersInstancing, kBatchMaterialInstancingEnabled, true, true,
         BatchInstancingMode::Instanced},
        {kBatchRendererOffersInstancing, 0, true, false, BatchInstancingMode::None},
        {kBatchRendererOffersInstancing | kBatchRendererOffersProceduralInstancing, 0, true, true,
         BatchInstancingMode::Procedural},
        {kBatchRendererOffersProceduralInstancing, kBatchMaterialInstancingEnabled, true, false,
         BatchInstancingMode::None},
    };
    for (const Case& c : cases)
    {
        BatchPassInfo info;
        info.materialFlags = c.materialFlags;
        info.supportsInstancing = c.passInstancing;
        info.supportsProceduralInstancing = c.passProcedural;
        ShaderKeywordSet set;
        // Both instancing keywords start switched on next to an unrelated bit. The choice must
        // keep at most the keyword of the chosen mode and leave the unrelated bit alone, so a
        // result of None leaves the word at 1.
        set.words[0] = kKeywordInstancingOnBit | kKeywordProceduralInstancingOnBit | 1u;
        EXPECT_EQ(batch.ChooseInstancingMode(c.rendererFlags, info, set), c.want);
        const uint32_t want =
            1u | (c.want == BatchInstancingMode::Instanced ? kKeywordInstancingOnBit : 0u) |
            (c.want == BatchInstancingMode::Procedural ? kKeywordProceduralInstancingOnBit : 0u);
        EXPECT_EQ(set.words[0], want);
    }
    BatchPassInfo info;
    info.instancingKey[0] = 11;
    batch.SetAppliedPass(4, BatchInstancingMode::Instanced, false, info);
    batch.SetAppliedPass(4, BatchInstancingMode::Instanced, false, info);
    EXPECT_EQ(batch.GetInstancingRebuildCount(), 1);
    // Changes a later element of the key, which shows that the comparison does not stop at the
    // first one.
    info.instancingKey[5] = 1;
    batch.SetAppliedPass(4, BatchInstancingMode::Instanced, false, info);
    EXPECT_EQ(batch.GetInstancingRebuildCount(), 2);
    // A pass that is not instanced forgets the key: the same key rebuilds again afterwards.
    batch.SetAppliedPass(4, BatchInstancingMode::None, false, info);
    EXPECT_EQ(batch.GetInstancingFlags(), 0u);
    batch.SetAppliedPass(4, BatchInstancingMode::Instanced, false, info);
    EXPECT_EQ(batch.GetInstancingRebuildCount(), 3);
}

TEST_F(BatchRendererInstancingTest, PerInstanceBuiltinsFollowTheFlags)
{
    struct Case
    {
        uint32_t flags;
        std::vector<int> vectors;
    };
    // Spherical harmonics come first: with them seven vectors are stored and the probe occlusion
    // and lightmap vectors are left out, even though their flags are set. Without them occlusion
    // adds one vector and the lightmap flag two. LOD fade alone stores none.
    const Case cases[] = {
        {kInstancedSHMask | kInstancedProbeOcclusion | kInstancedLightmapST,
         {kPerDrawSHAr, kPerDrawSHAr + 1, kPerDrawSHAr + 2, kPerDrawSHAr + 3, kPerDrawSHAr + 4,
          kPerDrawSHAr + 5, kPerDrawSHC}},
        {kInstancedProbeOcclusion | kInstancedLightmapST,
         {kPerDrawProbesOcclusion, kPerDrawLightmapST, kPerDrawDynamicLightmapST}},
        {kInstancedLightmapST, {kPerDrawLightmapST, kPerDrawDynamicLightmapST}},
        {kInstancedLODFade, {}},
    };
    MakeNodes("AA");
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (const Case& c : cases)
    {
        log.clear();
        BatchRenderer batch(device, queue, true, true, false);
        BatchPassInfo info;
        info.instancingFlags = c.flags;
        info.drawInstanced = &DrawInstancedDummy;
        // Instanced passes join even when not batchable and while fading.
        info.batchable = false;
        info.disableBatching = 2;
        queue.GetNode(1).lodFade = 0.5f;
        batch.SetAppliedPass(6, BatchInstancingMode::Instanced, false, info);
        EXPECT_EQ(batch.GetInstancingFlags(), c.flags);
        for (int node = 0; node < 2; ++node)
        {
            // Each vector carries the node in x and its own index in y, so a stored copy tells
            // whose it is and which. The values are overwritten before the second Add, so the
            // first node's must have been copied when it was added.
            for (int v = 0; v < kBuiltinVectorCount; ++v)
                builtins.vectors[v] = Vector4f(float(node), float(v), 0.0f, 1.0f);
            batch.Add(Item(node));
        }
        ASSERT_EQ(batch.GetPendingCount(), 2u);
        const dynamic_array<Vector4f>& data = batch.GetInstanceData();
        ASSERT_EQ(data.size(), c.vectors.size() * 2);
        for (int node = 0; node < 2; ++node)
        {
            const BatchItem& item = batch.GetPendingItems()[node];
            // Offsets count vectors, not bytes. In the first case node 0 starts at 0 and node 1 at
            // 7, out of 14 in all; in the last case both offsets are 0.
            EXPECT_EQ(item.instanceDataOffset, uint32_t(node * c.vectors.size()));
            EXPECT_EQ(item.flags & kBatchItemVectorCountMask, c.vectors.size());
            for (size_t k = 0; k < c.vectors.size(); ++k)
            {
                const Vector4f& got = data[item.instanceDataOffset + k];
                EXPECT_EQ(got.x, float(node));
                EXPECT_EQ(got.y, float(c.vectors[k]));
            }
        }
        batch.Flush();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "A batch 0:0,1:0 ch6 dyn inst");
        // The nodes are made once before the loop, so the fade is taken back by hand.
        queue.GetNode(1).lodFade = 0.0f;
    }
}

TEST_F(BatchRendererInstancingTest, ProbeOcclusionFlagOnlyWhenTheLayoutLacksIt)
{
    struct Case
    {
        bool requested;
        uint32_t flags;
        uint8_t want;
    };
    // The flag needs three things: occlusion requested, harmonics in the instance layout, and no
    // occlusion vector there. The second case stores occlusion itself, the third does not request
    // it, and the fourth has no harmonics to take it from.
    const Case cases[] = {
        {true, kInstancedSHMask, 1},
        {true, kInstancedSHMask | kInstancedProbeOcclusion, 0},
        {false, kInstancedSHMask, 0},
        {true, kInstancedLightmapST, 0},
    };
    MakeNodes("AA");
    for (const Case& c : cases)
    {
        BatchRenderer batch(device, queue, true, true, false);
        BatchPassInfo info;
        info.instancingFlags = c.flags;
        batch.SetProbeOcclusionRequested(c.requested);
        batch.SetAppliedPass(6, BatchInstancingMode::Instanced, false, info);
        batch.Add(Item(0));
        batch.Add(Item(1));
        batch.Flush();
        EXPECT_EQ(batch.GetLastDrawFlags().probeOcclusionFromSH, c.want) << c.flags;
    }
}
