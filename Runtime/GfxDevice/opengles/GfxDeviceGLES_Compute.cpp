// GfxDeviceGLES: compute programs, compute-buffer data, storage-buffer bindings and dispatch.
#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kBufferUpdateBarrier = 0x200;   // GL_BUFFER_UPDATE_BARRIER_BIT
constexpr uint32_t kCommandBarrier = 0x40;         // GL_COMMAND_BARRIER_BIT
constexpr uint32_t kShaderStorageBarrier = 0x2000; // GL_SHADER_STORAGE_BARRIER_BIT
constexpr uint32_t kIndirectArgumentsKind = 0x40;  // description target bit of arguments buffers
constexpr int kConstantBufferUsage = 8;
// Largest compute text taken (a bound on what a caller may hand over).
constexpr size_t kMaxComputeTextBytes = 16u * 1024u * 1024u;

struct ComputeProgramGLES
{
    GLuint name = 0;
};

bool HasCompute()
{
    return (GetGraphicsCaps().shaderCaps & 0x4000) != 0;
}

// The written range of a compute buffer, or false (logged) when it leaves the buffer.
bool ComputeRange(const BufferGLES& buffer, size_t& size, size_t offset, const char* what)
{
    if (size == 0 && offset == 0)
        size = buffer.desc.size;
    if (offset > buffer.desc.size || size > buffer.desc.size - offset)
    {
        ErrorStringMsg("OPENGL: %s of %zu bytes at %zu leaves the %u-byte compute buffer", what, size, offset,
                       unsigned(buffer.desc.size));
        return false;
    }
    return true;
}
// A compute buffer's storage, made when missing. It is never swapped for fresh storage: shaders
// write it, so its contents must stay (GL orders the uploads and reads after the writes).
DataBufferGLES* ComputeStorage(BufferGLES& buffer)
{
    if (buffer.dataBuffer == nullptr)
        buffer.EnsureDataBuffer(buffer.dataBuffer, buffer.desc.size, buffer.usage);
    if (buffer.dataBuffer != nullptr)
        buffer.dataBuffer->EnsureSize(buffer.desc.size);
    return buffer.dataBuffer;
}
}  // namespace

GLuint GfxDeviceGLES::ComputeProgramName(ComputeProgramHandle handle)
{
    const ComputeProgramGLES* program = reinterpret_cast<const ComputeProgramGLES*>(handle);
    return program != nullptr ? program->name : 0;
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize, const char*)
{
    if (!HasCompute() || code == nullptr)
        return 0;
    if (codeSize > kMaxComputeTextBytes)
    {
        ErrorStringMsg("OPENGL: compute program text of %zu bytes is larger than %zu", codeSize, kMaxComputeTextBytes);
        return 0;
    }
    const GLuint name = BuildGlslComputeProgram(m_Api, std::string(reinterpret_cast<const char*>(code), codeSize));
    if (name == 0)
        return 0;
    ComputeProgramGLES* program = NEW_WITH_LABEL(ComputeProgramGLES, m_MemLabel)();
    program->name = name;
    return reinterpret_cast<ComputeProgramHandle>(program);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramGLES* program = reinterpret_cast<ComputeProgramGLES*>(handle);
    if (program == nullptr)
        return;
    m_Api.DeleteProgram(program->name);
    DeleteWithLabel(program, m_MemLabel);
    handle = 0;
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    const GLuint name = ComputeProgramName(handle);
    if (name == 0)
        return;
    if (x < 0 || y < 0 || z < 0)
    {
        ErrorStringMsg("OPENGL: a dispatch of (%d, %d, %d) thread groups is refused", x, y, z);
        return;
    }
    SetProgramState(name, false, 0, 0);
    m_BarrierMask = kComputeBarrierMask;
    IssueMemoryBarriers();
    m_Api.GL().glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args, uint32_t offset)
{
    const GLuint name = ComputeProgramName(handle);
    BufferGLES* buffer = args != 0 ? FindComputeBuffer(args) : nullptr;
    if (name == 0 || buffer == nullptr || buffer->dataBuffer == nullptr)
        return;
    if (offset % 4 != 0 || offset > buffer->desc.size || buffer->desc.size - offset < 12)
    {
        ErrorStringMsg("OPENGL: dispatch arguments at %u do not fit the %u-byte buffer", offset,
                       unsigned(buffer->desc.size));
        return;
    }
    SetProgramState(name, false, 0, 0);
    m_BarrierMask = kComputeBarrierMask;
    if (buffer->randomWriteBinding && buffer->randomWriteBinding->writeSerial > BarrierSerial(kCommandBarrier))
        AddPendingBarriers(kCommandBarrier);
    IssueMemoryBarriers();
    ComputeStorage(*buffer);
    m_Api.BindDispatchIndirectBuffer(buffer->dataBuffer->GetName());
    buffer->dataBuffer->MarkUsed();
    m_Api.GL().glDispatchComputeIndirect(GLintptr(offset));
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || data == nullptr)
        return;
    if (!ComputeRange(*buffer, size, offset, "a compute-buffer write"))
        return;
    RandomWriteBindingGLES& record = *buffer->randomWriteBinding;
    IssueBarrierFor(kBufferUpdateBarrier, record.writeSerial);
    DataBufferGLES* storage = ComputeStorage(*buffer);
    if (storage == nullptr)
        return;
    storage->Upload(uint32_t(offset), uint32_t(size), data);
    record.writeSerial = m_BarrierCounter;
    if (BarrierSerial(kBufferUpdateBarrier) < record.writeSerial)
        AddPendingBarriers(kBufferUpdateBarrier);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* dest, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || dest == nullptr || buffer->dataBuffer == nullptr)
        return;
    if (!ComputeRange(*buffer, size, offset, "a compute-buffer read"))
        return;
    IssueBarrierFor(kBufferUpdateBarrier, buffer->randomWriteBinding->writeSerial);
    ComputeStorage(*buffer);
    void* mapped = buffer->dataBuffer->Map(uint32_t(offset), uint32_t(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(dest, mapped, size);
    buffer->dataBuffer->Unmap();
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* out)
{
    if (count <= 0 || out == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        out[i] = 0;
        if (!HasCompute() || sizes == nullptr || m_BufferPool == nullptr)
            continue;
        DataBufferGLES* buffer = m_BufferPool->Acquire(sizes[i], kConstantBufferUsage, false);
        if (buffer == nullptr)
            continue;
        const ComputeBufferID id = CreateComputeBufferID();
        m_ComputeConstantBuffersById[id] = buffer;
        out[i] = id;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeBufferID* ids)
{
    if (ids == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        auto it = ids[i] != 0 ? m_ComputeConstantBuffersById.find(ids[i]) : m_ComputeConstantBuffersById.end();
        if (it == m_ComputeConstantBuffersById.end())
            continue;
        it->second->Release();
        m_ComputeConstantBuffersById.erase(it);
        ids[i] = 0;
    }
}

DataBufferGLES* GfxDeviceGLES::FindComputeConstantBuffer(ComputeBufferID id) const
{
    auto it = m_ComputeConstantBuffersById.find(id);
    return it != m_ComputeConstantBuffersById.end() ? it->second : nullptr;
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                 const int* bindings)
{
    if (count <= 0 || ids == nullptr || sizes == nullptr || offsets == nullptr || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (bindings[i] < 0)
            continue;
        auto it = m_ComputeConstantBuffersById.find(ids[i]);
        if (it == m_ComputeConstantBuffersById.end())
            continue;
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr)
        {
            if (it->second->IsInFlight() || it->second->GetSize() < sizes[i])
            {
                DataBufferGLES* fresh = m_BufferPool->Acquire(sizes[i], kConstantBufferUsage, false);
                if (fresh != nullptr)
                {
                    it->second->Release();
                    it->second = fresh;
                }
            }
            it->second->Upload(0, sizes[i], data + offsets[i]);
        }
        m_Api.BindUniformBuffer(bindings[i], it->second->GetName());
        it->second->MarkUsed();
    }
}

void GfxDeviceGLES::BindRandomWriteBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset,
                                          bool recordUse, bool written)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || m_Api.GL().glBindBufferBase == nullptr)
        return;
    if (ComputeStorage(*buffer) == nullptr)
        return;
    RandomWriteBindingGLES& record = *buffer->randomWriteBinding;
    if (binding != INT32_MAX)
    {
        if (binding < 0 || binding >= m_Api.Caps().maxShaderStorageBufferBindings)
        {
            ErrorStringMsg("OPENGL: storage-buffer binding %d is outside the %d this context has", binding,
                           m_Api.Caps().maxShaderStorageBufferBindings);
            return;
        }
        m_Api.GL().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(binding), buffer->dataBuffer->GetName());
    }
    if (recordUse)
        buffer->dataBuffer->MarkUsed();
    if (record.writeSerial > BarrierSerial(kShaderStorageBarrier))
        AddPendingBarriers(kShaderStorageBarrier);
    if ((buffer->desc.target & kIndirectArgumentsKind) != 0 && record.writeSerial > BarrierSerial(kCommandBarrier))
        AddPendingBarriers(kCommandBarrier);
    if (written)
    {
        record.writeSerial = m_BarrierCounter + 1;
        buffer->dataBuffer->MarkWritten();
        buffer->dataBuffer->MarkUsed();
    }
    if (counterBinding >= 0 && counterOffset >= 0 && !m_ReportedComputeCounters)
    {
        ErrorString("OPENGL: append and counter buffers cannot be bound to programs on this device yet");
        m_ReportedComputeCounters = true;
    }
}
