#pragma once
// CompressedMesh: a mesh's geometry as packed bit vectors, for meshes stored at compression levels 1
// to 3: positions, texture coordinates, normals and tangents (x and y plus the signs of z and w),
// colours, skin weights in 31 steps with their bone indices, and the index buffer as 16-bit values (a
// 32-bit index buffer travels as its two halves and comes back byte for byte).
//
// Stored form ("CompressedMesh"): "m_Vertices", "m_UV", "m_Normals", "m_Tangents", "m_Weights",
// "m_NormalSigns", "m_TangentSigns", "m_FloatColors", "m_BoneIndices", "m_Triangles" (each a
// "PackedBitVector") and "m_UVInfo" (unsigned int; per coordinate set i, bits 4i..4i+3: bit 2 set when
// present, bits 0-1 the dimension - 1).
//
// Stored vectors are not trusted: IsValid checks the counts against each other and against
// "m_UVInfo", every vector's fit in its bytes and the vertex and index counts against fixed bounds;
// Decompress also checks the weight walk against its two lists. A mesh that fails any of them is
// "Corrupt compressed mesh" and is left unchanged.
//
// Threads: plain data, one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/DynamicArray.h"

// Bit sizes by compression level (0 off, 1 low, 2 medium, 3 high); -1 where nothing is compressed.
struct MeshCompressionSettings
{
    int positions;
    int normalsAndTangents;
    int textureCoordinates;
    int colors;
};
inline constexpr MeshCompressionSettings kMeshCompressionSettings[4] = {
    {-1, -1, -1, -1},
    {20, 10, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// A compressed mesh holds at most these many vertices and 16-bit index values: every vector of bit
// size 0 fits any count, so stored counts alone must not size the allocations (a full vertex is up
// to 216 bytes decoded, so the vertex bound keeps a crafted mesh near 256 MB; the data builder's
// meshes stay within it). Compress refuses larger meshes, so whatever it writes reads back.
inline constexpr uint32_t kMaxCompressedMeshVertices = 1u << 20;
inline constexpr uint32_t kMaxCompressedMeshIndexValues = 1u << 24;

// Four-bone skin weights of a mesh, read through strides so any 4-float + 4-int record serves
// (weights and bone indices point at the first record's fields; stride is the record size).
struct CompressedMeshSkinSource
{
    const float* weights = nullptr;
    const int32_t* boneIndices = nullptr;
    size_t stride = 0;
    size_t count = 0;
};

// The decompressed skin: 4 weights and 4 bone indices per vertex.
struct CompressedMeshSkin
{
    dynamic_array<float> weights{kMemTempAlloc};
    dynamic_array<int32_t> boneIndices{kMemTempAlloc};
};

class CompressedMesh
{
public:
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    uint32_t m_UVInfo = 0;

    // Fills every vector from the mesh's vertices, index buffer and skin (count 0 for none, else one
    // record per vertex). Positions, normals, tangents, colours and coordinates not stored as floats
    // are converted to floats in a copy first (a channel with no conversion to floats is left out,
    // logged). False (logged, this emptied) when the vertex data is inconsistent, the skin does not
    // match the vertices, the mesh exceeds the bounds above or memory runs out.
    bool Compress(const SharedMeshData& mesh, const CompressedMeshSkinSource& skin,
                  const MeshCompressionSettings& settings);
    template <class BoneWeights4>
    bool Compress(const SharedMeshData& mesh, const BoneWeights4* skin, size_t skinCount,
                  const MeshCompressionSettings& settings);

    // The counts agree (see the file comment); false is what Decompress reports as corrupt.
    bool IsValid() const;
    uint32_t GetVertexCount() const { return m_Vertices.m_NumItems / 3; }

    // Rebuilds the mesh's vertex data (channels from what is stored, in the given stream arrangement)
    // and index buffer (the mesh's index format is kept), and the skin (empty when none is stored; the
    // blend channels hold it too). The caller gives a mesh record it alone holds. False with "Corrupt
    // compressed mesh" logged, and nothing changed, when the vectors do not agree.
    bool Decompress(SharedMeshData& mesh, CompressedMeshSkin& skin,
                    const VertexStreamsLayout& streams = kStreamsSingle) const;
    template <class BoneWeights4>
    bool Decompress(SharedMeshData& mesh, dynamic_array<BoneWeights4>& skin,
                    const VertexStreamsLayout& streams = kStreamsSingle) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Reset();
};

template <class BoneWeights4>
bool CompressedMesh::Compress(const SharedMeshData& mesh, const BoneWeights4* skin, size_t skinCount,
                              const MeshCompressionSettings& settings)
{
    CompressedMeshSkinSource source;
    if (skin != nullptr && skinCount != 0)
        source = CompressedMeshSkinSource{&skin[0].weight[0], &skin[0].boneIndex[0], sizeof(BoneWeights4),
                                          skinCount};
    return Compress(mesh, source, settings);
}

template <class BoneWeights4>
bool CompressedMesh::Decompress(SharedMeshData& mesh, dynamic_array<BoneWeights4>& skin,
                                const VertexStreamsLayout& streams) const
{
    CompressedMeshSkin decoded;
    if (!Decompress(mesh, decoded, streams))
        return false;
    const size_t count = decoded.weights.size() / 4;
    skin.resize(count);
    if (skin.size() != count)
        return false;
    for (size_t v = 0; v < count; ++v)
        for (int i = 0; i < 4; ++i)
        {
            skin[v].weight[i] = decoded.weights[v * 4 + i];
            skin[v].boneIndex[i] = decoded.boneIndices[v * 4 + i];
        }
    return true;
}

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}
