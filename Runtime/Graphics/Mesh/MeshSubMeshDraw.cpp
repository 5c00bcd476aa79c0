/*
 * Resolves the sub-mesh index, gets the mesh's device buffers, picks the index range and issues
 * one draw. A step that finds nothing to draw returns false before DrawBuffers is reached.
 */
#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

bool DrawMeshSubMesh(GfxDevice& device, Mesh& mesh, int32_t subMesh, uint32_t channels, bool tessellation)
{
    const uint32_t count = MeshGetSubMeshCount(mesh);
    if (count == 0)
        return false;
    // The early return for a zero count keeps count - 1 from wrapping. With 3 sub-meshes, -1
    // selects 0 and 7 selects 2.
    const uint32_t index = subMesh < 0 ? 0u : (uint32_t(subMesh) < count ? uint32_t(subMesh) : count - 1);
    MeshBuffers buffers;
    if (!MeshGetMeshBuffers(mesh, buffers, channels, nullptr, MeshBuffersMode::kFull) ||
        buffers.indexBuffer == nullptr)
        return false;
    // Strip mode 1 draws strips from their triangles, any other value quads.
    const MeshDrawRange range = MeshGetSubMeshDrawRange(mesh, index, tessellation ? 1 : 0);
    if (range.indexCount == 0)
        return false;
    const DrawBuffersRange draw = MeshDrawRangeForDevice(range);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1,
                       buffers.vertexDeclaration);
    return true;
}
