#pragma once
// One sub-mesh of a mesh drawn from its device buffers with the channels the bound programs read:
// the draw immediate drawing, command buffers and the renderers share.
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

class GfxDevice;
class Mesh;

// Draws sub-mesh subMesh (clamped to the last) of the mesh with the channels the bound programs
// read. Quads are drawn from their triangle form; strips too when the programs have a hull or a
// domain stage (tessellation), else as strips. False (nothing drawn) for a mesh without sub-meshes
// or without uploaded buffers; a dirty readable mesh is uploaded first.
bool DrawMeshSubMesh(GfxDevice& device, Mesh& mesh, int32_t subMesh, uint32_t channels, bool tessellation);
