#pragma once
// The compile's shading passes without their argument checks. MeshCompiler's public forms check
// their arguments and then run these; Compile runs them directly, having checked every face and
// shared group index against the positions and sized the UVs and normals to them itself. Calling
// them with unchecked data is undefined.

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"

namespace ZuvEvovado::compilepasses
{
// Unit per-vertex normals of the faces' triangles (zero where there is no direction).
std::vector<RazezAraruz::Vector3> UnitNormals(std::span<const RazezAraruz::Vector3> positions,
                                              std::span<const MeshFace> faces);
// The normals averaged per smoothing group within each shared group.
void Smooth(std::size_t vertexCount, std::span<MeshFace> faces, const GroupArray& groups,
            std::vector<RazezAraruz::Vector3>& normals);
// Per-vertex tangents with their handedness.
std::vector<RazezAraruz::Vector4> Tangents(std::span<const std::int32_t> triangles,
                                           std::span<const RazezAraruz::Vector3> vertices,
                                           std::span<const RazezAraruz::Vector2> uvs,
                                           std::span<const RazezAraruz::Vector3> normals);
} // namespace ZuvEvovado::compilepasses
