/*
 * Keeps a private copy of a recorded command stream together with the places in it whose values
 * can differ from call to call. Create copies the bytes, sorts the recorder's patches into one
 * list per kind and snapshots their recorded values. For a call, FillPatchValues packs one block
 * per patch into a caller's buffer, and ApplyPatchValues writes such blocks back into the stream.
 * The packed bytes carry no offsets or names, so both must walk the kinds and patches in the same
 * order. The object is reference counted and frees itself on the last Release.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Whether a name of this kind reads a built-in table, and its index there.
bool IsBuiltinName(GfxPatchKind kind, int32_t nameId, size_t& index)
{
    // -1 has every bit set, so it is turned away before its bits are split into a table and an
    // index.
    if (nameId == -1)
        return false;
    const uint32_t bits = uint32_t(nameId) & ~kFastPropertyNameIndexMask;
    index = size_t(uint32_t(nameId) & kFastPropertyNameIndexMask);
    return (kind == GfxPatchKind::Vector && bits == kFastPropertyNameBuiltinVector &&
            index < kBuiltinVectorCount) ||
           (kind == GfxPatchKind::Matrix && bits == kFastPropertyNameBuiltinMatrix &&
            index < kBuiltinMatrixCount);
}

// The built-in values a built-in name reads, with the elements left in its table from there.
const uint8_t* BuiltinValues(GfxPatchKind kind, int32_t nameId, const BuiltinShaderParamValues& builtins,
                             size_t& available)
{
    size_t index = 0;
    available = 0;
    if (!IsBuiltinName(kind, nameId, index))
        return nullptr;
    if (kind == GfxPatchKind::Vector)
    {
        // Counts to the end of the table, so an array patch may run on into the entries after its
        // first: index 2 of a table of 10 leaves 8.
        available = kBuiltinVectorCount - index;
        return reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
    }
    available = kBuiltinMatrixCount - index;
    return reinterpret_cast<const uint8_t*>(builtins.matrices[index].m_Data);
}

void FillDefaults(GfxPatchKind kind, uint8_t* out, size_t elements)
{
    if (kind != GfxPatchKind::Matrix)
    {
        std::memset(out, 0, elements * kGfxPatchElementBytes[int(kind)]);
        return;
    }
    for (size_t i = 0; i < elements; ++i)
        std::memcpy(out + i * sizeof(kIdentity), kIdentity, sizeof(kIdentity));
}

ShaderPropertyKind SheetKind(GfxPatchKind kind)
{
    switch (kind)
    {
        case GfxPatchKind::Float:
            return ShaderPropertyKind::Float;
        case GfxPatchKind::Vector:
            return ShaderPropertyKind::Vector;
        case GfxPatchKind::Matrix:
            return ShaderPropertyKind::Matrix;
        case GfxPatchKind::Texture:
            return ShaderPropertyKind::Texture;
        case GfxPatchKind::Buffer:
            break;
    }
    return ShaderPropertyKind::Buffer;
}
} // namespace

ThreadedDisplayList* ThreadedDisplayList::Create(const void* bytes, size_t size,
                                                 const ParameterPatchRecorder* patches)
{
    ThreadedDisplayList* list =
        new (MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList), 16)) ThreadedDisplayList();
    if (size != 0)
    {
        // 64-byte alignment as the recording stream had, so in-place blocks keep theirs.
        list->m_Data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemGfxThread, size, 64));
        std::memcpy(list->m_Data, bytes, size);
    }
    // Must be set before the first AddPatch, which checks each patch against it.
    list->m_Size = size;
    if (patches == nullptr)
        return list;
    // The group number is cast straight to the kind, so the recorder's groups must keep the order
    // of the first three GfxPatchKind values.
    for (int group = 0; group < 3; ++group)
        for (const ValuePatch& p : patches->values[group])
            list->AddPatch(GfxPatchKind(group), uint32_t(p.bufferOffset), p.nameId, p.arraySize);
    for (const TexturePatch& p : patches->textures)
        list->AddPatch(GfxPatchKind::Texture, uint32_t(p.bufferOffset), p.key, 1);
    for (const BufferPatch& p : patches->buffers)
        list->AddPatch(GfxPatchKind::Buffer, uint32_t(p.bufferOffset), p.nameId, 1);
    // The recorded values, block by block, for calls that bring no sheet.
    list->m_RecordedValues.resize_uninitialized(list->m_PatchBytes);
    // Taken while m_Data still holds what was recorded; ApplyPatchValues later overwrites those
    // bytes in place.
    uint8_t* out = list->m_RecordedValues.data();
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
        for (const Patch& p : list->m_Patches[kind])
        {
            const size_t n = list->PatchBytes(GfxPatchKind(kind), p);
            std::memcpy(out, list->m_Data + p.bufferOffset, n);
            out += n;
        }
    return list;
}

// A refused patch is logged and dropped: it takes no room in the packed values, and its bytes in
// the stream stay as recorded.
void ThreadedDisplayList::AddPatch(GfxPatchKind kind, uint32_t bufferOffset, int32_t nameId, int arraySize)
{
    Patch patch;
    patch.bufferOffset = bufferOffset;
    patch.nameId = nameId;
    // Held to what 16 bits can carry, and never empty: 0 becomes 1 and 70000 becomes 65535.
    patch.arraySize = uint16_t(std::clamp(arraySize, 1, 0xFFFF));
    size_t index = 0;
    patch.builtin = IsBuiltinName(kind, nameId, index);
    const size_t bytes = PatchBytes(kind, patch);
    // The offset is tested first so that the subtraction cannot wrap. With 64 recorded bytes, 16
    // bytes at 48 fit, while at 52 only 12 are left and the patch is refused.
    if (bufferOffset > m_Size || bytes > m_Size - bufferOffset || (bufferOffset % 4) != 0)
    {
        ErrorStringMsg("ThreadedDisplayList: a patch of %zu bytes at %u lies outside the %zu recorded bytes",
                       bytes, bufferOffset, m_Size);
        return;
    }
    m_Patches[int(kind)].push_back(patch);
    m_PatchBytes += bytes;
}

size_t ThreadedDisplayList::GetPatchCount(GfxPatchKind kind) const
{
    return m_Patches[int(kind)].size();
}

// The caller must provide m_PatchBytes bytes at out, as nothing here checks its size.
void ThreadedDisplayList::FillPatchValues(const ShaderPropertySheet* sheet,
                                          const BuiltinShaderParamValues& builtins, uint8_t* out) const
{
    if (sheet == nullptr)
    {
        // An empty list may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (m_PatchBytes != 0)
            std::memcpy(out, m_RecordedValues.data(), m_PatchBytes);
        return;
    }
    for (int k = 0; k < kGfxPatchKindCount; ++k)
    {
        const GfxPatchKind kind = GfxPatchKind(k);
        const size_t element = kGfxPatchElementBytes[k];
        for (const Patch& p : m_Patches[k])
        {
            size_t copied = 0;
            if (kind == GfxPatchKind::Texture)
            {
                const ShaderPropertyTexture* texture = sheet->GetTexture(p.nameId);
                const int32_t lanes[2] = {texture != nullptr ? texture->textureID : 0,
                                          texture != nullptr ? texture->dimension : 0};
                std::memcpy(out, lanes, sizeof(lanes));
                copied = 1;
            }
            else if (kind == GfxPatchKind::Buffer)
            {
                intptr_t handle = 0;
                if (!sheet->GetBuffer(p.nameId, &handle))
                    handle = 0;
                // Widened so that the block is 8 bytes even where pointers have 32 bits.
                const uint64_t wide = uint64_t(handle);
                std::memcpy(out, &wide, sizeof(wide));
                copied = 1;
            }
            else
            {
                size_t available = 0;
                const uint8_t* source = nullptr;
                // The choice was made in AddPatch: a built-in name reads the built-in tables and
                // is not looked up in the sheet.
                if (p.builtin)
                    source = BuiltinValues(kind, p.nameId, builtins, available);
                else
                {
                    int count = 0;
                    source = reinterpret_cast<const uint8_t*>(
                        sheet->GetValue(p.nameId, SheetKind(kind), &count, nullptr));
                    available = source != nullptr ? size_t(std::max(count, 0)) : 0;
                }
                // A patch of 4 vectors whose sheet entry has 2 copies 2 and gets 2 zero vectors
                // below; an entry with 6 gives its first 4. A missing name copies none, so the
                // whole block becomes defaults.
                copied = std::min(available, size_t(p.arraySize));
                if (copied != 0)
                    std::memcpy(out, source, copied * element);
            }
            FillDefaults(kind, out + copied * element, p.arraySize - copied);
            out += PatchBytes(kind, p);
        }
    }
}

bool ThreadedDisplayList::ApplyPatchValues(const void* blocks, size_t size)
{
    // The size is the only check on the blocks, and it comes before any write, so a refused call
    // leaves the stream unchanged.
    if (size != m_PatchBytes)
    {
        ErrorStringMsg("ThreadedDisplayList: a call brought %zu bytes of values for %zu", size, m_PatchBytes);
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(blocks);
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
        for (const Patch& p : m_Patches[kind])
        {
            const size_t n = PatchBytes(GfxPatchKind(kind), p);
            // AddPatch has already bounded the offset and length. The values stay in the stream
            // until the next apply.
            std::memcpy(m_Data + p.bufferOffset, in, n);
            in += n;
        }
    return true;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    FREE_WITH_LABEL(kMemGfxThread, m_Data);
}

void ThreadedDisplayList::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' earlier writes visible before the
    // destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Create used placement new on labelled memory, so the destructor is called by hand and the
    // block freed under the same label. No member may be touched afterwards.
    this->~ThreadedDisplayList();
    FREE_WITH_LABEL(kMemGfxThread, this);
}
