// GLApi's buffer, vertex-attribute and program calls: each compares with the shadow before it
// calls GL, as the rest of the state cache does.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"

namespace
{
// The position in this table is also the slot in m_BufferBinding. Code below uses the slot numbers
// 0 to 5 directly, so the order must not change on its own.
constexpr GLenum kBufferTargets[GLApi::kBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER,       GL_COPY_WRITE_BUFFER,
    GL_COPY_READ_BUFFER,     GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
};

// This reads the engine-wide capabilities rather than m_Caps. It decides whether the storage,
// atomic counter and dispatch indirect bindings are touched during reset, and whether the dispatch
// slot is unbound on deletion.
bool HasCompute()
{
    return (GetGraphicsCaps().shaderCaps & 0x4000) != 0;
}
bool VertexArraysAvailable(const GraphicsCapsGLES& caps, const GLEntryPoints& gl)
{
    return caps.hasVertexArrayObject && gl.glGenVertexArrays != nullptr && gl.glBindVertexArray != nullptr;
}
}  // namespace

// Runs inside ResetState after the default vertex array is bound, because the attribute arrays
// disabled here belong to that object. It calls GL directly and rewrites the shadow to match.
void GLApi::ResetBufferState()
{
    const GLEntryPoints& gl = m_Entry.gl;
    // The slots are marked unknown rather than 0, even though GL is bound to 0 for several of
    // them. The first bind of each target therefore always reaches GL.
    for (GLuint& b : m_BufferBinding)
        b = kGLUnknownName;
    if (m_Caps.hasDrawIndirect && gl.glBindBuffer != nullptr)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (m_Caps.hasCopyBuffer && gl.glBindBuffer != nullptr)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    const int ubos = std::clamp(m_Caps.maxUniformBufferBindings, 0, int(kMaxUniformBufferBindings));
    // The whole shadow becomes unknown first, then the indices the context supports are bound to
    // 0. With a limit of 36, entries 0 to 35 hold 0 and entries 36 to 63 stay unknown.
    for (int i = 0; i < kMaxUniformBufferBindings; ++i)
        m_UniformBufferBinding[i] = kGLUnknownName;
    if (m_Caps.hasUniformBuffers && gl.glBindBufferBase != nullptr)
        for (int i = 0; i < ubos; ++i)
        {
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, i, 0);
            m_UniformBufferBinding[i] = 0;
        }
    // The other indexed targets: unknown until bound, and bound to 0 where the context has them.
    auto resetIndexed = [&](GLenum target, GLuint* bindings, int count, int limit, bool available) {
        for (int i = 0; i < count; ++i)
            bindings[i] = kGLUnknownName;
        if (!available || gl.glBindBufferBase == nullptr)
            return;
        for (int i = 0; i < std::clamp(limit, 0, count); ++i)
        {
            gl.glBindBufferBase(target, i, 0);
            bindings[i] = 0;
        }
    };
    resetIndexed(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBinding, kMaxTransformFeedbackBufferBindings,
                 m_Caps.maxTransformFeedbackBufferBindings, (GetGraphicsCaps().meshFlags & 1u) != 0);
    resetIndexed(GL_SHADER_STORAGE_BUFFER, m_StorageBufferBinding, kMaxStorageBufferBindings,
                 m_Caps.maxShaderStorageBufferBindings, HasCompute());
    resetIndexed(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBinding, kMaxAtomicCounterBufferBindings,
                 m_Caps.maxAtomicCounterBufferBindings, HasCompute());
    if (HasCompute() && gl.glBindBuffer != nullptr)
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    m_ProgramUsesTessellation = false;
    m_ClipDistanceMask = 0;
    const int attribs = std::clamp(m_Caps.maxVertexAttribs, 0, int(kMaxVertexAttribs));
    m_EnabledAttribMask = ~0u;
    for (int i = 0; i < kMaxVertexAttribs; ++i)
        m_VertexAttrib[i] = VertexAttribRecord();
    if (gl.glDisableVertexAttribArray != nullptr)
        for (int i = 0; i < attribs; ++i)
            gl.glDisableVertexAttribArray(i);
    m_EnabledAttribMask = 0;
    // Anything derived from the old bindings is stale now, so both the draw-state flag and the
    // serial announce a change.
    m_DrawStateChanged = true;
    ++m_VertexInputSerial;
}

// Callers must use the returned target for their data call, since it can differ from the one asked
// for. With a fixed target of 1, a request for slot 3 binds GL_ARRAY_BUFFER, is recorded in slot 1
// and returns GL_ARRAY_BUFFER.
GLenum GLApi::BindBuffer(GLuint name, int targetIndex)
{
    if (!m_Caps.hasFreeBufferTargets)
        targetIndex = m_Caps.fixedBufferTarget;
    targetIndex = std::clamp(targetIndex, 0, kBufferTargetCount - 1);
    const GLenum target = kBufferTargets[targetIndex];
    if (m_CacheEnabled && m_BufferBinding[targetIndex] == name)
        return target;
    m_BufferBinding[targetIndex] = name;
    m_Entry.gl.glBindBuffer(target, name);
    // Slot 0 is what indexed draws read from, so even a bind made only to upload data changes draw
    // state.
    if (targetIndex == 0)
        m_DrawStateChanged = true;
    return target;
}

// Unlike the binds, this does not consult the shadow first: GL is called each time.
void GLApi::UnbindBuffer(int targetIndex)
{
    if (!m_Caps.hasFreeBufferTargets)
        targetIndex = m_Caps.fixedBufferTarget;
    targetIndex = std::clamp(targetIndex, 0, kBufferTargetCount - 1);
    m_BufferBinding[targetIndex] = 0;
    m_Entry.gl.glBindBuffer(kBufferTargets[targetIndex], 0);
}

// The fixed-target rule is bypassed because indexed draws take their indices from
// GL_ELEMENT_ARRAY_BUFFER alone. Slot 0 is shared with BindBuffer, so either one sees what the
// other bound.
void GLApi::BindElementArrayBuffer(GLuint name)
{
    if (m_CacheEnabled && m_BufferBinding[0] == name)
        return;
    m_BufferBinding[0] = name;
    m_Entry.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    m_DrawStateChanged = true;
}

void GLApi::BindDrawIndirectBuffer(GLuint name)
{
    if (m_CacheEnabled && m_BufferBinding[5] == name)
        return;
    m_BufferBinding[5] = name;
    m_Entry.gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, name);
}

void GLApi::BindDispatchIndirectBuffer(GLuint name)
{
    if (m_CacheEnabled && m_BufferBinding[4] == name)
        return;
    m_BufferBinding[4] = name;
    m_Entry.gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, name);
}

// No GL call is made, only the shadow is rewritten. The GL_ARRAY_BUFFER slot is kept, because that
// binding belongs to the context and not to the vertex array object.
void GLApi::InvalidateVertexInput()
{
    for (VertexAttribRecord& record : m_VertexAttrib)
        record = VertexAttribRecord();
    // Every array of a new vertex array object starts disabled, its element binding empty.
    m_EnabledAttribMask = 0;
    m_BufferBinding[0] = 0;
    ++m_VertexInputSerial;
}

GLVertexArrayHandle GLApi::GenVertexArray()
{
    if (!VertexArraysAvailable(m_Caps, m_Entry.gl))
        return GLVertexArrayHandle();
    // The handle carries the current context id, so SetContextId must have been called for this
    // context before any array is made.
    GLVertexArrayHandle handle{0, m_ContextId};
    m_Entry.gl.glGenVertexArrays(1, &handle.name);
    BindVertexArray(handle);
    return handle;
}

void GLApi::BindVertexArray(GLVertexArrayHandle handle)
{
    if (!VertexArraysAvailable(m_Caps, m_Entry.gl))
        return;
    // Name 0 is the same default in any context, so its context id is ignored. Other names must
    // match in both parts: name 3 of context 1 and name 3 of context 2 are different arrays.
    if (m_CacheEnabled && ((handle.name == 0 && m_VertexArrayBinding.name == 0) || handle == m_VertexArrayBinding))
        return;
    m_VertexArrayBinding = handle;
    // With context 2 current, a handle of name 3 from context 1 is sent as 0xFFFFFFFF. Sending 3
    // could silently bind an unrelated array that context 2 made under the same number.
    m_Entry.gl.glBindVertexArray(handle.name != 0 && handle.contextId != m_ContextId ? kGLUnknownName : handle.name);
    InvalidateVertexInput();
}

bool GLApi::IsVertexArray(GLVertexArrayHandle handle) const
{
    if (handle.name == 0 || m_Entry.gl.glIsVertexArray == nullptr)
        return false;
    return m_Entry.gl.glIsVertexArray(handle.contextId != m_ContextId ? kGLUnknownName : handle.name) == GL_TRUE;
}

// `count` is the size of the shadow array, so the range check keeps `bindings[index]` inside it.
// Each public wrapper below must pass an array together with its own size constant.
void GLApi::BindIndexedBuffer(GLenum target, GLuint* bindings, int count, int index, GLuint name)
{
    if (index < 0 || index >= count || m_Entry.gl.glBindBufferBase == nullptr)
        return;
    if (m_CacheEnabled && bindings[index] == name)
        return;
    bindings[index] = name;
    m_Entry.gl.glBindBufferBase(target, GLuint(index), name);
}

void GLApi::BindUniformBuffer(int index, GLuint name)
{
    BindIndexedBuffer(GL_UNIFORM_BUFFER, m_UniformBufferBinding, kMaxUniformBufferBindings, index, name);
}

void GLApi::BindTransformFeedbackBuffer(int index, GLuint name)
{
    BindIndexedBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBinding, kMaxTransformFeedbackBufferBindings,
                      index, name);
}

void GLApi::BindStorageBuffer(int index, GLuint name)
{
    BindIndexedBuffer(GL_SHADER_STORAGE_BUFFER, m_StorageBufferBinding, kMaxStorageBufferBindings, index, name);
}

void GLApi::BindAtomicCounterBuffer(int index, GLuint name)
{
    BindIndexedBuffer(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBinding, kMaxAtomicCounterBufferBindings, index, name);
}

// The buffer is left bound to the chosen target afterwards, and the shadow knows it. A null `data`
// allocates the storage with undefined contents.
GLuint GLApi::CreateBuffer(int targetIndex, size_t size, const void* data, GLenum usageHint)
{
    GLuint name = 0;
    m_Entry.gl.glGenBuffers(1, &name);
    const GLenum target = BindBuffer(name, targetIndex);
    m_Entry.gl.glBufferData(target, GLsizeiptr(size), data, usageHint);
    return name;
}

GLuint GLApi::BufferData(GLuint name, int targetIndex, size_t size, const void* data, GLenum usageHint)
{
    const GLenum target = BindBuffer(name, targetIndex);
    m_Entry.gl.glBufferData(target, GLsizeiptr(size), data, usageHint);
    return name;
}

void GLApi::BufferSubData(GLuint name, int targetIndex, size_t offset, size_t size, const void* data)
{
    const GLenum target = BindBuffer(name, targetIndex);
    m_Entry.gl.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
}

// Null means either that mapping is unavailable, in which case nothing was bound, or that GL
// refused the request. Callers need another path for it, as ClearBuffer has.
void* GLApi::MapBufferRange(GLuint name, int targetIndex, size_t offset, size_t length, GLbitfield access)
{
    if (m_Entry.gl.glMapBufferRange == nullptr || (m_Entry.level == kGLContextLevelES20 && !m_Caps.hasMapBuffer))
        return nullptr;
    const GLenum target = BindBuffer(name, targetIndex);
    return m_Entry.gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length), access);
}

void GLApi::UnmapBuffer(GLuint name, int targetIndex)
{
    if (m_Entry.gl.glUnmapBuffer == nullptr)
        return;
    // Unmapping acts on whatever is bound to the target, and other binds may have happened since
    // the mapping, so the buffer is bound again first. The same target index as for the mapping
    // should be passed.
    const GLenum target = BindBuffer(name, targetIndex);
    m_Entry.gl.glUnmapBuffer(target);
}

// GL counts `offset` from the start of the mapped range, not from the start of the buffer. For a
// mapping made at 256, flushing buffer byte 320 needs offset 64.
void GLApi::FlushMappedBufferRange(GLuint name, int targetIndex, size_t offset, size_t length)
{
    if (m_Entry.gl.glFlushMappedBufferRange == nullptr)
        return;
    const GLenum target = BindBuffer(name, targetIndex);
    m_Entry.gl.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(length));
}

void GLApi::CopyBufferSubData(GLuint srcName, GLuint dstName, size_t srcOffset, size_t dstOffset, size_t size)
{
    if (m_Entry.gl.glCopyBufferSubData == nullptr || !m_Caps.hasCopyBuffer)
        return;
    // Both copy targets directly: the fixed-target rule must not fold the source onto the destination.
    if (!m_CacheEnabled || m_BufferBinding[2] != dstName)
    {
        m_BufferBinding[2] = dstName;
        m_Entry.gl.glBindBuffer(GL_COPY_WRITE_BUFFER, dstName);
    }
    if (!m_CacheEnabled || m_BufferBinding[3] != srcName)
    {
        m_BufferBinding[3] = srcName;
        m_Entry.gl.glBindBuffer(GL_COPY_READ_BUFFER, srcName);
    }
    m_Entry.gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(srcOffset),
                                   GLintptr(dstOffset), GLsizeiptr(size));
}

void GLApi::ClearBuffer(GLuint name, int targetIndex, size_t offset, size_t size)
{
    // GL treats mapping zero bytes as an error, so an empty range ends here.
    if (size == 0)
        return;
    // The range is overwritten completely, so invalidating it frees the driver from preserving the
    // old bytes.
    void* mapped = MapBufferRange(name, targetIndex, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped != nullptr)
    {
        std::memset(mapped, 0, size);
        UnmapBuffer(name, targetIndex);
        return;
    }
    // ES 2 has no mapping: write the zeros.
    std::vector<uint8_t> zeros(size, 0);
    // A failed mapping on any level lands here as well. The zeros are a temporary allocation of
    // `size` bytes, which matters for large ranges.
    BufferSubData(name, targetIndex, offset, size, zeros.data());
}

// Every shadow entry holding the name is cleared before deletion. GL may reuse the number for a
// new buffer, and a leftover entry would make its first bind look redundant. The lambdas read
// `name` by reference, so it must keep its value until the deletion is done.
void GLApi::DeleteBuffer(GLuint& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    const GLEntryPoints& gl = m_Entry.gl;
    auto unbind = [&](int index, GLenum target) {
        if (m_BufferBinding[index] == name)
        {
            m_BufferBinding[index] = 0;
            gl.glBindBuffer(target, 0);
        }
    };
    unbind(1, GL_ARRAY_BUFFER);
    // The check is repeated outside `unbind` because the lambda does not report whether it acted,
    // and the draw-state flag should rise only for a real change.
    if (m_BufferBinding[0] == name)
    {
        unbind(0, GL_ELEMENT_ARRAY_BUFFER);
        m_DrawStateChanged = true;
    }
    if (m_Caps.hasCopyBuffer)
    {
        unbind(3, GL_COPY_READ_BUFFER);
        unbind(2, GL_COPY_WRITE_BUFFER);
    }
    if (HasCompute())
        unbind(4, GL_DISPATCH_INDIRECT_BUFFER);
    if (m_Caps.hasDrawIndirect)
        unbind(5, GL_DRAW_INDIRECT_BUFFER);
    auto unbindIndexed = [&](GLenum target, GLuint* bindings, int count) {
        for (int i = 0; i < count; ++i)
            if (bindings[i] == name)
            {
                bindings[i] = 0;
                gl.glBindBufferBase(target, i, 0);
            }
    };
    unbindIndexed(GL_UNIFORM_BUFFER, m_UniformBufferBinding, kMaxUniformBufferBindings);
    unbindIndexed(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBinding, kMaxTransformFeedbackBufferBindings);
    unbindIndexed(GL_SHADER_STORAGE_BUFFER, m_StorageBufferBinding, kMaxStorageBufferBindings);
    unbindIndexed(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBinding, kMaxAtomicCounterBufferBindings);
    // A new buffer under the same number could otherwise match an old record exactly, and its
    // attribute pointer would never be set.
    for (VertexAttribRecord& record : m_VertexAttrib)
        if (record.buffer == name)
            record = VertexAttribRecord();
    gl.glDeleteBuffers(1, &name);
    name = kGLUnknownName;
    ++m_VertexInputSerial;
}

// Two separate filters apply: the enabled bit decides whether the array is switched on or off, and
// the record decides whether the pointer or constant is sent again. The serial rises for each
// change, so one call can raise it twice.
void GLApi::SetVertexAttrib(int index, GLuint buffer, int format, int components, int stride, size_t offset)
{
    if (index < 0 || index >= kMaxVertexAttribs)
        return;
    const GLEntryPoints& gl = m_Entry.gl;
    const uint32_t bit = 1u << index;
    if (stride != 0)
    {
        if (!m_CacheEnabled || !(m_EnabledAttribMask & bit))
        {
            m_EnabledAttribMask |= bit;
            gl.glEnableVertexAttribArray(index);
            ++m_VertexInputSerial;
        }
    }
    else
        DisableVertexAttrib(index);
    // A cleared record has stride -1, so it equals neither a constant (stride 0) nor an ordinary
    // array. Whatever is set first after a clear is sent to GL.
    VertexAttribRecord record;
    record.buffer = buffer;
    record.format = int16_t(format);
    record.components = int16_t(components);
    record.stride = stride;
    record.offset = offset;
    if (m_CacheEnabled && record == m_VertexAttrib[index])
        return;
    m_VertexAttrib[index] = record;
    ++m_VertexInputSerial;
    // The pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so this bind
    // has to come before it.
    if (!m_CacheEnabled || m_BufferBinding[1] != buffer)
    {
        m_BufferBinding[1] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    if (stride != 0)
    {
        const GLVertexFormatInfo info = GetGLVertexFormat(format, m_Entry.level);
        const void* pointer = reinterpret_cast<const void*>(offset);
        if (info.integer && gl.glVertexAttribIPointer != nullptr)
            gl.glVertexAttribIPointer(index, components, info.type, stride, pointer);
        else
            gl.glVertexAttribPointer(index, components, info.type, info.normalized ? GL_TRUE : GL_FALSE, stride,
                                     pointer);
        return;
    }
    // With stride 0, `offset` selects a constant instead of an address. For format 0, offset 0
    // gives (0, 0, -1, 0) and anything else (1, 0, 0, -1). For other formats, offset 0 gives (0,
    // 0, 1, 0), 4 gives (1, 0, 0, 1), 8 gives four ones, and any other offset gives zeros.
    GLfloat v[4] = {0, 0, 0, 0};
    if (format == 0)
    {
        if (offset == 0)
            v[2] = -1.0f;
        else
            v[0] = 1.0f, v[3] = -1.0f;
    }
    else if (offset == 0)
        v[2] = 1.0f;
    else if (offset == 4)
        v[0] = 1.0f, v[3] = 1.0f;
    else if (offset == 8)
        v[0] = v[1] = v[2] = v[3] = 1.0f;
    gl.glVertexAttrib4fv(index, v);
}

void GLApi::DisableVertexAttrib(int index)
{
    if (index < 0 || index >= kMaxVertexAttribs)
        return;
    const uint32_t bit = 1u << index;
    if (m_CacheEnabled && !(m_EnabledAttribMask & bit))
        return;
    m_EnabledAttribMask &= ~bit;
    // The record is cleared with the bit, so enabling the attribute again also sends its pointer
    // again, even with identical arguments.
    m_VertexAttrib[index] = VertexAttribRecord();
    m_Entry.gl.glDisableVertexAttribArray(index);
    ++m_VertexInputSerial;
}

void GLApi::UseProgram(GLuint program, bool usesTessellation)
{
    if (m_CacheEnabled && program == m_Program)
        return;
    m_ProgramUsesTessellation = usesTessellation;
    // The single-argument overload updates m_Program and calls GL. It leaves the tessellation flag
    // and the draw-state flag alone, which is why both are handled here.
    UseProgram(program);
    m_DrawStateChanged = true;
}

void GLApi::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == kGLUnknownName)
        return;
    // GL only marks a program for deletion while it is current, so it is taken out of use first.
    // Clearing the shadow also stops a new program that reuses the number from being taken for the
    // current one.
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramUsesTessellation = false;
        m_Entry.gl.glUseProgram(0);
    }
    m_Entry.gl.glDeleteProgram(program);
    program = kGLUnknownName;
}

void GLApi::SetClipDistances(uint32_t mask)
{
    if (!m_Caps.hasClipDistance)
        return;
    // Only differing bits are sent. Going from mask 0x03 to 0x05 gives 0x06, so plane 1 is
    // disabled, plane 2 enabled and plane 0 left alone. With filtering off, all eight planes are
    // sent.
    const uint32_t changed = m_CacheEnabled ? (mask ^ m_ClipDistanceMask) : 0xFFu;
    for (int i = 0; i < 8; ++i)
        if (changed & (1u << i))
        {
            const GLenum cap = GLenum(GL_CLIP_DISTANCE0_EXT + i);
            if (mask & (1u << i))
                m_Entry.gl.glEnable(cap);
            else
                m_Entry.gl.glDisable(cap);
        }
    m_ClipDistanceMask = mask;
}

// The count is not shadowed, so each call reaches GL. Contexts without the entry point ignore it.
void GLApi::SetPatchVertices(int count)
{
    if (m_Entry.gl.glPatchParameteri != nullptr)
        m_Entry.gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}
