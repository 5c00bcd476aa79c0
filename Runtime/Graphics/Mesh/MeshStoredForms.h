#pragma once
// Records of the mesh's older stored forms: the four-bone skin of versions up to 8 ("m_Skin") and
// the separate vertex arrays of versions up to 5, with MeshOldForm, the whole object as such a
// version laid it out (for what must write such data: tests and fuzz seeds).
//
// Threads: plain data.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

// The mesh's stored skin record.
using MeshBoneWeights4 = BoneWeights4;

// A colour of the old vertex arrays: four bytes r, g, b, a as one little-endian word.
struct MeshStoredColor32
{
    uint32_t rgba = 0;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

// The separate vertex arrays of versions up to 5.
struct MeshOldVertexArrays
{
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<Vector2f> uv{kMemTempAlloc};
    dynamic_array<Vector2f> uv1{kMemTempAlloc};
    dynamic_array<Vector4f> tangents{kMemTempAlloc};
    dynamic_array<Vector3f> normals{kMemTempAlloc};
    dynamic_array<MeshStoredColor32> colors{kMemTempAlloc};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(uv1, "m_UV1");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
    }
};

// The "SubMesh" of version 1: no topology, "isTriStrip" at the end.
struct MeshOldSubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;
    // Whether the records written (and the type trees built) carry "isTriStrip": one switch for all,
    // since a type tree describes its elements from a default record.
    static inline bool storeIsTriStrip = true;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (storeIsTriStrip)
            transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// A stored vertex block as its bytes lie ("VertexData": count, channel descriptors, the block), for
// writers that must store blocks a VertexData would not hold.
struct MeshStoredVertexData
{
    uint32_t vertexCount = 0;
    dynamic_array<StoredChannelInfo> channels{kMemTempAlloc};
    dynamic_array<uint8_t> data{kMemTempAlloc};

    // The stored form of vertices.
    void Assign(const VertexData& vertices)
    {
        vertexCount = vertices.GetVertexCount();
        channels.resize(kVertexChannelCount);
        for (size_t i = 0; i < kVertexChannelCount; ++i)
        {
            const ChannelInfo& info = vertices.GetLayout().channels[i];
            channels[i] = StoredChannelInfo{info.stream, info.offset, uint8_t(info.format), info.dimension};
        }
        data.assign(vertices.GetData(), vertices.GetData() + vertices.GetDataSize());
    }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        uint32_t size = uint32_t(data.size());
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, data.data());
    }
};

// A mesh as versions 5 to 9 stored it (after the named object's "m_Name"): version 8 and below add
// "m_Skin" after the index buffer, version 5 and below hold the vertex arrays in place of
// "m_VertexData". oldSubMeshes, when not empty, are written in place of subMeshes. Version 9 is the
// current form (writers of crafted meshes use it).
struct MeshOldForm
{
    int16_t version = 8;
    SubMeshList subMeshes{kMemTempAlloc};
    dynamic_array<MeshOldSubMesh> oldSubMeshes{kMemTempAlloc};
    BlendShapeData shapes{kMemTempAlloc};
    dynamic_array<Matrix4x4f> bindPoses{kMemTempAlloc};
    dynamic_array<uint32_t> boneNameHashes{kMemTempAlloc};
    uint32_t rootBoneNameHash = 0;
    uint8_t meshCompression = 0;
    bool isReadable = true;
    bool keepVertices = false;
    bool keepIndices = false;
    int32_t indexFormat = 0;
    dynamic_array<uint8_t> indexBuffer{kMemTempAlloc};
    dynamic_array<MeshBoneWeights4> skin{kMemTempAlloc};
    MeshStoredVertexData vertexData;
    MeshOldVertexArrays arrays;
    CompressedMesh compressedMesh;
    AABB localAABB;
    int32_t meshUsageFlags = 0;
    dynamic_array<uint8_t> bakedConvex{kMemTempAlloc};
    dynamic_array<uint8_t> bakedTriangle{kMemTempAlloc};
    float metrics[2] = {1.0f, 1.0f};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (oldSubMeshes.empty())
            transfer.Transfer(subMeshes, "m_SubMeshes");
        else
            transfer.Transfer(oldSubMeshes, "m_SubMeshes");
        transfer.Align();
        transfer.Transfer(shapes, "m_Shapes");
        transfer.Transfer(bindPoses, "m_BindPose");
        transfer.Align();
        transfer.Transfer(boneNameHashes, "m_BoneNameHashes");
        transfer.Align();
        transfer.Transfer(rootBoneNameHash, "m_RootBoneNameHash");
        transfer.Transfer(meshCompression, "m_MeshCompression");
        transfer.Transfer(isReadable, "m_IsReadable");
        transfer.Transfer(keepVertices, "m_KeepVertices");
        transfer.Transfer(keepIndices, "m_KeepIndices");
        transfer.Align();
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Align();
        if (version <= 8)
        {
            transfer.Transfer(skin, "m_Skin");
            transfer.Align();
        }
        if (version <= 5)
            arrays.Transfer(transfer);
        else
            transfer.Transfer(vertexData, "m_VertexData");
        transfer.Align();
        transfer.Transfer(compressedMesh, "m_CompressedMesh");
        transfer.Align();
        transfer.Transfer(localAABB, "m_LocalAABB");
        transfer.Transfer(meshUsageFlags, "m_MeshUsageFlags");
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
        transfer.Align();
        transfer.Transfer(bakedTriangle, "m_BakedTriangleCollisionMesh");
        transfer.Align();
        transfer.Transfer(metrics[0], "m_MeshMetrics[0]");
        transfer.Transfer(metrics[1], "m_MeshMetrics[1]");
    }
};
