/*
 * Owns a sprite's mesh and its device buffers, both reference counted and shared by copy on write.
 * A change to the mesh first makes it unique and then marks it dirty; GenerateTextureCoordinates
 * fills in coordinates from positions, and UploadIfDirty rebuilds the buffers from the result.
 * Coordinates should therefore be generated before the upload, since generating them marks the
 * buffers dirty again. Transfer stores and loads the mesh and converts two older layouts, and
 * CheckStoredMesh drops a mesh that fails validation.
 */
#include "Runtime/Graphics/SpriteRenderData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// The channels TransferLegacySkin adds when old data carries a skin and removes when it does not.
constexpr uint32_t kSkinChannels =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);

void WriteFloats(uint8_t* at, const float* values, size_t count)
{
    std::memcpy(at, values, count * sizeof(float));
}

// Whether positions and first coordinates both hold at least two floats in a consistent block with
// vertices: the two checked channel look-ups as one test.
bool HasFloatPositionsAndCoordinates(const VertexData& vertices)
{
    const ChannelInfo& position = vertices.GetChannel(VertexChannel::kPosition);
    const ChannelInfo& uv = vertices.GetChannel(VertexChannel::kTexCoord0);
    // GenerateTextureCoordinatesFromInverse builds raw pointers from stream offsets and strides
    // with no further checks, so each condition here guards those reads and writes.
    return vertices.IsConsistent() && vertices.GetVertexCount() != 0 &&
           (vertices.GetChannelMask() & kSpriteMeshChannels) == kSpriteMeshChannels &&
           position.format == VertexFormat::kFloat && uv.format == VertexFormat::kFloat &&
           position.Dimension() >= 2 && uv.Dimension() >= 2;
}

// Asks for the cache lines of up to 256 bytes from at (a hint: nothing when at is null).
void PrefetchBytes(const void* at, size_t bytes)
{
    if (at == nullptr)
        return;
    const char* first = static_cast<const char*>(at);
    const size_t limit = std::min<size_t>(bytes, 256);
    for (size_t offset = 0; offset < limit; offset += 64)
        __builtin_prefetch(first + offset);
    // The last byte is asked for separately because the start may lie inside a cache line. With
    // 100 bytes starting 60 bytes into a 64-byte line, the loop touches the first two lines, and
    // only this call reaches the third.
    __builtin_prefetch(first + limit - 1);
}

// The x and y of two vertices side by side. Each lane takes the same IEEE operations, in the same
// order, as SpriteTextureMapping::Apply, so a coordinate does not depend on its neighbour.
typedef float SpriteVertexLanes __attribute__((vector_size(16)));

// Writes the mapped coordinates of count vertices; positions and coordinates may share one block.
void MapSpriteVertices(const SpriteTextureMapping& mapping, const uint8_t* positions, size_t positionStride,
                       uint8_t* uvs, size_t uvStride, uint32_t count)
{
    // The lanes hold x0, y0, x1, y1, so each constant repeats its x and y values for the second
    // vertex.
    const SpriteVertexLanes a = {mapping.ax, mapping.ay, mapping.ax, mapping.ay};
    const SpriteVertexLanes b = {mapping.bx, mapping.by, mapping.bx, mapping.by};
    const SpriteVertexLanes mirror = {mapping.mirrorX, mapping.mirrorY, mapping.mirrorX, mapping.mirrorY};
    const SpriteVertexLanes scale = {mapping.scale, mapping.scale, mapping.scale, mapping.scale};
    uint32_t v = 0;
    for (; v + 2 <= count; v += 2)
    {
        // Both positions are copied out before either coordinate is written, which lets the two
        // share a block. memcpy also avoids any demand on the alignment of the vertex data.
        float pair[4];
        std::memcpy(pair, positions + size_t(v) * positionStride, 2 * sizeof(float));
        std::memcpy(pair + 2, positions + size_t(v + 1) * positionStride, 2 * sizeof(float));
        SpriteVertexLanes lanes;
        std::memcpy(&lanes, pair, sizeof(lanes));
        lanes = scale * ((lanes * a + b) + mirror);
        std::memcpy(pair, &lanes, sizeof(lanes));
        WriteFloats(uvs + size_t(v) * uvStride, pair, 2);
        WriteFloats(uvs + size_t(v + 1) * uvStride, pair + 2, 2);
    }
    // An odd count leaves one vertex over: five vertices make two pairs, and the fifth goes
    // through the scalar Apply.
    if (v < count)
    {
        float position[2];
        std::memcpy(position, positions + size_t(v) * positionStride, sizeof(position));
        const Vector2f uv = mapping.Apply(position[0], position[1]);
        WriteFloats(uvs + size_t(v) * uvStride, &uv.x, 2);
    }
}
} // namespace

// Gives a mesh the sprite channels and drops all others, so a rebuilt mesh does not keep stale
// skin weights. False means at least one block could not be sized; the vertices may have been
// resized by then, so callers must not go on to fill the mesh.
bool ResizeSpriteMesh(SharedMeshData& mesh, uint32_t vertexCount, uint32_t indexCount)
{
    // The shift builds a mask with one bit for each existing channel, and the sprite's own
    // channels are then taken out of it.
    const uint32_t others = ((1u << kVertexChannelCount) - 1u) & ~kSpriteMeshChannels;
    return mesh.vertexData.Resize(vertexCount, kSpriteMeshChannels, others) &&
           mesh.ResizeIndices16(indexCount);
}

// Takes pointers straight into the vertex block. Create the writer after the mesh has been
// resized, and do not keep it across another resize, which may move the block.
SpriteMeshWriter::SpriteMeshWriter(SharedMeshData& mesh)
{
    positions =
        mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, positionStride);
    uvs = mesh.vertexData.GetChannelPointer(VertexChannel::kTexCoord0, VertexFormat::kFloat, 2, uvStride);
}

SpriteRenderData::SpriteRenderData()
    : m_Mesh(SharedMeshDataConstruct(kMemSprites)), m_Gpu(SharedMeshRenderingDataConstruct(kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    // Sprites can outlive the graphics device at shutdown, so the device is passed on only while
    // it exists.
    Release(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
}

void SpriteRenderData::Release(GfxDevice* device)
{
    if (m_Gpu != nullptr)
    {
        // A count of one means this object is the last holder, so the device buffers can go. With
        // other holders left, they still draw from those buffers, and only this reference is
        // dropped.
        if (m_Gpu->refCount.load(std::memory_order_acquire) == 1)
            SharedMeshRenderingDataReleaseDeviceBuffers(*m_Gpu, device);
        SharedMeshRenderingDataRelease(m_Gpu);
        m_Gpu = nullptr;
    }
    SharedMeshDataRelease(m_Mesh);
    // After this the object holds no mesh. ReplaceSharedMeshByCopy and MakeGpuBuffersUnique both
    // accept the null state and start over with an empty record.
    m_Mesh = nullptr;
}

// The caller receives a reference of its own and must give it back with SharedMeshDataRelease.
SharedMeshData* SpriteRenderData::AcquireSharedMeshData() const
{
    SharedMeshDataRetain(m_Mesh);
    return m_Mesh;
}

SharedMeshData* SpriteRenderData::AcquireMeshForWrite()
{
    // The order matters: taking the reference first would raise the count, so the mesh would look
    // shared and be copied on every write. For the same reason the caller should release it before
    // asking for another write.
    MakeSharedMeshUnique();
    return AcquireSharedMeshData();
}

// Swaps in a private copy, so other holders go on seeing the old contents. Pointers and references
// into the previous mesh must not be used afterwards.
void SpriteRenderData::ReplaceSharedMeshByCopy()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = SharedMeshDataConstruct(kMemSprites);
        return;
    }
    // The copy is made before the reference is dropped, since dropping it could free the source.
    SharedMeshData* copy = SharedMeshDataClone(*m_Mesh, kMemSprites);
    if (copy == nullptr)
        copy = SharedMeshDataConstruct(kMemSprites); // out of memory: an empty mesh, never a shared write
    SharedMeshDataRelease(m_Mesh);
    m_Mesh = copy;
}

SharedMeshRenderingData* SpriteRenderData::AcquireGpuBuffers() const
{
    SharedMeshRenderingDataRetain(m_Gpu);
    return m_Gpu;
}

// Unlike the mesh, a shared buffer record is not copied but replaced by an empty one. Whoever
// calls this has to see that the buffers are filled again, as UploadIfDirty does.
void SpriteRenderData::MakeGpuBuffersUnique()
{
    if (m_Gpu != nullptr && m_Gpu->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMeshRenderingDataRelease(m_Gpu);
    m_Gpu = SharedMeshRenderingDataConstruct(kMemSprites);
}

void SpriteRenderData::InvalidateGpuBuffers()
{
    MakeGpuBuffersUnique();
    SharedMeshRenderingDataReleaseDeviceBuffers(*m_Gpu, nullptr);
    // The record has no buffers now, so the dirty mark is what makes the next upload rebuild them.
    SetDirty();
}

void SpriteRenderData::BuildFullRectQuad(const SpriteRect& rect, const Vector2f& offset, float pixelsToUnits)
{
    const float halfWidth = rect.width * 0.5f;
    const float halfHeight = rect.height * 0.5f;
    // Holds a scale and an offset per axis, taking a position in units back to texture pixels.
    // With rect.x = 10, width 20, offset.x = 3 and 100 pixels per unit, the offset is 23; the left
    // corner lies at -0.13, and -0.13 * 100 + 23 gives 10 again.
    uvTransform =
        Vector4f(pixelsToUnits, rect.x + halfWidth + offset.x, pixelsToUnits, rect.y + halfHeight + offset.y);
    // Unsharing may replace m_Mesh, so the reference below is taken only after it.
    MakeSharedMeshUnique();
    SharedMeshData& mesh = *m_Mesh;
    const bool sized = ResizeSpriteMesh(mesh, 4, 6);
    const SpriteMeshWriter writer(mesh);
    // If sizing fails or a channel is missing, the mesh is emptied, so no half-sized quad is left
    // to draw.
    if (!sized || !writer.IsValid())
    {
        mesh.Clear();
        SetDirty();
        return;
    }
    // Corner order is top left, top right, bottom left, bottom right with y pointing up. The index
    // list below relies on it: 0 1 2 and 2 1 3 both run clockwise and share the diagonal from 1 to
    // 2.
    const float corners[4][2] = {{-halfWidth - offset.x, halfHeight - offset.y},
                                 {halfWidth - offset.x, halfHeight - offset.y},
                                 {-halfWidth - offset.x, -halfHeight - offset.y},
                                 {halfWidth - offset.x, -halfHeight - offset.y}};
    for (uint32_t v = 0; v < 4; ++v)
        writer.Write(v, corners[v][0] / pixelsToUnits, corners[v][1] / pixelsToUnits, 0.0f, 0.0f);
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh.GetIndices16(), kIndices, sizeof(kIndices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh.SetSingleSubMesh(subMesh);
    SetDirty();
}

SpriteTextureMapping SpriteRenderData::MakeTextureMapping(const Vector2f& pivot, const SpriteRect& rect,
                                                          float width, float height) const
{
    // Passes reciprocals so that this path and the batch, which computes them once per texture,
    // share one formula.
    return MakeTextureMappingFromInverse(pivot, rect, 1.0f / width, 1.0f / height);
}

Vector2f SpriteRenderData::MapPositionToTexture(const Vector2f& position, const Vector2f& pivot,
                                                const SpriteRect& rect, float width, float height) const
{
    return MakeTextureMapping(pivot, rect, width, height).Apply(position.x, position.y);
}

void SpriteRenderData::GenerateTextureCoordinates(const Vector2f& pivot, const SpriteRect& rect)
{
    const SpriteTextureCoordinateRequest request{this, pivot, rect};
    // A single sprite goes through the batch too, so the dirty test and the settings test are the
    // same for both.
    GenerateTextureCoordinates(&request, 1);
}

// Each sprite walks from its render data to its mesh record to its vertices, three dependent loads
// that would each wait on memory: a batch asks for them a few sprites ahead, each step from the one
// asked for before it.
inline void SpriteRenderData::PrefetchAhead(const SpriteTextureCoordinateRequest* requests, size_t i,
                                            size_t count)
{
    // In a long batch, request 10 has its record asked for at step 2, its mesh at step 6 and its
    // vertices at step 8. The gaps give each load time to arrive before the next step follows the
    // pointer. The first few requests miss some of these hints, which affects speed but not
    // results.
    constexpr size_t kRecordDistance = 8, kMeshDistance = 4, kVertexDistance = 2;
    if (i + kRecordDistance < count)
        PrefetchBytes(requests[i + kRecordDistance].renderData, sizeof(SpriteRenderData));
    if (i + kMeshDistance < count && requests[i + kMeshDistance].renderData != nullptr)
        PrefetchBytes(requests[i + kMeshDistance].renderData->m_Mesh, sizeof(SharedMeshData));
    if (i + kVertexDistance < count && requests[i + kVertexDistance].renderData != nullptr)
    {
        const SharedMeshData* mesh = requests[i + kVertexDistance].renderData->m_Mesh;
        if (mesh != nullptr)
            PrefetchBytes(mesh->vertexData.GetData(), mesh->vertexData.GetDataSize());
    }
}

// Inline: the batch below is its only caller, and the call cost more than a quad's writes.
inline void SpriteRenderData::GenerateTextureCoordinatesFromInverse(const Vector2f& pivot,
                                                                    const SpriteRect& rect,
                                                                    float inverseWidth, float inverseHeight)
{
    // Coordinates are written in place, so a mesh shared with another holder must be split off
    // first. The vertex reference is taken afterwards because the split may replace m_Mesh.
    MakeSharedMeshUnique();
    VertexData& vertices = m_Mesh->vertexData;
    if (HasFloatPositionsAndCoordinates(vertices))
    {
        const ChannelInfo& position = vertices.GetChannel(VertexChannel::kPosition);
        const ChannelInfo& uv = vertices.GetChannel(VertexChannel::kTexCoord0);
        uint8_t* const block = vertices.GetData();
        const SpriteTextureMapping mapping =
            MakeTextureMappingFromInverse(pivot, rect, inverseWidth, inverseHeight);
        // Positions and coordinates may sit in different streams or be interleaved in one, so each
        // gets its own start and stride.
        MapSpriteVertices(mapping, block + vertices.GetStreamOffset(position.stream) + position.offset,
                          vertices.GetStreamStride(position.stream),
                          block + vertices.GetStreamOffset(uv.stream) + uv.offset,
                          vertices.GetStreamStride(uv.stream), vertices.GetVertexCount());
    }
    // The flag is cleared even when the mesh lacks usable channels, so such a mesh is not tried
    // again until something marks it dirty.
    m_UVDirty = false;
    m_GpuDirty = true;
}

void SpriteRenderData::GenerateTextureCoordinates(const SpriteTextureCoordinateRequest* requests,
                                                  size_t count)
{
    // The texture of the current run of equal instance IDs, resolved when the run starts; nothing
    // between two requests can unload it (generation only writes meshes).
    bool inRun = false;
    int32_t runTexture = 0;
    bool runResolved = false;
    float inverseWidth = 0.0f, inverseHeight = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        PrefetchAhead(requests, i, count);
        SpriteRenderData* data = requests[i].renderData;
        if (data == nullptr || !data->m_UVDirty)
            continue;
        const int32_t textureID = data->texture.GetInstanceID();
        // Only neighbouring requests share a look-up: textures A, A, B, A are resolved three
        // times, so batches ordered by texture cost least.
        if (!inRun || textureID != runTexture)
        {
            inRun = true;
            runTexture = textureID;
            const Texture2D* source = data->texture.Get();
            runResolved = source != nullptr;
            if (runResolved)
            {
                inverseWidth = 1.0f / float(source->GetGLWidth());
                inverseHeight = 1.0f / float(source->GetGLHeight());
            }
        }
        // Both reasons to skip leave m_UVDirty set, so a sprite whose texture is not loaded yet is
        // tried again by a later call.
        if (runResolved && (data->settingsRaw & kSpriteSettingKeepTextureCoordinates) == 0)
            data->GenerateTextureCoordinatesFromInverse(requests[i].pivot, requests[i].rect, inverseWidth,
                                                        inverseHeight);
    }
}

void SpriteRenderData::UploadIfDirty(GfxDevice& device)
{
    if (!m_GpuDirty)
        return;
    // Other holders of the old record may still draw from its buffers, so the new ones go into a
    // record that only this object holds. The release that follows then affects nobody else.
    MakeGpuBuffersUnique();
    SharedMeshRenderingData& gpu = *m_Gpu;
    SharedMeshRenderingDataReleaseDeviceBuffers(gpu, &device);
    const VertexData& vertices = m_Mesh->vertexData;
    const bool usable = vertices.IsConsistent();
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        const uint32_t stride = vertices.GetStreamStride(stream);
        // Streams without data get no buffer. An inconsistent vertex block gets none at all,
        // because its offsets and counts cannot be used to read from it.
        if (!usable || vertices.GetVertexCount() == 0 || stride == 0)
            continue;
        GfxBufferDesc desc;
        desc.size = stride * vertices.GetVertexCount();
        desc.stride = stride;
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device.CreateBuffer(desc);
        if (buffer == nullptr)
            continue;
        // Streams lie one after another in a single block; the offset picks the start of this one,
        // and size is its stride times the vertex count.
        device.InitializeBuffer(buffer, vertices.GetData() + vertices.GetStreamOffset(stream), 0);
        device.SetBufferName(buffer, "Sprite-Mesh-VB");
        gpu.vertexBuffers[stream] = buffer;
        gpu.vertexStrides[stream] = stride;
    }
    VertexChannelsInfo channels;
    for (size_t i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& info = vertices.GetLayout().channels[i];
        // A channel is described by four bytes in fixed order: stream, offset, format, dimension.
        // The dimension is passed as stored, not through Dimension().
        channels.channels[i][0] = info.stream;
        channels.channels[i][1] = info.offset;
        channels.channels[i][2] = uint8_t(info.format);
        channels.channels[i][3] = info.dimension;
    }
    gpu.vertexDeclaration = usable ? device.GetVertexDeclaration(channels) : nullptr;
    const uint32_t indexCount = m_Mesh->GetIndexCount();
    if (indexCount != 0)
    {
        GfxBufferDesc desc;
        // The index buffer is held as bytes, so its size is already the byte count, while the
        // stride comes from the index format.
        desc.size = uint32_t(m_Mesh->indexBuffer.size());
        desc.stride = IndexFormatSize(m_Mesh->indexFormat);
        desc.target = kGfxBufferTargetIndex;
        if (GfxBuffer* buffer = device.CreateBuffer(desc))
        {
            device.InitializeBuffer(buffer, m_Mesh->indexBuffer.data(), 0);
            device.SetBufferName(buffer, "Sprite-Mesh-IB");
            gpu.indexBuffer = buffer;
        }
    }
    m_GpuDirty = false;
}

// Meant for a mesh that has just been read: stored data may carry counts or ranges that do not fit
// together. Returns false only when a mesh was dropped, and having no mesh at all counts as valid.
bool SpriteRenderData::CheckStoredMesh(const char* spriteName, int32_t spriteInstanceID)
{
    core::string problem;
    if (m_Mesh == nullptr || SharedMeshDataIsValid(*m_Mesh, &problem))
        return true;
    ErrorStringObject(spriteInstanceID, "Sprite '%s': the stored mesh is damaged (%s); it was dropped",
                      spriteName != nullptr ? spriteName : "", problem.c_str());
    // Made unique before clearing, so another holder of the same mesh does not lose its contents.
    MakeSharedMeshUnique();
    m_Mesh->Clear();
    InvalidateGpuBuffers();
    return false;
}

// Rebuilds the mesh from the layout that kept vertices and indices as two plain arrays. Transfer
// has already cleared the mesh, so when either array is empty it simply stays empty.
template <class TransferFunction>
void SpriteRenderData::TransferLegacyVertices(TransferFunction& transfer)
{
    dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    if (vertices.empty() || indices.empty())
        return;
    SharedMeshData& mesh = *m_Mesh;
    // The size test keeps the narrowing to 32 bits from wrapping to a smaller count than the loop
    // below writes.
    const bool sized = vertices.size() <= UINT32_MAX &&
                       ResizeSpriteMesh(mesh, uint32_t(vertices.size()), uint32_t(indices.size()));
    const SpriteMeshWriter writer(mesh);
    if (!sized || !writer.IsValid())
    {
        mesh.Clear();
        return;
    }
    for (size_t v = 0; v < vertices.size(); ++v)
        writer.Write(uint32_t(v), vertices[v].pos.x, vertices[v].pos.y, vertices[v].uv.x, vertices[v].uv.y);
    std::memcpy(mesh.GetIndices16(), indices.data(), indices.size() * sizeof(uint16_t));
    SubMesh subMesh;
    subMesh.indexCount = uint32_t(indices.size());
    subMesh.vertexCount = uint32_t(vertices.size());
    mesh.SetSingleSubMesh(subMesh);
}

// Moves skin weights from their own array, one record per vertex, into the blend channels of the
// vertex data. It needs m_VertexData to have been read already, because it extends that block.
template <class TransferFunction>
void SpriteRenderData::TransferLegacySkin(TransferFunction& transfer)
{
    dynamic_array<SpriteSkinRecord> skin(kMemTempAlloc);
    transfer.Transfer(skin, "m_SourceSkin");
    VertexData& vertices = m_Mesh->vertexData;
    // Set before the early return as well, so a mesh left as it was read is still marked for
    // upload.
    m_GpuDirty = true;
    // A stored vertex count that does not match its block is not trusted to size anything: the
    // mesh stays as read and its check drops it.
    if (!vertices.IsConsistent())
        return;
    if (skin.empty())
    {
        // Without a skin the vertex count stays the same and only the blend channels are dropped.
        vertices.Resize(vertices.GetVertexCount(), 0, kSkinChannels);
    }
    else if (skin.size() <= UINT32_MAX)
    {
        // The larger count wins, so neither side is cut off: 4 vertices with 6 skin records become
        // 6 vertices, while 6 vertices with 4 records stay at 6, and only the first 4 get weights
        // from the array.
        const uint32_t count = std::max(vertices.GetVertexCount(), uint32_t(skin.size()));
        if (vertices.Resize(count, kSkinChannels, 0))
        {
            uint32_t weightStride = 0, indexStride = 0;
            // Looked up after the resize, which may have moved the block. If either channel is
            // unavailable, the loop writes nothing.
            uint8_t* weights = vertices.GetChannelPointer(VertexChannel::kBlendWeight, VertexFormat::kFloat,
                                                          4, weightStride);
            uint8_t* bones = vertices.GetChannelPointer(VertexChannel::kBlendIndices, VertexFormat::kUInt32,
                                                        4, indexStride);
            for (size_t v = 0; weights != nullptr && bones != nullptr && v < skin.size(); ++v)
            {
                std::memcpy(weights + v * weightStride, skin[v].weight, sizeof(skin[v].weight));
                std::memcpy(bones + v * indexStride, skin[v].boneIndex, sizeof(skin[v].boneIndex));
            }
        }
    }
    m_GpuDirty = true;
}

// Reads, writes or describes the data depending on the transfer type. The order and names of the
// calls define the stored layout, so changing them means raising the version and converting the
// older form.
template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // A pass that remaps object references needs only the two texture pointers above, so the mesh
    // is left untouched.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Building a type tree only describes the fields, so it can use the mesh without unsharing
        // it. The other passes get a private mesh, as reading would otherwise overwrite one that
        // other holders use.
        if constexpr (!TransferFunction::IsBuildingTypeTree())
            MakeSharedMeshUnique();
        SharedMeshData& mesh = *m_Mesh;
        if constexpr (TransferFunction::IsReading())
            mesh.Clear();
        transfer.Transfer(mesh.subMeshes, "m_SubMeshes");
        transfer.Transfer(mesh.indexBuffer, "m_IndexBuffer");
        transfer.Transfer(mesh.vertexData, "m_VertexData");
        transfer.Transfer(mesh.bindPoses, "m_Bindpose");
        // Brings the stream back to its alignment boundary after the arrays; reading and writing
        // must both do so here, or the fields that follow would shift.
        transfer.Align();
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // Version 1 data without submeshes takes the plain arrays. Version 1 data that has
            // them, and all version 2 data, takes the separate skin. Version 3 needs neither.
            if (transfer.IsVersionSmallerOrEqual(1) && mesh.subMeshes.empty())
                TransferLegacyVertices(transfer);
            else if (transfer.IsVersionSmallerOrEqual(2))
                TransferLegacySkin(transfer);
        }
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
}

// The template bodies exist only in this source file, so they are instantiated here, after their
// definitions, for other files to link against.
INSTANTIATE_TRANSFER(SpriteRenderData)
