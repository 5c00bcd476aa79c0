#pragma once
// The kernel data of a compute shader: the kernels the shader system builds from the compiled
// program, the block holding the values of all its constant buffers, and the maps of named
// constants; with the stored records of a compute shader (variants, kernels, resources, constant
// buffers and their parameters, ComputeShaderTransfer.h gives their stored form). ComputeShader
// holds one ComputeShaderKernelData for its value block and per-kernel maps. ReleaseKernels frees everything and leaves no kernels; the destructor runs
// it, and a reload runs it between releasing the kernels' device programs and building them again.
//
// Ownership: the record owns its kernels, the value block and the maps (memory label Shader).
// Threads: main thread, like every shader change.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Utilities/DynamicArray.h"

// One resource a kernel uses: a constant buffer, texture or buffer, by name identifier. The
// graphics device fills the bind points when it resolves the kernel's program; for buffers the
// two run-time words are the counter binding and counter offset (-1: no counter).
struct ComputeShaderResource
{
    int32_t name = -1;
    int32_t generatedName = -1;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    int32_t texDimension = -1;
};

// The sampler a texture of the kernel is read with (parallel to the kernel's textures).
struct ComputeShaderBuiltinSampler
{
    uint32_t sampler = 0xFFFFFFFFu;
    int32_t bindPoint = 0;
};

// A value of a compute constant buffer: type 0 float, 1 int, other unsigned; arraySize 0 for a
// plain value; rowCount 1 and colCount the components of a vector, 2..4 each for a matrix.
struct ComputeShaderParam
{
    int32_t name = -1;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 1;
    int32_t colCount = 1;
};

// A constant buffer of a program variant, shared by the variant's kernels.
struct ComputeShaderCB
{
    int32_t name = -1;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

// One kernel of a variant: its resources, its compiled code for the variant's renderer and its
// thread-group size.
struct ComputeShaderKernel
{
    int32_t nameID = -1;
    uint32_t threadGroupSize[3] = {0, 0, 0};
    dynamic_array<int32_t> parameterIndices{kMemShader};
    // The resources of the kernel's program, filled by the graphics device.
    dynamic_array<ComputeShaderResource> cbs{kMemShader};
    dynamic_array<ComputeShaderResource> textures{kMemShader};
    dynamic_array<ComputeShaderBuiltinSampler> builtinSamplers{kMemShader};
    dynamic_array<ComputeShaderResource> inBuffers{kMemShader};
    dynamic_array<ComputeShaderResource> outBuffers{kMemShader};
    dynamic_array<uint8_t> code{kMemShader};
};

// The kernels and constant buffers compiled for one renderer and level.
struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    dynamic_array<ComputeShaderKernel> kernels{kMemShader};
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;
};

struct ComputeShaderConstant
{
    int32_t bufferIndex = -1;
    int32_t offset = 0;
};

class ComputeShaderKernelData
{
public:
    ComputeShaderKernelData() = default;
    ComputeShaderKernelData(const ComputeShaderKernelData&) = delete;
    ComputeShaderKernelData& operator=(const ComputeShaderKernelData&) = delete;
    ~ComputeShaderKernelData() { ReleaseKernels(); }

    // Builds count default kernels (earlier ones are released first); false (logged) for a negative
    // count or without memory.
    bool CreateKernels(int32_t count);
    // Allocates the zeroed value block of all constant buffers (an earlier block is freed first).
    bool CreateConstantBufferValues(size_t size);

    // Frees the kernels (last to first), the value block and the nodes of every map; the list of
    // per-kernel maps keeps its storage. Safe to repeat.
    void ReleaseKernels();

    ComputeShaderKernel* GetKernels() const { return m_Kernels; }
    int32_t GetKernelCount() const { return m_KernelCount; }
    uint8_t* GetConstantBufferValues() const { return m_ConstantBufferValues; }
    size_t GetConstantBufferValuesSize() const { return m_ConstantBufferValuesSize; }

    uint32_t m_ConstantBufferMask = 0;                         // bit n: buffer n present
    std::map<int32_t, ComputeShaderConstant> m_NamedConstants; // by name identifier
    std::vector<std::map<int32_t, int32_t>> m_KernelMaps;      // one per kernel, by name identifier

private:
    ComputeShaderKernel* m_Kernels = nullptr;
    int32_t m_KernelCount = 0;
    uint8_t* m_ConstantBufferValues = nullptr;
    size_t m_ConstantBufferValuesSize = 0;
};
