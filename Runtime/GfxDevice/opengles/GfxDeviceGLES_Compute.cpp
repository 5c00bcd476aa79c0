// GfxDeviceGLES: compute programs, compute-buffer data, storage-buffer bindings and dispatch.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLTextureFormats.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ComputeShaderKernels.h"

namespace
{
constexpr uint32_t kBufferUpdateBarrier = 0x200;   // GL_BUFFER_UPDATE_BARRIER_BIT
constexpr uint32_t kCommandBarrier = 0x40;         // GL_COMMAND_BARRIER_BIT
constexpr uint32_t kTextureFetchBarrier = 0x8;     // GL_TEXTURE_FETCH_BARRIER_BIT
// The same value goes to the pool when a constant buffer is first made and when an update swaps
// it, so a replacement is acquired on the same terms as the buffer it replaces.
constexpr int kConstantBufferUsage = 8;
// Largest compute text taken (a bound on what a caller may hand over).
constexpr size_t kMaxComputeTextBytes = 16u * 1024u * 1024u;

// The record behind a ComputeProgramHandle: the handle is this struct's address cast to the handle
// type, so 0 means no program. CreateComputeProgram allocates it and DestroyComputeProgram frees
// it together with the GL program.
struct ComputeProgramGLES
{
    GLuint name = 0;
    // Each entry is at least 1, because CreateComputeProgram clamps what GL reports.
    uint32_t groupSize[3] = {1, 1, 1};
};

bool HasCompute()
{
    // Program creation and constant-buffer creation both test this bit, so without it callers get
    // zero handles and ids, which the other methods here ignore.
    return (GetGraphicsCaps().shaderCaps & 0x4000) != 0;
}

// The written range of a compute buffer, or false (logged) when it leaves the buffer.
bool ComputeRange(const BufferGLES& buffer, size_t& size, size_t offset, const char* what)
{
    // Zero size at offset zero stands for the whole buffer. size is a reference, so the caller
    // goes on with the widened value; zero size at another offset stays an empty range.
    if (size == 0 && offset == 0)
        size = buffer.desc.size;
    // Testing the offset first keeps the unsigned subtraction from wrapping. In a 256-byte buffer,
    // 56 bytes at 200 fit (256 - 200 = 56), while 57 bytes there are refused.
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
    // Still null when no storage could be made, so a caller that has not checked dataBuffer itself
    // must test the result.
    return buffer.dataBuffer;
}
}  // namespace

// A null handle gives GL name 0, which the callers take as a reason to do nothing, so they need no
// separate handle test.
GLuint GfxDeviceGLES::ComputeProgramName(ComputeProgramHandle handle)
{
    const ComputeProgramGLES* program = reinterpret_cast<const ComputeProgramGLES*>(handle);
    return program != nullptr ? program->name : 0;
}

// Returns 0 on each failure path, and the record is allocated after the GL program has been built,
// so a failed build leaves nothing to free. The last argument is ignored.
ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize, const char*)
{
    if (!HasCompute() || code == nullptr)
        return 0;
    // Tested before the text is copied into a string, so an absurd size does not lead to a huge
    // allocation.
    if (codeSize > kMaxComputeTextBytes)
    {
        ErrorStringMsg("OPENGL: compute program text of %zu bytes is larger than %zu", codeSize, kMaxComputeTextBytes);
        return 0;
    }
    // The string is built from pointer and length, so the text needs no terminating zero.
    const GLuint name = BuildGlslComputeProgram(m_Api, std::string(reinterpret_cast<const char*>(code), codeSize));
    if (name == 0)
        return 0;
    ComputeProgramGLES* program = NEW_WITH_LABEL(ComputeProgramGLES, m_MemLabel)();
    program->name = name;
    // Starts at one per axis because a failing glGetProgramiv leaves its output untouched.
    GLint size[3] = {1, 1, 1};
    m_Api.GL().glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
        program->groupSize[i] = uint32_t(std::max(size[i], 1));
    return reinterpret_cast<ComputeProgramHandle>(program);
}

// On a null handle the output array is left as it was; ResolveComputeProgramResources relies on
// this by presetting it to 1, 1, 1.
bool GfxDeviceGLES::GetComputeThreadGroupSize(ComputeProgramHandle handle, uint32_t size[3])
{
    const ComputeProgramGLES* program = reinterpret_cast<const ComputeProgramGLES*>(handle);
    if (program == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        size[i] = program->groupSize[i];
    return true;
}

// Sets a uniform through the glProgramUniform calls, which name their program, so the program need
// not be current and the binding does not change. The data is measured in 4-byte components: a
// surplus is dropped with a warning, a shortage is an error and sets nothing.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformGLES& p, size_t byteCount,
                                      const void* data)
{
    const GLuint program = ComputeProgramName(handle);
    if (program == 0 || data == nullptr)
        return;
    // Up to three trailing bytes are dropped by the division, and the cap keeps the count
    // printable as an int in the messages below.
    const int64_t given = int64_t(std::min<size_t>(byteCount / 4, size_t(INT32_MAX)));
    const int64_t elements = p.arraySize < 1 ? 1 : p.arraySize;
    // For an array of 3 with 1 row and 4 columns, 3 * 1 * 4 = 12 components are expected. 48 bytes
    // match, 64 bytes (16 components) bring the warning, and 32 bytes (8 components) are refused.
    // An arraySize below 1 counts as one element, and negative dimensions count as zero.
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
    // The count comes from the declared array size and not from the bytes given, which is what
    // leaves surplus data unread.
    const GLsizei count = GLsizei(elements);
    const GLint at = p.location;
    const int rows = p.rowCount;
    const int cols = p.colCount;
    // One row means a scalar or vector. The column count picks the setter, so 3 columns use index
    // 2, the 3-component call. Type 0 is float, 1 is signed int, and other types are set as
    // unsigned int.
    if (rows == 1 && cols >= 1 && cols <= 4)
    {
        if (p.type == 0)
        {
            const auto* v = static_cast<const GLfloat*>(data);
            decltype(gl.glProgramUniform1fv) setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv,
                                                          gl.glProgramUniform3fv, gl.glProgramUniform4fv};
            // A null entry point is skipped, so the uniform then keeps its earlier value.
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
    // Past this point there are just float matrices with 2 to 4 rows and columns; other shapes and
    // types are dropped without a message.
    if (p.type != 0 || rows < 2 || rows > 4 || cols < 2 || cols > 4)
        return;
    // [columns - 2][rows - 2]: the GL name gives columns first.
    decltype(gl.glProgramUniformMatrix2fv) matrices[3][3] = {
        {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
        {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
        {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv},
    };
    // With 3 rows and 4 columns this picks matrices[2][1], glProgramUniformMatrix4x3fv. GL_FALSE
    // means the data is read column by column.
    if (auto setter = matrices[cols - 2][rows - 2])
        setter(program, at, count, GL_FALSE, static_cast<const GLfloat*>(data));
}

// The handle is taken by reference and zeroed, so a second call with the same variable does
// nothing. Copies of the handle kept elsewhere are not cleared and must not be used afterwards.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramGLES* program = reinterpret_cast<ComputeProgramGLES*>(handle);
    if (program == nullptr)
        return;
    // The GL name is read from the record, so this has to come before the record is freed.
    m_Api.DeleteProgram(program->name);
    DeleteWithLabel(program, m_MemLabel);
    handle = 0;
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    const GLuint name = ComputeProgramName(handle);
    if (name == 0)
        return;
    // The counts are cast to unsigned below, where -1 would become 4294967295 groups. Zero passes,
    // and GL then does no work.
    if (x < 0 || y < 0 || z < 0)
    {
        ErrorStringMsg("OPENGL: a dispatch of (%d, %d, %d) thread groups is refused", x, y, z);
        return;
    }
    SetProgramState(name, false, 0, 0);
    // IssuePendingBarriers uses this mask once and then puts the default back, so it has to be set
    // right before the call. The barriers go out ahead of the dispatch so that it sees what
    // earlier GPU work wrote.
    m_BarrierMask = kComputeBarrierMask;
    IssuePendingBarriers();
    m_Api.GL().glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
}

// Takes the group counts from a GPU buffer. Its storage must already exist: one that has never
// been given any is passed over instead of being created with undefined counts.
void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args, uint32_t offset)
{
    const GLuint name = ComputeProgramName(handle);
    BufferGLES* buffer = args != 0 ? FindComputeBuffer(args) : nullptr;
    if (name == 0 || buffer == nullptr || buffer->dataBuffer == nullptr)
        return;
    // The arguments are three 32-bit group counts, 12 bytes, and GL wants their offset to be a
    // multiple of 4. In a 256-byte buffer offset 244 is the last that fits; 248 leaves 8 bytes and
    // is refused.
    if (offset % 4 != 0 || offset > buffer->desc.size || buffer->desc.size - offset < 12)
    {
        ErrorStringMsg("OPENGL: dispatch arguments at %u do not fit the %u-byte buffer", offset,
                       unsigned(buffer->desc.size));
        return;
    }
    SetProgramState(name, false, 0, 0);
    m_BarrierMask = kComputeBarrierMask;
    // A shader may have written the group counts. If that write is newer than the last command
    // barrier, a new one is queued before pending barriers are issued, as GL could otherwise fetch
    // stale arguments.
    if (buffer->randomWriteBinding && buffer->randomWriteBinding->writeSerial > BarrierSerial(kCommandBarrier))
        AddPendingBarriers(kCommandBarrier);
    IssuePendingBarriers();
    // Runs before the name is fetched, so the name bound below belongs to the storage as it stands
    // after sizing.
    ComputeStorage(*buffer);
    m_Api.BindDispatchIndirectBuffer(buffer->dataBuffer->GetName());
    buffer->dataBuffer->MarkUsed();
    m_Api.GL().glDispatchComputeIndirect(GLintptr(offset));
}

// Uploads from the CPU into a buffer that shaders may also write. Buffers without a random-write
// record are ignored, since that record holds the write serial the barrier logic compares.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || data == nullptr)
        return;
    // May widen size to the whole buffer, in which case data has to hold desc.size bytes.
    if (!ComputeRange(*buffer, size, offset, "a compute-buffer write"))
        return;
    RandomWriteBindingGLES& record = *buffer->randomWriteBinding;
    // GL does not order shader storage writes against buffer updates by itself. Without this
    // barrier an earlier shader write could land on top of the new data.
    IssueBarrierFor(kBufferUpdateBarrier, record.writeSerial);
    DataBufferGLES* storage = ComputeStorage(*buffer);
    if (storage == nullptr)
        return;
    storage->Upload(uint32_t(offset), uint32_t(size), data);
    // The upload counts as a write too, so later users compare their last barrier with it. If a
    // barrier was just issued above, its serial equals the counter and nothing is queued. If none
    // was needed, say last barrier 5 and counter 9, the write is stamped 9 and a barrier is
    // queued.
    record.writeSerial = m_BarrierCounter;
    if (BarrierSerial(kBufferUpdateBarrier) < record.writeSerial)
        AddPendingBarriers(kBufferUpdateBarrier);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* dest, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || dest == nullptr || buffer->dataBuffer == nullptr)
        return;
    // With size and offset both zero the whole buffer is read, so dest needs room for desc.size
    // bytes.
    if (!ComputeRange(*buffer, size, offset, "a compute-buffer read"))
        return;
    // Makes shader writes visible to the mapping below; it has to be issued before the map, not
    // after.
    IssueBarrierFor(kBufferUpdateBarrier, buffer->randomWriteBinding->writeSerial);
    ComputeStorage(*buffer);
    void* mapped = buffer->dataBuffer->Map(uint32_t(offset), uint32_t(size), GL_MAP_READ_BIT);
    // A failed mapping leaves dest untouched, and the caller is not told.
    if (mapped == nullptr)
        return;
    std::memcpy(dest, mapped, size);
    buffer->dataBuffer->Unmap();
}

// Writes each of the count output slots: an id on success, 0 where a buffer could not be made. One
// failure does not stop the rest.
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
        // The map now holds the acquired buffer until DestroyComputeConstantBuffers or
        // DestroyProgramResources releases it.
        m_ComputeConstantBuffersById[id] = buffer;
        out[i] = id;
    }
}

// Clears the ids it destroys and leaves unknown ones as they are. With an id listed twice, the
// first entry releases the buffer and the second finds nothing, so it is not released twice.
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

// Uploads the buffers marked dirty, then binds those with a binding of zero or more, dirty or not.
// Each buffer's bytes are taken from the shared data block at its own offset.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask,
                                                 const uint8_t* data, size_t dataSize, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int32_t* bindings)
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
        // The mask has 32 bits and a shift by 32 or more is undefined, so the index is tested
        // first.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr)
        {
            // The offset is tested first so the subtraction cannot wrap. With 256 bytes of data,
            // 64 bytes at 192 fit and 80 do not. A refused buffer is not bound either, so its
            // binding point keeps what it had.
            if (offsets[i] > dataSize || sizes[i] > dataSize - offsets[i])
            {
                ErrorStringMsg("Compute constant buffer %d (%u bytes at %u) lies outside its %zu bytes of data; it "
                               "is not uploaded",
                               i, sizes[i], offsets[i], dataSize);
                continue;
            }
            // Writing into storage the GPU may still read could make the driver wait, so such a
            // buffer is swapped for another from the pool, as is one that is too small. The upload
            // fills the first sizes[i] bytes, so old contents need no copy.
            if (it->second->IsInFlight() || it->second->GetSize() < sizes[i])
            {
                DataBufferGLES* fresh = m_BufferPool->Acquire(sizes[i], kConstantBufferUsage, false);
                if (fresh != nullptr)
                {
                    // The old buffer is let go once its replacement is in hand, so the map entry
                    // does not end up null. The id stays the same; just the storage behind it
                    // changes.
                    it->second->Release();
                    it->second = fresh;
                }
            }
            it->second->Upload(0, sizes[i], data + offsets[i]);
        }
        // Read after a possible swap, so the bound name and the use mark both belong to the buffer
        // now in the map.
        m_Api.BindUniformBuffer(bindings[i], it->second->GetName());
        it->second->MarkUsed();
    }
}

// Resource resolution

namespace
{
ComputeShaderResource NamedResource(int32_t name, int32_t bindPoint)
{
    ComputeShaderResource r;
    r.name = name;
    r.bindPoint = bindPoint;
    return r;
}

// Returns the first entry with that name. The pointer goes into the array, so it must not be kept
// across an insertion or removal.
ComputeShaderResource* FindResource(dynamic_array<ComputeShaderResource>& list, int32_t name)
{
    for (ComputeShaderResource& r : list)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Works in two modes. Unresolved, it builds inBuffers from the reflected program; resolved, it
// updates bind points in entries that already exist and adds none, ignoring buffers the kernel
// does not list.
void ResolveBuffers(const GpuParameterLayout& layout, ComputeShaderKernel& kernel, bool resolved)
{
    for (const BufferParameter& b : layout.buffers)
    {
        if (b.nameId < 0)
            continue;
        if (!resolved)
        {
            ComputeShaderResource r = NamedResource(b.nameId, b.index);
            r.counterBinding = b.extra1;
            r.counterOffset = b.extra2;
            kernel.inBuffers.push_back(r);
            continue;
        }
        ComputeShaderResource* r = FindResource(kernel.inBuffers, b.nameId);
        if (r == nullptr)
            r = FindResource(kernel.outBuffers, b.nameId);
        if (r == nullptr)
            continue;
        r->bindPoint = b.index;
        // A negative counter binding means no counter, and the offset is then forced to -1 as
        // well: extra1 = -1 with extra2 = 16 stores -1 and -1.
        r->counterBinding = b.extra1 < 0 ? -1 : b.extra1;
        r->counterOffset = b.extra1 < 0 ? -1 : b.extra2;
    }
}

// textures and builtinSamplers run in parallel by index, so entries are added and removed in both.
// Unlike buffers, a listed texture that the program does not reflect is removed.
void ResolveTextures(const GpuParameterLayout& layout, ComputeShaderKernel& kernel, bool resolved)
{
    if (!resolved)
    {
        for (const TextureParameter& t : layout.textures)
        {
            kernel.textures.push_back(NamedResource(t.nameId, t.index));
            kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{0xFFFFFFFFu, 0});
        }
        return;
    }
    // From the last entry down, so removing one leaves the indices still to visit in place.
    for (size_t i = kernel.textures.size(); i-- > 0;)
    {
        ComputeShaderResource& entry = kernel.textures[i];
        const TextureParameter* found = nullptr;
        // The scan goes on after a match, so the last parameter with that name wins.
        for (const TextureParameter& t : layout.textures)
            if (t.nameId == entry.generatedName)
                found = &t;
        if (found != nullptr)
        {
            // Just the low 16 bits are replaced; the high half keeps what the kernel stored there.
            // 0x00030002 with index 5 becomes 0x00030005.
            entry.bindPoint = int32_t((uint32_t(entry.bindPoint) & 0xFFFF0000u) | (uint32_t(found->index) & 0xFFFFu));
            if (i < kernel.builtinSamplers.size())
                kernel.builtinSamplers[i].bindPoint = found->index;
            continue;
        }
        kernel.textures.erase(kernel.textures.begin() + i);
        if (i < kernel.builtinSamplers.size())
            kernel.builtinSamplers.erase(kernel.builtinSamplers.begin() + i);
    }
}

// Images share outBuffers with writable buffers and carry no counter, hence the two -1 values when
// an existing entry is updated.
void ResolveImages(const GpuParameterLayout& layout, ComputeShaderKernel& kernel, bool resolved)
{
    for (const RandomWriteParameter& image : layout.randomWriteTextures)
    {
        if (!resolved)
        {
            kernel.outBuffers.push_back(NamedResource(image.nameId, image.index));
            continue;
        }
        if (ComputeShaderResource* r = FindResource(kernel.outBuffers, image.nameId))
        {
            r->bindPoint = image.index;
            r->counterBinding = -1;
            r->counterOffset = -1;
        }
    }
}

// The block layouts in variantBuffers are shared between kernels by name, while kernel.cbs holds
// this kernel's own bind points. Two kernels using one block give one shared layout and two bind
// entries.
void ResolveConstantBuffers(const GpuParameterLayout& layout, ComputeShaderKernel& kernel,
                            std::vector<ComputeShaderCB>& variantBuffers)
{
    for (const ConstantBufferLayout& block : layout.constantBuffers)
    {
        auto it = std::find_if(variantBuffers.begin(), variantBuffers.end(),
                               [&](const ComputeShaderCB& cb) { return cb.name == block.nameId; });
        if (it == variantBuffers.end())
        {
            ComputeShaderCB cb;
            cb.name = block.nameId;
            cb.byteSize = block.size;
            variantBuffers.push_back(std::move(cb));
            // push_back may move the storage, so the iterator is taken afresh.
            it = variantBuffers.end() - 1;
        }
        // A buffer another kernel already filled keeps its members.
        if (it->params.empty())
            for (const ValueParameter& v : block.values)
                it->params.push_back(
                    ComputeShaderParam{v.nameId, v.type, v.index, v.arraySize, v.rowCount, v.columnCount});
        kernel.cbs.push_back(NamedResource(block.nameId, block.bindIndex));
    }
}
}  // namespace

// Fills the kernel's tables from the linked program. variantBuffers and looseUniforms are appended
// to and not cleared here, so their contents from earlier calls stay.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                   std::vector<ComputeShaderCB>& variantBuffers,
                                                   std::vector<ComputeLooseUniformGLES>& looseUniforms,
                                                   bool resourcesResolved)
{
    const GLuint program = ComputeProgramName(handle);
    if (program == 0)
        return;
    // With resources already resolved, the existing entries are the ones to be updated, so the
    // lists must survive.
    if (!resourcesResolved)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    // Constant-buffer bindings are rebuilt in both modes; without the clear a second call would
    // list them twice.
    kernel.cbs.clear();
    SetProgramState(program, false, 0, 0);
    GpuParameterLayout layout;
    ReflectGlslProgram(m_Api, GetGraphicsCaps().shaderCaps, program, layout, nullptr, nullptr);
    uint32_t size[3] = {1, 1, 1};
    GetComputeThreadGroupSize(handle, size);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = size[i];
    for (const ValueParameter& v : layout.values)
    {
        ComputeLooseUniformGLES u;
        u.name = v.nameId;
        u.type = v.type;
        // The reflected index of a loose value is its uniform location, which SetComputeUniform
        // hands to GL.
        u.location = v.index;
        u.arraySize = v.arraySize;
        u.rowCount = v.rowCount;
        u.colCount = v.columnCount;
        looseUniforms.push_back(u);
    }
    ResolveConstantBuffers(layout, kernel, variantBuffers);
    ResolveBuffers(layout, kernel, resourcesResolved);
    ResolveTextures(layout, kernel, resourcesResolved);
    ResolveImages(layout, kernel, resourcesResolved);
}

// Binds what a dispatch needs: sampled textures, buffers, then random-write targets. A null list
// is skipped whatever its count says. Barriers for textures are queued here and left for the
// dispatch to issue.
void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceListsGLES& lists)
{
    for (uint32_t i = 0; i < lists.textureCount && lists.textures != nullptr; ++i)
    {
        const ComputeResourceListsGLES::Texture& t = lists.textures[i];
        if (t.texture == kNoTextureID)
            continue;
        TextureRecordGLES* record = FindTextureRecord(t.texture);
        if (record == nullptr || record->name == 0)
            continue;
        // A texture written by a shader since the last texture-fetch barrier needs a new one
        // before it is sampled.
        if (record->lastRandomWrite > BarrierSerial(kTextureFetchBarrier))
            AddPendingBarriers(kTextureFetchBarrier);
        SetTextureUnit(record->name, GetDefaultTextureTarget(t.dimension), t.unit, t.samplerKey);
    }
    for (uint32_t i = 0; i < lists.bufferCount && lists.buffers != nullptr; ++i)
    {
        const ComputeResourceListsGLES::Buffer& b = lists.buffers[i];
        BindRandomWriteBuffer(b.buffer, b.binding, b.counterBinding, b.counterOffset, true, false);
    }
    for (uint32_t i = 0; i < lists.randomWriteCount && lists.randomWrites != nullptr; ++i)
    {
        const ComputeResourceListsGLES::RandomWrite& w = lists.randomWrites[i];
        // The sign bit tells a texture from a buffer, and the low 31 bits are the unit: 0x80000003
        // binds a texture at 3, while plain 3 binds a buffer there.
        if (w.binding < 0)
            BindRandomWriteTexture(w.texture, int(uint32_t(w.binding) & 0x7FFFFFFFu));
        else
            BindRandomWriteBuffer(w.buffer, w.binding, w.counterBinding, w.counterOffset, false, true);
    }
}
