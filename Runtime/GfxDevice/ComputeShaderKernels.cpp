/*
 * Allocates and frees the kernel array and the constant-buffer value block that
 * ComputeShaderKernelData owns. CreateKernels clears the whole record through ReleaseKernels
 * before it builds anything, so CreateConstantBufferValues and the filling of the maps have to
 * come after it. Pointers and sizes are reset at each release, which lets the destructor run it
 * again after a reload.
 */
#include "Runtime/GfxDevice/ComputeShaderKernels.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

bool ComputeShaderKernelData::CreateKernels(int32_t count)
{
    if (count < 0)
    {
        ErrorStringMsg("ComputeShader: %d kernels requested", count);
        return false;
    }
    // This drops the value block, the mask and the named constants too, even for a count of 0.
    ReleaseKernels();
    if (count == 0)
        return true;
    void* memory =
        MALLOC_ALIGNED(kMemShader, sizeof(ComputeShaderKernel) * size_t(count), alignof(ComputeShaderKernel));
    if (memory == nullptr)
    {
        ErrorStringMsg("ComputeShader: no memory for %d kernels", count);
        return false;
    }
    m_Kernels = static_cast<ComputeShaderKernel*>(memory);
    for (int32_t i = 0; i < count; ++i)
        new (m_Kernels + i) ComputeShaderKernel();
    // Set only once each kernel is constructed, because ReleaseKernels destroys exactly this many.
    m_KernelCount = count;
    return true;
}

bool ComputeShaderKernelData::CreateConstantBufferValues(size_t size)
{
    if (m_ConstantBufferValues != nullptr)
        FREE_WITH_LABEL(kMemShader, m_ConstantBufferValues);
    // Cleared before the new allocation, so a failure leaves an empty block and not a freed
    // pointer.
    m_ConstantBufferValues = nullptr;
    m_ConstantBufferValuesSize = 0;
    if (size == 0)
        return true;
    m_ConstantBufferValues = static_cast<uint8_t*>(MALLOC_WITH_LABEL(kMemShader, size));
    if (m_ConstantBufferValues == nullptr)
    {
        ErrorStringMsg("ComputeShader: no memory for %zu bytes of constant-buffer values", size);
        return false;
    }
    std::memset(m_ConstantBufferValues, 0, size);
    m_ConstantBufferValuesSize = size;
    return true;
}

void ComputeShaderKernelData::ReleaseKernels()
{
    if (m_Kernels != nullptr)
    {
        for (int32_t i = m_KernelCount - 1; i >= 0; --i)
            m_Kernels[i].~ComputeShaderKernel();
        FREE_WITH_LABEL(kMemShader, m_Kernels);
    }
    m_Kernels = nullptr;
    m_KernelCount = 0;

    if (m_ConstantBufferValues != nullptr)
        FREE_WITH_LABEL(kMemShader, m_ConstantBufferValues);
    m_ConstantBufferValues = nullptr;
    m_ConstantBufferValuesSize = 0;
    m_ConstantBufferMask = 0;

    m_NamedConstants.clear();
    for (size_t i = m_KernelMaps.size(); i > 0; --i)
        m_KernelMaps.pop_back();
}
