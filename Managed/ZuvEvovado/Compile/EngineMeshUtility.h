#pragma once
// EngineMeshUtility: operations on an engine mesh itself rather than on an editable mesh. Splitting
// every triangle corner into a vertex of its own, merging equal vertices back within each submesh,
// copying a mesh, counting indices and primitives, and a readable dump for diagnostics.
//
// Vertices move as ModelVertex records (every channel at once). Merging uses the records' value
// equality and hash, and keeps one numbering shared by all submeshes: a vertex used by two
// submeshes occurs once in each. A mesh without triangles is left as it is by both (there is
// nothing to split or merge, and writing no vertices would lose the mesh's data).
//
// CopyTo copies positions, each submesh's triangles, UV sets 0 and 1, tangents, normals and colours
// (in that order onto a cleared destination, under the source's name); UV sets 2 and 3 are not
// copied.
//
// Errors reach the caller as managed exceptions, raised before the mesh changes: a missing mesh is
// NullReferenceException (except for the two counts, which answer 0), a triangle index outside the
// given vertex records IndexOutOfRangeException.
//
// Threads: the main thread (engine meshes). No state.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/ModelVertex.h"

namespace RazezAraruz
{
struct Mesh;
} // namespace RazezAraruz

namespace ZuvEvovado
{
// The placeholder Describe prints for a channel the mesh does not have.
inline constexpr const char* kAbsentChannelText = "-";

struct EngineMeshUtility
{
    // Every triangle corner gets a vertex of its own, in submesh-then-triangle order; the records
    // now in the mesh.
    static std::vector<ModelVertex> UnweldTriangles(RazezAraruz::Mesh* mesh);
    // Equal vertices merged within each submesh, from the given records or the mesh's own.
    static void CollapseEqualVertices(RazezAraruz::Mesh* mesh,
                                      const std::vector<ModelVertex>* vertices = nullptr);
    static RazezAraruz::Mesh* Clone(RazezAraruz::Mesh* mesh);
    static void CopyTo(RazezAraruz::Mesh* source, RazezAraruz::Mesh* destination);
    // The sum of every submesh's index count; 0 for no mesh.
    static std::int32_t GetIndexCount(RazezAraruz::Mesh* mesh);
    // Per submesh, index count / 3 for triangles and / 4 for quads, 0 for other topologies; 0 for
    // no mesh.
    static std::int32_t GetPrimitiveCount(RazezAraruz::Mesh* mesh);
    // A header (vertex count, triangle list length, submesh count), a title row, one row per vertex
    // (position, colour, tangent, UV sets 0 to 3, index, position hash) and one line per triangle.
    static std::string Describe(RazezAraruz::Mesh* mesh);
};
} // namespace ZuvEvovado
