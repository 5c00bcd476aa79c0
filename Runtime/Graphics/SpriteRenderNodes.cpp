/*
 * Turns sprite render nodes into device draws, one node at a time or many merged into a single
 * draw. Each mesh is first reduced to a view of its position and coordinate pointers, then its
 * vertices are transformed, tinted and copied with their indices into a chunk of the device's
 * dynamic vertex buffer, which is submitted and rendered. A single draw leaves the world matrix to
 * the device, while a batch bakes each node's matrix into the vertices and draws with identity.
 * Mask stencil states are supplied from outside before they take effect, and cleanup gives back
 * the mesh and buffer references a node holds.
 */
#include "Runtime/Graphics/SpriteRenderNodes.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinningKernels.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Indexed by mask interaction, 0 to 2. All slots start null, and SetMaskStencil leaves the
// device's stencil state untouched for a null slot.
DeviceStencilState* s_MaskStencilStates[3] = {};
SpriteBatchStats s_Stats;

// Left out when a batch counts its bound channels, because the vertices written here carry no
// blend data.
constexpr uint32_t kBlendChannels =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);

// The cast is unchecked: customData must point to a SpriteRenderNodeData or be null, and callers
// test for null before using it.
const SpriteRenderNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const SpriteRenderNodeData*>(node.customData);
}

// Where a sprite mesh's float positions and two-float coordinates are; false when the mesh lacks
// either, or its vertices are not what its layout says.
struct SpriteMeshView
{
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* uvs = nullptr;
    uint32_t uvStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // The interleaved position-and-coordinates layout the sprite kernel reads (the path
    // TransformVertices would choose for it), so the kernel is called without that choice per node.
    bool spriteKernel = false;
};

bool ViewMeshUncached(const SharedMeshData& mesh, SpriteMeshView& view);

// Runs of sprites share a few meshes: the views of the last meshes asked for are kept, per thread.
// A mesh is copied before it changes while a node holds it, so a view stays right while the record
// is the same; a record freed and another made at its address is told apart by its data pointer,
// counts and channels.
struct SpriteMeshViewEntry
{
    const SharedMeshData* mesh = nullptr;
    const uint8_t* data = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t channelMask = 0;
    bool usable = false;
    SpriteMeshView view;
};
constexpr uint32_t kViewCacheSize = 8;
struct SpriteMeshViewCache
{
    SpriteMeshViewEntry entries[kViewCacheSize];
    uint32_t next = 0;
};
// One cache per thread, so lookups and replacements need no lock.
thread_local SpriteMeshViewCache t_ViewCache;
// The views of the last few meshes met in one pass over a batch's nodes (a batch mostly repeats a
// few meshes).
struct RecentMeshViews
{
    static constexpr uint32_t kSize = 4;
    const SharedMeshData* meshes[kSize] = {};
    SpriteMeshView views[kSize];
    uint32_t next = 0;

    // Empty slots hold null, so the null test keeps a null mesh from matching one. The returned
    // pointer leads into this object and holds good until Add overwrites that slot.
    const SpriteMeshView* Find(const SharedMeshData* mesh) const
    {
        for (uint32_t k = 0; k < kSize; ++k)
            if (meshes[k] == mesh && mesh != nullptr)
                return &views[k];
        return nullptr;
    }
    void Add(const SharedMeshData* mesh, const SpriteMeshView& view)
    {
        meshes[next] = mesh;
        views[next] = view;
        // Round robin: the fifth mesh added replaces the first. Losing an entry costs only a
        // repeated lookup, since callers fall back to ViewMesh.
        next = (next + 1) % kSize;
    }
};

// Returns whether the mesh can be drawn; view is meaningful only when the result is true. The view
// is copied out because a later call on the same thread may reuse its cache slot.
bool ViewMesh(const SharedMeshData& mesh, SpriteMeshView& view)
{
    SpriteMeshViewCache& cache = t_ViewCache;
    const uint8_t* data = mesh.vertexData.GetData();
    const uint32_t vertexCount = mesh.vertexData.GetVertexCount();
    const uint32_t indexCount = mesh.GetIndexCount();
    const uint32_t channelMask = mesh.vertexData.GetChannelMask();
    for (const SpriteMeshViewEntry& entry : cache.entries)
    {
        // The address alone does not identify a mesh, so every recorded property has to match.
        // Unused entries have a null mesh and never match.
        if (entry.mesh == &mesh && entry.data == data && entry.vertexCount == vertexCount &&
            entry.indexCount == indexCount && entry.channelMask == channelMask)
        {
            view = entry.view;
            return entry.usable;
        }
    }
    SpriteMeshViewEntry& entry = cache.entries[cache.next];
    cache.next = (cache.next + 1) % kViewCacheSize;
    entry.mesh = &mesh;
    entry.data = data;
    entry.vertexCount = vertexCount;
    entry.indexCount = indexCount;
    entry.channelMask = channelMask;
    // Failures are stored too, so a mesh that cannot be used is not examined again each time one
    // of its nodes comes up.
    entry.usable = ViewMeshUncached(mesh, entry.view);
    view = entry.view;
    return entry.usable;
}

bool ViewMeshUncached(const SharedMeshData& mesh, SpriteMeshView& view)
{
    const VertexData& vertices = mesh.vertexData;
    // Checked before any pointer is taken, because the pointers, strides and counts below are
    // trusted by the loops that read the vertices.
    if (!vertices.IsConsistent())
        return false;
    view.positions =
        vertices.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, view.positionStride);
    view.uvs = vertices.GetChannelPointer(VertexChannel::kTexCoord0, VertexFormat::kFloat, 2, view.uvStride);
    view.vertexCount = vertices.GetVertexCount();
    view.indexCount = mesh.GetIndexCount();
    // The flags here have to agree with the ones WriteSprite starts from. If they differed, the
    // kernel could be called for a layout that TransformVertices would have sent down another
    // path.
    view.spriteKernel = view.positions != nullptr && view.uvs != nullptr &&
                        ChooseTransformVerticesPath(view.positionStride, view.positions, view.uvs,
                                                    view.uvStride, 8, kTransformColor | kTransformNegate) ==
                            TransformVerticesPath::kSpriteKernel;
    // A mesh with no vertices or no indices counts as unusable, so callers never ask for an empty
    // chunk.
    return view.positions != nullptr && view.uvs != nullptr && view.vertexCount != 0 && view.indexCount != 0;
}

// The caller keeps i below the mesh's index count. 32-bit indices are copied out of the byte
// buffer, which avoids an unaligned read: i = 3 reads bytes 12 to 15.
uint32_t IndexAt(const SharedMeshData& mesh, uint32_t i)
{
    if (mesh.indexFormat == IndexFormat::kUInt16)
        return mesh.GetIndices16()[i];
    uint32_t value = 0;
    std::memcpy(&value, mesh.indexBuffer.data() + size_t(i) * 4, 4);
    return value;
}

// Writes the node's vertices (mirrored by its flips, through matrix, with its colour) at vertices and
// its indices, each plus base, at indices. False when an index points past the vertices.
// The packed colours of the tints asked for, in a small table by the tint's bits (a run of sprites
// uses a few tints, not always neighbouring ones).
struct ColorCache
{
    struct Entry
    {
        uint32_t bits[4] = {};
        bool linear = false;
        bool valid = false;
        uint32_t packed = 0;
    };
    static constexpr uint32_t kEntries = 256;
    Entry entries[kEntries];

    uint32_t Get(const float (&tint)[4], bool inLinear)
    {
        uint32_t bits[4];
        // Tints are compared by bit pattern, not as floats. 0 and -0 therefore take separate
        // entries, and a NaN matches itself instead of missing each time.
        std::memcpy(bits, tint, sizeof(bits));
        uint32_t hash = bits[0] * 0x9E3779B1u;
        hash = (hash ^ bits[1]) * 0x85EBCA77u;
        hash = (hash ^ bits[2]) * 0xC2B2AE3Du;
        hash = (hash ^ bits[3]) * 0x27D4EB2Fu;
        // Shifting by 24 leaves 8 bits, enough for exactly 256 slots, and the mask needs kEntries
        // to be a power of two. Each tint has one possible slot, so tints that collide replace
        // each other and are packed again on their next use.
        Entry& entry = entries[(hash >> 24) & (kEntries - 1)];
        // The colour space is part of the key because the same tint packs to different bytes in
        // linear and gamma space.
        if (!entry.valid || entry.linear != inLinear || std::memcmp(entry.bits, bits, sizeof(bits)) != 0)
        {
            std::memcpy(entry.bits, bits, sizeof(bits));
            entry.linear = inLinear;
            entry.valid = true;
            entry.packed = SpriteVertexColor(tint, inLinear);
        }
        return entry.packed;
    }
};

// Indices are written first, so a bad one is found before any vertex work. On false the index
// output may be partly filled, and the caller must submit the chunk with zero counts. The vertices
// pointer is already advanced to this sprite's place, while base is added to the indices only.
bool WriteSprite(const SpriteRenderNodeData& data, const SpriteMeshView& view, const Matrix4x4f& matrix,
                 uint32_t color, uint8_t* vertices, uint16_t* indices, uint32_t base)
{
    const SharedMeshData& mesh = *data.mesh;
    if (mesh.indexFormat == IndexFormat::kUInt16)
    {
        const uint16_t* source = mesh.GetIndices16();
        for (uint32_t i = 0; i < view.indexCount; ++i)
        {
            const uint32_t index = source[i];
            if (index >= view.vertexCount)
                return false;
            // With base 4, a quad's indices 0, 1, 2 become 4, 5, 6. Narrowing to 16 bits keeps the
            // value only while base plus the vertex count stays within 65536, which is why callers
            // limit the vertex count beforehand.
            indices[i] = uint16_t(index + base);
        }
    }
    else
        for (uint32_t i = 0; i < view.indexCount; ++i)
        {
            const uint32_t index = IndexAt(mesh, i);
            if (index >= view.vertexCount)
                return false;
            indices[i] = uint16_t(index + base);
        }
    if (view.spriteKernel)
    {
        const uint8_t* end = view.positions + size_t(view.vertexCount) * view.positionStride;
        if (data.flipX == 0 && data.flipY == 0)
        {
            TransformSpriteVertices(view.positions, end, &matrix, vertices, color);
            return true;
        }
        // Mirroring negates the matrix's first and second columns.
        Matrix4x4f mirrored = matrix;
        // Negating column 0 has the same effect as negating each x before the transform: a vertex
        // at x = 2 lands where x = -2 would have. The mesh is shared and stays unchanged.
        for (int column = 0; column < 2; ++column)
        {
            if ((column == 0 ? data.flipX : data.flipY) == 0)
                continue;
            for (int row = 0; row < 4; ++row)
                mirrored.Get(row, column) = -mirrored.Get(row, column);
        }
        TransformSpriteVertices(view.positions, end, &mirrored, vertices, color);
        return true;
    }
    // Negate only signs constant normals and tangents, which sprites do not write; with it the
    // interleaved sprite layout takes the sprite kernel.
    uint32_t flags = kTransformColor | kTransformNegate;
    // The general path gets the unchanged matrix and mirrors through flags, giving the same flips
    // as the negated columns above.
    if (data.flipX != 0)
        flags |= kTransformMirrorX;
    if (data.flipY != 0)
        flags |= kTransformMirrorY;
    TransformVertices(reinterpret_cast<float*>(vertices), matrix, view.vertexCount, view.positions,
                      view.positionStride, view.uvs, view.uvStride, 8, flags, color);
    return true;
}

bool IsLinear()
{
    return GetShaderActiveColorSpace() == 1;
}

// Interaction 0 restores the unmasked state with reference 0; the others use reference 1. Callers
// set 0 again after a masked draw so the mask test does not carry over into whatever is drawn
// next.
void SetMaskStencil(GfxDevice& device, int32_t interaction)
{
    if (interaction == 0)
    {
        if (s_MaskStencilStates[0] != nullptr)
            device.SetStencilState(s_MaskStencilStates[0], 0);
        return;
    }
    if (DeviceStencilState* state = GetSpriteMaskStencilState(interaction))
        device.SetStencilState(state, 1);
}

// Colour and flips are baked into the vertices, so the shader's own factors stay neutral. Without
// the property names (no registry yet) there is nothing to set.
void SetNeutralSpriteProperties()
{
    // Looking a name up needs the registry, so this test must come before the two lookups.
    if (!IsPropertyNameRegistryCreated())
        return;
    const int32_t color = FastPropertyNameFromString("_RendererColor");
    const int32_t flip = FastPropertyNameFromString("_Flip");
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    if (color >= 0)
        globals.SetVector(color, 1.0f, 1.0f, 1.0f, 1.0f);
    if (flip >= 0)
        globals.SetVector(flip, 1.0f, 1.0f, 0.0f, 0.0f);
}

uint32_t ChannelCount(uint32_t mask)
{
    uint32_t count = 0;
    // Each step clears the lowest set bit, so the loop runs once per channel: binary 1011 goes to
    // 1010, 1000, then 0, giving 3.
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}
} // namespace

// Has to name exactly what WriteSprite puts in each vertex, since both draw paths pass it to
// RenderChunk to describe the chunk.
uint32_t SpriteDrawChannelMask()
{
    return VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kColor) |
           VertexChannelBit(VertexChannel::kTexCoord0);
}

// The sRGB curve up to 1, and a plain 2.2 power above it. Values at or below zero take the linear
// segment and keep their sign, and NaN fails every comparison and comes out as NaN;
// SpriteVertexColor clamps both to 0.
float SpriteGammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// Packs the first component into the lowest byte. Alpha is never converted, only the three colour
// components are. Without conversion {1, 0.5, 0, 1} gives bytes 255, 127, 0, 255, that is
// 0xFF007FFF.
uint32_t SpriteVertexColor(const float color[4], bool linear)
{
    uint32_t packed = 0;
    for (int c = 0; c < 4; ++c)
    {
        float value = linear && c < 3 ? SpriteGammaToLinear(color[c]) : color[c];
        // NaN goes to 0 with the clamp's first test.
        if (!(value > 0.0f))
            value = 0.0f;
        if (value > 1.0f)
            value = 1.0f;
        // The cast truncates: 0.5 * 255 = 127.5 is stored as 127. The clamp above must come first,
        // because converting an out-of-range float to uint8_t is undefined.
        packed |= uint32_t(uint8_t(value * 255.0f)) << (8 * c);
    }
    return packed;
}

// Any interaction other than 1 or 2 leaves the default description. For those two the write mask
// is 0, so a sprite tests the stencil but never alters it, and both faces use the same comparison.
void SpriteMaskStencilDescription(int32_t interaction, GfxStencilState& out)
{
    out = GfxStencilState();
    if (interaction != 1 && interaction != 2)
        return;
    out.enabled = true;
    out.readMask = 0xFF;
    out.writeMask = 0;
    out.func = interaction == 1 ? 4 : 5;
    out.backFunc = out.func;
    out.passOp = out.failOp = out.zFailOp = 0;
    out.backPassOp = out.backFailOp = out.backZFailOp = 0;
}

// Slot i holds the state for interaction i, the order SetSpriteMaskStencilStates expects. Without
// a device it returns false and leaves the array untouched.
bool CreateMaskStencilStates(DeviceStencilState* states[3])
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < 3; ++i)
    {
        GfxStencilState description;
        SpriteMaskStencilDescription(i, description);
        states[i] = device.CreateStencilState(description);
    }
    return true;
}

// Null clears all three slots. Only the pointers are replaced: states set earlier are not released
// here, so that remains with whoever created them.
void SetSpriteMaskStencilStates(DeviceStencilState* const states[3])
{
    for (int i = 0; i < 3; ++i)
        s_MaskStencilStates[i] = states != nullptr ? states[i] : nullptr;
}

DeviceStencilState* GetSpriteMaskStencilState(int32_t interaction)
{
    return interaction >= 0 && interaction < 3 ? s_MaskStencilStates[interaction] : nullptr;
}

// Returned by reference, so a caller can also reset the counts; the batched draw adds to them.
SpriteBatchStats& GetSpriteBatchStats()
{
    return s_Stats;
}

bool SpriteNodeCanStartBatch(const SpriteRenderNodeData& data, uint32_t boundChannelCount)
{
    if (data.mesh == nullptr)
        return false;
    const uint32_t vertices = data.mesh->vertexData.GetVertexCount();
    // The limits look at the mesh alone, not at the node, which lets a batch skip them for a mesh
    // it has already accepted. Attributes are vertices times channels: 100 vertices with three
    // bound channels count as 300. The product is taken in 64 bits so that it cannot wrap.
    return vertices <= kSpriteBatchMaxSpriteVertices &&
           uint64_t(vertices) * boundChannelCount <= kSpriteBatchMaxSpriteAttributes &&
           data.mesh->GetIndexCount() < kSpriteBatchSpriteIndexLimit;
}

namespace
{
// SpriteNodeCanJoinBatch for a next node whose mesh has the first one's layout.
bool JoinsBatchWithSameLayout(const SpriteRenderNodeData& first, const SpriteRenderNodeData& next,
                              uint32_t batchVertices, uint32_t batchIndices)
{
    // Both meshes must be non-null. The sums are taken in 64 bits so they cannot wrap, and the
    // vertex total has to stay below its limit while the index total may reach its own.
    return next.maskInteraction == first.maskInteraction &&
           uint64_t(batchVertices) + next.mesh->vertexData.GetVertexCount() < kSpriteBatchVertexLimit &&
           uint64_t(batchIndices) + next.mesh->GetIndexCount() <= kSpriteBatchMaxIndices;
}
} // namespace

bool SpriteNodeCanJoinBatch(const SpriteRenderNodeData& first, const SpriteRenderNodeData& next,
                            uint32_t batchVertices, uint32_t batchIndices)
{
    if (next.mesh == nullptr || first.mesh == nullptr)
        return false;
    // The same channel formats, dimensions and present channels.
    if (next.mesh != first.mesh &&
        std::memcmp(&next.mesh->vertexData.GetLayout(), &first.mesh->vertexData.GetLayout(),
                    sizeof(VertexLayoutInfo)) != 0)
        return false;
    return JoinsBatchWithSameLayout(first, next, batchVertices, batchIndices);
}

// Draws one node from its own chunk. Vertices stay in local space, with only flips and colour
// applied, and the device supplies the world matrix. A node whose mesh is unusable, too large or
// has an index out of range draws nothing.
void SpriteRenderNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    (void)subMesh;
    (void)flags;
    const SpriteRenderNodeData* data = NodeData(node);
    SpriteMeshView view;
    if (data == nullptr || data->mesh == nullptr || !ViewMesh(*data->mesh, view) ||
        view.vertexCount > kSpriteBatchVertexLimit)
        return;
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
    if (!vbo.AcquireChunk(kSpriteDrawVertexStride, view.vertexCount, 2, view.indexCount,
                          int(GfxPrimitiveType::Triangles), &chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
    {
        // Each path after AcquireChunk submits the chunk exactly once, even when acquiring failed,
        // with zero counts if nothing is to be drawn.
        vbo.SubmitChunk(chunk, 0, 0);
        return;
    }
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    if (!WriteSprite(*data, view, identity, SpriteVertexColor(data->color, IsLinear()),
                     static_cast<uint8_t*>(chunk.vertexData), static_cast<uint16_t*>(chunk.indexData), 0))
    {
        vbo.SubmitChunk(chunk, 0, 0);
        return;
    }
    vbo.SubmitChunk(chunk, view.vertexCount, view.indexCount);
    SetNeutralSpriteProperties();
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    SetMaskStencil(device, data->maskInteraction);
    DynamicVBODrawRange range;
    range.indexCount = view.indexCount;
    range.vertexCount = view.vertexCount;
    range.topology = int32_t(GfxPrimitiveType::Triangles);
    vbo.RenderChunk(chunk, SpriteDrawChannelMask(), &range, 1);
    if (data->maskInteraction != 0)
        SetMaskStencil(device, 0);
}

void SpriteRenderNodeDrawDeformed(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags)
{
    // Nothing in this system deforms sprite vertices; the node draws its own geometry.
    SpriteRenderNodeDraw(device, node, subMesh, flags);
}

// Walks the run from left to right. Each pass takes a head node, extends the batch over the
// neighbours that can join, then draws them together or, failing that, one by one. Nodes are never
// reordered, so sprites keep their drawing order.
void SpriteRenderNodeDrawBatched(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                                 size_t count, uint32_t channelMask, const RenderNodeRunOptions& options)
{
    if (nodes == nullptr || run == nullptr || count == 0)
        return;
    SetNeutralSpriteProperties();
    const bool linear = IsLinear();
    ColorCache colors;
    DynamicVBO& vbo = GfxDeviceGetOrCreateLazyMember(device);
    auto drawAlone = [&](const RenderNode& node, int32_t subMesh)
    {
        if (options.applyNodeState != nullptr)
            options.applyNodeState(device, node, options.userData);
        if (node.draw != nullptr)
            node.draw(device, node, subMesh, options.drawFlags);
        ++s_Stats.singleNodes;
    };
    size_t i = 0;
    while (i < count)
    {
        const RenderNode& head = nodes[run[i].node];
        const SpriteRenderNodeData* first = NodeData(head);
        SpriteMeshView firstView;
        // Colour is always counted, even if the mesh has none, because the node's tint is written
        // into each vertex.
        const uint32_t bound =
            first != nullptr && first->mesh != nullptr
                ? ((channelMask & first->mesh->vertexData.GetChannelMask() & ~kBlendChannels) |
                   VertexChannelBit(VertexChannel::kColor))
                : 0u;
        if (!options.dynamicBatching || first == nullptr || first->mesh == nullptr ||
            !ViewMesh(*first->mesh, firstView) || !SpriteNodeCanStartBatch(*first, ChannelCount(bound)))
        {
            drawAlone(head, run[i].subMesh);
            ++i;
            continue;
        }
        // The run of nodes that join the head's batch.
        uint32_t vertices = firstView.vertexCount;
        uint32_t indices = firstView.indexCount;
        // The last meshes that joined (the first one's included): a node of one of them has passed
        // the checks that look at the mesh alone and has the first one's layout.
        RecentMeshViews joined;
        joined.Add(first->mesh, firstView);
        const uint32_t boundCount = ChannelCount(bound);
        size_t end = i + 1;
        for (; end < count; ++end)
        {
            // The first node that cannot join ends the batch and becomes the next head. Looking
            // past it for more candidates would change the drawing order.
            const SpriteRenderNodeData* next = NodeData(nodes[run[end].node]);
            if (next == nullptr || next->mesh == nullptr)
                break;
            if (const SpriteMeshView* known = joined.Find(next->mesh))
            {
                if (!JoinsBatchWithSameLayout(*first, *next, vertices, indices))
                    break;
                vertices += known->vertexCount;
                indices += known->indexCount;
                continue;
            }
            SpriteMeshView view;
            // The order matters: ViewMesh proves the mesh readable, the start test applies the
            // limits per sprite, and the join test compares layout, mask interaction and totals.
            if (!ViewMesh(*next->mesh, view) || !SpriteNodeCanStartBatch(*next, boundCount) ||
                !SpriteNodeCanJoinBatch(*first, *next, vertices, indices))
                break;
            vertices += view.vertexCount;
            indices += view.indexCount;
            joined.Add(next->mesh, view);
        }
        DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(0);
        bool drawn = false;
        if (vbo.AcquireChunk(kSpriteDrawVertexStride, vertices, 2, indices, int(GfxPrimitiveType::Triangles),
                             &chunk) &&
            chunk.vertexData != nullptr && chunk.indexData != nullptr)
        {
            auto* vertexOut = static_cast<uint8_t*>(chunk.vertexData);
            auto* indexOut = static_cast<uint16_t*>(chunk.indexData);
            // Three quads of 4 vertices and 6 indices need a chunk of 12 and 18, and are written
            // with bases 0, 4 and 8.
            uint32_t base = 0;
            bool written = true;
            RecentMeshViews recent;
            for (size_t n = i; n < end && written; ++n)
            {
                const RenderNode& node = nodes[run[n].node];
                const SpriteRenderNodeData& data = *NodeData(node);
                const SpriteMeshView* known = recent.Find(data.mesh);
                SpriteMeshView view;
                if (known != nullptr)
                    view = *known;
                else
                {
                    // The result can be ignored, since each node from i to end passed ViewMesh
                    // while the batch was being collected.
                    ViewMesh(*data.mesh, view);
                    recent.Add(data.mesh, view);
                }
                written = WriteSprite(data, view, node.worldMatrix, colors.Get(data.color, linear),
                                      vertexOut + size_t(base) * kSpriteDrawVertexStride, indexOut, base);
                base += view.vertexCount;
                indexOut += view.indexCount;
            }
            // One bad index spoils the whole chunk, so nothing of it is submitted and the nodes
            // are drawn one by one below.
            vbo.SubmitChunk(chunk, written ? vertices : 0, written ? indices : 0);
            if (written)
            {
                // Only the head's state is applied, and it serves every node in the batch.
                if (options.applyNodeState != nullptr)
                    options.applyNodeState(device, head, options.userData);
                Matrix4x4f identity;
                Matrix4x4fSetIdentity(identity);
                // The vertices already went through each node's world matrix, so any other matrix
                // here would transform them twice.
                device.SetWorldMatrixAndType(identity, 0);
                SetMaskStencil(device, first->maskInteraction);
                DynamicVBODrawRange range;
                range.indexCount = indices;
                range.vertexCount = vertices;
                range.topology = int32_t(GfxPrimitiveType::Triangles);
                vbo.RenderChunk(chunk, SpriteDrawChannelMask(), &range, 1);
                if (first->maskInteraction != 0)
                    SetMaskStencil(device, 0);
                device.CountBatchedDraw();
                ++s_Stats.batches;
                s_Stats.batchedNodes += uint32_t(end - i);
                drawn = true;
            }
        }
        else
            vbo.SubmitChunk(chunk, 0, 0);
        // Covers both a chunk that could not be acquired and a batch with a bad index. In the
        // second case, nodes drawn through SpriteRenderNodeDraw lose only the faulty sprite.
        if (!drawn)
            for (size_t n = i; n < end; ++n)
                drawAlone(nodes[run[n].node], run[n].subMesh);
        // end is at least i + 1, so every pass makes progress and the loop ends.
        i = end;
    }
}

// Gives back the node's references to the buffers and the mesh. Clearing customData makes a second
// call do nothing and stops the draw functions from reaching released meshes. The data record
// itself is not freed here.
void SpriteRenderNodeCleanup(RenderNode* nodes, int32_t index)
{
    RenderNode& node = nodes[index];
    auto* data = static_cast<SpriteRenderNodeData*>(node.customData);
    if (data == nullptr)
        return;
    if (data->gpu != nullptr)
        SharedMeshRenderingDataRelease(data->gpu);
    if (data->mesh != nullptr)
        SharedMeshDataRelease(data->mesh);
    data->gpu = nullptr;
    data->mesh = nullptr;
    node.customData = nullptr;
}
