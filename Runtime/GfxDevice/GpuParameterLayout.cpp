#include "Runtime/GfxDevice/GpuParameterLayout.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kGroupEnd = 0xFFFF;
constexpr uint32_t kBuiltinFirst = 0x40000000u;

enum ValueSource : int
{
    kSourceFirstSheet = kParameterSourceFirstSheet,
    kSourceSecondSheet = kParameterSourceSecondSheet,
    kSourceBuiltin = kParameterSourceBuiltin,
    kSourceDefault = kParameterSourceNotFound,
};

enum Group : int
{
    kGroupScalar = 0,
    kGroupVector = 1,
    kGroupMatrix = 2,
};
constexpr int kGroupLanes[3] = {1, 4, 16};
constexpr ShaderPropertyKind kGroupKinds[3] = {ShaderPropertyKind::Float, ShaderPropertyKind::Vector,
                                               ShaderPropertyKind::Matrix};

int32_t NameId(const char* name)
{
    if (name == nullptr || !IsPropertyNameRegistryCreated())
        return kFastPropertyNameUninitialized;
    return FastPropertyNameFromString(name);
}

void RecordUsedName(UsedNameSet* usedNames, int32_t id)
{
    if (usedNames == nullptr || (id != -1 && uint32_t(id) >= kBuiltinFirst))
        return;
    int32_t* at = std::lower_bound(usedNames->begin(), usedNames->end(), id);
    if (at == usedNames->end() || *at != id)
        usedNames->insert(at, id);
}

dynamic_array<ValueParameter>* ValueList(GpuParameterLayout& layout, int constantBufferIndex)
{
    if (constantBufferIndex < 0)
        return &layout.values;
    if (size_t(constantBufferIndex) >= layout.constantBuffers.size())
    {
        ErrorStringMsg("GpuParameterLayout: constant buffer %d does not exist", constantBufferIndex);
        return nullptr;
    }
    return &layout.constantBuffers[constantBufferIndex].values;
}

dynamic_array<StructMember>* MemberList(GpuParameterLayout& layout, int constantBufferIndex, int structIndex)
{
    if (constantBufferIndex < 0 || size_t(constantBufferIndex) >= layout.constantBuffers.size() ||
        structIndex < 0 || size_t(structIndex) >= layout.constantBuffers[constantBufferIndex].structs.size())
    {
        ErrorStringMsg("GpuParameterLayout: struct %d of constant buffer %d does not exist", structIndex,
                       constantBufferIndex);
        return nullptr;
    }
    return &layout.constantBuffers[constantBufferIndex].structs[structIndex].members;
}

// Sorts a value list and answers its three counts.
void SortAndCount(dynamic_array<ValueParameter>& values, int32_t& scalars, int32_t& vectors,
                  int32_t& matrices)
{
    if (values.size() >= 2)
        std::stable_sort(values.begin(), values.end(),
                         [](const ValueParameter& a, const ValueParameter& b)
                         {
                             if (a.rowCount != b.rowCount)
                                 return a.rowCount < b.rowCount;
                             if (a.columnCount != b.columnCount)
                                 return a.columnCount < b.columnCount;
                             return (a.flags & kValueParameterMatrix) < (b.flags & kValueParameterMatrix);
                         });
    size_t i = 0;
    while (i < values.size() && values[i].columnCount == 1 && (values[i].flags & kValueParameterMatrix) == 0)
        ++i;
    scalars = int32_t(i);
    while (i < values.size() && (values[i].flags & kValueParameterMatrix) == 0)
        ++i;
    vectors = int32_t(i) - scalars;
    matrices = int32_t(values.size() - i);
}

int64_t GroupSize(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors)
{
    int64_t size = 4;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const int64_t n = values[i].arraySize;
        const int64_t element = int64_t(i) < scalars ? 4 : int64_t(i) < scalars + vectors ? 16 : 64;
        size += n <= 0 ? element + 4 : element * n + 4;
    }
    return size;
}

// Appends to a values buffer through a cursor: room is made ahead (the layout's size when it is
// known) and grown on demand, so a stale layout cannot write past the buffer; Finish trims it.
class ValuesWriter
{
public:
    ValuesWriter(GpuValuesBuffer& buffer, size_t expected) : m_Buffer(buffer), m_Position(buffer.size())
    {
        Grow(expected);
    }
    size_t Position() const { return m_Position; }
    void Word(uint32_t word) { std::memcpy(Take(4), &word, 4); }
    void Bytes(const void* data, size_t size)
    {
        uint8_t* out = Take(size);
        if (data != nullptr)
            std::memcpy(out, data, size);
        else
            std::memset(out, 0, size);
    }
    template <size_t N>
    void Fixed(const void* data)
    {
        std::memcpy(Take(N), data, N);
    }
    // A value's header word and its single element in one move of the cursor.
    template <size_t N>
    void WordAndFixed(uint32_t word, const void* data)
    {
        uint8_t* out = Take(4 + N);
        std::memcpy(out, &word, 4);
        std::memcpy(out + 4, data, N);
    }
    void PutWord(size_t at, uint32_t word) { std::memcpy(m_Buffer.data() + at, &word, 4); }
    void Finish() { m_Buffer.resize_uninitialized(m_Position); }

private:
    uint8_t* Take(size_t size)
    {
        if (m_Buffer.size() - m_Position < size)
            Grow(size);
        uint8_t* out = m_Buffer.data() + m_Position;
        m_Position += size;
        return out;
    }
    void Grow(size_t size)
    {
        const size_t needed = m_Position + size;
        if (needed > m_Buffer.size())
            m_Buffer.resize_uninitialized(std::max(needed, m_Buffer.size() * 2));
    }

    GpuValuesBuffer& m_Buffer;
    size_t m_Position;
};

struct FoundValue
{
    const uint32_t* lanes = nullptr;
    int position = 0;
    int available = 0;
    int source = kSourceDefault;
};

FoundValue LookUpBuiltin(int32_t nameId, Group group)
{
    FoundValue found;
    const uint32_t bits = uint32_t(nameId) & ~kFastPropertyNameIndexMask;
    const int index = int(uint32_t(nameId) & kFastPropertyNameIndexMask);
    if (!IsGfxDeviceCreated())
        return found;
    const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    if (bits == kFastPropertyNameBuiltinMatrix && group == kGroupMatrix && index < kBuiltinMatrixCount)
    {
        found.lanes = reinterpret_cast<const uint32_t*>(builtins.matrices[index].m_Data);
        found.available = std::min(GetBuiltinMatrixArraySize(index), kBuiltinMatrixCount - index);
    }
    else if (bits == kFastPropertyNameBuiltinVector && group == kGroupVector && index < kBuiltinVectorCount)
    {
        found.lanes = reinterpret_cast<const uint32_t*>(&builtins.vectors[index].x);
        found.available = std::min(GetBuiltinVectorArraySize(index), kBuiltinVectorCount - index);
    }
    else
        return found;
    found.position = index;
    found.source = kSourceBuiltin;
    return found;
}

// Fills found field by field: assembling and returning the record through memory stalls the
// writer's loop on every value.
// The kind is a constant of the caller's group, so the sheet's kind checks fold away.
template <ShaderPropertyKind kind>
bool LookUpSheet(const ShaderPropertySheet* sheet, int source, int32_t nameId, FoundValue& found)
{
    int available = 0, position = 0;
    const uint32_t* lanes = sheet != nullptr ? sheet->GetValue(nameId, kind, &available, &position) : nullptr;
    if (lanes == nullptr)
        return false;
    found.lanes = lanes;
    found.available = available;
    found.position = position;
    found.source = source;
    return true;
}

template <Group group>
void LookUp(const ParameterLookup& lookup, int32_t nameId, FoundValue& found)
{
    constexpr ShaderPropertyKind kind = kGroupKinds[group];
    if (LookUpSheet<kind>(lookup.firstSheet, kSourceFirstSheet, nameId, found) ||
        LookUpSheet<kind>(lookup.secondSheet, kSourceSecondSheet, nameId, found))
        return;
    if (uint32_t(nameId) >= kBuiltinFirst && nameId != -1)
    {
        found = LookUpBuiltin(nameId, group);
        if (found.source == kSourceBuiltin)
            return;
    }
    // Found nowhere: zero, as the lookups answer (the writer zero-fills what is not available).
    found.lanes = nullptr;
    found.available = 0;
    found.position = 0;
    found.source = kSourceDefault;
}

// One group's values (the list is sorted by group): the element size is a constant, so the common
// single value is one fixed-size move together with its header.
template <Group group>
void WriteGroupRange(const dynamic_array<ValueParameter>& values, size_t begin, size_t end,
                     const ParameterLookup& lookup, ValuesWriter& buffer)
{
    constexpr size_t kElementBytes = size_t(kGroupLanes[group]) * 4;
    for (size_t i = begin; i < end; ++i)
    {
        const ValueParameter& p = values[i];
        const uint32_t n = p.arraySize <= 0 ? 1u : uint32_t(std::min(p.arraySize, 0xFFFF));
        FoundValue found;
        LookUp<group>(lookup, p.nameId, found);
        const uint32_t header = (n << 16) | uint32_t(i & 0xFFFF);
        const size_t first = buffer.Position() + 4;
        const uint32_t copied =
            found.lanes != nullptr ? std::min(n, uint32_t(std::max(found.available, 0))) : 0u;
        if (copied == 1 && n == 1)
            buffer.WordAndFixed<kElementBytes>(header, found.lanes);
        else
        {
            buffer.Word(header);
            if (copied != 0)
                buffer.Bytes(found.lanes, copied * kElementBytes);
            if (copied != n)
                buffer.Bytes(nullptr, (n - copied) * kElementBytes);
        }
        if (lookup.patchRecorder != nullptr && found.source != kSourceFirstSheet)
        {
            ValuePatch patch;
            patch.bufferOffset = lookup.patchBase + int32_t(first);
            patch.nameId = p.nameId;
            patch.sourcePosition = found.position;
            patch.availableCount = uint16_t(std::max(found.available, 0));
            patch.arraySize = uint16_t(n);
            lookup.patchRecorder->values[group].push_back(patch);
            lookup.patchRecorder->valueTotals[group] += int32_t(n);
        }
    }
}

Group GroupOf(size_t position, int32_t scalars, int32_t vectors)
{
    if (int64_t(position) < scalars)
        return kGroupScalar;
    return int64_t(position) < int64_t(scalars) + vectors ? kGroupVector : kGroupMatrix;
}

// The values in their groups: [0, scalars) scalars, then vectors, then matrices (counts outside the
// list are clamped to it, as GroupOf answers for each position).
void WriteValueGroup(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors,
                     const ParameterLookup& lookup, ValuesWriter& buffer)
{
    const int64_t size = int64_t(values.size());
    const int64_t scalarEnd = std::clamp<int64_t>(scalars, 0, size);
    const int64_t vectorEnd = std::clamp<int64_t>(int64_t(scalars) + vectors, scalarEnd, size);
    WriteGroupRange<kGroupScalar>(values, 0, size_t(scalarEnd), lookup, buffer);
    WriteGroupRange<kGroupVector>(values, size_t(scalarEnd), size_t(vectorEnd), lookup, buffer);
    WriteGroupRange<kGroupMatrix>(values, size_t(vectorEnd), size_t(size), lookup, buffer);
    buffer.Word(kGroupEnd);
}

void WriteValueGroupFromSheet(const dynamic_array<ValueParameter>& values, int32_t scalars, int32_t vectors,
                              const ShaderPropertySheet& sheet, ValuesWriter& buffer)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const ValueParameter& p = values[i];
        const Group group = GroupOf(i, scalars, vectors);
        int count = 0;
        const uint32_t* lanes = sheet.GetValue(p.nameId, kGroupKinds[group], &count, nullptr);
        if (lanes == nullptr || count <= 0)
            continue;
        const uint32_t n = p.arraySize <= 0 ? 1u : uint32_t(std::min(p.arraySize, 0xFFFF));
        const uint32_t c = std::min(n, uint32_t(count));
        buffer.Word((c << 16) | uint32_t(i & 0xFFFF));
        buffer.Bytes(lanes, c * size_t(kGroupLanes[group]) * 4);
    }
    buffer.Word(kGroupEnd);
}

// A texture taken from the second sheet or a built-in slot is patched when a recording replays.
void RecordTexturePatch(const ParameterLookup& lookup, const TextureParameter& p, int source, int position,
                        size_t bufferPosition)
{
    if (lookup.patchRecorder == nullptr || (source != kSourceSecondSheet && source != kSourceBuiltin))
        return;
    TexturePatch patch;
    patch.bufferOffset = lookup.patchBase + int32_t(bufferPosition);
    patch.key = source == kSourceBuiltin ? int32_t(uint32_t(position) | 0xC0000000u) : p.nameId;
    patch.sourcePosition = position;
    patch.index = p.index;
    patch.samplerIndex = p.samplerIndex;
    lookup.patchRecorder->textures.push_back(patch);
    ++lookup.patchRecorder->textureCount;
}

GfxTextureParam MakeTextureRecord(const TextureParameter& p, TextureID texture)
{
    GfxTextureParam record;
    record.index = p.index;
    record.samplerIndex = p.samplerIndex;
    record.flags = p.multisampled ? 1u : 0u;
    record.textureID = texture;
    return record;
}
} // namespace

void InitGpuParameterLayout(GpuParameterLayout& layout)
{
    layout = GpuParameterLayout();
}

void DestroyGpuParameterLayout(GpuParameterLayout& layout)
{
    layout = GpuParameterLayout();
}

void AddValueParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                       int columnCount, int constantBufferIndex, int structIndex, UsedNameSet* usedNames)
{
    const int32_t id = NameId(name);
    if (structIndex == -1)
    {
        dynamic_array<ValueParameter>* list = ValueList(layout, constantBufferIndex);
        if (list == nullptr)
            return;
        list->push_back(ValueParameter{id, index, arraySize, type, 1, uint8_t(columnCount), 0});
    }
    else
    {
        dynamic_array<StructMember>* members = MemberList(layout, constantBufferIndex, structIndex);
        if (members == nullptr)
            return;
        members->push_back(StructMember{id, index, type, 1, uint8_t(columnCount)});
    }
    RecordUsedName(usedNames, id);
}

void AddMatrixParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                        int rowCount, int columnCount, int constantBufferIndex, int structIndex,
                        uint32_t flags, UsedNameSet* usedNames)
{
    const int32_t id = NameId(name);
    if (structIndex != -1)
    {
        dynamic_array<StructMember>* members = MemberList(layout, constantBufferIndex, structIndex);
        if (members == nullptr)
            return;
        members->push_back(StructMember{id, index, type, uint8_t(rowCount), uint8_t(columnCount)});
        RecordUsedName(usedNames, id);
        return;
    }
    int builtin = -1;
    if (FindBuiltinPerDrawMatrixParam(name, builtin) && builtin >= 0 && builtin < 6)
    {
        BuiltinMatrixSlot& slot = layout.builtinMatrices[builtin];
        slot.index = index;
        slot.rowCount = int16_t(rowCount);
        slot.columnCount = int16_t(columnCount);
        slot.flag = (flags & kValueParameterBuiltinFlag) != 0;
        if (constantBufferIndex >= 0 && size_t(constantBufferIndex) < layout.constantBuffers.size())
        {
            slot.constantBufferNameId = layout.constantBuffers[constantBufferIndex].nameId;
            slot.constantBufferSize = layout.constantBuffers[constantBufferIndex].size;
        }
        if (builtin <= 1)
            return;
    }
    dynamic_array<ValueParameter>* list = ValueList(layout, constantBufferIndex);
    if (list == nullptr)
        return;
    list->push_back(
        ValueParameter{id, index, arraySize, type, uint8_t(rowCount), uint8_t(columnCount), uint8_t(flags)});
    RecordUsedName(usedNames, id);
}

void AddMatrixParameterDefault(GpuParameterLayout& layout, const char* name, int index, int arraySize,
                               int type, int rowCount, int columnCount, int constantBufferIndex,
                               int structIndex, UsedNameSet* usedNames)
{
    AddMatrixParameter(layout, name, index, arraySize, type, rowCount, columnCount, constantBufferIndex,
                       structIndex, kValueParameterMatrix, usedNames);
}

void AddTextureParameter(GpuParameterLayout& layout, const char* name, int index, int samplerIndex,
                         bool multisampled, int dimension, UsedNameSet* usedNames)
{
    const int32_t id = NameId(name);
    layout.textures.push_back(
        TextureParameter{id, index, samplerIndex, uint8_t(multisampled ? 1 : 0), dimension});
    RecordUsedName(usedNames, id);
}

void AddRandomWriteParameter(GpuParameterLayout& layout, const char* name, int index, int third,
                             UsedNameSet* usedNames)
{
    const int32_t id = NameId(name);
    layout.randomWriteTextures.push_back(RandomWriteParameter{id, index, third});
    RecordUsedName(usedNames, id);
}

void AddBufferParameter(GpuParameterLayout& layout, const char* name, int index, UsedNameSet* usedNames,
                        int extra1, int extra2)
{
    const int32_t id = NameId(name);
    layout.buffers.push_back(BufferParameter{id, index, extra1, extra2});
    RecordUsedName(usedNames, id);
}

void FinishParameterLayout(GpuParameterLayout& layout)
{
    SortAndCount(layout.values, layout.scalarCount, layout.vectorCount, layout.matrixCount);
    int64_t size = GroupSize(layout.values, layout.scalarCount, layout.vectorCount);
    for (ConstantBufferLayout& cb : layout.constantBuffers)
    {
        SortAndCount(cb.values, cb.scalarCount, cb.vectorCount, cb.matrixCount);
        size += cb.kind != kConstantBufferOrdinary ? 4 : GroupSize(cb.values, cb.scalarCount, cb.vectorCount);
    }
    size += 16 * int64_t(layout.textures.size()) + 4;
    size += 20 * int64_t(layout.buffers.size());
    size += 8 * int64_t(layout.stageBindings.size()) + 4;
    size += 4;
    layout.valuesSize = int32_t(std::min<int64_t>(size, INT32_MAX));
}

void WriteParameterValues(const GpuParameterLayout& layout, const ParameterLookup& lookup,
                          GpuValuesBuffer& target, bool* outUsedDefaultTexture)
{
    ValuesWriter buffer(target, size_t(std::max(layout.valuesSize, 0)));
    WriteValueGroup(layout.values, layout.scalarCount, layout.vectorCount, lookup, buffer);
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
    {
        if (cb.kind != kConstantBufferOrdinary)
            buffer.Word(kGroupEnd);
        else
            WriteValueGroup(cb.values, cb.scalarCount, cb.vectorCount, lookup, buffer);
    }

    const size_t countAt = buffer.Position();
    buffer.Word(0);
    uint32_t records = 0;
    for (const TextureParameter& p : layout.textures)
    {
        int source = kSourceDefault;
        int position = 0;
        TextureID texture = kNoTextureID;
        if (lookup.resolveTexture != nullptr)
        {
            ResolvedTextureParameter resolved;
            resolved.record = MakeTextureRecord(p, kNoTextureID);
            lookup.resolveTexture(p, lookup, resolved);
            if (resolved.source == kParameterSourceNotFound && outUsedDefaultTexture != nullptr)
                *outUsedDefaultTexture = true;
            RecordTexturePatch(lookup, p, resolved.source, resolved.position, buffer.Position());
            buffer.Bytes(&resolved.record, sizeof(resolved.record));
            ++records;
            continue;
        }
        const ShaderPropertySheet* sheets[2] = {lookup.firstSheet, lookup.secondSheet};
        for (int s = 0; s < 2 && source == kSourceDefault; ++s)
        {
            const ShaderPropertyTexture* found =
                sheets[s] != nullptr ? sheets[s]->GetTexture(p.nameId) : nullptr;
            if (found != nullptr)
            {
                texture = found->textureID;
                position = sheets[s]->Find(p.nameId, ShaderPropertyKind::Texture);
                source = s;
            }
        }
        const uint32_t bits = uint32_t(p.nameId) & ~kFastPropertyNameIndexMask;
        const int builtin = int(uint32_t(p.nameId) & kFastPropertyNameIndexMask);
        if (source == kSourceDefault && p.nameId != -1 && bits == kFastPropertyNameBuiltinTexture &&
            builtin < kBuiltinTextureCount && IsGfxDeviceCreated())
        {
            texture = GetGfxDevice().GetBuiltinParamValues().textures[builtin].textureID;
            position = builtin;
            source = kSourceBuiltin;
        }
        if (source == kSourceDefault && outUsedDefaultTexture != nullptr)
            *outUsedDefaultTexture = true;
        RecordTexturePatch(lookup, p, source, position, buffer.Position());
        const GfxTextureParam record = MakeTextureRecord(p, texture);
        buffer.Bytes(&record, sizeof(record));
        ++records;
    }
    if (records != 0)
        buffer.PutWord(countAt, records);

    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        const BufferParameter& p = layout.buffers[i];
        intptr_t handle = 0;
        const int source = PropertyLookupBuffer(handle, lookup.firstSheet, lookup.secondSheet, p.nameId);
        if (lookup.patchRecorder != nullptr && source != kSourceFirstSheet)
        {
            BufferPatch patch;
            patch.bufferOffset = lookup.patchBase + int32_t(buffer.Position());
            patch.nameId = p.nameId;
            patch.sourcePosition = int32_t(i);
            lookup.patchRecorder->buffers.push_back(patch);
            ++lookup.patchRecorder->bufferCount;
        }
        buffer.Word(uint32_t(i));
        buffer.Word(uint32_t(handle));
    }
    buffer.Word(0xFFFFFFFFu);

    buffer.Word(uint32_t(layout.stageBindings.size()));
    for (const GpuStageBinding& binding : layout.stageBindings)
        buffer.Bytes(binding.words, sizeof(binding.words));
    buffer.Finish();
}

void WriteParameterValuesFromSheet(const GpuParameterLayout& layout, const ShaderPropertySheet& sheet,
                                   GpuValuesBuffer& target)
{
    ValuesWriter buffer(target, 0);
    WriteValueGroupFromSheet(layout.values, layout.scalarCount, layout.vectorCount, sheet, buffer);
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
    {
        if (cb.kind == kConstantBufferStereoGlobals)
            buffer.Word(kGroupEnd);
        else
            WriteValueGroupFromSheet(cb.values, cb.scalarCount, cb.vectorCount, sheet, buffer);
    }
    const size_t countAt = buffer.Position();
    buffer.Word(0);
    uint32_t records = 0;
    for (const TextureParameter& p : layout.textures)
    {
        const ShaderPropertyTexture* found = sheet.GetTexture(p.nameId);
        if (found == nullptr || found->textureID == kNoTextureID ||
            (p.dimension != 1 && found->dimension != p.dimension))
            continue;
        const GfxTextureParam record = MakeTextureRecord(p, found->textureID);
        buffer.Bytes(&record, sizeof(record));
        ++records;
    }
    if (records != 0)
        buffer.PutWord(countAt, records);
    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        intptr_t handle = 0;
        if (!sheet.GetBuffer(layout.buffers[i].nameId, &handle))
            continue;
        buffer.Word(uint32_t(i));
        buffer.Word(uint32_t(handle));
    }
    buffer.Word(0xFFFFFFFFu);
    buffer.Word(0);
    buffer.Finish();
}

namespace
{
bool ReadBlockCount(const GpuValuesBuffer& buffer, size_t position, size_t recordSize, uint32_t& count)
{
    if (position > buffer.size() || buffer.size() - position < 4)
        return false;
    std::memcpy(&count, buffer.data() + position, 4);
    return uint64_t(count) * recordSize <= buffer.size() - position - 4;
}
} // namespace

size_t ApplyTextureBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage)
{
    uint32_t count = 0;
    if (!ReadBlockCount(buffer, position, sizeof(GfxTextureParam), count))
    {
        ErrorStringMsg("ApplyTextureBlock: the texture block at %zu does not fit in the values buffer",
                       position);
        return buffer.size();
    }
    if (count != 0)
    {
        dynamic_array<GfxTextureParam> records(count, kMemTempAlloc);
        std::memcpy(records.data(), buffer.data() + position + 4, count * sizeof(GfxTextureParam));
        device.SetTextures(stage, int(count), records.data());
    }
    return position + 4 + count * sizeof(GfxTextureParam);
}

size_t ApplyStageBindingBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage)
{
    uint32_t count = 0;
    if (!ReadBlockCount(buffer, position, 8, count))
    {
        ErrorStringMsg(
            "ApplyStageBindingBlock: the stage-binding block at %zu does not fit in the values buffer",
            position);
        return buffer.size();
    }
    if (count != 0)
    {
        dynamic_array<GpuStageBinding> entries(count, kMemTempAlloc);
        std::memcpy(static_cast<void*>(entries.data()), buffer.data() + position + 4, count * 8);
        device.SetShaderStageBindings(stage, int(count),
                                      reinterpret_cast<const uint32_t(*)[2]>(entries.data()));
    }
    return position + 4 + count * 8;
}

void ResizeStageParameterBlocks(dynamic_array<StageParameterBlock>& list, size_t count)
{
    list.resize(count);
}

namespace
{
// The constant that stands for a missing value: zeros enough for a matrix.
const uint32_t kZeroValue[16] = {};

void LookUpPublic(PropertyLookupResult& result, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                  int32_t nameId, Group group)
{
    result = PropertyLookupResult();
    result.value = kZeroValue;
    if (nameId == -1)
    {
        result.source = kParameterSourceLiteral;
        return;
    }
    // A built-in vector serves a float lookup with its first component.
    const bool builtinVector = (uint32_t(nameId) & ~kFastPropertyNameIndexMask) == kFastPropertyNameBuiltinVector;
    FoundValue found;
    const ParameterLookup lookup{local, global, nullptr, 0};
    switch (group == kGroupScalar && builtinVector ? kGroupVector : group)
    {
        case kGroupScalar:
            LookUp<kGroupScalar>(lookup, nameId, found);
            break;
        case kGroupVector:
            LookUp<kGroupVector>(lookup, nameId, found);
            break;
        case kGroupMatrix:
            LookUp<kGroupMatrix>(lookup, nameId, found);
            break;
    }
    if (found.source == kSourceDefault || found.lanes == nullptr)
        return;
    result.value = found.lanes;
    result.offset = found.position;
    result.arraySize = found.available;
    result.source = ParameterValueSource(found.source);
}
} // namespace

void PropertyLookupFloat(PropertyLookupResult& result, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupScalar);
}

void PropertyLookupVector(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupVector);
}

void PropertyLookupMatrix(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId)
{
    LookUpPublic(result, local, global, nameId, kGroupMatrix);
}

ParameterValueSource PropertyLookupBuffer(intptr_t& handle, const ShaderPropertySheet* local,
                                          const ShaderPropertySheet* global, int32_t nameId)
{
    handle = 0;
    if (local != nullptr && local->GetBuffer(nameId, &handle))
        return kParameterSourceFirstSheet;
    if (global != nullptr && global->GetBuffer(nameId, &handle))
        return kParameterSourceSecondSheet;
    handle = 0;
    return kParameterSourceNotFound;
}
