/*
 * Carries a particle renderer from a render node to device draw calls. Building a node copies the
 * renderer's frame block into queue page memory and picks draw callbacks by render mode and mask
 * interaction. At draw time a batch sets the world matrix, stencil and node state, then gathers
 * the nodes' particle draws into runs that share one dynamic vertex chunk; trails and instanced
 * meshes are drawn apart from those runs. Instanced draws apply the material pass a second time,
 * so state set before them has to be put back. The bounds calculation at the end stands alone and
 * shares no state with the drawing.
 */
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Scale components at or below this, zero and negative ones included, are left out of the bounds
// rescale, which divides by them.
constexpr float kScaleEpsilon = 1e-9f;
// Draw flags of a node.
constexpr uint32_t kParticleDraw16BitIndices = 1;
// Set on mesh nodes whose renderer has GPU instancing enabled. The batch draw here does not read
// it: it goes by the instanced field of the copied mesh set.
constexpr uint32_t kParticleDrawInstancing = 4;

// The cast is unchecked, so the node must have been built by ParticleRendererBuildRenderNode.
// Callers handle a null result themselves.
const ParticleRenderNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const ParticleRenderNodeData*>(node.customData);
}

// Both fields count: the same chunk id under another frame stamp is a different chunk, and its
// draws must not be joined with the first.
bool SameChunk(const DynamicVBOChunkHandle& a, const DynamicVBOChunkHandle& b)
{
    return a.chunkId == b.chunkId && a.frameStamp == b.frameStamp;
}

// The renderer's trail strip, one non-indexed draw.
void DrawParticleTrail(GfxDevice& device, const ParticleNodeData& data)
{
    if (data.trailVertexCount == 0)
        return;
    DynamicVBODrawParams draw;
    // The stride here and the channel mask passed below both follow trailLighting. They describe
    // the same vertices, so they have to change together.
    draw.vertexStride = data.trailLighting != 0 ? kParticleTrailLitVertexBytes : kParticleTrailVertexBytes;
    draw.vertexOffset = data.trailVertexOffset;
    draw.vertexCount = data.trailVertexCount;
    DrawDynamicVBOGeometryJobChunk(device, data.trailChunk, ParticleTrailChannelMask(data.trailLighting != 0),
                                   &draw, 1);
}

// The particle entries of a batch, drawn in runs of one chunk (nodes of one layout share one).
void DrawParticleEntries(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                         size_t count)
{
    dynamic_array<DynamicVBODrawParams> draws(kMemTempAlloc);
    draws.reserve(2 * count);
    // The first node that added a draw to the pending run. Its chunk and channel mask are used for
    // every draw of that run.
    const ParticleNodeData* head = nullptr;
    // Submits the pending draws and empties the list but leaves head as it is, so a caller that
    // goes on to another chunk must clear head itself.
    auto flush = [&]()
    {
        if (head != nullptr && !draws.empty())
            DrawDynamicVBOGeometryJobChunk(device, head->chunk, head->vertexChannelMask, draws.data(),
                                           uint32_t(draws.size()));
        draws.resize_uninitialized(0);
    };
    for (size_t i = 0; i < count; ++i)
    {
        if (run[i].subMesh == kParticleTrailMaterialIndex)
        {
            // Trails lie in a strip chunk of their own: the particles before them are drawn first.
            flush();
            head = nullptr;
            if (const ParticleRenderNodeData* data = NodeData(nodes[run[i].node]))
                DrawParticleTrail(device, data->data);
            continue;
        }
        // A node without data or particles is passed over without ending the run, so its
        // neighbours can still go out in one call.
        const ParticleRenderNodeData* data = NodeData(nodes[run[i].node]);
        if (data == nullptr || data->data.particleCount == 0)
            continue;
        // Offsets in a draw are relative to one chunk, so a change of chunk ends the run: nodes in
        // chunks A, A, B give one call with the draws of both A nodes and a second one for B.
        if (head != nullptr && !SameChunk(head->chunk, data->data.chunk))
        {
            flush();
            head = nullptr;
        }
        // Only a node that really added a draw may become head. A mesh node with no indices, for
        // example, adds nothing, and its chunk must not be used for the draws of the nodes after
        // it.
        const size_t before = draws.size();
        AppendParticleDraws(*data, draws);
        if (head == nullptr && draws.size() != before)
            head = &data->data;
    }
    flush();
}

// kMask is the mask interaction, fixed at compile time; 0 leaves the stencil state alone. The node
// state comes after the stencil, an order RestoreDrawState repeats.
template <int kMask>
void DrawParticleBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run, size_t count,
                       uint32_t channelMask, const RenderNodeRunOptions& options)
{
    (void)channelMask;
    if (nodes == nullptr || run == nullptr || count == 0)
        return;
    // Particle vertices are written in world space.
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetWorldMatrix(identity);
    if (kMask != 0)
        if (DeviceStencilState* state = GetParticleMaskStencilState(kMask))
            device.SetStencilState(state, 1);
    // The state of the first entry's node stands for the whole batch; it is not applied again for
    // later entries.
    if (options.applyNodeState != nullptr)
        options.applyNodeState(device, nodes[run[0].node], options.userData);
    DrawParticleEntries(device, nodes, run, count);
}

// Draws a single node as a batch of one: the item's node index 0 refers to the node passed by
// address as a one-element array.
template <int kMask>
void DrawParticleNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    RenderNodeRunItem item;
    item.node = 0;
    item.subMesh = subMesh;
    RenderNodeRunOptions options;
    options.drawFlags = flags;
    DrawParticleBatch<kMask>(device, &node, &item, 1, 0, options);
}

// The material record of a node's entry (null for none).
SharedMaterialData* NodeMaterial(const RenderNode& node, int32_t index)
{
    const RenderNodeMaterialEntry& entry = node.materialEntry;
    // A single entry answers for index 0, or for any index when the node counts at most one
    // material. With a count of 2 and no array, index 1 gives null.
    if (!entry.IsArray())
        return index == 0 || node.materialCount <= 1 ? entry.material : nullptr;
    if (index < 0 || index >= node.materialCount || entry.entries == nullptr)
        return nullptr;
    return entry.entries[index].material;
}

// Splits the run in two: instanced nodes are drawn at once as they are met, the other entries are
// collected and drawn together afterwards in their original order.
template <int kMask>
void DrawMeshParticleBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run, size_t count,
                           uint32_t channelMask, const RenderNodeRunOptions& options)
{
    (void)channelMask;
    if (nodes == nullptr || run == nullptr || count == 0)
        return;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetWorldMatrix(identity);
    if (kMask != 0)
        if (DeviceStencilState* state = GetParticleMaskStencilState(kMask))
            device.SetStencilState(state, 1);
    if (options.applyNodeState != nullptr)
        options.applyNodeState(device, nodes[run[0].node], options.userData);
    // Instanced nodes draw on their own; the copied ones (and all trails) as the quads do.
    dynamic_array<RenderNodeRunItem> copied(kMemTempAlloc);
    copied.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[run[i].node];
        const ParticleRenderNodeData* data = NodeData(node);
        // The trail test comes first because an instanced node can also have a trail entry, and
        // that one must take the strip path in DrawParticleEntries.
        if (run[i].subMesh != kParticleTrailMaterialIndex && data != nullptr && data->data.meshSet.instanced != 0)
        {
            // Stencil and node state travel with the pass because applying the pass again resets
            // what was set at the top of this function.
            ParticleInstancedPass pass = ParticleInstancedPassSource();
            pass.stencil = kMask != 0 ? GetParticleMaskStencilState(kMask) : nullptr;
            pass.applyNodeState = options.applyNodeState;
            pass.userData = options.userData;
            DrawInstancedMeshParticles(device, node, *data, NodeMaterial(node, run[i].subMesh), pass);
            continue;
        }
        copied.push_back(run[i]);
    }
    if (!copied.empty())
        DrawParticleEntries(device, nodes, copied.data(), copied.size());
}

template <int kMask>
void DrawMeshParticleNode(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    RenderNodeRunItem item;
    item.node = 0;
    item.subMesh = subMesh;
    RenderNodeRunOptions options;
    options.drawFlags = flags;
    DrawMeshParticleBatch<kMask>(device, &node, &item, 1, 0, options);
}

// Mesh particles first (instanced or copied), then quads, each in the three mask variants.
constexpr ParticleDrawFunctions kDrawTable[6] = {
    {&DrawMeshParticleNode<0>, &DrawMeshParticleBatch<0>},
    {&DrawMeshParticleNode<1>, &DrawMeshParticleBatch<1>},
    {&DrawMeshParticleNode<2>, &DrawMeshParticleBatch<2>},
    {&DrawParticleNode<0>, &DrawParticleBatch<0>},
    {&DrawParticleNode<1>, &DrawParticleBatch<1>},
    {&DrawParticleNode<2>, &DrawParticleBatch<2>},
};

// Turns half extents by the absolute 3 × 3 part, which gives the half extents of the axis-aligned
// box around the turned box. A quarter turn about z takes (1, 2, 3) to (2, 1, 3); without the
// absolute values a term could come out negative and shrink the box.
Vector3f AbsTimes(const Matrix4x4f& m, const Vector3f& v)
{
    Vector3f out;
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m.Get(r, 0)) * v.x + std::fabs(m.Get(r, 1)) * v.y + std::fabs(m.Get(r, 2)) * v.z;
    return out;
}
} // namespace

// Mode 4 with interaction 2 gives entry 2, mode 0 with interaction 1 gives entry 4. Mode 5 also
// lands among the quad entries, where AppendParticleDraws adds nothing for it while its trail
// entry can still draw.
ParticleDrawFunctions GetParticleDrawFunctions(uint32_t renderMode, int32_t maskInteraction)
{
    const int32_t mask =
        maskInteraction >= 0 && maskInteraction < kParticleMaskInteractionCount ? maskInteraction : 0;
    const int32_t base = renderMode == uint32_t(ParticleRenderMode::kMesh) ? 0 : 3;
    return kDrawTable[base + mask];
}

int32_t ParticleRendererBuildRenderNode(ParticleSystemRenderer& renderer, RenderNodeQueue& queue,
                                        const RenderNodeSetup& setup)
{
    // The setup must name page storage and a node slot that already exists in the queue; this is
    // checked before anything is changed.
    if (setup.pages == nullptr || setup.nodeIndex < 0 || size_t(setup.nodeIndex) >= queue.GetNodeCount())
        return -1;
    const int32_t index = renderer.Renderer::AddAsRenderNode(queue, setup);
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode(size_t(index));
    // The render loops find a node's passes through its material entries: without them the node
    // would be queued but never drawn.
    if (!RendererSetNodeMaterials(renderer, *setup.pages, node))
    {
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // From here on the base node exists, so a failure has to release the node's references before
    // answering -1. The data block comes from the queue's pages and is not freed here.
    auto* data = static_cast<ParticleRenderNodeData*>(
        RenderNodeQueueAllocateData(*setup.pages, sizeof(ParticleRenderNodeData)));
    if (data == nullptr)
    {
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // Page memory is raw, so the object is constructed in place before its fields are assigned.
    new (data) ParticleRenderNodeData();
    // A copy, so the draw callbacks read the values of this moment even if the renderer's own
    // block changes later.
    data->data = renderer.GetNodeData();
    data->renderMode = renderer.GetStoredRenderMode();
    node.sortingFudge = renderer.GetSortingFudge();
    node.customData = data;
    const ParticleDrawFunctions functions =
        GetParticleDrawFunctions(data->renderMode, renderer.GetDrawnMaskInteraction());
    node.draw = functions.draw;
    node.drawBatched = functions.drawBatched;
    // Nodes drawn in one run share the head's channel mask, so the key is the vertex layout word.
    node.batchingKey = int32_t(renderer.GetVertexLayoutWord());
    if (data->renderMode == uint32_t(ParticleRenderMode::kMesh))
    {
        node.flags =
            data->data.meshSet.indexFormat == MeshParticleIndexFormat::k16Bit ? kParticleDraw16BitIndices : 0;
        if (renderer.GetEnableGPUInstancing())
            node.flags |= kParticleDrawInstancing;
    }
    else
        node.flags = kParticleDraw16BitIndices;
    return index;
}

namespace
{
// What the batch draw set up before a pass application reset it.
void RestoreDrawState(GfxDevice& device, const RenderNode& node, const ParticleInstancedPass& pass)
{
    // Same order and same reference value 1 as in the batch draws, so the device ends up in the
    // state they had set.
    if (pass.stencil != nullptr)
        device.SetStencilState(pass.stencil, 1);
    if (pass.applyNodeState != nullptr)
        pass.applyNodeState(device, node, pass.userData);
}
} // namespace

ParticleInstancedPass ParticleInstancedPassSource()
{
    const ImmediateDrawPassRecord& record = GetImmediateDrawPassRecord();
    ParticleInstancedPass source;
    // The pass is borrowed from the immediate draw record, while the keywords are a copy, so
    // removing one below leaves the record unchanged.
    source.pass = const_cast<ShaderScript::Pass*>(record.pass);
    source.keywords = record.keywords;
    // The loop's pass was its plain variant; a record of an instanced set-up keeps its keyword out.
    ShaderKeywordSetDisable(source.keywords, kShaderKeywordInstancingOn);
    return source;
}

uint32_t DrawInstancedMeshParticles(GfxDevice& device, const RenderNode& node, const ParticleRenderNodeData& data,
                                    SharedMaterialData* material, const ParticleInstancedPass& pass)
{
    const ParticleNodeData& d = data.data;
    // A node whose renderer is null or of another type gives null here and draws nothing, since
    // the meshes are fetched from the particle renderer.
    auto* renderer = dynamic_cast<ParticleSystemRenderer*>(node.renderer);
    if (d.particleCount == 0 || d.instanceBuffer == 0 || renderer == nullptr)
        return 0;
    // The records of this frame reach the buffer when their job is ended.
    device.EndGeometryJob(d.instanceUpload);
    // The pass the loop applied, again with its instancing variant; afterwards without it, so that
    // the next draw of the pass finds the program it expects.
    int32_t channels = -1;
    // Stays -1 when no pass is applied again; each mesh then supplies its own channel mask for
    // choosing its buffers.
    if (pass.pass != nullptr && material != nullptr)
    {
        ShaderKeywordSet keywords = pass.keywords;
        ShaderKeywordSetEnable(keywords, kShaderKeywordInstancingOn);
        channels = MaterialApplyPassWithSharedData(device, *material, *pass.pass, keywords);
        RestoreDrawState(device, node, pass);
    }
    // Looked up per draw, not kept: the name registry may be made anew (an engine stopped and started
    // again in one process), and its IDs then name other properties or none.
    const int32_t kUVShift = FastPropertyNameFromString("durez_ParticleUVShiftData");
    const int32_t kUseMeshColors = FastPropertyNameFromString("durez_ParticleUseMeshColors");
    const int32_t kInstanceData = FastPropertyNameFromString("durez_ParticleInstanceData");
    const int32_t kBaseInstance = FastPropertyNameFromString("durez_BaseInstanceID");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(kUVShift, d.meshSet.uvShift);
    sheet.SetFloat(kUseMeshColors, d.meshSet.usesMeshColors != 0 ? 1.0f : 0.0f);
    sheet.SetBuffer(kInstanceData, intptr_t(d.instanceBuffer));
    uint32_t draws = 0, base = 0;
    // Keeps i within the limit for meshes per set, whatever count the copied block holds.
    const uint32_t meshCount = std::min<uint32_t>(d.meshSet.meshCount, kMeshParticleMaxMeshes);
    for (uint32_t i = 0; i < meshCount; ++i)
    {
        const uint32_t instances = d.meshSet.meshes[i].instanceCount;
        Mesh* mesh = renderer->GetCachedMesh(int(i));
        if (mesh == nullptr)
            break;
        const MeshDrawRange range = MeshGetSubMeshDrawRange(*mesh, 0, 0);
        MeshBuffers buffers;
        const uint32_t mask =
            channels >= 0 ? uint32_t(channels) : mesh->GetSharedData().vertexData.GetChannelMask();
        if (instances != 0 && range.indexCount != 0 &&
            MeshGetMeshBuffers(*mesh, buffers, mask, nullptr, MeshBuffersMode::kFull) &&
            buffers.indexBuffer != nullptr)
        {
            // The half keeps the value clear of the whole-number boundary, so dropping the
            // fraction gives the exact first record. Instance counts of 10, 5 and 7 give 0.5, 10.5
            // and 15.5. The sheet is applied again for each mesh because this value changes.
            sheet.SetFloat(kBaseInstance, float(base) + 0.5f);
            device.ApplyShaderPropertiesCopied(sheet);
            DrawBuffersRange draw = MeshDrawRangeForDevice(range);
            draw.instanceCount = instances;
            device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1,
                               buffers.vertexDeclaration);
            ++draws;
        }
        // Advances even when the mesh was not drawn: its records still take up their place in the
        // buffer, and the next mesh would otherwise read them as its own.
        base += instances;
    }
    if (pass.pass != nullptr && material != nullptr)
    {
        ShaderKeywordSet keywords = pass.keywords;
        MaterialApplyPassWithSharedData(device, *material, *pass.pass, keywords);
        RestoreDrawState(device, node, pass);
    }
    return draws;
}

// Adds to the list without clearing it, so the caller can gather several nodes. Adding nothing is
// a normal result, which DrawParticleEntries detects by comparing sizes.
void AppendParticleDraws(const ParticleRenderNodeData& node, dynamic_array<DynamicVBODrawParams>& out)
{
    const ParticleNodeData& d = node.data;
    if (d.particleCount == 0 || node.renderMode == uint32_t(ParticleRenderMode::kNone) || d.vertexStride == 0)
        return;
    if (node.renderMode == uint32_t(ParticleRenderMode::kMesh))
    {
        // Copied meshes already lie one after another in the chunk with their indices, so the
        // totals cover them in a single draw.
        if (d.meshSet.totalIndexCount == 0)
            return;
        DynamicVBODrawParams p;
        p.vertexStride = d.vertexStride;
        p.vertexOffset = d.vertexOffset;
        p.vertexCount = d.meshSet.totalVertexCount;
        p.indexSize = d.chunkIndexSize;
        p.indexOffset = d.indexOffset;
        p.indexCount = d.meshSet.totalIndexCount;
        out.push_back(p);
        return;
    }
    if (node.renderMode > uint32_t(ParticleRenderMode::kVerticalBillboard))
        return;
    // A chunk of 16384 quads has 65536 vertices, exactly what 16-bit indices can reach (0 to
    // 65535). 40000 particles give draws of 16384, 16384 and 7232 quads.
    for (uint32_t first = 0; first < d.particleCount; first += kParticleQuadsPerChunk)
    {
        const uint32_t size = std::min(d.particleCount - first, kParticleQuadsPerChunk);
        DynamicVBODrawParams p;
        p.vertexStride = d.vertexStride;
        // The chunk's start is moved in bytes, four vertices per quad: with a stride of 24, the
        // second chunk starts 16384 × 4 × 24 = 1572864 bytes after the first. The product is
        // formed in 64 bits before it is narrowed.
        p.vertexOffset = uint32_t(d.vertexOffset + uint64_t(first) * 4 * d.vertexStride);
        p.vertexCount = 4 * size;
        p.indexSize = d.chunkIndexSize;
        // The index offset is the same for every chunk: because the vertex offset moves instead,
        // indices start from 0 each time and one block serves them all.
        p.indexOffset = d.indexOffset;
        p.indexCount = 6 * size;
        out.push_back(p);
    }
}

ParticleRendererBoxes ComputeParticleRendererBounds(const Vector3f& boundsMin, const Vector3f& boundsMax,
                                                    bool worldSpace, const Matrix4x4f& localToWorld,
                                                    const Matrix4x4f& worldToLocal, int32_t renderAlignment,
                                                    const Vector3f& scale)
{
    // Centre and half extents, the form the boxes are built from; the centre is transformed as a
    // point and the extents through AbsTimes.
    const Vector3f c = (boundsMin + boundsMax) * 0.5f;
    const Vector3f e = (boundsMax - boundsMin) * 0.5f;
    ParticleRendererBoxes boxes;
    if (worldSpace)
    {
        // The bounds are already in world space here, so only the local box needs a transform, and
        // alignment and scale play no part.
        boxes.world = AABB(c, e);
        boxes.local = AABB(worldToLocal.MultiplyPoint3(c), AbsTimes(worldToLocal, e));
        return boxes;
    }
    Matrix4x4f l = localToWorld;
    if (renderAlignment == 0)
    {
        // Brings the three axis columns to the largest scale. With columns of length 2, 1 and 4
        // and the matching scale (2, 1, 4), m is 4 and the factors are 2, 4 and 1, so each column
        // ends with length 4. The translation column is not touched.
        const float m = std::max(scale.x, std::max(scale.y, scale.z));
        for (int column = 0; column < 3; ++column)
        {
            const float s = scale[column];
            if (s <= kScaleEpsilon)
                continue;
            for (int row = 0; row < 3; ++row)
                l.Get(row, column) *= m / s;
        }
    }
    boxes.world = AABB(l.MultiplyPoint3(c), AbsTimes(l, e));
    // The local box keeps the simulation-space bounds; the rescaled matrix affects the world box
    // only.
    boxes.local = AABB(c, e);
    return boxes;
}
