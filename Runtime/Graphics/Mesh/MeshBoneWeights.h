#pragma once
// A skinned mesh's bone weights (four influences a vertex in the blend-weight and blend-index
// channels, kept together as BoneWeights4 records in a stream of their own), its bind poses (one
// matrix a bone) and the per-bone boxes that bound the skinned mesh without skinning it.
//
// Caches in the mesh: the largest bone index (m_MaxBoneIndex: -1 unknown, -2 a negative index) and
// the bone boxes (m_BonesBounds, valid when it has one box a bind pose). Any change of positions,
// indices or weights clears the boxes; a change of weights also resets the largest index and the
// converted four-bone records. Bind poses touch neither.
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

// One bone's box in its bind-pose space, as the bone-bounds cache keeps it (minimum and maximum).
using MinMaxBox = MinMaxAABB;

class Mesh;

// A view of records owned elsewhere (the vertex data or the mesh's converted copy); valid until the
// mesh's skin or vertices change.
struct BoneWeights4View
{
    const BoneWeights4* data = nullptr;
    size_t size = 0;

    bool empty() const { return size == 0; }
    const BoneWeights4* begin() const { return data; }
    const BoneWeights4* end() const { return data + size; }
    const BoneWeights4& operator[](size_t i) const { return data[i]; }
};

// count records (one a vertex) or null with count 0 to remove the skin. A count other than the vertex
// count with records is refused (logged, false, unchanged).
bool MeshSetBoneWeights(Mesh& mesh, const BoneWeights4* weights, uint32_t count);
// The four-bone records of every vertex: the skin stream itself when it holds exactly that layout,
// otherwise the mesh's converted copy; empty without blend indices.
BoneWeights4View MeshGetBoneWeights(Mesh& mesh);
// The vertex count when the mesh has blend indices, else 0.
uint32_t MeshGetBoneWeightCount(const Mesh& mesh);
void MeshSetBindposes(Mesh& mesh, const Matrix4x4f* poses, uint32_t count);
// Every bone index of every vertex is at least 0 and below boneCount (cached until the weights change).
bool MeshValidateBoneIndices(Mesh& mesh, int32_t boneCount);
// One box a bind pose in that bone's bind-pose space, rebuilt when the bind-pose count changed or the
// geometry did; empty (logged) when a bone index lies outside the bind poses.
const dynamic_array<MinMaxBox>& MeshGetCachedBonesBounds(Mesh& mesh);
