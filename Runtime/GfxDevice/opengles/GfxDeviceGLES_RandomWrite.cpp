// GfxDeviceGLES: random-write bindings of buffers and textures, the random-write slots, and the
// hidden counters of append and counter buffers.
//
// Counters: each append or counter buffer has 4 bytes of counter storage of its own. A program
// reads its counters from one shared 1,024-byte buffer bound as an atomic-counter buffer, at
// offsets its reflection gives; binding a buffer's counter at an offset moves the value of the
// slot's previous owner back into that owner's storage and copies this buffer's value in. So a
// counter always lives in exactly one place: its owned slot, or its own storage.
#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLTextureFormats.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ComputeBufferTypes.h"

namespace
{
// Memory-barrier bits with the values GL gives them. A bit names the access that is about to
// happen, not the write that came before, so each use below asks for the bit of its own coming
// access.
constexpr uint32_t kShaderImageAccessBarrier = 0x20;  // GL_SHADER_IMAGE_ACCESS_BARRIER_BIT
constexpr uint32_t kTextureFetchBarrier = 0x8;        // GL_TEXTURE_FETCH_BARRIER_BIT
constexpr uint32_t kCommandBarrier = 0x40;            // GL_COMMAND_BARRIER_BIT
constexpr uint32_t kBufferUpdateBarrier = 0x200;      // GL_BUFFER_UPDATE_BARRIER_BIT
constexpr uint32_t kAtomicCounterBarrier = 0x1000;    // GL_ATOMIC_COUNTER_BARRIER_BIT
constexpr uint32_t kShaderStorageBarrier = 0x2000;    // GL_SHADER_STORAGE_BARRIER_BIT
constexpr uint32_t kIndirectArgumentsKind = 0x40;     // description target bit of arguments buffers
constexpr int kBufferViewFormat = 49;                 // the engine format of texture-buffer views
constexpr int kRandomWriteTextureCaps = 0x8000;       // shaderCaps: random-write textures

// The format an image binding of `internalFormat` uses (sRGB storage through a linear view).
GLenum ImageFormat(GLenum internalFormat, bool& needsView)
{
    // GL does not accept sRGB formats for image units, so these two are bound under their linear
    // twin and need a second texture object over the same storage. Other formats pass through
    // unchanged with needsView false.
    needsView = internalFormat == GL_SRGB8 || internalFormat == GL_SRGB8_ALPHA8;
    if (internalFormat == GL_SRGB8)
        return GL_RGB8;
    if (internalFormat == GL_SRGB8_ALPHA8)
        return GL_RGBA8;
    return internalFormat;
}
}  // namespace

// Slots

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The mark only rises until ClearRandomWriteTargets, so emptying a slot leaves it in range;
    // BindRandomWriteSlots skips slots that hold neither kind.
    m_HighestRandomWriteSlot = std::max(m_HighestRandomWriteSlot, index);
    m_RandomWriteSlots[index].texture = texture;
    // A slot holds a texture or a buffer, not both: each setter clears the other field, so the
    // last call for an index decides what is bound.
    m_RandomWriteSlots[index].buffer = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWriteSlot = std::max(m_HighestRandomWriteSlot, index);
    m_RandomWriteSlots[index].buffer = buffer;
    m_RandomWriteSlots[index].texture = kNoTextureID;
}

// The compute buffer's device buffer goes into the slot; no compute buffer empties the slot's buffer
// part, as the id form does for id 0. A device buffer this device did not make is refused.
void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer)
{
    if (buffer == nullptr)
    {
        // The typed zero picks the id overload instead of this pointer overload. The index is
        // range-checked there.
        SetRandomWriteTargetBuffer(index, ComputeBufferID(0));
        return;
    }
    const GfxBuffer* gpuBuffer = buffer->gpuBuffer;
    const BufferGLES* own = gpuBuffer != nullptr ? FindComputeBuffer(gpuBuffer->computeId) : nullptr;
    // Finding the id is not enough, because a buffer of another device may carry an id that also
    // exists here. The address of the record found must match as well.
    if (own == nullptr || static_cast<const GfxBuffer*>(own) != gpuBuffer)
    {
        ErrorString("OPENGL: a random-write target buffer is not a compute buffer of this device");
        return;
    }
    SetRandomWriteTargetBuffer(index, gpuBuffer->computeId);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_HighestRandomWriteSlot && i < kRandomWriteSlotCount; ++i)
        m_RandomWriteSlots[i] = RandomWriteSlotGLES();
    // With -1, BindRandomWriteSlots returns at once and the next clear has nothing to walk.
    m_HighestRandomWriteSlot = -1;
}

// Before a draw: every slot up to the highest bound, where the context has random-write textures.
void GfxDeviceGLES::BindRandomWriteSlots()
{
    if (m_HighestRandomWriteSlot < 0 || (GetGraphicsCaps().shaderCaps & kRandomWriteTextureCaps) == 0)
        return;
    // This loop needs no upper limit of its own, because the setters refuse indices outside the
    // slot array before raising the mark. The slot index serves as the image unit or storage
    // binding, and the two -1 arguments mean that no counter is bound.
    for (int i = 0; i <= m_HighestRandomWriteSlot; ++i)
    {
        const RandomWriteSlotGLES& slot = m_RandomWriteSlots[i];
        if (slot.texture != kNoTextureID)
            BindRandomWriteTexture(slot.texture, i);
        else if (slot.buffer != 0)
            BindRandomWriteBuffer(slot.buffer, i, -1, -1, true, true);
    }
}

// Textures

void GfxDeviceGLES::BindRandomWriteTexture(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureRecord(texture);
    const GLEntryPoints& gl = m_Api.GL();
    if (record == nullptr || record->name == 0 || gl.glBindImageTexture == nullptr || unit < 0)
        return;
    bool needsView = false;
    const GLenum format = ImageFormat(record->internalFormat, needsView);
    GLuint name = record->name;
    if (needsView)
    {
        // glTextureView accepts only immutable storage, hence the last condition. The view is made
        // on first use and kept in the record for later binds.
        if (record->srgbView == 0 && m_Api.Caps().hasTextureView && gl.glTextureView != nullptr && record->immutable)
        {
            record->srgbView = m_TextureObjects.GenTexture();
            // GL requires a layer count of 1 for a view of a 3D texture, whatever its depth. For
            // other targets the depth is the layer count, raised to at least 1 because GL rejects
            // a view with zero layers.
            const GLuint layers = record->target == GL_TEXTURE_3D ? 1u : GLuint(std::max(record->depth, 1));
            gl.glTextureView(record->srgbView, record->target, record->name, format, 0,
                             GLuint(std::max(record->mipCount, 1)), 0, layers);
        }
        // Without a linear view there is no format the image unit would take, so nothing is bound
        // and no write is recorded.
        if (record->srgbView == 0)
            return;
        name = record->srgbView;
    }
    // This test must come before the new stamp below, or it would see this bind's own write
    // instead of the previous one. With m_BarrierCounter at 5 the stamp is 6, so a later bind
    // queues the barrier while BarrierSerial still gives 5 or less.
    if (record->lastRandomWrite > BarrierSerial(kShaderImageAccessBarrier))
        AddPendingBarriers(kShaderImageAccessBarrier);
    record->lastRandomWrite = m_BarrierCounter + 1;
    // Mip level 0 is bound with all its layers, and for writing only, so a shader may not load
    // from this image.
    gl.glBindImageTexture(GLuint(unit), name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// Buffers

bool GfxDeviceGLES::BindBufferView(BufferGLES& buffer, int binding)
{
    RandomWriteBindingGLES& record = *buffer.randomWriteBinding;
    // The top bit selects a sampled texture unit in the low 16 bits; otherwise the low 30 bits are
    // an image unit. For example, 0x80000003 is texture unit 3 and 0x40000002 is image unit 2.
    const bool sampled = (uint32_t(binding) & 0x80000000u) != 0;
    const uint32_t unit = sampled ? uint32_t(binding) & 0xFFFFu : uint32_t(binding) & 0x3FFFFFFFu;
    const uint32_t units = sampled ? uint32_t(GetGraphicsCaps().maxTexUnits) : uint32_t(kRandomWriteSlotCount);
    if (unit >= units)
    {
        ErrorStringMsg("OPENGL: storage-buffer binding %d names %s unit %u, outside the %u this context has", binding,
                       sampled ? "texture" : "image", unit, units);
        return false;
    }
    // Texture buffers are core in ES 3.2 (the level reached with the extension pack).
    if (m_Api.Level() < kGLContextLevelES31AEP || m_Api.GL().glTexBuffer == nullptr || !m_TextureObjects.IsReady())
        return false;
    // The texture view over the buffer is created once and reused by both kinds of binding.
    // ForgetRandomWriteBuffer deletes it, and a zero id means there is none.
    if (record.textureView == 0)
    {
        const TextureID id = CreateTextureID();
        TextureRecordGLES* view = GetOrCreateTextureRecord(id);
        if (view == nullptr)
            return false;
        view->name = m_TextureObjects.GenTexture();
        view->target = GL_TEXTURE_BUFFER;
        view->format = kBufferViewFormat;
        view->internalFormat = m_TextureObjects.Formats().Row(kBufferViewFormat).internalFormat;
        view->width = int(buffer.desc.size);
        m_TextureObjects.SetTextureBuffer(view->name, kBufferViewFormat, buffer.dataBuffer->GetName());
        record.textureView = uint32_t(id);
    }
    const TextureID view = TextureID(record.textureView);
    if (sampled)
    {
        const TextureRecordGLES* r = FindTextureRecord(view);
        if (r == nullptr)
            return false;
        // Writes through a storage binding are stamped on the buffer's record, not on the view's
        // texture record, so the buffer's serial decides whether a fetch has to wait.
        if (record.writeSerial > BarrierSerial(kTextureFetchBarrier))
            AddPendingBarriers(kTextureFetchBarrier);
        SetTextureUnit(r->name, GL_TEXTURE_BUFFER, int(unit), -1);
    }
    else
        BindRandomWriteTexture(view, int(unit));
    return true;
}

// Binds the data first, then queues barriers against the previous write, then stamps the new one,
// then binds the counter. Keep that order: stamping earlier would make the tests see this bind's
// own write. A read-only use passes written as false and leaves the serial alone.
void GfxDeviceGLES::BindRandomWriteBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset,
                                          bool recordUse, bool written)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding || m_Api.GL().glBindBufferBase == nullptr)
        return;
    if (buffer->dataBuffer == nullptr)
        buffer->EnsureDataBuffer(buffer->dataBuffer, buffer->desc.size, buffer->usage);
    if (buffer->dataBuffer == nullptr)
        return;
    RandomWriteBindingGLES& record = *buffer->randomWriteBinding;
    // INT32_MAX means that no data binding is wanted, while barriers and the counter are still
    // handled. It has to be tested first, since it is also above 0x40000000 and would be taken for
    // an image binding.
    if (binding != INT32_MAX)
    {
        // A binding with the top bit set is negative as an int, so the second test catches the
        // sampled form and the first the image form. Plain numbers below 0x40000000 are
        // storage-buffer bindings.
        if (binding >= 0x40000000 || binding < 0)
            BindBufferView(*buffer, binding);
        else if (binding >= m_Api.Caps().maxShaderStorageBufferBindings)
        {
            ErrorStringMsg("OPENGL: storage-buffer binding %d is outside the %d this context has", binding,
                           m_Api.Caps().maxShaderStorageBufferBindings);
            return;
        }
        else
            m_Api.BindStorageBuffer(binding, buffer->dataBuffer->GetName());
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
    if (counterBinding >= 0 && counterOffset >= 0)
        BindCounter(*buffer, counterBinding, counterOffset);
}

// Moves one 4-byte counter. Both arguments may be the shared buffer, when a counter changes slots.
// The barrier comes first so that the copy sees the increments made by shaders.
void GfxDeviceGLES::CopyCounter(DataBufferGLES& from, uint32_t fromOffset, DataBufferGLES& to, uint32_t toOffset)
{
    IssueBarrierFor(kAtomicCounterBarrier, m_CounterWriteSerial);
    to.CopyFrom(from, fromOffset, toOffset, 4);
}

// Makes the buffer the owner of the slot at counterOffset. Say A owns slot 0, B owns slot 2, and B
// is bound at offset 0: bytes 0-3 go to A's storage, bytes 8-11 are copied to 0-3, slot 2 becomes
// free and slot 0 belongs to B.
void GfxDeviceGLES::BindCounter(BufferGLES& buffer, int counterBinding, int counterOffset)
{
    // The offset comes from the program's reflection: it must name a slot of the shared buffer.
    if (counterOffset % 4 != 0 || uint32_t(counterOffset) >= kCounterBufferSize ||
        counterBinding >= m_Api.Caps().maxAtomicCounterBufferBindings)
    {
        if (!m_ReportedCounterOffset)
            ErrorStringMsg("OPENGL: a counter at offset %d, binding %d is outside the %u-byte counter buffer or the "
                           "context's bindings; no counter is bound",
                           counterOffset, counterBinding, unsigned(kCounterBufferSize));
        m_ReportedCounterOffset = true;
        return;
    }
    RandomWriteBindingGLES& record = *buffer.randomWriteBinding;
    // Recorded before the buffers are acquired; CopyComputeBufferCount takes a negative
    // counterBinding to mean there is no counter to copy.
    record.counterBinding = counterBinding;
    record.counterOffset = counterOffset;
    if (m_CounterBuffer == nullptr)
        m_CounterBuffer = m_BufferPool->Acquire(kCounterBufferSize, kDataBufferUsageCompute, true);
    if (buffer.counterBuffer == nullptr)
        buffer.EnsureDataBuffer(buffer.counterBuffer, 4, kDataBufferUsageCompute);
    if (m_CounterBuffer == nullptr || buffer.counterBuffer == nullptr)
        return;
    const int slot = counterOffset / 4;
    BufferGLES* owner = m_CounterOwners[slot];
    // The eviction must precede the copy below, which overwrites the slot and would lose the old
    // owner's count. Setting its slot to -1 makes its next bind start from its own storage.
    if (owner != nullptr && owner != &buffer)
    {
        // The previous owner's value goes home.
        if (owner->counterBuffer != nullptr)
            CopyCounter(*m_CounterBuffer, uint32_t(slot) * 4, *owner->counterBuffer, 0);
        owner->randomWriteBinding->slot = -1;
        m_CounterOwners[slot] = nullptr;
    }
    // If the buffer already owns this slot, its live value is in place. Copying from its own
    // storage would bring back an old count, so only the binding is renewed.
    if (owner != &buffer)
    {
        if (record.slot >= 0)
            CopyCounter(*m_CounterBuffer, uint32_t(record.slot) * 4, *m_CounterBuffer, uint32_t(counterOffset));
        else
            CopyCounter(*buffer.counterBuffer, 0, *m_CounterBuffer, uint32_t(counterOffset));
    }
    m_CounterWriteSerial = m_BarrierCounter;
    // The old slot is given up only after its value has been copied out above.
    if (record.slot >= 0 && record.slot != slot && m_CounterOwners[record.slot] == &buffer)
        m_CounterOwners[record.slot] = nullptr;
    record.slot = slot;
    m_CounterOwners[slot] = &buffer;
    m_CounterBuffer->MarkUsed();
    m_CounterBuffer->MarkWritten();
    m_Api.BindAtomicCounterBuffer(counterBinding, m_CounterBuffer->GetName());
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->randomWriteBinding)
        return;
    if (buffer->counterBuffer == nullptr)
        buffer->EnsureDataBuffer(buffer->counterBuffer, 4, kDataBufferUsageCompute);
    if (buffer->counterBuffer == nullptr)
        return;
    // The value goes into the buffer's own storage and also into the slot it owns, if any. While a
    // slot is owned, shaders and CopyComputeBufferCount use the slot, so updating the storage
    // alone would have no visible effect.
    buffer->counterBuffer->Upload(0, 4, &value);
    const int slot = buffer->randomWriteBinding->slot;
    if (slot >= 0 && m_CounterOwners[slot] == buffer && m_CounterBuffer != nullptr)
    {
        IssueBarrierFor(kAtomicCounterBarrier, m_CounterWriteSerial);
        m_CounterBuffer->Upload(uint32_t(slot) * 4, 4, &value);
    }
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceId, ComputeBufferID destinationId, uint32_t offset)
{
    BufferGLES* source = FindComputeBuffer(sourceId);
    BufferGLES* destination = FindComputeBuffer(destinationId);
    if (source == nullptr || destination == nullptr || !source->randomWriteBinding ||
        !destination->randomWriteBinding || source->randomWriteBinding->counterBinding < 0 ||
        m_CounterBuffer == nullptr)
        return;
    if (destination->dataBuffer == nullptr)
        destination->EnsureDataBuffer(destination->dataBuffer, destination->desc.size, destination->usage);
    if (destination->dataBuffer == nullptr)
        return;
    // Testing offset > size first keeps the unsigned subtraction from wrapping. For a 16-byte
    // buffer, offset 12 leaves 4 bytes and passes, while offset 16 leaves 0 and is refused.
    if (offset % 4 != 0 || offset > destination->desc.size || destination->desc.size - offset < 4)
    {
        ErrorStringMsg("OPENGL: a counter copied to offset %u does not fit the %u-byte buffer", offset,
                       unsigned(destination->desc.size));
        return;
    }
    IssueBarrierFor(kBufferUpdateBarrier, source->randomWriteBinding->writeSerial);
    IssueBarrierFor(kAtomicCounterBarrier, m_CounterWriteSerial);
    IssueBarrierFor(kBufferUpdateBarrier, destination->randomWriteBinding->writeSerial);
    const RandomWriteBindingGLES& record = *source->randomWriteBinding;
    // An owned slot holds the current count; the buffer's own storage is read only when it owns
    // none.
    if (record.slot >= 0 && m_CounterOwners[record.slot] == source)
        destination->dataBuffer->CopyFrom(*m_CounterBuffer, uint32_t(record.slot) * 4, offset, 4);
    else if (source->counterBuffer != nullptr)
        destination->dataBuffer->CopyFrom(*source->counterBuffer, 0, offset, 4);
}

// Must run before the buffer is destroyed: m_CounterOwners keeps plain pointers, and a later
// BindCounter on the slot would write through the dead owner. The count in the slot is not copied
// back. Random-write slots hold ids that are looked up at each bind, so they are not touched here.
void GfxDeviceGLES::ForgetRandomWriteBuffer(BufferGLES& buffer)
{
    if (!buffer.randomWriteBinding)
        return;
    RandomWriteBindingGLES& record = *buffer.randomWriteBinding;
    if (record.slot >= 0 && m_CounterOwners[record.slot] == &buffer)
        m_CounterOwners[record.slot] = nullptr;
    record.slot = -1;
    if (record.textureView != 0)
    {
        DeleteTexture(TextureID(record.textureView));
        FreeTextureID(TextureID(record.textureView));
        record.textureView = 0;
    }
}

void GfxDeviceGLES::ReleaseRandomWriteResources()
{
    for (BufferGLES*& owner : m_CounterOwners)
    {
        // Owners must drop their slot numbers along with the shared buffer. A number left behind
        // would make the next BindCounter copy from a newly acquired buffer that never held the
        // count. Counts still in slots are not copied home.
        if (owner != nullptr && owner->randomWriteBinding)
            owner->randomWriteBinding->slot = -1;
        owner = nullptr;
    }
    if (m_CounterBuffer != nullptr)
        m_CounterBuffer->Release();
    // A null pointer lets BindCounter acquire a new shared buffer if counters are used again.
    m_CounterBuffer = nullptr;
    ClearRandomWriteTargets();
}
