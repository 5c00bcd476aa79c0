/*
 * Copies the mesh a graphic last uploaded into plain vectors, so that a test can compare vertices
 * and indices by value. The single function walks from the managed graphic to its canvas renderer,
 * then to the native renderer and its mesh data, and reads one vertex channel after another. A
 * null link anywhere on that path ends the read early with present still false and the vectors
 * empty, so present has to be looked at before an empty vector is taken to mean an empty mesh.
 */
#pragma once
// What a graphic's canvas renderer holds after its last upload: positions, colours, first UVs and
// the triangle indices, read from the renderer's own copy of the mesh (the shared mesh the graphic
// was built in holds only the last graphic built).

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace uitests
{
struct RenderedMesh
{
    bool present = false;
    std::vector<RazezAraruz::Vector3> positions;
    std::vector<RazezAraruz::Color32> colors;
    std::vector<RazezAraruz::Vector2> uvs;
    std::vector<std::uint32_t> indices;
};

inline RenderedMesh ReadRenderedMesh(RazezAraruz::UI::Graphic* graphic)
{
    RenderedMesh out;
    RazezAraruz::CanvasRenderer* managed = graphic != nullptr ? graphic->get_canvasRenderer() : nullptr;
    if (managed == nullptr)
        return out;
    const auto* native = static_cast<const UI::CanvasRenderer*>(NativePtrFromManagedObject(managed));
    const SharedMeshData* data = native != nullptr ? native->GetMeshData() : nullptr;
    if (data == nullptr)
        return out;
    out.present = true;
    const VertexData& vertices = data->vertexData;
    const std::uint32_t count = vertices.GetVertexCount();
    // Each channel lookup takes this by reference, so the value belongs only to the channel looked
    // up last.
    std::uint32_t stride = 0;
    // A null channel pointer leaves its vector empty while present stays true, so the vectors need
    // not be equally long.
    if (const std::uint8_t* p =
            vertices.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride))
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The stride counts bytes, so the step is made on the byte pointer before the cast to
            // float.
            const auto* f = reinterpret_cast<const float*>(p + std::size_t(i) * stride);
            out.positions.push_back(RazezAraruz::Vector3{f[0], f[1], f[2]});
        }
    if (const std::uint8_t* p =
            vertices.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, stride))
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint8_t* c = p + std::size_t(i) * stride;
            out.colors.push_back(RazezAraruz::Color32{c[0], c[1], c[2], c[3]});
        }
    if (const std::uint8_t* p =
            vertices.GetChannelPointer(VertexChannel::kTexCoord0, VertexFormat::kFloat, 2, stride))
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto* f = reinterpret_cast<const float*>(p + std::size_t(i) * stride);
            out.uvs.push_back(RazezAraruz::Vector2{f[0], f[1]});
        }
    const std::uint32_t indexCount = data->GetIndexCount();
    for (std::uint32_t i = 0; i < indexCount; ++i)
    {
        // Indices of either width are stored as 32-bit values, so tests compare one type whatever
        // format the mesh uses.
        if (data->indexFormat == IndexFormat::kUInt16)
            out.indices.push_back(data->GetIndices16()[i]);
        else
            out.indices.push_back(reinterpret_cast<const std::uint32_t*>(data->indexBuffer.data())[i]);
    }
    return out;
}
} // namespace uitests
