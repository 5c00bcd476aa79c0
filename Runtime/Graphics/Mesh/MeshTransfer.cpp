// The mesh's stored form (version 9), after the named object's "m_Name": "m_SubMeshes" (align),
// "m_Shapes", "m_BindPose" (align), "m_BoneNameHashes" (align), "m_RootBoneNameHash",
// "m_MeshCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices" (align), "m_IndexFormat",
// "m_IndexBuffer" (align), "m_VertexData" (align), "m_LocalAABB", "m_MeshUsageFlags",
// "m_BakedConvexCollisionMesh" (align), "m_BakedTriangleCollisionMesh" (align), "m_MeshMetrics[0]",
// "m_MeshMetrics[1]". Every field after "m_Name" but the two metrics carries meta flag 1.
//
// The type-checked read also takes older versions: up to 8 the four-bone skin "m_Skin" follows the
// index buffer (given to the mesh when its count is the vertex count, else dropped with an error), up
// to 5 the separate vertex arrays stand in place of "m_VertexData". A file of the other byte order
// has its index buffer swapped per index and its vertex block per component.
//
// The geometry is stored uncompressed whatever "m_MeshCompression" says: the compressed form is not
// written, and a stored index buffer and vertex block are always kept.
//
// Baked collision bytes are written as the mesh holds them (empty unless the data builder baked them);
// read ones become the mesh's shared collision meshes, or are dropped with one warning naming the
// mesh when no physics module takes them. Every read ends with the mesh's checks: a mesh
// whose parts disagree is emptied with one error naming it and the failed check.
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshStoredForms.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int16_t kMeshVersion = 9;
// The type-tree meta flag of the mesh's own fields.
constexpr uint32_t kMeshFieldFlag = 1;

constexpr uint32_t kSkinChannels =
    VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);

// The mesh's bone weights as the blend channels hold them (empty without both channels).
void ExtractSkin(const VertexData& vertices, dynamic_array<MeshBoneWeights4>& skin)
{
    skin.clear();
    uint32_t weightStride = 0, indexStride = 0;
    const uint8_t* weights =
        vertices.GetChannelPointer(VertexChannel::kBlendWeight, VertexFormat::kFloat, 4, weightStride);
    const VertexFormat boneFormat = vertices.GetChannel(VertexChannel::kBlendIndices).format;
    const uint8_t* bones =
        boneFormat == VertexFormat::kSInt32 || boneFormat == VertexFormat::kUInt32
            ? vertices.GetChannelPointer(VertexChannel::kBlendIndices, boneFormat, 4, indexStride)
            : nullptr;
    if (weights == nullptr || bones == nullptr || !skin.resize(vertices.GetVertexCount()))
        return;
    for (size_t v = 0; v < skin.size(); ++v)
    {
        std::memcpy(skin[v].weight, weights + v * weightStride, sizeof(skin[v].weight));
        std::memcpy(skin[v].boneIndex, bones + v * indexStride, sizeof(skin[v].boneIndex));
    }
}

void ApplyStoredSkin(Mesh& mesh, const dynamic_array<MeshBoneWeights4>& skin)
{
    if (!MeshAddChannels(mesh, kSkinChannels))
        return;
    VertexData& vertices = mesh.m_SharedData->vertexData;
    uint32_t weightStride = 0, indexStride = 0;
    uint8_t* weights =
        vertices.GetChannelPointer(VertexChannel::kBlendWeight, VertexFormat::kFloat, 4, weightStride);
    // Bone indices are 32-bit integers, signed or not by the layout's default format.
    const VertexFormat boneFormat = vertices.GetChannel(VertexChannel::kBlendIndices).format;
    uint8_t* bones =
        boneFormat == VertexFormat::kSInt32 || boneFormat == VertexFormat::kUInt32
            ? vertices.GetChannelPointer(VertexChannel::kBlendIndices, boneFormat, 4, indexStride)
            : nullptr;
    for (size_t v = 0; weights != nullptr && bones != nullptr && v < skin.size(); ++v)
    {
        std::memcpy(weights + v * weightStride, skin[v].weight, sizeof(skin[v].weight));
        std::memcpy(bones + v * indexStride, skin[v].boneIndex, sizeof(skin[v].boneIndex));
    }
    MeshClearSkinCaches(mesh);
    mesh.m_DirtyFlags |= kMeshVertexDirty;
}

template <class Element>
void CopyIntoChannel(VertexData& vertices, VertexChannel channel, VertexFormat format, uint32_t dimension,
                     const dynamic_array<Element>& values)
{
    uint32_t stride = 0;
    uint8_t* at = vertices.GetChannelPointer(channel, format, dimension, stride);
    const size_t count = std::min<size_t>(vertices.GetVertexCount(), values.size());
    for (size_t v = 0; at != nullptr && v < count; ++v)
        std::memcpy(at + v * stride, &values[v], sizeof(Element));
}

void ApplyOldVertexArrays(Mesh& mesh, const MeshOldVertexArrays& arrays)
{
    uint32_t mask = 0;
    auto add = [&](bool present, VertexChannel channel)
    {
        if (present)
            mask |= VertexChannelBit(channel);
    };
    add(!arrays.vertices.empty(), VertexChannel::kPosition);
    add(!arrays.normals.empty(), VertexChannel::kNormal);
    add(!arrays.tangents.empty(), VertexChannel::kTangent);
    add(!arrays.colors.empty(), VertexChannel::kColor);
    add(!arrays.uv.empty(), VertexChannel::kTexCoord0);
    add(!arrays.uv1.empty(), VertexChannel::kTexCoord1);
    const uint32_t count = uint32_t(arrays.vertices.size());
    const VertexData& current = mesh.GetVertexData();
    if (current.GetVertexCount() != count || current.GetChannelMask() != mask)
    {
        MeshUnshareData(mesh);
        mesh.m_SharedData->vertexData.Clear();
        if (!MeshResizeVertices(mesh, count, mask))
            return;
    }
    VertexData& vertices = mesh.m_SharedData->vertexData;
    CopyIntoChannel(vertices, VertexChannel::kPosition, VertexFormat::kFloat, 3, arrays.vertices);
    CopyIntoChannel(vertices, VertexChannel::kNormal, VertexFormat::kFloat, 3, arrays.normals);
    CopyIntoChannel(vertices, VertexChannel::kTangent, VertexFormat::kFloat, 4, arrays.tangents);
    CopyIntoChannel(vertices, VertexChannel::kColor, kMeshColorFormat, 4, arrays.colors);
    CopyIntoChannel(vertices, VertexChannel::kTexCoord0, VertexFormat::kFloat, 2, arrays.uv);
    CopyIntoChannel(vertices, VertexChannel::kTexCoord1, VertexFormat::kFloat, 2, arrays.uv1);
    mesh.m_DirtyFlags |= kMeshVertexDirty;
}
} // namespace

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshVersion);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferStored(transfer);
}

template <class TransferFunction>
void Mesh::TransferStored(TransferFunction& transfer)
{
    constexpr bool kReading = TransferFunction::IsReading();
    if constexpr (!TransferFunction::IsBuildingTypeTree())
        MeshUnshareData(*this);
    SharedMeshData& data = *m_SharedData;
    transfer.Transfer(data.subMeshes, "m_SubMeshes", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldFlag);
    transfer.Transfer(data.bindPoses, "m_BindPose", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldFlag);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldFlag);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldFlag);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldFlag);
    transfer.Align();
    int32_t indexFormat = int32_t(data.indexFormat);
    transfer.Transfer(indexFormat, "m_IndexFormat", kMeshFieldFlag);
    if constexpr (kReading)
        data.indexFormat = IndexFormat(indexFormat);
    // A compressed mesh stores its geometry in "m_CompressedMesh": the index buffer and the vertex
    // block go out empty and whatever a file holds there is read and dropped (a copy of state keeps
    // the plain form).
    const bool compressed = !TransferFunction::IsBuildingTypeTree() && m_MeshCompression != 0 &&
                            !transfer.HasOption(kTransferCopyState);
    dynamic_array<uint8_t> droppedIndices(kMemTempAlloc);
    transfer.Transfer(compressed ? droppedIndices : data.indexBuffer, "m_IndexBuffer", kMeshFieldFlag);
    transfer.Align();

    dynamic_array<MeshBoneWeights4> skin(kMemTempAlloc);
    bool oldSkin = false;
    bool oldArrays = false;
    MeshOldVertexArrays arrays;
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(8))
        {
            oldSkin = true;
            transfer.Transfer(skin, "m_Skin");
            transfer.Align();
        }
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            oldArrays = true;
            arrays.Transfer(transfer);
        }
    }
    VertexData droppedVertices(kMemTempAlloc);
    if (!oldArrays)
        transfer.Transfer(compressed ? droppedVertices : data.vertexData, "m_VertexData", kMeshFieldFlag);
    transfer.Align();
    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::IsWriting())
    {
        if (compressed)
        {
            dynamic_array<MeshBoneWeights4> weights(kMemTempAlloc);
            ExtractSkin(data.vertexData, weights);
            const int level = std::min<int>(m_MeshCompression, 3);
            if (!compressedMesh.Compress(data, weights.data(), weights.size(),
                                         kMeshCompressionSettings[level]))
                ErrorStringObject(GetInstanceID(),
                                  "Mesh '%s' could not be compressed; it is stored without geometry",
                                  GetName());
        }
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldFlag);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldFlag);
    transfer.Transfer(m_BakedConvexCollisionMesh, "m_BakedConvexCollisionMesh", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_BakedTriangleCollisionMesh, "m_BakedTriangleCollisionMesh", kMeshFieldFlag);
    transfer.Align();
    transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
    transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");

    if constexpr (kReading)
    {
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // The reader swapped the numbers (the old arrays among them); the byte blocks are swapped here.
            if (transfer.ConvertEndianess())
            {
                if (!oldArrays)
                    m_SharedData->vertexData.SwapEndianness();
                MeshByteSwapIndices(*this);
            }
        }
        if (oldArrays)
            ApplyOldVertexArrays(*this, arrays);
        if (compressed)
        {
            // A corrupt compressed mesh is reported by the decompression and leaves no vertices.
            data.vertexData.Clear();
            data.indexBuffer.clear();
            dynamic_array<MeshBoneWeights4> weights(kMemTempAlloc);
            if (!compressedMesh.Decompress(data, weights))
            {
                data.vertexData.Clear();
                data.indexBuffer.clear();
            }
        }
        if (oldSkin && !skin.empty())
        {
            if (skin.size() != GetVertexCount())
                ErrorStringObject(GetInstanceID(), "Serialized bone weights have unexpected size");
            else if (m_MeshCompression == 0)
                ApplyStoredSkin(*this, skin);
        }
        // Stored baked collision meshes become the shared kit meshes when the physics module runs.
        if (!m_CollisionData.AdoptBakedData(m_BakedTriangleCollisionMesh, m_BakedConvexCollisionMesh))
            WarningStringMsg("Mesh '%s': its baked collision data was dropped (no physics module takes it)",
                             GetName());
        // The kit meshes hold what the bytes described; the bytes themselves are not kept.
        m_BakedConvexCollisionMesh.clear();
        m_BakedTriangleCollisionMesh.clear();
        MeshClearSkinCaches(*this);
        m_DirtyFlags |= kMeshVertexDirty | kMeshIndexDirty;
        core::string problem;
        if (!MeshIsValid(*this, &problem))
            MeshEmptyAfterFailedCheck(*this, problem.c_str());
    }
}

IMPLEMENT_OBJECT_TRANSFER(Mesh)
