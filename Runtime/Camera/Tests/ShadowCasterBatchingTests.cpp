/*
 * Starts from a render node that can batch and changes one property at a time, so a failed
 * expectation points at a single condition. The first test runs MeshNode() through a table of
 * changes and checks ShadowCasterCanBatch for sub-mesh 0. The second gives the node an array of
 * material entries and checks which element a sub-mesh number selects. No device is passed
 * anywhere, so the draw functions serve only as pointer values.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowCasterBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"

namespace
{
void OtherBatchedDraw(GfxDevice&, const RenderNode*, const RenderNodeRunItem*, size_t, uint32_t,
                      const RenderNodeRunOptions&)
{
}

RenderNode MeshNode()
{
    RenderNode node;
    node.rendererFlags = uint32_t(RendererType::kMeshRenderer);
    node.materialCount = 1;
    node.drawBatched = &RenderNodeRun;
    return node;
}

TEST(RenderLoopShadowCasterBatching, EveryConditionIsRequired)
{
    struct Case
    {
        const char* what;
        void (*change)(RenderNode&);
        uint8_t passBatching;
        bool expected;
    };
    // Stands for a set record but points at no object, so it must never be dereferenced. Being
    // static, it can be used by the lambda below without a capture.
    static SharedMaterialData* const s_Record = reinterpret_cast<SharedMaterialData*>(uintptr_t(0x40));
    const Case kCases[] = {
        {"a plain mesh node", [](RenderNode&) {}, 1, true},
        {"the pass does not batch", [](RenderNode&) {}, 0, false},
        {"an intermediate renderer",
         [](RenderNode& n) { n.rendererFlags = uint32_t(RendererType::kIntermediateRenderer); }, 1, true},
        {"a skinned mesh renderer",
         [](RenderNode& n) { n.rendererFlags = uint32_t(RendererType::kSkinnedMeshRenderer); }, 1, false},
        {"light-probe usage 4",
         [](RenderNode& n) {
             // OR-ed in beside the renderer type, so the node stays a mesh renderer and the probe
             // usage alone decides the result.
             n.rendererFlags |= uint32_t(LightProbeUsage::kCustomProvided)
                                << kRendererFlagsLightProbeUsageShift;
         },
         1, false},
        {"light-probe usage 1",
         [](RenderNode& n) {
             n.rendererFlags |= uint32_t(LightProbeUsage::kBlendProbes) << kRendererFlagsLightProbeUsageShift;
         },
         1, true},
        {"another batched draw", [](RenderNode& n) { n.drawBatched = &OtherBatchedDraw; }, 1, false},
        {"a first word set", [](RenderNode& n) { n.materialEntry.material = s_Record; }, 1, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        RenderNode node = MeshNode();
        c.change(node);
        EXPECT_EQ(ShadowCasterCanBatch(node, ShadowCasterPassRecord{c.passBatching}, 0), c.expected);
    }
}

// With several materials the entry of the sub-mesh counts from the static-batch first sub-mesh.
TEST(RenderLoopShadowCasterBatching, SeveralMaterialsUseTheSubMeshEntry)
{
    SharedMaterialData* record = reinterpret_cast<SharedMaterialData*>(uintptr_t(0x40));
    RenderNodeMaterialEntry entries[3];
    // Only element 1 is given no record. With the first sub-mesh at 4, sub-mesh 5 selects 5 - 4 =
    // 1 and batches, while 4 and 6 select elements 0 and 2, whose records prevent it.
    entries[0].material = record;
    entries[2].material = record;
    RenderNode node = MeshNode();
    node.materialCount = 3;
    node.staticBatchFirstSubMesh = 4;
    node.materialEntry.entries = entries;
    node.materialEntry.word0 = 1;
    const ShadowCasterPassRecord pass{1};
    EXPECT_FALSE(ShadowCasterCanBatch(node, pass, 4));
    EXPECT_TRUE(ShadowCasterCanBatch(node, pass, 5));
    EXPECT_FALSE(ShadowCasterCanBatch(node, pass, 6));
    EXPECT_FALSE(ShadowCasterCanBatch(node, pass, 3)); // before the first: no entry
    EXPECT_FALSE(ShadowCasterCanBatch(node, pass, 7)); // past the entries
}
} // namespace
