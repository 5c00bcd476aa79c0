#pragma once
// The OpenGL ES side of the mesh topology tests, apart from them: the device's headers and the mesh's
// cannot share a unit. A device on the driver (size x size, at the run's driver level) with the tinted
// triangle program bound, drawn through the GfxDevice interface, and its frame read back as RGBA.

#include <cstdint>
#include <vector>

class GfxDevice;
struct MeshTopologyDevice;

// Null (with a test failure) when the device or its program cannot be made. Makes the property-name
// registry and the built-in parameter maps when absent; the device is installed as the current one.
MeshTopologyDevice* CreateMeshTopologyDevice(int size);
void DestroyMeshTopologyDevice(MeshTopologyDevice* device);
GfxDevice& MeshTopologyGfxDevice(MeshTopologyDevice& device);
// Begins a frame, clears it to opaque black and binds the program tinted orange.
void MeshTopologyBeginFrame(MeshTopologyDevice& device);
// The frame's pixels (size x size x 4), then ends the frame. False when they cannot be read.
bool MeshTopologyEndFrame(MeshTopologyDevice& device, std::vector<uint8_t>& pixels);
