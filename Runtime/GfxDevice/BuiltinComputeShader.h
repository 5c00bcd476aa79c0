#pragma once
// The engine's built-in compute shaders as the device core uses them: a shader found by name
// through the loader the shader layer installs, with integer and buffer parameters set by property
// name ID and kernels dispatched by index. Without a loader (or when the loader has no such shader)
// nothing is found and the operations built on them do nothing.
//
// A loaded shader is kept for the process by its user; the loader owns it. Main thread (or the
// device's thread).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuiltinComputeShader
{
public:
    virtual ~GfxBuiltinComputeShader() = default;
    virtual void SetInt(int nameID, int32_t value) = 0;
    virtual void SetComputeBuffer(int kernel, int nameID, ComputeBufferID buffer) = 0;
    virtual void SetGfxBuffer(int kernel, int nameID, GfxBuffer* buffer) = 0;
    virtual void Dispatch(int kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
};

// Answers the built-in shader of that name ("internalskinning.compute"), or null.
using GfxBuiltinComputeShaderLoader = GfxBuiltinComputeShader* (*)(const char* name);
void SetGfxBuiltinComputeShaderLoader(GfxBuiltinComputeShaderLoader loader);
GfxBuiltinComputeShader* LoadGfxBuiltinComputeShader(const char* name);

// Compute skinning (the device base's SkinMeshWithComputeShader) on a given shader: sets
// "g_VertCount", binds "g_mBones", "g_SourceVBO", "g_SourceSkin" and "g_MeshVertsOut" for the kernel
// of the bone count and channels ((bonesPerVertex / 2) * 4 + ((channels >> 1) & 3)) and dispatches
// ceil(vertexCount / 64) groups. Nothing for channels other than position with optional normal and
// tangent, a bone count other than 1, 2 or 4, or no vertices. Answers whether it dispatched.
bool SkinMeshWithBuiltinComputeShader(GfxBuiltinComputeShader& shader, ComputeBufferID bones,
                                      GfxBuffer* sourceVertices, GfxBuffer* skinWeights, GfxBuffer* output,
                                      uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask);
// Forgets the skinning shader the device base loaded (tests, and when the loader changes).
void ResetSkinningComputeShader();
