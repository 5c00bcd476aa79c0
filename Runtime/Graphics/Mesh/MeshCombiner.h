#pragma once
// Mesh combining: one mesh built from sub-meshes of several source meshes, each placed by its own
// matrix. The vertex channels become the union of the sources' channels (missing ones get their
// defaults), lightmap coordinates can be baked in from per-instance scale and offset, skins are
// concatenated with re-based bone indices and bind poses, and the indices become one sub-mesh per
// instance or one merged sub-mesh, mirrored instances with their winding restored.
//
// Errors (a target without CPU access, the target among the inputs) stop before anything changes;
// per-instance problems are warnings that leave the instance out. The result uses 32-bit indices
// when the target or any source does, or when there are more vertices than 16-bit indices reach.
//
// Threads: main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Per channel, a channel present here is taken from it instead of the mesh; it must have the
    // mesh's vertex count.
    Mesh* additionalStreamsMesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = IdentityMatrix();
    // (scale x, scale y, offset x, offset y) applied to UV set 1, and to UV set 2.
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    Vector4f realtimeLightmapScaleOffset = Vector4f(1, 1, 0, 0);
    // Filled by callers; the operations here do not read it.
    int32_t vertexOffset = 0;

    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        Matrix4x4fSetIdentity(m);
        return m;
    }
};

using CombineInstances = std::vector<CombineInstance>;

// Most vertices 16-bit indices address.
inline constexpr uint64_t kMaxVerticesFor16BitIndices = 65536;

void MeshCombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes,
                       bool useMatrices);
// The vertex part, over instances already checked valid.
void CombineVertices(const CombineInstances& instances, Mesh& target, bool useMatrices);
// The index part, over the same instances, after CombineVertices. Bounds are not computed here
// (MeshCombineMeshes recalculates them all afterwards).
void CombineIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes);
// The mesh a channel comes from: the additional streams mesh when it has the channel, else the mesh
// (channel -1 always gives the mesh). False when that mesh is none.
bool CombineInstanceSourceForChannel(const CombineInstance& instance, int channel, const Mesh*& out);
