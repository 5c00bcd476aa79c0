#include "Runtime/Graphics/Renderers/MeshDrawNow.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"

bool DrawMeshSubMesh(GfxDevice& device, Mesh& mesh, int32_t subMesh, uint32_t channels, bool tessellation)
{
    const uint32_t count = MeshGetSubMeshCount(mesh);
    if (count == 0)
        return false;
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

bool DrawMeshNow(GfxDevice& device, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix,
                 uint32_t transformType, const ImmediateModePassState& pass, const Matrix4x4f* cameraView)
{
    if (pass.passState == -1)
    {
        ErrorString(pass.shaderInstanceID == 0 ? "DrawMesh requires material.SetPass before!"
                                               : "DrawMesh requires a successful material.SetPass before!");
        return false;
    }
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (cameraView != nullptr)
        device.SetViewMatrix(*cameraView);
    device.SetWorldMatrixAndType(matrix, transformType);
    bool drawn = false;
    const uint32_t channels = uint32_t(pass.passState);
    if (subMesh < 0)
    {
        for (uint32_t i = 0, count = MeshGetSubMeshCount(mesh); i < count; ++i)
            drawn = DrawMeshSubMesh(device, mesh, int32_t(i), channels, false) || drawn;
    }
    else
        drawn = DrawMeshSubMesh(device, mesh, subMesh, channels, false);
    device.SetWorldMatrix(savedWorld);
    if (cameraView != nullptr)
        device.SetViewMatrix(savedView);
    return drawn;
}

bool DrawMeshNowAt(GfxDevice& device, Mesh& mesh, int32_t subMesh, const Vector3f& position,
                   const Quaternionf& rotation, const ImmediateModePassState& pass,
                   const Matrix4x4f* cameraView)
{
    Matrix4x4f matrix;
    Matrix4x4fSetTR(matrix, position, rotation);
    return DrawMeshNow(device, mesh, subMesh, matrix, 0, pass, cameraView);
}
