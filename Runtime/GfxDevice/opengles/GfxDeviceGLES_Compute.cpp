// GfxDeviceGLES: compute programs, compute-buffer data, storage-buffer bindings and dispatch.
#include <algorithm>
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
    uint32_t groupSize[3] = {1, 1, 1};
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
    GLint size[3] = {1, 1, 1};
    m_Api.GL().glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
        program->groupSize[i] = uint32_t(std::max(size[i], 1));
    return reinterpret_cast<ComputeProgramHandle>(program);
}

bool GfxDeviceGLES::GetComputeThreadGroupSize(ComputeProgramHandle handle, uint32_t size[3])
{
    const ComputeProgramGLES* program = reinterpret_cast<const ComputeProgramGLES*>(handle);
    if (program == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        size[i] = program->groupSize[i];
    return true;
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformGLES& p, size_t byteCount,
                                      const void* data)
{
    const GLuint program = ComputeProgramName(handle);
    if (program == 0 || data == nullptr)
        return;
    const int64_t given = int64_t(std::min<size_t>(byteCount / 4, size_t(INT32_MAX)));
    const int64_t elements = p.arraySize < 1 ? 1 : p.arraySize;
    const int64_t expected = elements * std::max(p.rowCount, 0) * std::max(p.colCount, 0);
    if (given > expected)
        WarningStringMsg("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                         "excess data is being discarded.",
                         int(given), int(std::min<int64_t>(expected, INT32_MAX)));
    else if (given < expected)
    {
        ErrorStringMsg("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not "
                       "set uniform.",
                       int(given), int(std::min<int64_t>(expected, INT32_MAX)));
        return;
    }
    const GLEntryPoints& gl = m_Api.GL();
    const GLsizei count = GLsizei(elements);
    const GLint at = p.location;
    const int rows = p.rowCount;
    const int cols = p.colCount;
    if (rows == 1 && cols >= 1 && cols <= 4)
    {
        if (p.type == 0)
        {
            const auto* v = static_cast<const GLfloat*>(data);
            decltype(gl.glProgramUniform1fv) setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv,
                                                          gl.glProgramUniform3fv, gl.glProgramUniform4fv};
            if (setters[cols - 1] != nullptr)
                setters[cols - 1](program, at, count, v);
        }
        else if (p.type == 1)
        {
            const auto* v = static_cast<const GLint*>(data);
            decltype(gl.glProgramUniform1iv) setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv,
                                                          gl.glProgramUniform3iv, gl.glProgramUniform4iv};
            if (setters[cols - 1] != nullptr)
                setters[cols - 1](program, at, count, v);
        }
        else
        {
            const auto* v = static_cast<const GLuint*>(data);
            decltype(gl.glProgramUniform1uiv) setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv,
                                                           gl.glProgramUniform3uiv, gl.glProgramUniform4uiv};
            if (setters[cols - 1] != nullptr)
                setters[cols - 1](program, at, count, v);
        }
        return;
    }
    if (p.type != 0 || rows < 2 || rows > 4 || cols < 2 || cols > 4)
        return;
    // [columns - 2][rows - 2]: the GL name gives columns first.
    decltype(gl.glProgramUniformMatrix2fv) matrices[3][3] = {
        {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
        {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
        {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv},
    };
    if (auto setter = matrices[cols - 2][rows - 2])
        setter(program, at, count, GL_FALSE, static_cast<const GLfloat*>(data));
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
