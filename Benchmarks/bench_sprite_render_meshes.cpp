// The sprite meshes of bench_sprite_render's Sprites2000, made apart from the OpenGL ES file: the
// device's headers and the mesh's both name the vertex channel count.
#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SpriteRenderData.h"

// A quad of width x height (clip units) with its lower-left corner at the origin; one reference.
SharedMeshData* BenchSpriteQuad(float width, float height)
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    if (!ResizeSpriteMesh(*mesh, 4, 6))
        return mesh;
    SpriteMeshWriter writer(*mesh);
    writer.Write(0, 0, 0, 0, 0);
    writer.Write(1, width, 0, 1, 0);
    writer.Write(2, width, height, 1, 1);
    writer.Write(3, 0, height, 0, 1);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    mesh->subMeshes.resize(1);
    return mesh;
}

void BenchReleaseSpriteQuad(SharedMeshData* mesh)
{
    SharedMeshDataRelease(mesh);
}
