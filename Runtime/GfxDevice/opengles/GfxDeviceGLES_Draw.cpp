// GfxDeviceGLES: program binding, constant buffers, buffers, vertex input and draws.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Counts primitives for the draw statistics, dropping incomplete ones. Topology 0 is a triangle
// list (7 vertices give 2), 1 a strip (5 give 3), 2 quads counted as two triangles each (10 give
// 4), 3 lines, 4 a line strip and 5 points. Other values count as nothing.
uint64_t PrimitiveCount(int topology, uint64_t count)
{
    switch (topology)
    {
        case 0: return count / 3;
        // The test keeps the unsigned subtraction from wrapping to a huge count for 0 or 1
        // vertices.
        case 1: return count >= 2 ? count - 2 : 0;
        case 2: return (count / 4) * 2;
        case 3: return count / 2;
        case 4: return count >= 1 ? count - 1 : 0;
        case 5: return count;
        default: return 0;
    }
}

// Gives 0 both for a null buffer and for one without storage, so the draw methods can treat the
// two alike.
GLuint BufferName(const GfxBuffer* buffer)
{
    const BufferGLES* b = static_cast<const BufferGLES*>(buffer);
    return b != nullptr && b->dataBuffer != nullptr ? b->dataBuffer->GetName() : 0;
}

bool UsesIndex32(const GfxBuffer* indexBuffer)
{
    // Indices are 32-bit when the stride is 4; other strides are drawn as 16-bit.
    return indexBuffer != nullptr && indexBuffer->desc.stride == 4;
}
}  // namespace

// Must run before buffers are created, since CreateBuffer refuses to work without the pool, and
// the constant buffers are given that same pool.
void GfxDeviceGLES::CreateProgramResources()
{
    m_BufferPool = &DataBufferPoolGLES::CreatePool(m_Api);
    m_ConstantBuffers.SetPool(m_BufferPool);
    m_VertexDeclarations = std::make_unique<VertexDeclarationCacheGLES>(false);
    SetGlesGpuProgramFactory(&CreateGlslGpuProgramGLES);
}

// Lets go of what the device holds from the pool before destroying the pool itself. Releasing a
// buffer after its pool is gone would reach into freed memory.
void GfxDeviceGLES::DestroyProgramResources()
{
    m_CurrentProgram = nullptr;
    m_CurrentProgramParams = nullptr;
    ReleaseRandomWriteResources();
    ReleaseSkinningResources();
    ReleaseTimerQueries(false);
    ReleaseGpuSyncFences(false);
    m_ConstantBuffers.Clear();
    m_BufferWrites.clear();
    for (auto& entry : m_ComputeConstantBuffersById)
        entry.second->Release();
    m_ComputeConstantBuffersById.clear();
    // Destroys the pool if it is still the registered one; if another has taken its place, that
    // one is left alone.
    if (m_BufferPool != nullptr && m_BufferPool == DataBufferPoolGLES::GetPool())
        DataBufferPoolGLES::DestroyPool();
    // From here on CreateBuffer reports an error instead of using a pool that no longer exists.
    m_BufferPool = nullptr;
}

// Programs

void GfxDeviceGLES::SetProgramState(GLuint program, bool usesTessellation, int patchVertices, uint32_t clipDistanceMask)
{
    // Rebinding the current program is skipped while the state cache is on. With the cache off,
    // the remembered name cannot be relied on, so the bind is made each time.
    if (program != m_Api.CurrentProgram() || !m_Api.CacheEnabled())
        m_Api.UseProgram(program, usesTessellation);
    if (usesTessellation && (GetGraphicsCaps().shaderCaps & 0x20000) != 0)
        m_Api.SetPatchVertices(patchVertices);
    m_Api.SetClipDistances(clipDistanceMask);
    // Uniform values belong to a program, so the one now bound may hold an old world matrix. The
    // flag makes the next draw send it again.
    m_WorldMatrixChanged = true;
}

// Selects the program for the following draws. Just the first entry of programs is looked at, and
// the program is accepted only together with its parameters; otherwise both members are cleared,
// so they are set or null as a pair.
void GfxDeviceGLES::SetShadersThreadable(const GpuProgram* const* programs, const void* values, int stageCount)
{
    const GlslShaderBindGLES* bind = static_cast<const GlslShaderBindGLES*>(values);
    GlslGpuProgramGLES* program = nullptr;
    // The cast gives null for a program of another class, which then counts as no program.
    if (programs != nullptr && stageCount > 0 && programs[0] != nullptr)
        program = dynamic_cast<GlslGpuProgramGLES*>(const_cast<GpuProgram*>(programs[0]));
    if (program != nullptr && bind != nullptr && bind->parameters != nullptr)
    {
        m_CurrentProgram = program;
        m_CurrentProgramParams = bind->parameters;
        // Drops the bindings made for the previous program before this one's values are applied.
        m_ConstantBuffers.ResetBindings();
        if (bind->values != nullptr)
            program->ApplyGpuProgramParameters(m_ProgramBindSerial, *bind->parameters, *bind->values, true);
        program->MarkNeedsMakeCurrent();
        // The serial moves on after each application of parameters, here and in
        // ApplyShaderPropertiesCopied, so each of them runs under its own number.
        ++m_ProgramBindSerial;
    }
    else
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
    }
    m_WorldMatrixChanged = true;
    // Bit 1 stands for the view matrix and bit 2 for the projection. Both are set because the new
    // program's uniforms have not received the current matrices.
    m_MatrixDirtyBits |= 3;
}

// Applies property values on top of the program already selected, so it does nothing until
// SetShadersThreadable has accepted one.
void GfxDeviceGLES::ApplyShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_CurrentProgram == nullptr || m_CurrentProgramParams == nullptr)
        return;
    // Emptied first so that values from an earlier call are not applied again.
    m_ScratchValues.resize_uninitialized(0);  // keeps its storage
    WriteParameterValuesFromSheet(*m_CurrentProgramParams, properties, m_ScratchValues);
    m_CurrentProgram->ApplyGpuProgramParameters(m_ProgramBindSerial, *m_CurrentProgramParams, m_ScratchValues, false);
    ++m_ProgramBindSerial;
}

bool GfxDeviceGLES::IsShaderActive(int stage)
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->StagePresent(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Cleared before the delete, as later draws would otherwise go through a dangling pointer.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
    }
    delete program;
}

// Does the clearing of DestroyGpuProgram without deleting, for a program whose lifetime ends
// elsewhere.
void GfxDeviceGLES::ForgetProgram(const GlslGpuProgramGLES* program)
{
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentProgramParams = nullptr;
    }
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GlslGpuProgramGLES* glsl = dynamic_cast<GlslGpuProgramGLES*>(program))
        glsl->SetDebugName(name);
}

// Constant buffers

void GfxDeviceGLES::UpdateConstantBuffer(int name, int size, const void* data, int dataSize)
{
    UpdateConstantBufferIndex(name, size, data, dataSize);
}

// Returns the index of the buffer in the constant-buffer set; SetConstantBufferBindings treats a
// negative one as failure.
int GfxDeviceGLES::UpdateConstantBufferIndex(int name, int size, const void* data, int dataSize)
{
    return m_ConstantBuffers.AddOrUpdate(name, size, data, dataSize);
}

// Compares the two lists pair by pair and moves the binding of each entry whose name or size
// changed. Both arrays must hold count entries. The flags are stored even when a list is null, and
// reach the program at the next draw.
void GfxDeviceGLES::SetConstantBufferBindings(const CBBinding* current, const CBBinding* previous, int count, int flags)
{
    if (current != nullptr && previous != nullptr)
        for (int i = 0; i < count; ++i)
        {
            if (current[i].name == previous[i].name && current[i].size == previous[i].size)
                continue;
            const int from = m_ConstantBuffers.Find(previous[i].name, previous[i].size);
            // Null data with zero bytes: the call is made for the index, not to change contents.
            const int to = UpdateConstantBufferIndex(current[i].name, current[i].size, nullptr, 0);
            // Skipped when either side is missing, so an old buffer that was never registered does
            // not disturb the new one.
            if (from >= 0 && to >= 0)
                m_ConstantBuffers.MoveBinding(from, to);
        }
    m_ConstantBufferBindingsValue = flags;
}

// The order changes on the way: the target comes first in LinkStereo, then the left and right
// sources.
void GfxDeviceGLES::SetStereoConstantBuffers(int left, int right, int target, int size)
{
    m_ConstantBuffers.LinkStereo(target, left, right, size);
}

void GfxDeviceGLES::SetConstantBufferData(int index, int offset, const void* data, int bytes)
{
    m_ConstantBuffers.SetConstant(index, offset, data, bytes);
}

void GfxDeviceGLES::BindConstantBuffer(int index, int binding)
{
    m_ConstantBuffers.SetBinding(index, binding);
}

void GfxDeviceGLES::BindRandomWriteBufferHandle(const BufferParameter& parameter, uint32_t handle)
{
    // The parameter's index is its binding; extra1 and extra2 its counter binding and offset.
    BindRandomWriteBuffer(ComputeBufferID(handle), parameter.index, parameter.extra1, parameter.extra2, true, false);
}

// Buffers

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    if (m_BufferPool == nullptr)
    {
        ErrorString("OPENGL: buffers cannot be made before the device is initialised");
        return nullptr;
    }
    // The caller gets the record and gives it back through DeleteBuffer, which frees it with the
    // same memory label.
    return NEW_WITH_LABEL(BufferGLES, m_MemLabel)(*m_BufferPool, desc, GetGraphicsCaps().shaderCaps);
}

void GfxDeviceGLES::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    // Hands over the map that FindComputeBuffer searches, so the buffer can be found there by its
    // compute id.
    if (buffer != nullptr)
        static_cast<BufferGLES*>(buffer)->Initialize(data, &m_ComputeBuffersById);
}

// Replaces the whole contents, so data must hold desc.size bytes. Null data just makes sure that
// storage exists. Buffers with a negative usage are left alone.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (b == nullptr || b->usage < 0)
        return;
    b->EnsureDataBuffer(b->dataBuffer, b->desc.size, b->usage);
    if (b->dataBuffer != nullptr && data != nullptr)
        b->dataBuffer->Upload(0, b->desc.size, data);
}

// Hands out CPU memory for the caller to fill; nothing reaches GL before EndBufferWrite. One write
// may be open per buffer, and the pointer is valid until that write ends or the buffer is deleted.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (b == nullptr || b->usage < 0)
        return nullptr;
    // Written as a subtraction after the offset test so that offset + size cannot overflow: in a
    // 256-byte buffer, 64 bytes at 192 fit and 65 do not.
    if (offset > b->desc.size || size > b->desc.size - offset)
    {
        ErrorStringMsg("OPENGL: a write of %zu bytes at %zu leaves the %u-byte buffer", size, offset,
                       unsigned(b->desc.size));
        return nullptr;
    }
    // A second open write would reallocate the first one's memory while its writer may still fill it.
    if (m_BufferWrites.find(buffer) != m_BufferWrites.end())
    {
        ErrorString("OPENGL: the buffer already has a write open; end it first");
        return nullptr;
    }
    std::vector<uint8_t>& staging = m_BufferWrites[buffer];
    // The offset travels in front of the data. A write of 64 bytes at 128 allocates 72: the first
    // 8 hold 128 and the caller gets a pointer to the ninth. The memory is zeroed, so bytes the
    // caller reports as written but did not fill go up as zeros.
    staging.assign(size + sizeof(uint64_t), 0);
    std::memcpy(staging.data(), &offset, sizeof(uint64_t));
    return staging.data() + sizeof(uint64_t);
}

// A partial write into a buffer the GPU may still read: fresh storage that starts as a copy of the
// old contents (GL orders the copy after the reads). Without buffer copies the write goes into the
// old storage, which GL also orders after the reads.
void GfxDeviceGLES::KeepContentsInFreshStorage(BufferGLES& b)
{
    // Returning early leaves b.dataBuffer as it was, and EndBufferWrite then uploads into it.
    if (!m_Api.Caps().hasCopyBuffer)
        return;
    DataBufferGLES* old = b.dataBuffer;
    DataBufferGLES* fresh = b.pool.Acquire(b.desc.size, b.usage, false);
    if (fresh == nullptr)
        return;
    // If the copy fails the new storage goes back to the pool and the old one stays, so the
    // contents are not lost.
    if (!fresh->CopyFrom(*old, 0, 0, b.desc.size))
    {
        fresh->Release();
        return;
    }
    // Released after the copy has been issued, because the copy reads from it.
    old->Release();
    b.dataBuffer = fresh;
}

// Ends the write opened by BeginBufferWrite and uploads what was written. Without an open write it
// does nothing, so a second call for the same write has no effect.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    auto it = m_BufferWrites.find(buffer);
    if (it == m_BufferWrites.end())
        return;
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // Moved out before the entry is erased, so the bytes outlive it until the upload, and the
    // buffer is free for a new write.
    std::vector<uint8_t> staging = std::move(it->second);
    m_BufferWrites.erase(it);
    uint64_t offset = 0;
    std::memcpy(&offset, staging.data(), sizeof(uint64_t));
    const size_t capacity = staging.size() - sizeof(uint64_t);
    // A caller that reports more than it asked for is cut down to the staging size: 100 reported
    // for a 64-byte write uploads 64.
    const size_t bytes = std::min(bytesWritten, capacity);
    // In a 256-byte buffer, 256 bytes at 0 replace everything; 64 bytes at 0, or a write at a
    // later offset, leave bytes that must be kept.
    const bool partial = offset != 0 || bytes < b->desc.size;
    // The copy is made just when there is something to keep and a reader to avoid: storage that
    // exists, is large enough and may still be in use by the GPU.
    if (partial && b->dataBuffer != nullptr && b->dataBuffer->GetSize() >= b->desc.size && b->dataBuffer->IsInFlight())
        KeepContentsInFreshStorage(*b);
    else
        // A buffer the GPU may still read gets new storage (the write covers all of it).
        b->EnsureDataBuffer(b->dataBuffer, b->desc.size, b->usage);
    if (b->dataBuffer != nullptr && bytes != 0)
        b->dataBuffer->Upload(uint32_t(offset), uint32_t(bytes), staging.data() + sizeof(uint64_t));
}

// Removes the device's references to the buffer before freeing it. They are keyed by its address,
// so an entry left behind could later match a new buffer placed at the same address.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // An open write is dropped without being uploaded, and the pointer its writer holds becomes
    // invalid.
    m_BufferWrites.erase(buffer);
    ForgetRandomWriteBuffer(*static_cast<BufferGLES*>(buffer));
    ForgetSkinningJobsFor(buffer);
    DeleteWithLabel(static_cast<BufferGLES*>(buffer), m_MemLabel);
}

// Vertex input and draws

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations ? m_VertexDeclarations->GetVertexDeclaration(channels) : nullptr;
}

// Points the vertex attributes at the given streams, or returns early if the last set-up still
// stands. firstVertex shifts the start of the streams, for contexts that cannot pass a base vertex
// to the draw.
void GfxDeviceGLES::SetupVertexInput(const VertexStreamSource* streams, int streamCount,
                                     const VertexDeclarationGLES& declaration, uint32_t firstVertex)
{
    VertexStreamGLES glStreams[VertexDeclaration::kStreamCount];
    // Keeps the loops below inside the fixed-size stream arrays.
    streamCount = std::clamp(streamCount, 0, int(VertexDeclaration::kStreamCount));
    for (int i = 0; i < streamCount; ++i)
    {
        glStreams[i].buffer = BufferName(streams[i].buffer);
        glStreams[i].stride = streams[i].stride;
    }
    // The attributes enabled depend on the program, so the mask is part of the key and a new
    // program with other inputs forces a new set-up.
    const uint32_t mask = m_CurrentProgram != nullptr ? m_CurrentProgram->ChannelMask() : 0;
    ++m_VertexSetupCount;
    // The same input as the last set-up, with nothing touched since, needs no work.
    VertexInputKey key;
    key.declaration = &declaration;
    key.mask = mask;
    key.firstVertex = firstVertex;
    key.streamCount = streamCount;
    // The key holds GL names and not GfxBuffer pointers. A buffer whose storage was swapped has a
    // new name, so it no longer matches and is bound again.
    for (int i = 0; i < streamCount; ++i)
        key.streams[i] = glStreams[i];
    if (key == m_LastVertexInput && m_Api.VertexInputSerial() == m_LastVertexInputSerial)
        return;
    BindVertexAttributes(m_Api, mask, declaration.channels, glStreams, streamCount, firstVertex, 0, VertexStreamGLES());
    m_LastVertexInput = key;
    // Read after the binding, which may itself move the serial; a value taken earlier could fail
    // the next comparison for no reason.
    m_LastVertexInputSerial = m_Api.VertexInputSerial();
}

// Sends the built-in matrices that changed since the last upload. It relies on the program being
// current already, since glUniform calls act on the bound program.
void GfxDeviceGLES::UploadBuiltinMatrices()
{
    const GlslProgramVariant* variant = m_CurrentProgram != nullptr ? m_CurrentProgram->CurrentVariant() : nullptr;
    // Returns with the dirty flags still set, so matrices changed while no program was usable are
    // sent once there is one.
    if (variant == nullptr || m_CurrentProgramParams == nullptr)
        return;
    const GLEntryPoints& gl = m_Api.GL();
    auto upload = [&](int slot, const Matrix4x4f& m) {
        const GLint location = variant->builtinLocations[slot];
        // A negative location means the program does not use this matrix.
        if (location < 0)
            return;
        // Some programs declare the matrix as an array of four vec4 and others as a mat4. The 16
        // floats are the same, but GL needs the call that fits the declaration.
        if (m_CurrentProgramParams->builtinMatrices[slot].flag)
            gl.glUniform4fv(location, 4, m.m_Data);
        else
            gl.glUniformMatrix4fv(location, 1, GL_FALSE, m.m_Data);
    };
    const BuiltinShaderParamValues& builtins = m_State.builtins;
    if (m_WorldMatrixChanged)
    {
        upload(0, m_State.world);
        // Tested here as well as in upload so that the inversion is not computed for programs that
        // do not read it.
        if (variant->builtinLocations[1] >= 0)
        {
            Matrix4x4f inverse;
            Matrix4x4Invert(m_State.world, inverse);
            upload(1, inverse);
        }
    }
    if (m_MatrixDirtyBits != 0)
    {
        if (m_MatrixDirtyBits & 1)
        {
            upload(2, builtins.matrices[kBuiltinMatrixView]);
            upload(3, builtins.matrices[kBuiltinMatrixInverseView]);
        }
        if (m_MatrixDirtyBits & 2)
            upload(4, builtins.matrices[kBuiltinMatrixProjection]);
        // The combined matrix depends on both view and projection, so a change to either one sends
        // it.
        upload(5, builtins.matrices[kBuiltinMatrixViewProjection]);
        m_MatrixDirtyBits = 0;
    }
    m_WorldMatrixChanged = false;
}

// Issues the pending barriers that the current mask allows and keeps the others for later. With
// 0x208 pending and a mask of 0x8, the texture-fetch barrier goes out and 0x200 stays pending.
// Called before each draw or dispatch.
void GfxDeviceGLES::IssuePendingBarriers()
{
    const uint32_t bits = m_PendingBarriers & m_BarrierMask;
    if (bits != 0 && m_Api.GL().glMemoryBarrier != nullptr)
    {
        m_Api.GL().glMemoryBarrier(bits);
        // Stamps each issued kind with the counter before it advances. A barrier at counter 7
        // covers writes stamped up to 7, and a write stamped 8 afterwards compares as newer and
        // needs another.
        for (uint32_t bit = 1; bit <= kLastBarrierBit; bit <<= 1)
            if ((bits & bit) != 0 && BarrierIndex(bit) >= 0)
                m_BarrierSerials[BarrierIndex(bit)] = m_BarrierCounter;
        m_PendingBarriers &= ~bits;
    }
    // Advances even when no barrier went out, so writes made by successive draws can be told
    // apart.
    ++m_BarrierCounter;
    // A special mask lasts for one call, so a draw or dispatch that needs one sets it again each
    // time.
    m_BarrierMask = kDefaultBarrierMask;
}

int GfxDeviceGLES::BarrierIndex(uint32_t bit)
{
    // One serial per barrier bit from the vertex-attribute bit (0x1) to the shader-storage bit
    // (0x2000); 0x10 is no barrier kind.
    if (bit == 0 || (bit & (bit - 1)) != 0 || bit == 0x10 || bit > kLastBarrierBit)
        return -1;
    // Bits above 0x10 move down by one to close the gap: 0x8 gives 3, 0x20 gives 4 (position 5
    // less 1) and 0x2000 gives 12, so the serials fill slots 0 to 12.
    const int position = __builtin_ctz(bit);
    return bit > 0x10 ? position - 1 : position;
}

// Issues one barrier at once for an access that cannot wait for the next draw, such as a CPU
// upload or read. Does nothing if a barrier of this kind is already as new as the write.
void GfxDeviceGLES::IssueBarrierFor(uint32_t bit, uint64_t writeSerial)
{
    const int index = BarrierIndex(bit);
    if (index < 0 || writeSerial <= m_BarrierSerials[index] || m_Api.GL().glMemoryBarrier == nullptr)
        return;
    m_Api.GL().glMemoryBarrier(bit);
    m_BarrierSerials[index] = ++m_BarrierCounter;
    // No longer pending, so the next draw does not repeat it.
    m_PendingBarriers &= ~bit;
}

// Brings GL state up to date right before a draw. The program is prepared before the matrices
// because their locations come from its current variant, and the barriers come last so that they
// also cover what the earlier steps queued.
void GfxDeviceGLES::BeforeDrawCall()
{
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->Flush(false);
    if (m_CurrentProgram != nullptr && m_CurrentProgramParams != nullptr)
        m_CurrentProgram->PrepareProgramForDraw(m_ProgramBindSerial, *m_CurrentProgramParams,
                                                m_ConstantBufferBindingsValue);
    UploadBuiltinMatrices();
    if (m_Api.Caps().hasUniformBuffers)
        m_ConstantBuffers.UploadAndBind(m_Api, 2, false);
    BindRandomWriteSlots();
    IssuePendingBarriers();
}

// Prepares state once for the whole set of ranges, draws, then marks the buffers as used. A
// declaration that is not of the GLES class, or an empty range list, draws nothing.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    const VertexDeclarationGLES* decl = dynamic_cast<const VertexDeclarationGLES*>(declaration);
    if (decl == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // With base-vertex draws one attribute set-up from vertex 0 serves all ranges. Without them
    // DrawBuffersStereo sets the attributes up itself as the base changes.
    if (m_Api.Caps().hasDrawBaseVertex)
        SetupVertexInput(streams, streamCount, *decl, 0);
    BeforeDrawCall();
    // The stereo record draws by the stereo mode: once, instanced for both eyes (mode 2), or once
    // per eye with that eye's viewport and constant buffers (mode 1).
    const StereoDrawArgs args{indexBuffer, streams, streamCount, ranges, rangeCount, declaration};
    GetStereoSupport().DrawForOwningDevice(&args);
    // Marked after the draws are issued, so later writes can tell that the GPU may still be
    // reading this storage.
    if (BufferGLES* index = static_cast<BufferGLES*>(indexBuffer); index != nullptr && index->dataBuffer != nullptr)
        index->dataBuffer->MarkUsed();
    m_ConstantBuffers.MarkAllUsed();
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        if (BufferGLES* b = static_cast<BufferGLES*>(streams[i].buffer); b != nullptr && b->dataBuffer != nullptr)
            b->dataBuffer->MarkUsed();
}

// Issues one GL draw per range, choosing the call by index buffer, instance count and base vertex.
// The caller must have run BeforeDrawCall, as no program or barrier state is set here.
void GfxDeviceGLES::DrawBuffersStereo(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                      const DrawBuffersRange* ranges, int rangeCount,
                                      const VertexDeclarationGLES& declaration, bool instancedStereo)
{
    const GLEntryPoints& gl = m_Api.GL();
    const bool baseVertex = m_Api.Caps().hasDrawBaseVertex;
    const bool instancing = m_Api.Level() != kGLContextLevelES20;
    bool haveSetup = false;
    uint32_t lastBaseVertex = 0;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        uint32_t instances = range.instanceCount;
        // One instance per eye: a range without instancing (0) becomes 2, and 3 instances become
        // 6.
        if (instancedStereo)
            instances = instances == 0 ? 2 : instances * 2;
        const uint32_t drawInstances = std::max<uint32_t>(instances, 1);
        // Without base-vertex draws the offset goes into the attribute pointers, so they are
        // redone when it changes. Ranges with bases 0, 0 and 100 need two set-ups.
        if (!baseVertex && (!haveSetup || range.baseVertex != lastBaseVertex))
        {
            SetupVertexInput(streams, streamCount, declaration, range.baseVertex);
            lastBaseVertex = range.baseVertex;
            haveSetup = true;
        }
        CheckGeometryTopology(range.topology);
        GLenum mode = TranslateGLTopology(range.topology);
        // With tessellation GL accepts patches alone, whatever topology the range names.
        if (m_Api.ProgramUsesTessellation())
            mode = GL_PATCHES;
        const GLuint indexName = BufferName(indexBuffer);
        uint64_t count = 0;
        // An index buffer without storage has name 0, and the range is then drawn as plain
        // vertices.
        if (indexBuffer != nullptr && indexName != 0)
        {
            m_Api.BindElementArrayBuffer(indexName);
            const GLenum type = UsesIndex32(indexBuffer) ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // firstIndexByte is already in bytes, so it is not scaled by the index size.
            const void* offset = reinterpret_cast<const void*>(uintptr_t(range.firstIndexByte));
            // An ES 2.0 context may offer base vertices without instancing: a single draw then
            // takes the plain base-vertex call (the instanced one is refused there).
            if (baseVertex && range.baseVertex != 0 && drawInstances > 1 && instancing &&
                gl.glDrawElementsInstancedBaseVertex != nullptr)
                gl.glDrawElementsInstancedBaseVertex(mode, GLsizei(range.indexCount), type, offset,
                                                     GLsizei(drawInstances), GLint(range.baseVertex));
            else if (baseVertex && range.baseVertex != 0 && drawInstances <= 1 &&
                     gl.glDrawElementsBaseVertex != nullptr)
                gl.glDrawElementsBaseVertex(mode, GLsizei(range.indexCount), type, offset,
                                            GLint(range.baseVertex));
            else if (drawInstances > 1 && instancing)
                gl.glDrawElementsInstanced(mode, GLsizei(range.indexCount), type, offset, GLsizei(drawInstances));
            else
                gl.glDrawElements(mode, GLsizei(range.indexCount), type, offset);
            count = range.indexCount;
        }
        else
        {
            if (drawInstances > 1 && instancing)
                gl.glDrawArraysInstanced(mode, GLint(range.firstVertex), GLsizei(range.vertexCount),
                                         GLsizei(drawInstances));
            else
                gl.glDrawArrays(mode, GLint(range.firstVertex), GLsizei(range.vertexCount));
            count = range.vertexCount;
        }
        // The count is per instance, so 36 indices of topology 0 with 2 instances add 24
        // primitives. The last argument is true for ranges after the first of the same call.
        AddDrawStats(m_Stats, drawInstances * PrimitiveCount(range.topology, count),
                     uint64_t(drawInstances) * range.vertexCount, r > 0);
    }
}

// Logs a mismatch between the drawn topology and the geometry shader's input but does not stop the
// draw. The flag keeps the message from repeating on later draws.
void GfxDeviceGLES::CheckGeometryTopology(int topology)
{
    if (m_CurrentProgram != nullptr && m_CurrentProgram->StagePresent(kGlslStageGeometry) &&
        m_CurrentProgram->GeometryInputPrimitive() != topology && !m_ReportedTopologyMismatch)
    {
        ErrorString("The given primitive topology does not match with the topology expected by the geometry shader");
        m_ReportedTopologyMismatch = true;
    }
}

BufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id) const
{
    auto it = m_ComputeBuffersById.find(id);
    return it != m_ComputeBuffersById.end() ? it->second : nullptr;
}

// Binds the buffer that holds the draw arguments. A false result means nothing was bound, and the
// callers then skip the draw.
bool GfxDeviceGLES::BindIndirectArguments(ComputeBufferID argsBufferId)
{
    if (argsBufferId == 0 || !m_Api.Caps().hasDrawIndirect || m_Api.GL().glDrawArraysIndirect == nullptr)
        return false;
    BufferGLES* buffer = FindComputeBuffer(argsBufferId);
    if (buffer == nullptr || buffer->dataBuffer == nullptr)
        return false;
    // Done before the name is read, so the bound name is that of the storage after sizing.
    buffer->dataBuffer->EnsureSize(buffer->desc.size);
    m_Api.BindDrawIndirectBuffer(buffer->dataBuffer->GetName());
    buffer->dataBuffer->MarkUsed();
    return true;
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                        int topology, ComputeBufferID argsBufferId, uint32_t argsOffset,
                                        VertexDeclaration* declaration)
{
    const VertexDeclarationGLES* decl = dynamic_cast<const VertexDeclarationGLES*>(declaration);
    // Tested ahead of the state set-up, so an unknown buffer id costs nothing.
    if (decl == nullptr || FindComputeBuffer(argsBufferId) == nullptr)
        return;
    // Consumed by IssuePendingBarriers inside BeforeDrawCall, so it must be set first. It includes
    // 0x40, the command barrier, so a pending one goes out before GL fetches arguments a shader
    // wrote; 0x200 is not in it and stays pending.
    m_BarrierMask = 0x3C6F;
    SetupVertexInput(streams, streamCount, *decl, 0);
    BeforeDrawCall();
    // The arguments are bound after BeforeDrawCall, close to the draw that reads them. On failure
    // the prepared state stays and no draw is issued.
    if (!BindIndirectArguments(argsBufferId))
        return;
    CheckGeometryTopology(topology);
    const GLEntryPoints& gl = m_Api.GL();
    const GLenum mode = m_Api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : TranslateGLTopology(topology);
    const void* offset = reinterpret_cast<const void*>(uintptr_t(argsOffset));
    const GLuint indexName = BufferName(indexBuffer);
    if (indexName != 0)
    {
        m_Api.BindElementArrayBuffer(indexName);
        gl.glDrawElementsIndirect(mode, UsesIndex32(indexBuffer) ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, offset);
        static_cast<BufferGLES*>(indexBuffer)->dataBuffer->MarkUsed();
    }
    else
        gl.glDrawArraysIndirect(mode, offset);
    m_ConstantBuffers.MarkAllUsed();
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        if (BufferGLES* b = static_cast<BufferGLES*>(streams[i].buffer); b != nullptr && b->dataBuffer != nullptr)
            b->dataBuffer->MarkUsed();
    // The counts lie in GPU memory and are not known here, so zero primitives and vertices are
    // recorded.
    AddDrawStats(m_Stats, 0, 0, false);
}

// Draws without vertex buffers, so no vertex input is set up and the shader has to make its
// vertices from the vertex index. The arguments come from the buffer, as in DrawBuffersIndirect.
void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID argsBufferId, uint32_t argsOffset)
{
    if (argsBufferId == 0 || FindComputeBuffer(argsBufferId) == nullptr)
        return;
    m_BarrierMask = 0x3C6F;
    BeforeDrawCall();
    if (!BindIndirectArguments(argsBufferId))
        return;
    const GLenum mode = m_Api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : TranslateGLTopology(topology);
    m_Api.GL().glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(argsOffset)));
    AddDrawStats(m_Stats, 0, 0, false);
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBufferId,
                                                    uint32_t argsOffset)
{
    const GLuint indexName = BufferName(indexBuffer);
    // An index buffer without storage is refused here rather than drawn as plain vertices, since
    // the argument layouts of indexed and plain indirect draws differ.
    if (indexName == 0 || argsBufferId == 0 || FindComputeBuffer(argsBufferId) == nullptr)
        return;
    m_BarrierMask = 0x3C6F;
    BeforeDrawCall();
    if (!BindIndirectArguments(argsBufferId))
        return;
    m_Api.BindElementArrayBuffer(indexName);
    const GLenum mode = m_Api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : TranslateGLTopology(topology);
    m_Api.GL().glDrawElementsIndirect(mode, UsesIndex32(indexBuffer) ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(uintptr_t(argsOffset)));
    AddDrawStats(m_Stats, 0, 0, false);
}

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (vertexCount <= 0)
        return;
    BeforeDrawCall();
    const GLEntryPoints& gl = m_Api.GL();
    const GLenum mode = m_Api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : TranslateGLTopology(topology);
    // ES 2.0 contexts have no core instanced draw, so they take the plain call. An instance count
    // of 0 or 1 does too and is counted as one instance below.
    if (instanceCount > 1 && m_Api.Level() != kGLContextLevelES20)
        gl.glDrawArraysInstanced(mode, 0, vertexCount, instanceCount);
    else
        gl.glDrawArrays(mode, 0, vertexCount);
    const int instances = std::max(instanceCount, 1);
    AddDrawStats(m_Stats, uint64_t(instances) * PrimitiveCount(topology, uint64_t(vertexCount)),
                 uint64_t(instances) * uint64_t(vertexCount), false);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                            int startIndex)
{
    const GLuint name = BufferName(indexBuffer);
    // Refused before BeforeDrawCall, so a draw that cannot happen does not consume pending
    // barriers or dirty flags.
    if (name == 0 || indexCount <= 0 || startIndex < 0)
        return;
    BeforeDrawCall();
    const GLEntryPoints& gl = m_Api.GL();
    m_Api.BindElementArrayBuffer(name);
    const bool wide = UsesIndex32(indexBuffer);
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // startIndex counts indices, while GL wants bytes: a start of 6 is byte 24 with 32-bit indices
    // and byte 12 with 16-bit ones. The cast to uintptr_t comes first so that the product is not
    // computed as an int.
    const void* offset = reinterpret_cast<const void*>(uintptr_t(startIndex) * (wide ? 4 : 2));
    const GLenum mode = m_Api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : TranslateGLTopology(topology);
    if (instanceCount > 1 && m_Api.Level() != kGLContextLevelES20)
        gl.glDrawElementsInstanced(mode, indexCount, type, offset, instanceCount);
    else
        gl.glDrawElements(mode, indexCount, type, offset);
    const int instances = std::max(instanceCount, 1);
    // The vertex buffers are absent, so the index count stands in for the number of vertices in
    // the statistics.
    AddDrawStats(m_Stats, uint64_t(instances) * PrimitiveCount(topology, uint64_t(indexCount)),
                 uint64_t(instances) * uint64_t(indexCount), false);
}
