/*
 * Draws meshes immediately, either with the pass the caller has already set up or with the passes
 * of a given material. DrawMeshNowAt builds a matrix and hands it to DrawMeshNow, which swaps in
 * the view and world matrices, draws one or all sub-meshes and puts the matrices back.
 * DrawTextMeshInEveryPass sets up the passes itself and sends the mesh through
 * DrawMeshForTextRendering, which streams it through the device's dynamic vertex buffer or falls
 * back to sub-mesh draws. The text functions set no matrices themselves, so those must be in place
 * beforehand.
 */
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"

bool DeviceStreamsTextMeshes(int32_t renderer)
{
    return renderer == 16 || renderer == 18 || renderer == 23;
}

namespace
{
bool DrawEverySubMesh(GfxDevice& device, Mesh& mesh, uint32_t channels)
{
    bool drawn = false;
    // The draw call stands left of the "or" on purpose: the other way round, the first success
    // would short-circuit the rest and later sub-meshes would not be drawn.
    for (uint32_t i = 0, count = MeshGetSubMeshCount(mesh); i < count; ++i)
        drawn = DrawMeshSubMesh(device, mesh, int32_t(i), channels, false) || drawn;
    return drawn;
}

// Whether the mesh's data can go into a dynamic chunk as it is stored.
bool StreamableTextMesh(const Mesh& mesh)
{
    const SharedMeshData& data = mesh.GetSharedData();
    const VertexData& vertices = data.vertexData;
    // The vertices are copied as one block, so stream 0 must hold all the mesh's channels; the
    // chunk is requested with two-byte indices, so 32-bit ones do not qualify.
    if (vertices.GetData() == nullptr || vertices.GetVertexCount() == 0 || data.GetIndexCount() == 0 ||
        data.indexFormat != IndexFormat::kUInt16 || vertices.GetStream(0).stride == 0 ||
        vertices.GetStream(0).channelMask != vertices.GetChannelMask())
        return false;
    // All indices go out in a single triangle-list draw, so one sub-mesh of another topology rules
    // out the whole mesh.
    for (const SubMesh& subMesh : data.subMeshes)
        if (subMesh.topology != MeshTopology::kTriangles)
            return false;
    return true;
}
} // namespace

bool DrawMeshForTextRendering(GfxDevice& device, Mesh& mesh, uint32_t channels)
{
    if (!DeviceStreamsTextMeshes(int32_t(device.GetRenderer())) || !StreamableTextMesh(mesh))
        return DrawEverySubMesh(device, mesh, channels);
    // The declaration of the mesh's own layout for these channels.
    MeshBuffers buffers;
    // Only the declaration is used from these buffers; it has to describe the single interleaved
    // stream that is copied below.
    if (!MeshGetMeshBuffers(mesh, buffers, channels, nullptr, MeshBuffersMode::kFull) ||
        buffers.vertexDeclaration == nullptr || buffers.streamCount != 1)
        return DrawEverySubMesh(device, mesh, channels);
    const SharedMeshData& data = mesh.GetSharedData();
    const VertexData& vertices = data.vertexData;
    const StreamInfo& stream = vertices.GetStream(0);
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t indexCount = data.GetIndexCount();
    DynamicVBO& buffer = GfxDeviceGetOrCreateLazyMember(device);
    DynamicVBOChunkHandle chunk;
    // A chunk that cannot be had ends the call with false; there is no fallback to the mesh's own
    // buffers at this point.
    if (!buffer.AcquireChunk(stream.stride, vertexCount, sizeof(uint16_t), indexCount,
                             int(GfxPrimitiveType::Triangles), &chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return false;
    std::memcpy(chunk.vertexData, vertices.GetData() + stream.offset, size_t(stream.stride) * vertexCount);
    std::memcpy(chunk.indexData, data.indexBuffer.data(), size_t(indexCount) * sizeof(uint16_t));
    buffer.SubmitChunk(chunk, vertexCount, indexCount);
    const DynamicVBODrawParams draw{stream.stride, 0, vertexCount, sizeof(uint16_t), 0, indexCount};
    buffer.DrawChunk(chunk, buffers.vertexDeclaration, &draw, 1);
    return true;
}

bool DrawMeshNow(GfxDevice& device, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix,
                 uint32_t transformType, const ImmediateModePassState& pass, const Matrix4x4f* cameraView)
{
    // -1 marks the absence of a usable pass; the instance ID then tells a SetPass that was not
    // called (0) from one that failed.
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
    // Past the check above, the pass state is the channel mask to draw with.
    const uint32_t channels = uint32_t(pass.passState);
    if (subMesh < 0)
        drawn = DrawEverySubMesh(device, mesh, channels);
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

int DrawTextMeshInEveryPass(GfxDevice& device, Material& material, Mesh& mesh, uint32_t channels)
{
    ShaderKeywordSet keywords;
    const int passes = MaterialGetPassCount(material);
    const int subShader = MaterialActiveSubShaderIndex(material);
    int drawn = 0;
    // The mesh is drawn only after its pass was set up, so a failed pass is skipped rather than
    // drawn with the state of the one before; later passes are still tried.
    for (int pass = 0; pass < passes; ++pass)
        if (MaterialSetPass(device, material, pass, keywords, subShader) &&
            DrawMeshForTextRendering(device, mesh, channels))
            ++drawn;
    return drawn;
}
