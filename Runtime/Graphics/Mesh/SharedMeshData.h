#pragma once
// SharedMeshData: the reference-counted CPU record of a mesh (vertex data, index buffer as bytes with
// its index format, submeshes, bind poses) that meshes, sprites and renderers share without copying;
// SharedMeshRenderingData: the reference-counted record of the device buffers built from one. Both start
// with a count of 1 for their creator. A holder that keeps one takes a reference (Retain) and gives it
// back (Release); the release that reaches zero destroys the record. Writers copy a shared record
// before changing it (copy on write, see the owners).
//
// Threads: the counts change atomically (render jobs hold references while they draw); the contents
// are written on the main thread while the writer holds the only reference.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
struct GfxBuffer;
struct VertexDeclaration;
class MeshVertexFormat;

enum class MeshTopology : int32_t
{
    kTriangles = 0,
    kTriangleStrip = 1,
    kQuads = 2,
    kLines = 3,
    kLineStrip = 4,
    kPoints = 5,
};

enum class IndexFormat : int32_t
{
    kUInt16 = 0,
    kUInt32 = 1,
};

inline uint32_t IndexFormatSize(IndexFormat format)
{
    return format == IndexFormat::kUInt32 ? 4u : 2u;
}

// One draw range of a mesh. firstByte is a byte offset into the index buffer; baseVertex is added to
// every index of the range. A strip or quad range is drawn as the triangle list the upload writes
// after the mesh's own indices in the device's index buffer (convertedFirstByte, convertedIndexCount).
//
// Stored form ("SubMesh", version 2, 40 bytes): the fields below up to "localAABB". Version 1 has no
// "topology" but "isTriStrip" (unsigned int) at the end: non-zero reads as a strip, else triangles.
struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    MeshTopology topology = MeshTopology::kTriangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        int32_t storedTopology = int32_t(topology);
        transfer.Transfer(storedTopology, "topology");
        topology = MeshTopology(storedTopology);
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsOldVersion(1))
            {
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                topology = isTriStrip != 0 ? MeshTopology::kTriangleStrip : MeshTopology::kTriangles;
            }
        }
    }
};

using SubMeshList = dynamic_array<SubMesh>;

struct SharedMeshData
{
    explicit SharedMeshData(MemLabelId inLabel);

    std::atomic<int32_t> refCount{1};
    MemLabelId label;
    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer;
    IndexFormat indexFormat = IndexFormat::kUInt16;
    SubMeshList subMeshes;
    dynamic_array<Matrix4x4f> bindPoses;

    uint32_t GetIndexCount() const { return uint32_t(indexBuffer.size() / IndexFormatSize(indexFormat)); }
    // Resizes the index buffer to count 16-bit indices (the format becomes 16-bit); false (logged,
    // unchanged) when it cannot be allocated.
    bool ResizeIndices16(uint32_t count);
    uint16_t* GetIndices16() { return reinterpret_cast<uint16_t*>(indexBuffer.data()); }
    const uint16_t* GetIndices16() const { return reinterpret_cast<const uint16_t*>(indexBuffer.data()); }
    // Replaces the submeshes by one.
    void SetSingleSubMesh(const SubMesh& subMesh);
    // Empties every part (the record and its count stay).
    void Clear();
};

// A new empty record with count 1.
SharedMeshData* SharedMeshDataConstruct(MemLabelId label);
// A copy of every part with count 1 under label; null (logged) when it cannot be allocated.
SharedMeshData* SharedMeshDataClone(const SharedMeshData& source, MemLabelId label);
void SharedMeshDataRetain(SharedMeshData* data);
void SharedMeshDataRelease(SharedMeshData* data);

// Whether the mesh's parts agree: the vertex data is consistent, the index buffer holds whole indices
// of its format, every submesh has a known topology, its index range lies inside the index buffer (at
// a whole index), its vertex range inside the vertices, and every index it draws (plus its base
// vertex) names a vertex.
// On failure, problem (when given) says which.
bool SharedMeshDataIsValid(const SharedMeshData& data, core::string* problem);

struct SharedMeshRenderingData
{
    explicit SharedMeshRenderingData(MemLabelId inLabel) : label(inLabel) {}

    std::atomic<int32_t> refCount{1};
    MemLabelId label;
    GfxBuffer* indexBuffer = nullptr;
    GfxBuffer* vertexBuffers[kMaxVertexStreams] = {};
    uint32_t vertexStrides[kMaxVertexStreams] = {};
    // The mesh's format (MeshVertexFormat.h); sprites draw with their own declaration instead.
    MeshVertexFormat* vertexFormat = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;
};

SharedMeshRenderingData* SharedMeshRenderingDataConstruct(MemLabelId label);
void SharedMeshRenderingDataRetain(SharedMeshRenderingData* buffers);
// The last release frees the record; it does not touch the device buffers (ReleaseDeviceBuffers
// does, on the thread that owns the device).
void SharedMeshRenderingDataRelease(SharedMeshRenderingData* buffers);
// Deletes the index buffer and the four vertex buffers on the device (giving back their compute IDs)
// and forgets them.
void SharedMeshRenderingDataReleaseDeviceBuffers(SharedMeshRenderingData& buffers, GfxDevice* device);
