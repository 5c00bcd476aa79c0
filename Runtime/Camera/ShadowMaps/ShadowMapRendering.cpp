// Drawing a shadow map: the temporary texture, the light's events, the cascades, spot view or cube
// faces, and the caster jobs with their sorted draw records.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BillboardShaderParams.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// First of six consecutive slots, 89 to 94, filled in the plane order of ExtractPlanes.
constexpr int32_t kBuiltinVectorCameraWorldClipPlanes0 = 89;
constexpr uint32_t kCastShadowsTwoSided = 2;
// Light events of the map: before and after the whole map, before and after each pass.
constexpr int kLightEventBeforeShadowMap = 0;
constexpr int kLightEventAfterShadowMap = 1;
constexpr int kLightEventBeforeShadowMapPass = 4;
constexpr int kLightEventAfterShadowMapPass = 5;
constexpr uint32_t kClearAll = 7;
// Render-target flags every map adds: colour and depth loads are not needed (they are cleared).
constexpr uint32_t kShadowTargetFlags = kRTRequestColorDontCare | kRTRequestDepthDontCare;
// The device renderers whose preferred depth format a map keeps; none of them is a device here.
constexpr int32_t kRenderersKeepingDepthFormat[] = {2, 13, 18, 22, 23};

void SetKeyword(ShaderKeywordSet& set, int32_t keyword, bool on)
{
    // Each word holds 32 keywords: keyword 37 is bit 5 of word 1. A negative keyword would index
    // before the array, so callers must rule it out.
    const uint32_t bit = 1u << (keyword & 31);
    uint32_t& word = set.words[keyword >> 5];
    word = on ? (word | bit) : (word & ~bit);
}

// The six planes (left, right, bottom, top, near, far) of a view-projection, facing inward.
void ExtractPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // A row dotted with a world point gives one clip coordinate, so r3 + r0 is w + x, which is at
    // least zero for points right of the left plane. The near and far pair tests z against -w and
    // w.
    auto row = [&](int r) { return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3)); };
    const Vector4f r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4f sums[6] = {
        Vector4f(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w),
        Vector4f(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w),
        Vector4f(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w),
        Vector4f(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w),
        Vector4f(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w),
        Vector4f(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w),
    };
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f n(sums[i].x, sums[i].y, sums[i].z);
        // Unit normals make the plane distances true world distances, which the radius test in
        // ComputeShadowFaceWords relies on. A zero-length normal gives an all-zero plane instead
        // of a division by zero, and that plane passes every box.
        const float length = std::sqrt(Dot(n, n));
        const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
        planes[i] = Plane(n * inverse, sums[i].w * inverse);
    }
}

// The camera's world clip planes from the device's current view and projection.
void RefreshCameraClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractPlanes(viewProjection, planes);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        builtins.vectors[kBuiltinVectorCameraWorldClipPlanes0 + i] =
            Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    // Marks the values as changed after writing the vectors directly; the other direct writes to
    // the builtin vectors for a pass do the same.
    builtins.dirty = 1;
}

// The view and projection of one pass, the clip planes from them, and the billboard parameters facing
// along the view from its eye position (put back when the map is done).
void SetViewAndProjection(GfxDevice& device, ScopedBillboardState& billboards, const Matrix4x4f& view,
                          const Matrix4x4f& projection)
{
    // Both matrices must be on the device before the clip planes are refreshed, because
    // RefreshCameraClipPlanes reads them back from it.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    RefreshCameraClipPlanes(device);
    Matrix4x4f cameraToWorld;
    Vector3f position;
    if (Matrix4x4InvertAffine(view, cameraToWorld))
        position = Vector3f(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    billboards.Apply(false, view, position);
}

void SetBias(GfxDevice& device, const Vector4f& bias)
{
    // ShadowCascadeBias or the spot branch works out the value. RenderShadowCasters later reads it
    // back from this same slot, so it must be set before the group is drawn.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[kShadowVectorLightShadowBias] = bias;
    builtins.dirty = 1;
}

void RunLightEvent(const ShadowMapLightEvents& events, int event, uint32_t mask)
{
    // Events are optional: without a command buffer list or a pass context, or with an event
    // number past the end of the list, nothing runs.
    if (events.events == nullptr || events.passContext == nullptr || event >= events.events->GetEventCount())
        return;
    ExecuteCommandBufferEvent(*events.events, event, mask, *events.passContext);
}

int32_t MapDepthFormat(const ShadowMapJobHeader& header, const ShadowMapDeviceCaps& caps)
{
    for (int32_t renderer : kRenderersKeepingDepthFormat)
        if (int32_t(caps.renderer) == renderer)
            return header.m_DepthFormat;
    return kShadowDepthFormat16;
}

bool UsesFilteredSampling(const ShadowMapJobHeader& header, const ShadowMapDeviceCaps& caps)
{
    // Bilinear filtering needs the native shadow-map format first, and then any one of three:
    // device support, cascades enabled for the tier, or a soft shadow type (2). A map in another
    // format is point sampled.
    return header.m_ColorFormat == kRTFormatShadowmap &&
           (caps.filteredShadowSampling || header.m_CascadesEnabledForTier || header.m_LightShadowType > 1);
}

void SetupScratch(GfxDeviceAsyncCommand* command, void* header)
{
    // The downcast holds because DrawGroup fills the command array with scratch records and
    // nothing else. The header pointer is the one DrawGroup hands to ExecuteAsync.
    static_cast<ShadowMapJobHeaderScratch*>(command)->m_Header =
        static_cast<const ShadowMapJobHeader*>(header);
}

// Runs the scratch jobs of one group on the device, after the header's job, with the pass state as
// it is when the group is drawn.
void DrawGroup(GfxDevice& device, ShadowMapJobHeader& header, const GlobalShaderPassState& passContext,
               ShadowMapJobHeaderScratch** scratches, int32_t first, int32_t count)
{
    // The count can be zero or negative when fewer scratches exist than the split asked for.
    if (count <= 0)
        return;
    // The pass state is copied now and not when the scratches are created, because RenderShadowMap
    // sets the cube, depth and packed-depth keywords after creating them.
    InitShadowCasterScratches(scratches + first, count, passContext);
    // Room for 48 pointers; a larger group goes out in several batches, so 100 scratches run as
    // 48, 48 and 4.
    GfxDeviceAsyncCommand* commands[kShadowCubeFaceCount * 8];
    int32_t done = 0;
    while (done < count)
    {
        const int32_t batch =
            std::min<int32_t>(count - done, int32_t(sizeof(commands) / sizeof(commands[0])));
        for (int32_t i = 0; i < batch; ++i)
            commands[i] = scratches[first + done + i];
        // The fence of the header's job goes along so that the drawing is ordered after the job
        // that wrote the ranges and material entries.
        device.ExecuteAsync(batch, SetupScratch, commands, &header, header.m_JobFence);
        for (int32_t i = 0; i < batch; ++i)
            scratches[first + done + i]->Finished();
        done += batch;
    }
}
} // namespace

void InitShadowCasterScratches(ShadowMapJobHeaderScratch* const* scratches, int32_t count,
                               const GlobalShaderPassState& passContext)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ShadowMapJobHeaderScratch& scratch = *scratches[i];
        scratch.m_PassContext = passContext;
        // The stereo keywords are cleared in the scratch's copy alone; the caller's pass state is
        // left as it was.
        SetKeyword(scratch.m_PassContext.keywords, kShadowKeywordStereoInstancing, false);
        SetKeyword(scratch.m_PassContext.keywords, kShadowKeywordStereoMultiview, false);
    }
}

// Orders records that share a state key. The low 8 bits of the sorting key are on top, then 8 bits
// of submesh index, then 16 bits of depth. With sorting key 0x0102, submesh 3 and depth 0.5, the
// depth becomes 16383 (0x3FFF) and the key 0x02033FFF.
uint32_t ShadowCasterSortKey(const RenderNode& node, int32_t subMeshIndex, const Matrix4x4f& viewProjection)
{
    const uint32_t sorting = node.sortingKey & 0x7FFFu;
    uint32_t key = (sorting & 0xFFu) << 24;
    // Statically batched nodes are ordered by their first submesh in the batch instead of by
    // depth, which puts neighbouring submeshes next to each other.
    if (node.staticBatchSubMeshCount != 0)
        return key | node.staticBatchFirstSubMesh;
    const Vector3f c = node.worldAABB.m_Center;
    // Just the z and w rows are needed to project the centre of the node's bounds. A w of zero
    // counts as depth 0, which avoids the division.
    const float z = viewProjection.Get(2, 0) * c.x + viewProjection.Get(2, 1) * c.y +
                    viewProjection.Get(2, 2) * c.z + viewProjection.Get(2, 3);
    const float w = viewProjection.Get(3, 0) * c.x + viewProjection.Get(3, 1) * c.y +
                    viewProjection.Get(3, 2) * c.z + viewProjection.Get(3, 3);
    float depth = w != 0.0f ? z / w : 0.0f;
    // Negative (and NaN) depths sort first.
    if (!(depth > 0.0f))
        depth = 0.0f;
    // With the upper clamp the scaled depth is at most 32767, so it cannot run into the submesh
    // bits that start at bit 16.
    depth = std::min(depth, 1.0f);
    key |= uint32_t(depth * 32767.0f) & 0xFFFFu;
    key |= (uint32_t(subMeshIndex) & 0xFFu) << 16;
    return key;
}

// Packs what decides whether two records can share a batch. The upper 7 bits of the 15-bit sorting
// key sit in the low bits, and 22 bits of the material's state hash start at bit 8. Sorting key
// 0x0102 with hash 5 and neither flag gives 0x501.
uint32_t ShadowCasterStateKey(const RenderNode& node, const SharedMaterialData* material)
{
    const uint32_t sorting = node.sortingKey & 0x7FFFu;
    uint32_t key = (sorting >> 8) & 0x7Fu;
    if (RendererCastShadowsFromFlags(node.rendererFlags) == kCastShadowsTwoSided)
        key |= kShadowStateKeyTwoSided;
    if ((node.flags & kRenderNodeNoDynamicBatching) != 0)
        key |= kShadowStateKeyNodeFlag;
    // Materials whose hashes agree in these 22 bits get the same key. A missing material counts as
    // hash 0, and its batch is skipped later, when the pass is looked up.
    const uint32_t materialKey = material != nullptr ? material->stateValuesHash & 0x3FFFFFu : 0u;
    key |= materialKey << 8;
    return key;
}

void AddShadowCasterDrawRecords(const ShadowCasterRange& range, int32_t rangeIndex,
                                const RenderNodeQueue& nodeQueue,
                                const dynamic_array<ShadowCasterMaterialEntry>& materialEntries,
                                const Matrix4x4f& viewProjection, dynamic_array<ShadowDrawRecord>& records)
{
    // A range whose node index lies outside the queue adds no records, and the material span is
    // clamped to the entries that exist, so a bad range cannot read past either array.
    if (range.nodeIndex < 0 || size_t(range.nodeIndex) >= nodeQueue.GetNodeCount())
        return;
    const RenderNode& node = nodeQueue.GetNode(size_t(range.nodeIndex));
    const int32_t first = std::max(range.firstMaterialEntry, 0);
    const int32_t end = std::min(range.endMaterialEntry, int32_t(materialEntries.size()));
    for (int32_t i = first; i < end; ++i)
    {
        const ShadowCasterMaterialEntry& entry = materialEntries[size_t(i)];
        ShadowDrawRecord record;
        record.sortKey = ShadowCasterSortKey(node, entry.subMeshIndex, viewProjection);
        record.stateKey =
            ShadowCasterStateKey(node, entry.material != nullptr ? entry.material->sharedData : nullptr);
        // Both indices lead back to the source data after sorting: the range index into the array
        // the caller passed, the material index into the header's full entry list.
        record.rangeIndex = rangeIndex;
        record.materialIndex = i;
        records.push_back(record);
    }
}

void CollectShadowDrawRecords(int32_t group, const ShadowCullContext& cameraContext,
                              const ShadowCasterRange* ranges, size_t rangeCount,
                              const dynamic_array<ShadowCasterMaterialEntry>& materialEntries,
                              const RenderNodeQueue& nodeQueue, const uint32_t* words,
                              dynamic_array<ShadowDrawRecord>& records)
{
    // The group is a bit position in a 32-bit word, and a shift by 32 or more is undefined.
    if (group < 0 || group > 31)
        return;
    for (size_t i = 0; i < rangeCount; ++i)
    {
        // Given words replace the ranges' own masks, which is how a cube face supplies its own
        // visibility. A mask of 5 puts the caster in groups 0 and 2.
        const uint32_t word = words != nullptr ? words[i] : ranges[i].visibilityMask;
        // The matrix passed on is the camera context's, so the depth in the sort key is measured
        // in the camera's view and not in the light's.
        if (((word >> group) & 1u) != 0)
            AddShadowCasterDrawRecords(ranges[i], int32_t(i), nodeQueue, materialEntries,
                                       cameraContext.camera.cullingWorldToClip, records);
    }
    // State goes first so that records able to share a batch are adjacent, and the sort key orders
    // them within one state. The sort covers the whole array, including records the caller had in
    // it before, and records equal in both keys come out in no fixed order.
    std::sort(records.begin(), records.end(),
              [](const ShadowDrawRecord& a, const ShadowDrawRecord& b)
              { return a.stateKey != b.stateKey ? a.stateKey < b.stateKey : a.sortKey < b.sortKey; });
}

ShadowCasterBatchBreak ShadowCasterStateBreak(uint32_t previous, uint32_t current)
{
    // The low seven bits order records but do not split batches. Keys 0x501 and 0x502 differ there
    // alone and give kNone, while 0x501 and 0x601 differ in the material bits and break the batch.
    const uint32_t changed = (previous ^ current) & ~0x7Fu;
    if (changed == 0)
        return ShadowCasterBatchBreak::kNone;
    // When several parts differ, the first match in this order is reported. RenderShadowCasters
    // just asks whether the result is kNone.
    if ((changed & kShadowStateKeyTwoSided) != 0)
        return ShadowCasterBatchBreak::kTwoSided;
    if ((changed & kShadowStateKeyMaterialMask) != 0)
        return ShadowCasterBatchBreak::kMaterial;
    if ((changed & kShadowStateKeyNodeFlag) != 0)
        return ShadowCasterBatchBreak::kNodeFlag;
    return ShadowCasterBatchBreak::kNodeState;
}

ShadowCasterNodeLighting ShadowCasterLightingOf(const RenderNode& node)
{
    ShadowCasterNodeLighting lighting;
    // The static lightmap index takes the low half and the dynamic one the high half, so 3 and 1
    // give 0x00010003 and one comparison covers both.
    lighting.lightmapEntry = uint32_t(node.lightmapIndex) | (uint32_t(node.lightmapIndexDynamic) << 16);
    const LightProbeUsage usage = LightProbeUsageFromFlags(node.rendererFlags);
    // The sample is used when the renderer takes blended or custom probes and a tetrahedron was
    // found, a negative index meaning none. The pointer leads into the node itself, so it is good
    // only as long as the node queue is.
    if ((usage == LightProbeUsage::kBlendProbes || usage == LightProbeUsage::kCustomProvided) &&
        node.lightProbeSample.tetrahedronIndex >= 0)
        lighting.lightData = &node.lightProbeSample;
    return lighting;
}

namespace
{
bool SameProbeSample(const RenderNodeLightProbeSample& a, const RenderNodeLightProbeSample& b)
{
    // The weights must be exactly equal, with no tolerance, so near-identical samples count as
    // different.
    return a.tetrahedronIndex == b.tetrahedronIndex && a.interpolated == b.interpolated &&
           std::equal(std::begin(a.weights), std::end(a.weights), std::begin(b.weights));
}
} // namespace

// Tells whether a node can join the running batch as far as lighting goes. It may update the
// batch's cached probe result, so the batch record is both input and output.
ShadowCasterBatchBreak CheckShadowCasterBatchCompatible(ShadowCasterBatchLighting& batcher,
                                                        const ShadowCasterNodeLighting& lightingData,
                                                        uint32_t nodeFlags)
{
    // When the batch has a lighting mode, bits 1 and 2 of the node's flags must match it; node
    // flags of 4 mean mode 2. A batch without a mode skips this test.
    if ((batcher.flags & kShadowBatchModeMask) != 0 &&
        ((batcher.flags >> kShadowBatchLightingModeShift) & 3u) != ((nodeFlags >> 1) & 3u))
        return ShadowCasterBatchBreak::kNodeState;
    // Equal lightmap entries are enough to share the batch, and probe data is not compared in that
    // case.
    if (batcher.lightmapEntry == lightingData.lightmapEntry)
        return ShadowCasterBatchBreak::kNone;
    if (batcher.lightDataSlot == -1)
        return ShadowCasterBatchBreak::kLightmap;
    // The result of the last comparison stays in the flags, so a run of nodes pointing to the same
    // sample is compared once. A node without probe data is compatible with any batch.
    if (lightingData.lightData != batcher.lastLightData)
    {
        batcher.lastLightData = lightingData.lightData;
        const bool compatible = lightingData.lightData == nullptr ||
                                (batcher.batchLightData != nullptr &&
                                 SameProbeSample(*lightingData.lightData, *batcher.batchLightData));
        batcher.flags = uint8_t(compatible ? (batcher.flags | kShadowBatchLightDataCompatible)
                                           : (batcher.flags & ~kShadowBatchLightDataCompatible));
    }
    return (batcher.flags & kShadowBatchLightDataCompatible) != 0 ? ShadowCasterBatchBreak::kNone
                                                                  : ShadowCasterBatchBreak::kLightData;
}

namespace
{
// Draws the caster records of one group through the batch renderer.
void RenderShadowCasters(GfxDevice& device, int32_t group, const ShadowMapJobHeader& header,
                         GlobalShaderPassState& passContext, const ShadowCasterRange* ranges,
                         size_t rangeCount, bool dynamicBatching, const uint32_t* words)
{
    // Put back at the end of the function. The early return for an empty list comes before any
    // device state is changed, so it has nothing to restore.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    dynamic_array<ShadowDrawRecord> records(kMemTempJobAlloc);
    RenderNodeQueue& nodeQueue = const_cast<RenderNodeQueue&>(header.m_NodeQueue);
    CollectShadowDrawRecords(group, header.m_CameraContext, ranges, rangeCount, header.m_CasterMaterials,
                             nodeQueue, words, records);
    if (records.empty())
        return;

    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // Read once before the loop, because the loop overwrites this slot with either the full or the
    // flat bias. The spot and point branches set z to 0 already, so there the two are equal.
    const Vector4f fullBias = builtins.vectors[kShadowVectorLightShadowBias];
    Vector4f flatBias = fullBias;
    flatBias.z = 0.0f;
    float savedBias = 0.0f, savedSlope = 0.0f;
    device.GetGlobalDepthBias(&savedBias, &savedSlope);
    // Holds for the whole group; the values the device had before are saved just above and put
    // back after the last flush.
    device.SetGlobalDepthBias(1.0f, 1.0f);
    {
        // The inner scope ends the batch renderer before the depth bias and cull mode are
        // restored.
        BatchRenderer batch(device, nodeQueue, dynamicBatching, false, false);
        // True once a pass has been applied for the current batch. While it is false, the next
        // record starts a new batch whatever its state.
        bool started = false;
        uint32_t previousState = 0;
        bool previousNegative = false;
        bool previousFlatClass = false;
        // The batch keeps no lighting mode and no per-batch light data: casters of another
        // lightmap entry start their own batch.
        ShadowCasterBatchLighting batchLighting;
        // The cull mode last forced, with -1 for no override, so that the device is called just
        // when it changes.
        int32_t cullOverride = -1;
        for (const ShadowDrawRecord& record : records)
        {
            const ShadowCasterRange& range = ranges[size_t(record.rangeIndex)];
            const RenderNode& node = nodeQueue.GetNode(size_t(range.nodeIndex));
            const ShadowCasterMaterialEntry& entry = header.m_CasterMaterials[size_t(record.materialIndex)];
            const bool negative = (node.transformType & kTransformOddNegativeScale) != 0;
            const int32_t kind = node.RendererKind();
            // Renderer kinds 5 to 8 take the bias with z set to zero. The bias is set per batch,
            // so a change of class has to start a new one.
            const bool flatClass = kind >= 5 && kind <= 8;
            const ShadowCasterNodeLighting lighting = ShadowCasterLightingOf(node);
            bool newBatch =
                !started ||
                ShadowCasterStateBreak(previousState, record.stateKey) != ShadowCasterBatchBreak::kNone ||
                negative != previousNegative || flatClass != previousFlatClass;
            // The lighting check runs last, and just when nothing else has split the batch,
            // because it writes to the batch's cached result.
            if (!newBatch)
                newBatch = CheckShadowCasterBatchCompatible(batchLighting, lighting, node.flags) !=
                           ShadowCasterBatchBreak::kNone;
            if (newBatch)
            {
                batchLighting = ShadowCasterBatchLighting();
                batchLighting.lightmapEntry = lighting.lightmapEntry;
                batchLighting.batchLightData = batchLighting.lastLightData = lighting.lightData;
                // Queued items must be drawn before the bias, winding, cull mode and pass change
                // below, or they would be drawn with the next batch's state.
                batch.Flush();
                SharedMaterialData* shared = entry.material != nullptr ? entry.material->sharedData : nullptr;
                const ShaderScript::IntShader* form =
                    entry.shader != nullptr ? entry.shader->GetCompiledForm() : nullptr;
                int32_t passIndex = entry.shaderPassIndex;
                ShaderScript::Pass* pass =
                    form != nullptr ? ShaderFindShadowCasterPass(form, passIndex) : nullptr;
                // If the material data or the pass is missing, this record is skipped and the flag
                // stays false, so the next record starts over instead of joining a batch that has
                // no pass.
                started = false;
                if (shared == nullptr || pass == nullptr)
                    continue;
                builtins.vectors[kShadowVectorLightShadowBias] = flatClass ? flatBias : fullBias;
                builtins.dirty = 1;
                SetWorldTransformSign(device, negative);
                // Two-sided casters force cull mode 0; the others pass -1, the same value that
                // clears the override after the loop.
                const int32_t wantedCull = (record.stateKey & kShadowStateKeyTwoSided) != 0 ? 0 : -1;
                if (wantedCull != cullOverride)
                {
                    device.SetForceCullMode(wantedCull);
                    cullOverride = wantedCull;
                }
                batch.ApplyShaderPass(*shared, *pass, passIndex, 0, false, BatchPassInfo(),
                                      passContext.keywords);
                started = true;
                previousState = record.stateKey;
                previousNegative = negative;
                previousFlatClass = flatClass;
            }
            // Adding an item queues it for the current batch, whose pass was applied when the
            // batch began.
            BatchItem item;
            item.nodeIndex = range.nodeIndex;
            item.subMeshIndex = entry.subMeshIndex;
            batch.Add(item);
        }
        // The last batch has no following record to flush it, so it is flushed here while its
        // state is still set.
        batch.Flush();
    }
    device.SetGlobalDepthBias(savedBias, savedSlope);
    device.SetForceCullMode(-1);
    builtins.vectors[kShadowVectorLightShadowBias] = fullBias;
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}
} // namespace

// Writes one word per range, with bit 0 set when the caster's box reaches the face's side planes.
// The caller therefore draws with group 0 for every face. A range without bounds gets 0 and is not
// drawn.
void ComputeShadowFaceWords(const Matrix4x4f& faceViewProjection, const ShadowCasterRange* ranges,
                            size_t count, uint32_t* words)
{
    Plane planes[6];
    ExtractPlanes(faceViewProjection, planes);
    for (size_t i = 0; i < count; ++i)
    {
        words[i] = 0;
        const AABB* bounds = ranges[i].nodeBounds;
        if (bounds == nullptr)
            continue;
        bool inside = true;
        // The side planes only: near and far are not tested.
        for (int p = 0; p < 4 && inside; ++p)
        {
            const Vector3f& n = planes[p].normal;
            const Vector3f& e = bounds->m_Extent;
            // The box's reach along the plane normal. A centre 2 units outside the plane with a
            // reach of 3 gives 1 and stays in, while a reach of 1 gives -1 and drops out. A box
            // near a frustum corner may pass without being visible, which costs a draw but loses
            // no shadow.
            const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
            inside = planes[p].GetDistanceToPoint(bounds->m_Center) + radius >= 0.0f;
        }
        words[i] = inside ? 1u : 0u;
    }
}

// Picks how a caster's visibility is read: a directional light uses the cascade's bit of each
// range's mask, a cube map computes fresh words for its face, and other maps use bit 0 of the
// mask.
void RenderShadowCastersJob(ShadowMapJobHeaderScratch& scratch, const ShadowMapJobHeader& header)
{
    GfxDevice* device =
        scratch.device != nullptr ? scratch.device : (IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
    if (device == nullptr)
        return;
    const ShadowCasterRange* ranges = scratch.m_Ranges.data();
    const size_t count = scratch.m_Ranges.size();
    if (header.m_LightType == LightType::kDirectional)
    {
        RenderShadowCasters(*device, scratch.m_GroupIndex, header, scratch.m_PassContext, ranges, count,
                            scratch.m_DynamicBatching, nullptr);
        return;
    }
    if (header.m_IsCube)
    {
        // The face indexes the header's six-entry matrix arrays, so it is clamped to 0 to 5.
        const int32_t face = std::clamp(scratch.m_GroupIndex, 0, kShadowCubeFaceCount - 1);
        Matrix4x4f viewProjection;
        Matrix4x4fMultiply(header.m_FaceProjections[face], header.m_FaceViews[face], viewProjection);
        dynamic_array<uint32_t> words(kMemTempJobAlloc);
        words.resize(count, 0u);
        ComputeShadowFaceWords(viewProjection, ranges, count, words.data());
        RenderShadowCasters(*device, 0, header, scratch.m_PassContext, ranges, count,
                            scratch.m_DynamicBatching, words.data());
        return;
    }
    RenderShadowCasters(*device, 0, header, scratch.m_PassContext, ranges, count, scratch.m_DynamicBatching,
                        nullptr);
}

void ShadowMapJobHeaderScratch::Execute()
{
    if (m_Header != nullptr)
        RenderShadowCastersJob(*this, *m_Header);
}

// Draws the whole map and returns a temporary texture from the pool, which is then the caller's to
// give back. Null means there was no device, an empty size or no texture, and in those cases no
// caster was drawn and no light event ran. The pass state's keywords are changed during the call
// and put back before the last event.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, GlobalShaderPassState& passContext,
                               uint32_t renderTargetFlags, const ShadowMapSettings& settings,
                               const ShadowMapDeviceCaps& caps, const ShadowMapLightEvents& events)
{
    if (!IsGfxDeviceCreated() || header.m_Width <= 0 || header.m_Height <= 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // Everything the job writes (the light's type and values included) is read after its fence.
    SyncFence(header.m_JobFence);
    RenderTextureDescriptor desc;
    desc.width = header.m_Width;
    desc.height = header.m_Height;
    desc.depthFormat = MapDepthFormat(header, caps);
    desc.colorFormat = header.m_ColorFormat;
    desc.dimension = header.m_IsCube ? kTexDimCube : kTexDim2D;
    desc.flags = 0;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* texture = pool != nullptr ? pool->GetTemporary(desc) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    TextureSetFilterMode(*texture, UsesFilteredSampling(header, caps) ? kTexFilterBilinear : kTexFilterPoint);
    if (!texture->IsCreated() && !texture->Create())
    {
        // The caller gets null and could not return the texture, so it goes back to the pool here.
        pool->ReleaseTemporary(texture);
        return nullptr;
    }

    const LightType type = header.m_LightType;
    uint32_t passMask = kShadowPassMaskCascades;
    if (type == LightType::kSpot)
        passMask = kShadowPassMaskSpot;
    else if (type == LightType::kPoint)
        passMask = kShadowPassMaskCube;

    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // OpenGL clip depth runs from -1 to 1, twice the length of a 0 to 1 range, so the same bias
    // must be doubled: 0.05 becomes 0.1.
    const float depthRangeFactor = caps.openGLDepthConvention ? 2.0f : 1.0f;
    // A w of 0 marks a direction and 1 a position, so a shader can handle both kinds of light with
    // one formula.
    if (type == LightType::kDirectional)
        builtins.vectors[kShadowVectorWorldSpaceLightPos0] =
            Vector4f(header.m_LightDirection.x, header.m_LightDirection.y, header.m_LightDirection.z, 0.0f);
    else
        builtins.vectors[kShadowVectorWorldSpaceLightPos0] =
            Vector4f(header.m_LightPosition.x, header.m_LightPosition.y, header.m_LightPosition.z, 1.0f);
    // The parameters and bias of a point light are the same for all six faces, so they are set
    // once here and the face loop sets no bias.
    if (type == LightType::kPoint)
    {
        ComputePointShadowParams(header.m_LightPosition, header.m_LightRange, header.m_LightShadowNearPlane,
                                 header.m_LightBias, builtins.vectors[kShadowVectorLightPositionRange],
                                 builtins.vectors[kShadowVectorLightProjectionParams]);
        builtins.vectors[kShadowVectorLightShadowBias] =
            Vector4f(header.m_LightBias * depthRangeFactor, 0.0f, 0.0f, 0.0f);
    }
    builtins.dirty = 1;

    // The caster jobs: groups of consecutive ranges, each scratch with its own copy of the ranges.
    const ShadowCasterJobSplit split = SplitShadowCasterJobs(
        header, device.GetAsyncCommandParallelism(int32_t(header.m_CasterRanges.size())));
    // Scratches lie group after group, so job j of group g is at g * jobsPerGroup + j. With 4 jobs
    // per group, job 1 of group 1 is at index 5. Every group covers all the caster ranges; which
    // of them are drawn is decided by the visibility bits during drawing.
    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempJobAlloc);
    const int32_t rangeCount = int32_t(header.m_CasterRanges.size());
    for (int32_t group = 0; group < split.groupCount; ++group)
        for (int32_t job = 0; job < split.jobsPerGroup; ++job)
        {
            ShadowMapJobHeaderScratch* scratch = ShadowMapJobHeaderScratch::Create(kMemTempJobAlloc);
            if (scratch == nullptr)
                continue;
            scratch->m_DynamicBatching = settings.enableDynamicBatching;
            scratch->m_GroupIndex = group;
            const int32_t first = job * split.rangesPerJob;
            // The last job also takes the remainder: 10 ranges in 3 jobs of 3 become [0, 3), [3,
            // 6) and [6, 10).
            const int32_t end = job == split.jobsPerGroup - 1 ? rangeCount : first + split.rangesPerJob;
            for (int32_t i = first; i < end; ++i)
                scratch->m_Ranges.push_back(header.m_CasterRanges[size_t(i)]);
            scratches.push_back(scratch);
        }
    const int32_t jobsPerGroup = split.jobsPerGroup;
    // Caps the group's job count by what the list still holds. The result is zero or less when the
    // list ends before the group starts, and DrawGroup then does nothing.
    auto groupJobs = [&](int32_t group)
    { return std::min<int32_t>(jobsPerGroup, int32_t(scratches.size()) - group * jobsPerGroup); };

    // Single-pass stereo and winding, restored at the end.
    const int stereoMode = device.GetSinglePassStereoMode();
    const bool stereo = stereoMode >= 1 && stereoMode <= 3;
    // Taken before the stereo keywords are cleared, whereas callerKeywords is taken after. With
    // stereo on, this earlier copy must be restored last to bring the stereo keywords back.
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    if (stereo)
    {
        // The map is drawn from the light's view and not once per eye, so single-pass stereo is
        // off on the device and in the keywords until the casters are done.
        device.SetSinglePassStereo(0);
        SetKeyword(passContext.keywords, kShadowKeywordSinglePassStereo, false);
        SetKeyword(passContext.keywords, kShadowKeywordStereoInstancing, false);
        SetKeyword(passContext.keywords, kShadowKeywordStereoMultiview, false);
    }
    const bool savedWinding = device.GetUserBackfaceMode();
    // Point-light maps are drawn with the user backface mode on and all other maps with it off,
    // whatever the caller had set.
    device.SetUserBackfaceMode(type == LightType::kPoint);
    // The casters draw the variant of the map they fill: a cube map kept in colour (no depth
    // comparison on the device) holds each caster's distance to the light, which only the cube
    // variant writes; a 2D map kept in 8-bit colour (neither comparison nor depth textures) holds
    // the casters' depth packed into its four channels. The caller's keywords come back at the end.
    const ShaderKeywordSet callerKeywords = passContext.keywords;
    SetKeyword(passContext.keywords, kShadowKeywordCube, type == LightType::kPoint);
    SetKeyword(passContext.keywords, kShadowKeywordDepth, type != LightType::kPoint);
    const int32_t packedKeyword = ShadowPackedDepthKeyword();
    // A negative index means there is no such keyword, and passing it to SetKeyword would write
    // outside the word array.
    if (packedKeyword >= 0)
        SetKeyword(passContext.keywords, packedKeyword, ShadowMapHasPackedDepth(header));

    const uint32_t targetFlags = renderTargetFlags | kShadowTargetFlags;
    ScopedBillboardState billboards(passContext.keywords, builtins);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (type == LightType::kDirectional)
    {
        RenderTextureSetActive(texture, 0, -1, 0, targetFlags);
        // The clear must follow the target switch directly, since the target flags let the device
        // drop the old contents. One clear covers the whole atlas, because the cascades differ
        // just in their viewport.
        device.Clear(kClearAll, white, 1.0f, 0);
        RunLightEvent(events, kLightEventBeforeShadowMap, passMask);
        const int32_t columns = std::clamp(header.m_AtlasColumns, 0, 2);
        const int32_t rows = std::clamp(header.m_AtlasRows, 0, 2);
        const bool singleCascade = header.m_ProducedCascadeCount <= 1;
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < columns; ++column)
            {
                // Tiles are filled row by row: in a 2 x 2 atlas of 1024-texel tiles, cascade 3 is
                // row 1, column 1, with its viewport at (1024, 1024).
                const int32_t cascadeIndex = row * columns + column;
                // The tile of an invalid cascade keeps its cleared value, and no pass events run
                // for it.
                if (cascadeIndex >= kShadowMaxCascades || !header.m_Cascades[cascadeIndex].valid)
                    continue;
                const ShadowCascadeRecord& cascade = header.m_Cascades[cascadeIndex];
                SetViewAndProjection(device, billboards, cascade.view, cascade.projection);
                // Comes after the matrices are set, because the bias uses the depth scale of the
                // projection read back from the device.
                SetBias(device,
                        ShadowCascadeBias(header, cascade, device.GetProjectionMatrix().Get(2, 2), caps));
                const RectInt viewport{column * header.m_TileWidth, row * header.m_TileHeight,
                                       header.m_TileWidth, header.m_TileHeight};
                device.SetViewport(viewport);
                // With a single cascade a one-texel border is kept out of drawing, so a 2048 map
                // draws into 2046 x 2046 from (1, 1) and its edge keeps the cleared value. The
                // scissor also covers both pass events.
                if (singleCascade)
                    device.SetScissorRect(
                        RectInt{viewport.x + 1, viewport.y + 1, viewport.width - 2, viewport.height - 2});
                // Cascades use mask bits 6 to 9 (0x40 to 0x200), above the six bits of the cube
                // faces.
                const uint32_t bit = 0x40u << cascadeIndex;
                RunLightEvent(events, kLightEventBeforeShadowMapPass, bit);
                // There can be fewer job groups than valid cascades; a cascade without a group
                // still gets its events.
                if (cascadeIndex < split.groupCount)
                    DrawGroup(device, header, passContext, scratches.data(), cascadeIndex * jobsPerGroup,
                              groupJobs(cascadeIndex));
                RunLightEvent(events, kLightEventAfterShadowMapPass, bit);
                if (singleCascade)
                    device.DisableScissor();
            }
    }
    else if (type != LightType::kPoint)
    {
        RenderTextureSetActive(texture, 0, -1, 0, targetFlags);
        device.Clear(kClearAll, white, 1.0f, 0);
        RunLightEvent(events, kLightEventBeforeShadowMap, kShadowPassMaskSpot);
        SetViewAndProjection(device, billboards, header.m_SpotView, header.m_SpotProjection);
        // With reversed depth, farther means a smaller value, so the bias changes sign to keep
        // pushing the same way.
        const float sign = header.m_ReversedDepth ? -1.0f : 1.0f;
        SetBias(device, Vector4f(header.m_LightBias * depthRangeFactor * sign, 0.0f, 0.0f, 0.0f));
        RunLightEvent(events, kLightEventBeforeShadowMapPass, kShadowPassMaskSpot);
        // The whole list is drawn as one group, since this map has a single view.
        DrawGroup(device, header, passContext, scratches.data(), 0, int32_t(scratches.size()));
        RunLightEvent(events, kLightEventAfterShadowMapPass, kShadowPassMaskSpot);
    }
    else
    {
        for (int32_t face = 0; face < kShadowCubeFaceCount; ++face)
        {
            // Each face is a render target of its own, so it needs its own switch and clear,
            // unlike the cascades that share one.
            RenderTextureSetActive(texture, 0, face, 0, targetFlags);
            device.Clear(kClearAll, white, 1.0f, 0);
            // Runs once for the whole map, and after the first face's clear, which would otherwise
            // wipe out whatever the event drew.
            if (face == 0)
                RunLightEvent(events, kLightEventBeforeShadowMap, kShadowPassMaskCube);
            SetViewAndProjection(device, billboards, header.m_FaceViews[face],
                                 header.m_FaceProjections[face]);
            // Faces use mask bits 0 to 5, so face 5 is 0x20.
            const uint32_t bit = 1u << face;
            RunLightEvent(events, kLightEventBeforeShadowMapPass, bit);
            // With fewer scratches than faces no caster is drawn at all, but the faces are still
            // cleared and their events still run.
            if (int32_t(scratches.size()) >= kShadowCubeFaceCount)
                DrawGroup(device, header, passContext, scratches.data(), face * jobsPerGroup,
                          groupJobs(face));
            RunLightEvent(events, kLightEventAfterShadowMapPass, bit);
        }
    }

    device.SetUserBackfaceMode(savedWinding);
    passContext.keywords = callerKeywords;
    if (stereo)
    {
        device.SetSinglePassStereo(stereoMode);
        passContext.keywords = savedKeywords;
    }
    // Runs after the winding, keywords and stereo mode are back, so its commands work with the
    // caller's state. The shadow map is still the active target, as nothing here switches back to
    // the previous one.
    RunLightEvent(events, kLightEventAfterShadowMap, passMask);
    // Drops the reference each scratch was created with, now that all groups are drawn. The
    // header's reference count is not touched and stays the caller's concern.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->Release();
    return texture;
}
