#pragma once
// Moving vertex records between their two forms: mesh editing works on lists of ModelVertex, the
// engine mesh stores one array per channel.
//
// - FromChannels builds records from per-channel sources: a channel is present exactly when its
//   source holds one element per vertex (a source one element short or long is absent, never
//   truncated or padded); present channels set their flag and copy their element.
// - FromEditableMesh reads a modelling component's channels: positions, colours, UV0 and UV3/UV4
//   (as texcoord2/3) from the component, normals, tangents and the second UV channel from the mesh
//   of its object's mesh filter. The vertex count is the number of positions. A missing component,
//   mesh filter or filter mesh is NullReferenceException.
// - FromMesh reads an engine mesh's channels (UV channels 2 and 3 as 4-vectors); none for a missing
//   or destroyed mesh.
// - SplitIntoArrays copies the channels the mask selects into arrays of one element per record
//   (flags not consulted); unselected channels are none.
// - ApplyToMesh clears the mesh (keeping its vertex layout) and writes the channels the FIRST
//   record carries. An empty record list is refused before the mesh is touched
//   (IndexOutOfRangeException), so a mistaken call never loses the mesh's data.
//
// Errors reach the caller as managed exceptions: a missing mesh for ApplyToMesh is
// NullReferenceException, an index outside a present source IndexOutOfRangeException.
//
// Threads: the main thread (engine meshes); FromChannels and SplitIntoArrays any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"

namespace RazezAraruz
{
struct Mesh;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;
} // namespace ZuvEvovado

namespace ZuvEvovado
{
// Vertex channels as bits (the low eight of a 32-bit value).
enum class VertexAttributes : std::int32_t
{
    None = 0,
    Position = 1,
    Texcoord0 = 2,
    Texcoord1 = 4,
    Texcoord2 = 8,
    Texcoord3 = 16,
    Color = 32,
    Normal = 64,
    Tangent = 128,
    All = 255,
};

constexpr VertexAttributes operator|(VertexAttributes a, VertexAttributes b)
{
    return static_cast<VertexAttributes>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasAttribute(VertexAttributes set, VertexAttributes bit)
{
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(bit)) != 0;
}

// One source per channel; an empty span is a missing source.
struct VertexChannelSources
{
    std::span<const RazezAraruz::Vector3> positions;
    std::span<const RazezAraruz::Color> colors;
    std::span<const RazezAraruz::Vector3> normals;
    std::span<const RazezAraruz::Vector4> tangents;
    std::span<const RazezAraruz::Vector2> texcoord0;
    std::span<const RazezAraruz::Vector2> texcoord1;
    std::span<const RazezAraruz::Vector4> texcoord2;
    std::span<const RazezAraruz::Vector4> texcoord3;
};

// The per-channel outputs of SplitIntoArrays; none for a channel the mask leaves out.
struct VertexChannelArrays
{
    std::optional<std::vector<RazezAraruz::Vector3>> positions;
    std::optional<std::vector<RazezAraruz::Color>> colors;
    std::optional<std::vector<RazezAraruz::Vector2>> texcoord0;
    std::optional<std::vector<RazezAraruz::Vector3>> normals;
    std::optional<std::vector<RazezAraruz::Vector4>> tangents;
    std::optional<std::vector<RazezAraruz::Vector2>> texcoord1;
    std::optional<std::vector<RazezAraruz::Vector4>> texcoord2;
    std::optional<std::vector<RazezAraruz::Vector4>> texcoord3;
};

// Records for vertexCount vertices (or for the listed vertices when indices is given).
std::vector<ModelVertex> FromChannels(std::int32_t vertexCount, const VertexChannelSources& sources,
                                      const std::vector<std::int32_t>* indices = nullptr);
// Records for the component's vertices (or the listed ones).
std::vector<ModelVertex> FromEditableMesh(EditableMesh* mesh, const std::vector<std::int32_t>* indices = nullptr);
std::optional<std::vector<ModelVertex>> FromMesh(RazezAraruz::Mesh* mesh);
VertexChannelArrays SplitIntoArrays(std::span<const ModelVertex> vertices, VertexAttributes mask);
VertexChannelArrays SplitIntoArrays(std::span<const ModelVertex> vertices);
void ApplyToMesh(RazezAraruz::Mesh* mesh, std::span<const ModelVertex> vertices);
} // namespace ZuvEvovado
