/*
 * Builds a four-vertex, two-triangle sprite mesh in code and hands the caller its reference, to be
 * given back through the release function here.
 */
#include "Runtime/GfxDevice/opengles/Tests/SpriteGLESTestQuad.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SpriteRenderData.h"

SharedMeshData* MakeSpriteTestQuad()
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    if (!ResizeSpriteMesh(*mesh, 4, 6))
        return mesh;
    // Reached only once the mesh is sized for 4 vertices and 6 indices.
    SpriteMeshWriter writer(*mesh);
    writer.Write(0, 0, 0, 0, 0);
    writer.Write(1, 1, 0, 1, 0);
    writer.Write(2, 1, 1, 1, 1);
    writer.Write(3, 0, 1, 0, 1);
    // Both triangles run counter-clockwise and share the diagonal from vertex 0 to vertex 2.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    mesh->subMeshes.resize(1);
    return mesh;
}

void ReleaseSpriteTestQuad(SharedMeshData* mesh)
{
    SharedMeshDataRelease(mesh);
}
