#pragma once
// ComputeShader: compiled compute kernels for one or more renderers. On awake it picks the variant
// of the current device, makes a device program per kernel, fills each kernel's binding tables and
// the shader's constant buffers; scripts and command buffers then set values, textures and buffers
// and dispatch kernels.
//
// Values set explicitly stop being fed from the global shader properties; what is still fed from
// them is taken at each dispatch (from the sheet given, else the global sheet). A dispatch checks
// that every resource is bound (each distinct message logged once) and dispatches nothing when
// one is missing.
//
// Stored data is outside data: the runtime never trusts the stored sizes. A parameter that does not
// fit its buffer (or has a negative offset or size), and a buffer of negative size, are dropped with
// a logged error when the runtime is made; tables past their limits are cut with the "There are
// more ..." messages.
//
// Devices: everything goes through the current device's compute operations (GfxDevice): making,
// preparing and dispatching programs, filling a kernel's tables from its program, making and
// uploading the constant buffers, binding a kernel's resources and setting loose uniforms; with
// the threaded client they are recorded and run on the render thread like every other operation.
//
// Threads: the main thread.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ComputeShaderKernels.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class ShaderPropertySheet;
struct ComputeBuffer;

inline constexpr int32_t kComputeShaderClassID = 72;
inline constexpr int kComputeMaxConstantBuffers = 16;
inline constexpr int kComputeMaxTextures = 64;
inline constexpr int kComputeMaxSamplers = 16;
inline constexpr int kComputeMaxInBuffers = 16;
inline constexpr int kComputeMaxOutputs = 8;
// The largest constant buffer a device binds (64 KiB); a stored buffer past it is left empty, so
// a stored size never decides how much memory the constant values take.
inline constexpr int32_t kComputeMaxConstantBufferBytes = 65536;
inline constexpr int32_t kComputeRendererCurrent = 24;
inline constexpr uint32_t kComputeOutputTextureBit = 0x80000000u;

// A loose uniform of a kernel's program (devices without constant buffers).
using ComputeShaderUniform = GfxComputeLooseUniform;

struct ComputeTextureSlot
{
    int32_t name = -1;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    int32_t texDimension = -1; // what the resource accepts (-1 any)
    TextureID texture = kNoTextureID;
    int32_t dimension = 2;
};

struct ComputeSamplerSlot
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
};

struct ComputeBufferSlot
{
    int32_t name = -1;
    int32_t bindPoint = -1;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    ComputeBuffer* buffer = nullptr;
};

// A random-write output: a buffer, or (bit 31 of the bind point) a texture.
struct ComputeOutputSlot
{
    int32_t name = -1;
    uint32_t bindPoint = 0;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    ComputeBuffer* buffer = nullptr;
    TextureID texture = kNoTextureID;
    int32_t dimension = 2;
    int32_t texDimension = -1;
};

struct ComputeRuntimeKernel
{
    ComputeProgramHandle program = 0;
    int32_t constantBufferBindPoints[kComputeMaxConstantBuffers];
    dynamic_array<ComputeTextureSlot> textures{kMemShader};
    dynamic_array<ComputeSamplerSlot> samplers{kMemShader};
    dynamic_array<ComputeBufferSlot> inBuffers{kMemShader};
    dynamic_array<ComputeOutputSlot> outputs{kMemShader};
    dynamic_array<ComputeShaderUniform> uniforms{kMemShader};

    ComputeRuntimeKernel()
    {
        for (int32_t& b : constantBufferBindPoints)
            b = -1;
    }
};

class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    DECLARE_OBJECT_TRANSFER(ComputeShader)
public:
    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;
    static bool RegisterComputeShaderClass(const char* moduleName);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    dynamic_array<ComputeShaderVariant> variants{kMemShader};
    // The runtime state (between ComputeShaderCreateRuntime and ComputeShaderReleaseRuntime).
    int32_t selectedVariant = -1;
    dynamic_array<ComputeRuntimeKernel> kernels{kMemShader};
    ComputeShaderKernelData kernelData; // the value block of every constant buffer, back to back
    uint32_t constantDataSize = 0;
    uint32_t constantDirtyMask = 0;
    uint32_t constantOffsets[kComputeMaxConstantBuffers] = {};
    uint32_t constantSizes[kComputeMaxConstantBuffers] = {};
    ComputeBufferID constantBuffers[kComputeMaxConstantBuffers] = {};
    int32_t constantBufferCount = 0;
    // Parameters still fed from the global properties: name -> (kind 0 float, 1 vector, 2 matrix;
    // array size).
    std::map<int32_t, std::pair<int32_t, int32_t>> globalParams;
    // Per kernel: resources still fed from the global properties (kind 3 texture, 4 buffer).
    std::vector<std::map<int32_t, int32_t>> kernelProperties;
};

// The variant for renderer (kComputeRendererCurrent: the device's) and level; appends an empty one
// when none fits. Answers its index.
int32_t ComputeShaderSelectVariant(ComputeShader& shader, int32_t renderer, int32_t level);
// Nothing without a device (the shader then has no runtime and dispatches nothing).
void ComputeShaderCreateRuntime(ComputeShader& shader);
void ComputeShaderReleaseRuntime(ComputeShader& shader);
// The kernel's index, or -1 (logged).
int ComputeShaderFindKernel(const ComputeShader& shader, int32_t nameID);
bool ComputeShaderGetKernelThreadGroupSizes(const ComputeShader& shader, int kernel, uint32_t& x, uint32_t& y,
                                            uint32_t& z);
void ComputeShaderSetValue(ComputeShader& shader, int32_t nameID, size_t byteCount, const void* data,
                           bool fromGlobals);
bool ComputeShaderSetTexture(ComputeShader& shader, int kernel, int32_t nameID, TextureID texture,
                             int32_t dimension, bool keepTracking, bool lacksRandomWrite);
bool ComputeShaderSetBuffer(ComputeShader& shader, int kernel, int32_t nameID, ComputeBuffer* buffer,
                            bool keepTracking);
bool ComputeShaderDispatch(ComputeShader& shader, int kernel, int x, int y, int z,
                           const ShaderPropertySheet* sheet);
bool ComputeShaderDispatchIndirect(ComputeShader& shader, int kernel, ComputeBuffer& arguments,
                                   uint32_t offset, const ShaderPropertySheet* sheet);
