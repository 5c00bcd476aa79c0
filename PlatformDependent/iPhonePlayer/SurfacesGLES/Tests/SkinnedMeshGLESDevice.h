#pragma once
// An OpenGL ES device for the skinned mesh test and the read-back of one of its buffers.

#include <vector>

class GfxDevice;
struct GfxBuffer;

bool SkinnedTestDriverHeldToES2();
// Initialised at the driver's level and inside a frame; null when the context cannot be made.
GfxDevice* CreateSkinnedTestGLESDevice();
void DestroySkinnedTestGLESDevice(GfxDevice* device);
std::vector<float> ReadSkinnedTestBuffer(GfxBuffer* buffer);
