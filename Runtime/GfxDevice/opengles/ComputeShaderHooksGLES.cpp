// The compute shader's device hooks on the OpenGL ES device: kernel tables from the program's
// reflection, constant buffers as uniform blocks, resources through the device's binding lists and
// loose uniforms. Another device gets its generic operations.
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// Null for any other kind of device, which is how each hook tells whether to take the OpenGL ES
// path.
GfxDeviceGLES* AsGLES(GfxDevice& device)
{
    return dynamic_cast<GfxDeviceGLES*>(&device);
}

// The device fills the kernel and variant buffers directly, while loose uniforms arrive in a list
// of its own type and are appended to those already in `uniforms`. Another device leaves
// everything untouched.
void Resolve(GfxDevice& device, ComputeProgramHandle program, ComputeShaderKernel& kernel,
             std::vector<ComputeShaderCB>& variantBuffers, dynamic_array<ComputeShaderUniform>& uniforms,
             bool resourcesResolved)
{
    GfxDeviceGLES* gles = AsGLES(device);
    if (gles == nullptr)
        return;
    std::vector<GfxDeviceGLES::ComputeLooseUniformGLES> loose;
    gles->ResolveComputeProgramResources(program, kernel, variantBuffers, loose, resourcesResolved);
    for (const GfxDeviceGLES::ComputeLooseUniformGLES& u : loose)
        uniforms.push_back(ComputeShaderUniform{u.name, u.type, u.location, u.arraySize, u.rowCount, u.colCount});
}

// On this device a count of zero does nothing, whereas another device gets its argument-free call
// whatever the count.
void UpdateConstantBuffers(GfxDevice& device, int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                           const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings)
{
    GfxDeviceGLES* gles = AsGLES(device);
    if (gles == nullptr)
        device.UpdateComputeConstantBuffers();
    else if (count > 0)
        gles->UpdateComputeConstantBuffers(count, buffers, dirtyMask, data, sizes, offsets, bindings);
}

// Identity 0 stands for no buffer; BufferGLES likewise does not register a buffer under 0.
ComputeBufferID IDOf(const ComputeBuffer* buffer)
{
    return buffer != nullptr ? buffer->bufferID : 0;
}

void UpdateResources(GfxDevice& device, const ComputeRuntimeKernel& kernel)
{
    GfxDeviceGLES* gles = AsGLES(device);
    if (gles == nullptr)
    {
        device.UpdateComputeResources();
        return;
    }
    using Lists = GfxDeviceGLES::ComputeResourceListsGLES;
    // These vectors own the list contents until the update call at the end has returned.
    std::vector<Lists::Texture> textures;
    std::vector<Lists::Buffer> buffers;
    std::vector<Lists::RandomWrite> writes;
    for (const ComputeTextureSlot& t : kernel.textures)
        textures.push_back(Lists::Texture{t.texture, t.dimension, t.bindPoint, -1});
    for (const ComputeBufferSlot& b : kernel.inBuffers)
        if (b.buffer != nullptr)
            buffers.push_back(Lists::Buffer{IDOf(b.buffer), b.bindPoint, b.counterBinding, b.counterOffset});
    for (const ComputeOutputSlot& o : kernel.outputs)
    {
        // A bit in the bind point tells a texture output from a buffer output. It is left in the
        // value passed on, and the field of the other kind is filled with its "none" id.
        const bool texture = (o.bindPoint & kComputeOutputTextureBit) != 0;
        // Only buffer outputs are dropped when empty; a texture output is passed on whatever its
        // id.
        if (!texture && o.buffer == nullptr)
            continue;
        writes.push_back(Lists::RandomWrite{texture ? 0 : IDOf(o.buffer), texture ? o.texture : kNoTextureID,
                                            int(o.bindPoint), o.counterBinding, o.counterOffset});
    }
    // Filled only after the last push_back, because a growing vector moves its storage and would
    // leave these pointers dangling.
    Lists lists;
    lists.textures = textures.data();
    lists.textureCount = uint32_t(textures.size());
    lists.buffers = buffers.data();
    lists.bufferCount = uint32_t(buffers.size());
    lists.randomWrites = writes.data();
    lists.randomWriteCount = uint32_t(writes.size());
    gles->UpdateComputeResources(lists);
}

// Copies the description into the device's own type, leaving out the name, as the location already
// identifies the uniform.
void SetUniform(GfxDevice& device, ComputeProgramHandle program, const ComputeShaderUniform& uniform,
                size_t byteCount, const void* data)
{
    GfxDeviceGLES* gles = AsGLES(device);
    if (gles == nullptr)
        return;
    GfxDeviceGLES::ComputeUniformGLES u;
    u.type = uniform.type;
    u.location = uniform.location;
    u.arraySize = uniform.arraySize;
    u.rowCount = uniform.rowCount;
    u.colCount = uniform.colCount;
    gles->SetComputeUniform(program, u, byteCount, data);
}

// Initialised by position, so the order must follow the fields of ComputeShaderDeviceHooks. It has
// static lifetime because its address is handed out.
const ComputeShaderDeviceHooks kHooks = {&Resolve, &UpdateConstantBuffers, &UpdateResources, &SetUniform};
} // namespace

// Passing false hands over null in place of the table.
void InstallComputeShaderHooksGLES(bool install)
{
    SetComputeShaderDeviceHooks(install ? &kHooks : nullptr);
}
