#pragma once
// A sprite mesh for the OpenGL ES sprite tests, made apart from them: the device's headers and the
// mesh's both name the vertex channel count, so no file includes both.

struct SharedMeshData;

// A one-unit quad from (0, 0) to (1, 1), texture coordinates over the whole texture, one sub-mesh;
// one reference, released with ReleaseSpriteTestQuad.
SharedMeshData* MakeSpriteTestQuad();
void ReleaseSpriteTestQuad(SharedMeshData* mesh);
