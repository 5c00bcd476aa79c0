#pragma once
// The canvas side of the OpenGL ES overlay tests, kept apart from the device's headers: a quad mesh and
// an overlay canvas holding one record of it, built and ready to draw.

#include <cstdint>

class GameObject;
class Material;
struct SharedMeshData;

namespace UI
{
class Canvas;
}

// The batching code installed on the canvases (and taken off again).
void StartCanvasBatching();
void StopCanvasBatching();

// A 10 x 10 quad from the origin in (255, 128, 0, 255); the caller releases it.
SharedMeshData* MakeCanvasQuadMesh();
void ReleaseCanvasQuadMesh(SharedMeshData* mesh);
// Makes the game object's canvas an overlay canvas of the screen with the quad drawn by the material
// over the texture (clipped to its left half when asked), and builds its batches. Null on failure.
UI::Canvas* MakeOverlayCanvasWithQuad(GameObject& gameObject, Material& material, int32_t textureID,
                                      SharedMeshData* mesh, bool clip);
