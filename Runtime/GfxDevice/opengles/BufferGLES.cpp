/*
 * Keeps GPU buffers in wrappers taken from a pool, and gives a wrapper back instead of rewriting
 * it while it is in flight. BufferGLES picks a usage from its description at construction and gets
 * storage in Initialize, where compute kinds also enter a shared map that the destructor cleans
 * up. ConstantBufferSetGLES collects writes in CPU copies and sends the dirty ones to the GPU in
 * UploadAndBind. Its entries are addressed by index, and an index stays valid until Clear.
 */
#include "Runtime/GfxDevice/opengles/BufferGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

// The compute bits are tested first, so a buffer that is also an index or vertex buffer counts as
// compute. Index modes 0 to 2 become usages 4 to 6 and a larger mode becomes 5; vertex modes 0 to
// 3 are used as they are and a larger one becomes 1.
int ChooseDataBufferUsage(const GfxBufferDesc& desc, uint32_t shaderCaps)
{
    const uint32_t mode = desc.usage;
    if (desc.target & kGfxBufferTargetComputeMask)
        return (shaderCaps & 0x4000) != 0 ? kDataBufferUsageCompute : -1;
    if (desc.target & kGfxBufferTargetIndex)
        return mode <= 2 ? int(mode) + 4 : 5;
    if (desc.target & kGfxBufferTargetVertex)
        return mode <= 3 ? int(mode) : 1;
    return 0;
}

BufferGLES::BufferGLES(DataBufferPoolGLES& pool_, const GfxBufferDesc& description, uint32_t shaderCaps)
    : pool(pool_)
{
    desc = description;
    usage = ChooseDataBufferUsage(description, shaderCaps);
}

BufferGLES::~BufferGLES()
{
    if (dataBuffer != nullptr)
        dataBuffer->Release();
    if (counterBuffer != nullptr)
        counterBuffer->Release();
    if (registeredIn != nullptr && computeId != 0)
    {
        // The entry is erased only if it still points here, because a later buffer with the same
        // identity may have replaced it.
        auto it = registeredIn->find(computeId);
        if (it != registeredIn->end() && it->second == this)
            registeredIn->erase(it);
    }
}

// Replacing a wrapper drops its contents, so the caller has to upload again. With an idle 256-byte
// wrapper, a request for 100 bytes keeps it and one for 300 replaces it. The slot can end up null
// when the pool gives nothing.
void BufferGLES::EnsureDataBuffer(DataBufferGLES*& slot, uint32_t size, int dataUsage)
{
    if (slot != nullptr && (slot->GetSize() < size || slot->IsInFlight()))
    {
        slot->Release();
        slot = nullptr;
    }
    if (slot != nullptr)
    {
        if (dataUsage == 3)
            slot->EnsureSize(size);
        return;
    }
    slot = pool.Acquire(size, dataUsage, IsCompute());
    if (slot != nullptr && dataUsage == 3)
        slot->EnsureSize(size);
}

void BufferGLES::Initialize(const void* data, ComputeBufferMapGLES* computeBuffers)
{
    // Returns before registering, so a refused buffer never appears in the compute map.
    if (usage < 0)
    {
        ErrorString("OPENGL: a compute buffer cannot be made without compute support");
        return;
    }
    EnsureDataBuffer(dataBuffer, desc.size, usage);
    // Both bits lie inside the compute mask, so only compute kinds get a counter; it is a single
    // 4-byte value.
    if (desc.target & (kGfxBufferTargetAppend | kGfxBufferTargetCounter))
        EnsureDataBuffer(counterBuffer, 4, kDataBufferUsageCompute);
    if (data != nullptr)
    {
        EnsureDataBuffer(dataBuffer, desc.size, usage);
        if (dataBuffer != nullptr)
            dataBuffer->Upload(0, desc.size, data);
    }
    if (IsCompute())
    {
        if (!randomWriteBinding)
            randomWriteBinding = std::make_unique<RandomWriteBindingGLES>();
        if (computeBuffers != nullptr && computeId != 0)
        {
            (*computeBuffers)[computeId] = this;
            registeredIn = computeBuffers;
        }
    }
}

// ConstantBufferSetGLES

int ConstantBufferSetGLES::Find(int identity, int size) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].identity == identity && m_Entries[i].size == size)
            return int(i);
    return -1;
}

int ConstantBufferSetGLES::AddOrUpdate(int identity, int size, const void* data, int dataSize)
{
    if (size < 0)
    {
        ErrorStringMsg("OPENGL: constant buffer %d has a negative size (%d)", identity, size);
        return -1;
    }
    // Bytes beyond the entry are cut: dataSize 300 for size 256 copies 256, and a negative
    // dataSize copies none. The check above also keeps std::clamp's bounds in order.
    const size_t copy = data != nullptr ? size_t(std::clamp(dataSize, 0, size)) : 0;
    const int found = Find(identity, size);
    if (found >= 0)
    {
        // A shorter update leaves the remaining bytes as they were; binding and eye links are kept
        // too.
        Record& record = *m_Entries[size_t(found)].record;
        if (copy != 0)
            std::memcpy(record.cpu.data(), data, copy);
        record.dirty = true;
        return found;
    }
    Entry entry;
    entry.identity = identity;
    entry.size = size;
    // Held by pointer so that the record stays at its address when m_Entries grows; the eye links
    // of other records point at it.
    entry.record = std::make_unique<Record>();
    entry.record->cpu.assign(size_t(size), 0);
    if (copy != 0)
        std::memcpy(entry.record->cpu.data(), data, copy);
    if (m_Pool != nullptr)
        entry.record->buffer = m_Pool->Acquire(uint32_t(size), kDataBufferUsageConstant, false);
    m_Entries.push_back(std::move(entry));
    return int(m_Entries.size() - 1);
}

void ConstantBufferSetGLES::SetBinding(int index, int binding)
{
    if (index < 0 || binding < 0 || size_t(index) >= m_Entries.size())
        return;
    // Capped so that the int16_t cannot wrap: 40000 would turn into -25536 and read as unbound.
    m_Entries[size_t(index)].record->binding = int16_t(std::min(binding, 0x7FFF));
}

// The target's former binding is lost. If entry 3 has binding 5, moving it to entry 1 gives entry
// 1 binding 5 and entry 3 -1. Moving an entry onto itself changes nothing.
void ConstantBufferSetGLES::MoveBinding(int from, int to)
{
    if (from < 0 || to < 0 || size_t(from) >= m_Entries.size() || size_t(to) >= m_Entries.size())
        return;
    Record& source = *m_Entries[size_t(from)].record;
    m_Entries[size_t(to)].record->binding = source.binding;
    if (from != to)
        source.binding = -1;
}

void ConstantBufferSetGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.record->binding = -1;
}

int ConstantBufferSetGLES::SetConstant(int index, int offset, const void* value, int length)
{
    if (index < 0 || size_t(index) >= m_Entries.size() || value == nullptr)
        return 0;
    Entry& entry = m_Entries[size_t(index)];
    // Written as a subtraction so that offset + length cannot overflow. With size 64 and offset
    // 60, a length of 8 exceeds the 4 bytes left and is refused.
    if (offset < 0 || length <= 0 || offset > entry.size || length > entry.size - offset)
        return 0;
    uint8_t* target = entry.record->cpu.data() + offset;
    if (length == 4)
    {
        // Copied into locals because neither address has to be aligned. The comparison is of bits,
        // so 0.0 and -0.0 count as different.
        uint32_t a, b;
        std::memcpy(&a, target, 4);
        std::memcpy(&b, value, 4);
        if (a == b)
            return 0;
    }
    else if (std::memcmp(target, value, size_t(length)) == 0)
        return 0;
    std::memcpy(target, value, size_t(length));
    entry.record->dirty = true;
    return 1;
}

// All three entries must exist with the same size, since UploadAndBind uploads the variant's bytes
// using the size of the entry that links to it.
void ConstantBufferSetGLES::LinkStereo(int identity, int leftIdentity, int rightIdentity, int size)
{
    const int target = Find(identity, size);
    const int left = Find(leftIdentity, size);
    const int right = Find(rightIdentity, size);
    if (target < 0 || left < 0 || right < 0)
        return;
    Record& record = *m_Entries[size_t(target)].record;
    record.leftEye = m_Entries[size_t(left)].record.get();
    record.rightEye = m_Entries[size_t(right)].record.get();
}

void ConstantBufferSetGLES::UploadAndBind(GLApi& api, int eye, bool skipSharedEyes)
{
    for (Entry& entry : m_Entries)
    {
        // The binding comes from the entry itself, the contents from the record of the chosen eye.
        Record* own = entry.record.get();
        Record* used = own;
        if (eye != 2)
        {
            if (skipSharedEyes && own->leftEye != nullptr && own->leftEye == own->rightEye)
                continue;
            Record* variant = eye == 0 ? own->leftEye : own->rightEye;
            if (variant != nullptr)
                used = variant;
        }
        if (used->dirty && m_Pool != nullptr)
        {
            // The upload covers the whole CPU copy, so a fresh wrapper needs nothing from the old
            // one.
            if (used->buffer != nullptr && used->buffer->IsInFlight())
            {
                used->buffer->Release();
                used->buffer = nullptr;
            }
            if (used->buffer == nullptr)
                used->buffer = m_Pool->Acquire(uint32_t(entry.size), kDataBufferUsageConstant, false);
            if (used->buffer != nullptr && entry.size > 0)
                used->buffer->Upload(0, uint32_t(entry.size), used->cpu.data());
            used->dirty = false;
        }
        if (own->binding >= 0 && used->buffer != nullptr)
            api.BindUniformBuffer(own->binding, used->buffer->GetName());
    }
}

void ConstantBufferSetGLES::MarkAllUsed()
{
    for (Entry& entry : m_Entries)
        if (entry.record->binding >= 0 && entry.record->buffer != nullptr)
            entry.record->buffer->MarkUsed();
}

void ConstantBufferSetGLES::Clear()
{
    // Records hold plain pointers, so the wrappers must be released before the records are
    // destroyed.
    for (Entry& entry : m_Entries)
        if (entry.record->buffer != nullptr)
            entry.record->buffer->Release();
    m_Entries.clear();
}
