#pragma once
// Drawing a mesh at once, outside the render loops: the operations behind the scripting calls that
// draw a mesh now with the pass the last material.SetPass set up, and the sub-mesh draw with a
// prepared channel binding (MeshSubMeshDraw.h).
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshSubMeshDraw.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class Material;
class Mesh;
struct ImmediateModePassState;

// Device kinds that draw text meshes from the dynamic vertex buffer rather than the mesh's own
// buffers (16, 18 and 23).
bool DeviceStreamsTextMeshes(int32_t renderer);

// Draws a text mesh (every sub-mesh) with the given channels. On a device that streams text meshes,
// a readable mesh of one interleaved stream, 16-bit indices and triangle sub-meshes has its vertices
// and indices copied into a chunk of the device's dynamic vertex buffer and drawn from there; any
// other mesh, and every mesh elsewhere, is drawn from its own buffers. False when nothing was drawn.
bool DrawMeshForTextRendering(GfxDevice& device, Mesh& mesh, uint32_t channels);
// The text mesh drawn so in each pass of the material that sets up (its active sub-shader, no
// keywords); the number of passes drawn.
int DrawTextMeshInEveryPass(GfxDevice& device, Material& material, Mesh& mesh, uint32_t channels);

// Draws the mesh now: every sub-mesh for subMesh -1, else the one (clamped). Without a pass (state
// as the last material.SetPass left it) logs "DrawMesh requires material.SetPass before!", after a
// failed one "DrawMesh requires a successful material.SetPass before!", and draws nothing.
// Otherwise the device's view matrix becomes the current camera's world-to-camera matrix (when
// cameraView is given), the world matrix the given one with the transform type, the draw uses the
// pass's channels, and both matrices are put back. False when nothing was drawn.
bool DrawMeshNow(GfxDevice& device, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix,
                 uint32_t transformType, const ImmediateModePassState& pass, const Matrix4x4f* cameraView);
// The same at a position and rotation (unit scale), transform type 0.
bool DrawMeshNowAt(GfxDevice& device, Mesh& mesh, int32_t subMesh, const Vector3f& position,
                   const Quaternionf& rotation, const ImmediateModePassState& pass,
                   const Matrix4x4f* cameraView);
