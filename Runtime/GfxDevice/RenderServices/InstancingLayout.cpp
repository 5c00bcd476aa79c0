/*
 * Turns the constant-buffer descriptions of a pass's stage programs into one InstancingLayout and
 * keeps the device-wide instancing flags and buffer limit that steer this. The flags come from a
 * capability callback and are read when a layout is reset, so they must be set before layouts are
 * built. A build collects the members of the instancing buffers into a sorted property list,
 * derives contiguous groups, the last property per buffer and the instance count from that order,
 * and then adds the plain values for the property-block check. Two memory pools for intermediate
 * renderers are also created and freed here.
 */
#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Zero until InitInstancingCapabilities or the test setter runs, which reads as instancing not
// supported.
uint32_t g_InstancingFlags = 0;
// In bytes; RuntimeInstanceCount divides it by a property's stride to get the instance count.
uint32_t g_MaxInstancingBufferSize = 0;

// Both mode bits of the draw key, so that they can be cleared together before one is set.
constexpr uint32_t kDrawKeyInstancingBits = (1u << 25) | (1u << 26);

// The row position is the builtinIndex stored in properties and the bit number in the layout's
// masks, so the order must match the InstancingBuiltin enum. A group covers its first row and the
// rows right after it: length 3 on row 3 means rows 3, 4 and 5.
const InstancingBuiltinInfo kBuiltins[kInstancingBuiltinCount] = {
    {"durez_LODFade", "durez_LODFadeArray", "float2", 0},
    {"durez_SpriteFlipArray", "durez_SpriteFlipArray", "float2", 2},
    {"durez_SpriteRendererColorArray", "durez_SpriteRendererColorArray", "float4", 0},
    {"durez_SHAr", "durez_SHArArray", "float4", 3},
    {"durez_SHAg", "durez_SHAgArray", "float4", 0},
    {"durez_SHAb", "durez_SHAbArray", "float4", 0},
    {"durez_SHBr", "durez_SHBrArray", "float4", 4},
    {"durez_SHBg", "durez_SHBgArray", "float4", 0},
    {"durez_SHBb", "durez_SHBbArray", "float4", 0},
    {"durez_SHC", "durez_SHCArray", "float4", 0},
    {"durez_ProbesOcclusion", "durez_ProbesOcclusionArray", "float4", 0},
    {"durez_LightmapST", "durez_LightmapSTArray", "float4", 2},
    {"durez_DynamicLightmapST", "durez_DynamicLightmapSTArray", "float4", 0},
    {"durez_ObjectToWorldArray", "durez_ObjectToWorldArray", "float4x4", 2},
    {"durez_WorldToObjectArray", "durez_WorldToObjectArray", "float4x4", 0},
};

// Name IDs of the built-in table, resolved when a layout is built (the registry may be made anew).
struct BuiltinNames
{
    // Compared with the member names found in shader data; the plain name at the same index is
    // what the property then stores.
    int32_t arrayNames[kInstancingBuiltinCount];
    int32_t plainNames[kInstancingBuiltinCount];
};

BuiltinNames ResolveBuiltinNames()
{
    BuiltinNames names;
    for (int i = 0; i < kInstancingBuiltinCount; ++i)
    {
        names.arrayNames[i] = FastPropertyNameFromString(kBuiltins[i].arrayName);
        names.plainNames[i] = FastPropertyNameFromString(kBuiltins[i].plainName);
    }
    return names;
}

// Turns an unknown name into an empty string, so the result can go straight to a %s in the
// warnings.
const char* NameText(int32_t nameId)
{
    const char* text = FastPropertyNameGetName(FastPropertyName{nameId});
    return text != nullptr ? text : "";
}

// False for a type that cannot be instanced; *kind is then left unwritten, so callers must test
// the result first.
bool KindFromType(int type, InstancedDataKind* kind)
{
    switch (type)
    {
        case 0:
            *kind = InstancedDataKind::Float32;
            return true;
        case 1:
        case 5:
            *kind = InstancedDataKind::Int32;
            return true;
        case 3:
            *kind = InstancedDataKind::Float16;
            return true;
        default:
            return false;
    }
}

// One struct member as read from shader data. Stride and offset are 64-bit so that values too
// large for the 16-bit record are still seen as such by the range check.
struct MemberDesc
{
    int32_t nameId;
    uint8_t bufferIndex;
    int type;
    int rows;
    int columns;
    int64_t stride;
    int64_t offset;
};

// Null when the member is dropped: an unsupported type, the same member seen in another stage, or a
// shape, offset or stride the record cannot hold.
InstancedProperty* InsertInstancedProperty(InstancingLayout& layout, const BuiltinNames& names,
                                           const MemberDesc& m, const char* bufferName)
{
    // At most 16 components, a 4x4 matrix, fit one property; larger or empty shapes are dropped
    // without a warning.
    const int components = m.rows * m.columns;
    if (m.rows < 1 || m.columns < 1 || components > 16)
        return nullptr;
    // Must come before the casts to uint16_t below: an offset of 65536 would otherwise be stored
    // as 0 and alias the buffer's first value.
    if (m.offset < 0 || m.offset > 0xFFFF || m.stride < 0 || m.stride > 0xFFFF)
    {
        WarningStringMsg("Instancing: Ignore property '%s' in CB '%s': its offset or stride does not fit.",
                         NameText(m.nameId), bufferName);
        return nullptr;
    }
    dynamic_array<InstancedProperty>& properties = layout.properties;
    // Finds the first entry not ordered before the new one, which keeps the list sorted by buffer
    // and then offset. The group search and the last-property search both depend on this order.
    auto position = std::find_if(properties.begin(), properties.end(),
                                 [&](const InstancedProperty& p) {
                                     return p.bufferIndex > m.bufferIndex ||
                                            (p.bufferIndex == m.bufferIndex && p.offset >= m.offset);
                                 });
    InstancedProperty entry;
    entry.nameId = m.nameId;
    for (int i = 0; i < kInstancingBuiltinCount; ++i)
        if (names.arrayNames[i] == m.nameId && m.nameId >= 0)
        {
            // A built-in is declared under its array name but stored under its plain name. The row
            // index is kept as well, so it can be recognised without comparing names. Negative
            // name IDs never match a row.
            entry.nameId = names.plainNames[i];
            entry.builtinIndex = uint8_t(i);
            break;
        }
    // The same buffer and offset means the member was already recorded, typically by another stage
    // that declares the same buffer. Returning null also keeps its usage from being recorded
    // twice.
    if (position != properties.end() && position->bufferIndex == m.bufferIndex &&
        position->offset == m.offset)
        return nullptr;
    InstancedDataKind kind;
    if (!KindFromType(m.type, &kind))
        return nullptr;
    // Two or more rows make a matrix, 1x1 a scalar and a single row of several columns a vector; a
    // 4x1 member therefore counts as a matrix.
    const InstancedShape shape = m.rows >= 2      ? InstancedShape::Matrix
                                 : m.columns == 1 ? InstancedShape::Scalar
                                                  : InstancedShape::Vector;
    entry.bufferIndex = m.bufferIndex;
    // Packs kind and shape as Kind() and Shape() unpack them: a Float16 vector is 1 | (1 << 4) =
    // 0x11.
    entry.format = uint8_t(uint8_t(kind) | (uint8_t(shape) << 4));
    entry.componentCount = uint8_t(components);
    entry.offset = uint16_t(m.offset);
    // A missing stride means tightly packed values: 4 x 4 = 16 bytes for a Float32 vector of four,
    // 8 for Float16. The stored stride is thus never 0, which RuntimeInstanceCount needs for its
    // division. ElementSize() reads the format, so the format must be set first.
    entry.stride = m.stride != 0 ? uint16_t(m.stride) : uint16_t(entry.ElementSize() * uint32_t(components));
    // The pointer goes into the array and holds until the next insertion; the caller uses it at
    // once.
    return properties.insert(position, entry);
}

// Built-ins go into the mask and other properties into the usage list, so a property block is
// checked against the latter. A null entry is a dropped member and records nothing.
void RecordInstancedProperty(InstancingLayout& layout, const InstancedProperty* entry)
{
    if (entry == nullptr)
        return;
    if (entry->builtinIndex != kNotBuiltinInstanced)
        layout.builtinMask |= 1u << entry->builtinIndex;
    else
        layout.propertyUsage.push_back({entry->nameId, InstancedUsage(entry->Shape())});
}

// Sets a group's bit when its built-ins lie back to back in one buffer with equal kind and stride,
// so that they can be filled as one block. For example, SHAr, SHAg and SHAb as Float32 vectors of
// four at offsets 0, 16 and 32 set bit 3.
void FindContiguousBuiltinGroups(InstancingLayout& layout)
{
    const dynamic_array<InstancedProperty>& properties = layout.properties;
    size_t i = 0;
    while (i < properties.size())
    {
        const InstancedProperty& first = properties[i];
        const int group =
            first.builtinIndex != kNotBuiltinInstanced ? kBuiltins[first.builtinIndex].groupLength : 0;
        // Either no group starts here, or too few properties are left for a full one; the size
        // test also keeps the loop below inside the array.
        if (group == 0 || properties.size() - i < size_t(group))
        {
            ++i;
            continue;
        }
        bool contiguous = true;
        for (int k = 1; k < group && contiguous; ++k)
        {
            const InstancedProperty& previous = properties[i + size_t(k) - 1];
            const InstancedProperty& next = properties[i + size_t(k)];
            // The list is sorted by offset, so a group's members must be direct neighbours; a gap,
            // a foreign property between them or a different order breaks the group.
            contiguous = next.builtinIndex == first.builtinIndex + k &&
                         next.bufferIndex == previous.bufferIndex && next.Kind() == previous.Kind() &&
                         next.stride == previous.stride && next.offset == previous.End();
        }
        if (contiguous)
        {
            // The group is named by the bit of its first built-in alone.
            layout.contiguousGroupMask |= 1u << first.builtinIndex;
            i += size_t(group);
        }
        else
            ++i;
    }
}

// Needs the final sorted property list, because the stored indices would shift with a later
// insertion.
void FindLastPropertyPerBuffer(InstancingLayout& layout)
{
    // -1 for a buffer all of whose members were dropped.
    layout.lastPropertyIndex.resize(layout.buffers.size(), -1);
    const dynamic_array<InstancedProperty>& properties = layout.properties;
    for (size_t i = 0; i < properties.size(); ++i)
    {
        int32_t& last = layout.lastPropertyIndex[properties[i].bufferIndex];
        // For i = 0 the entry is still -1, so the test stops before it reads properties[i - 1].
        if (last < 0 || properties[i].bufferIndex != properties[i - 1].bufferIndex)
            last = int32_t(i);
        else if (properties[i].End() > properties[size_t(last)].End())
            last = int32_t(i);
    }
}

// The instances the buffer limit allows. A buffer whose last property starts at or past the limit
// has no room for one instance: the pass is not instanced, with one warning naming the buffer.
uint32_t RuntimeInstanceCount(const InstancingLayout& layout)
{
    // Starts at the largest value so that the first buffer's count replaces it; the tightest
    // buffer then decides for the pass.
    uint32_t count = kNoInstancingBuffer;
    for (size_t b = 0; b < layout.buffers.size(); ++b)
    {
        if (layout.lastPropertyIndex[b] < 0)
            continue;
        const InstancedProperty& last = layout.properties[size_t(layout.lastPropertyIndex[b])];
        // Also guards the unsigned subtraction below, which would wrap to a huge count for an
        // offset past the limit.
        if (last.offset >= g_MaxInstancingBufferSize)
        {
            WarningStringMsg("Instancing: CB '%s' has no room for one instance within %u bytes; the pass is "
                             "not instanced.",
                             NameText(layout.buffers[b].name), g_MaxInstancingBufferSize);
            return 0;
        }
        // With a limit of 65536, an offset of 64 and a stride of 128 this gives 65472 / 128 = 511
        // instances. A remainder smaller than one stride gives 0, which also makes the pass not
        // instanced.
        count = std::min(count, (g_MaxInstancingBufferSize - last.offset) / last.stride);
    }
    return count;
}

// Records the loose values and those of ordinary constant buffers. These are shared by a whole
// draw, so a property block that sets one cannot be batched.
void AddPlainUsages(InstancingLayout& layout, const GpuParameterLayout& program)
{
    for (const ValueParameter& value : program.values)
        layout.propertyUsage.push_back({value.nameId, InstancedUsage::Plain});
    for (const ConstantBufferLayout& cb : program.constantBuffers)
        if (cb.kind != kConstantBufferInstancing)
            for (const ValueParameter& value : cb.values)
                layout.propertyUsage.push_back({value.nameId, InstancedUsage::Plain});
}

// Stages that declare a buffer with the same name and size share one index, which is what lets the
// duplicate test in InsertInstancedProperty work across stages.
int FindBuffer(InstancingLayout& layout, const ConstantBufferLayout& cb)
{
    for (size_t i = 0; i < layout.buffers.size(); ++i)
        if (layout.buffers[i].name == cb.nameId && layout.buffers[i].size == cb.size)
            return int(i);
    // Indices are stored in a uint8_t, so 255 is the last one usable.
    if (layout.buffers.size() > 255)
        return -1;
    layout.buffers.push_back(CBBinding{cb.nameId, cb.size});
    return int(layout.buffers.size() - 1);
}

void AddInstancingBuffer(InstancingLayout& layout, const BuiltinNames& names, const ConstantBufferLayout& cb)
{
    const char* bufferName = NameText(cb.nameId);
    // Loose values have no per-instance stride, so the whole buffer is skipped, including any
    // structs in it.
    if (!cb.values.empty())
    {
        WarningStringMsg("Instancing: CB '%s' has non-struct arrays. Ignoring.", bufferName);
        return;
    }
    if (cb.structs.empty())
        return;
    // Run-time sizing holds for the layout as a whole: one buffer that is not a single struct
    // array of the placeholder size 2 turns it off, and the declared array sizes then count for
    // the pass.
    if (layout.runtimeArraySize && !(cb.structs.size() == 1 && cb.structs[0].arraySize == 2))
        layout.runtimeArraySize = false;
    const int bufferIndex = FindBuffer(layout, cb);
    if (bufferIndex < 0)
    {
        WarningStringMsg("Instancing: Ignore CB '%s': a pass has at most 256 instancing buffers.",
                         bufferName);
        return;
    }
    for (const StructParameter& s : cb.structs)
    {
        if (s.arraySize < 1)
        {
            WarningStringMsg("Instancing: Ignore non-array property '%s' declared in CB '%s'.",
                             NameText(s.nameId), bufferName);
            continue;
        }
        // The smallest array limits the draw: sizes 500 and 250 give 250. This also replaces the
        // kNoInstancingBuffer marker, even if the members are dropped later.
        layout.maxInstanceCount = std::min(layout.maxInstanceCount, uint32_t(s.arraySize));
        for (const StructMember& member : s.members)
        {
            // The offset is that of instance 0 from the start of the buffer: an array at 64 with a
            // member at 16 gives 80, and instance i lies at 80 + i * stride. The sum is made in 64
            // bits so that it cannot wrap before the range check.
            const MemberDesc m{member.nameId,
                               uint8_t(bufferIndex),
                               member.type,
                               member.rowCount,
                               member.columnCount,
                               s.stride,
                               int64_t(s.baseOffset) + member.offset};
            RecordInstancedProperty(layout, InsertInstancedProperty(layout, names, m, bufferName));
        }
    }
}
} // namespace

// Flags are added step by step, so an early return leaves the device with those decided so far:
// none without instancing, or plain support with declared array sizes.
void InitInstancingCapabilities()
{
    g_InstancingFlags = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing)
        return;
    g_InstancingFlags = kInstancingSupported;
    g_MaxInstancingBufferSize = std::min(caps.maxConstantBufferSize, kInstancingBufferSizeLimit);
    // Without a known buffer limit no count can be derived from it, so run-time sizing stays off.
    if (g_MaxInstancingBufferSize == 0)
        return;
    // Without a device, -1 falls into the default case and leaves run-time sizing off.
    const int renderer = IsGfxDeviceCreated() ? int(GetGfxDevice().GetRenderer()) : -1;
    switch (renderer)
    {
        case 2:
        case 11:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 21:
        case 22:
        case 23:
            g_InstancingFlags |= kInstancingRuntimeArraySize;
            break;
        default:
            return;
    }
    // The exact and rounded renderers are disjoint subsets of the cases above, so either flag
    // comes together with run-time sizing.
    if (renderer == 16 || renderer == 21 || renderer == 22)
        g_InstancingFlags |= kInstancingExactSizes;
    if (renderer == 11 || renderer == 17)
        g_InstancingFlags |= kInstancingRoundedSizes;
}

void RegisterInstancingCapabilitiesCallback()
{
    GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].RegisterWith(&InitInstancingCapabilities);
}

// Must pass the same function pointer that was registered.
void UnregisterInstancingCapabilitiesCallback()
{
    GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].UnregisterWith(&InitInstancingCapabilities);
}

namespace
{
// The device's start-up registers the instancing decisions right before it announces the
// capabilities, and its shutdown takes them back.
[[maybe_unused]] const bool g_CapabilityHooksInstalled = []
{
    // Runs during static initialisation; the constant exists to trigger this call.
    SetCapabilityServiceHooks(&RegisterInstancingCapabilitiesCallback,
                              &UnregisterInstancingCapabilitiesCallback);
    return true;
}();
} // namespace

uint32_t GetInstancingFlags()
{
    return g_InstancingFlags;
}

uint32_t GetMaxInstancingBufferSize()
{
    return g_MaxInstancingBufferSize;
}

bool IsInstancingSupported()
{
    return (g_InstancingFlags & kInstancingSupported) != 0;
}

// Rounding applies to run-time sized arrays, so the rounding flag alone does not count.
bool IsInstancingArraySizeRounded()
{
    const uint32_t both = kInstancingRuntimeArraySize | kInstancingRoundedSizes;
    return (g_InstancingFlags & both) == both;
}

// Layouts built earlier keep what they derived from the old values; rebuild them after a change.
void SetInstancingCapabilitiesForTests(uint32_t flags, uint32_t maxBufferSize)
{
    g_InstancingFlags = flags;
    g_MaxInstancingBufferSize = maxBufferSize;
}

// Clears the old mode first, so switching from Procedural to Instanced cannot leave both bits set.
// None leaves both clear, and the key's other bits are untouched.
void SetDrawInstancingMode(uint32_t& drawKey, DrawInstancingMode mode)
{
    drawKey &= ~kDrawKeyInstancingBits;
    if (mode == DrawInstancingMode::Instanced)
        drawKey |= 1u << 25;
    else if (mode == DrawInstancingMode::Procedural)
        drawKey |= 1u << 26;
}

const InstancingBuiltinInfo& GetInstancingBuiltinInfo(int builtinIndex)
{
    // An index outside the table is clamped to its ends: kNotBuiltinInstanced (255) answers the
    // last row, so callers must test for it themselves.
    return kBuiltins[std::clamp(builtinIndex, 0, kInstancingBuiltinCount - 1)];
}

InstancingLayout::InstancingLayout()
    : propertyUsage(kMemShader), buffers(kMemShader), lastPropertyIndex(kMemShader), properties(kMemShader)
{
    ResetInstancingLayout(*this);
}

void InitInstancingLayout(InstancingLayout& layout)
{
    ResetInstancingLayout(layout);
}

// Returns the layout to the state in which no instancing buffer has been seen. Run-time sizing
// starts from the device flag and can only be turned off while buffers are added.
void ResetInstancingLayout(InstancingLayout& layout)
{
    layout.runtimeArraySize = (g_InstancingFlags & kInstancingRuntimeArraySize) != 0;
    layout.maxInstanceCount = kNoInstancingBuffer;
    layout.builtinMask = 0;
    // A build resets the layout too, so the owner has to set the shared sheet again after
    // building.
    layout.sharedProperties = nullptr;
    layout.propertyUsage.resize(0);
    layout.buffers.clear();
    layout.lastPropertyIndex.clear();
    layout.properties.clear();
    layout.contiguousGroupMask = 0;
}

// Instancing buffers of the stages are merged first, and the derived data follows in order of
// dependence: groups and last properties need the full list, and the run-time count needs the last
// properties. The early returns leave the usage list unsorted or empty, and such a layout is not
// instanced.
void BuildInstancingLayout(InstancingLayout& layout, const GpuParameterLayout* const* programs,
                           int programCount)
{
    ResetInstancingLayout(layout);
    const BuiltinNames names = ResolveBuiltinNames();
    for (int p = 0; p < programCount; ++p)
        if (programs[p] != nullptr)
            for (const ConstantBufferLayout& cb : programs[p]->constantBuffers)
                if (cb.kind == kConstantBufferInstancing)
                    AddInstancingBuffer(layout, names, cb);
    if (layout.maxInstanceCount == kNoInstancingBuffer)
        return;
    if (layout.properties.empty())
    {
        // Every member was dropped: nothing to instance.
        layout.maxInstanceCount = 0;
        return;
    }
    if (layout.builtinMask != 0)
        FindContiguousBuiltinGroups(layout);
    FindLastPropertyPerBuffer(layout);
    // Replaces the placeholder size 2 by the count that the buffer limit allows.
    if (layout.runtimeArraySize)
        layout.maxInstanceCount = RuntimeInstanceCount(layout);
    // Has to follow the instanced entries: when a name is both instanced and plain, the stable
    // sort keeps the instanced entry first and the removal of duplicates drops the plain one. Name
    // 7 as Vector and then as Plain stays Vector.
    for (int p = 0; p < programCount; ++p)
        if (programs[p] != nullptr)
            AddPlainUsages(layout, *programs[p]);
    dynamic_array<InstancedPropertyUsage>& usage = layout.propertyUsage;
    std::stable_sort(usage.begin(), usage.end(),
                     [](const InstancedPropertyUsage& a, const InstancedPropertyUsage& b)
                     { return a.nameId < b.nameId; });
    auto end = std::unique(usage.begin(), usage.end(),
                           [](const InstancedPropertyUsage& a, const InstancedPropertyUsage& b)
                           { return a.nameId == b.nameId; });
    usage.resize(size_t(end - usage.begin()));
}

// A binary search, which relies on the sorting at the end of BuildInstancingLayout. The pointer
// goes into the layout and is invalid after a rebuild or reset.
const InstancedPropertyUsage* FindPropertyUsage(const InstancingLayout& layout, int32_t nameId)
{
    const auto& usage = layout.propertyUsage;
    auto it = std::lower_bound(usage.begin(), usage.end(), nameId,
                               [](const InstancedPropertyUsage& u, int32_t id) { return u.nameId < id; });
    return it != usage.end() && it->nameId == nameId ? &*it : nullptr;
}

bool IsPropertyBlockInstanceable(const InstancingLayout& layout, const ShaderPropertySheet& sheet)
{
    for (size_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        int32_t nameId;
        ShaderPropertyKind kind;
        int count;
        sheet.GetPropertyAt(i, &nameId, &kind, &count);
        if (kind != ShaderPropertyKind::Float && kind != ShaderPropertyKind::Vector &&
            kind != ShaderPropertyKind::Matrix)
            return false;
        // An instance has room for one value per property, so arrays cannot be batched.
        if (count != 1)
            return false;
        const InstancedPropertyUsage* usage = FindPropertyUsage(layout, nameId);
        // The name is not in the usage list, so it does not stand in the way of batching.
        if (usage == nullptr)
            continue;
        // The cast comparison relies on InstancedUsage and ShaderPropertyKind numbering scalar,
        // vector and matrix alike; keep the two enums in step.
        if (usage->usage == InstancedUsage::Plain || int(usage->usage) != int(kind))
            return false;
    }
    return true;
}

void BuildInstancingLayoutForPass(InstancingLayout& layout,
                                  const GpuParameterLayout* const (&stages)[kInstancingPassStageCount])
{
    BuildInstancingLayout(layout, stages, kInstancingPassStageCount);
}

namespace
{
MemoryPool* g_InstancedMeshPool = nullptr;
MemoryPool* g_IndirectMeshPool = nullptr;
// Bubbles of 64 blocks (whole pages).
constexpr size_t kIntermediateRendererBlocksPerBubble = 64;
} // namespace

// Testing one pool is enough, since both are created and destroyed together.
void CreateIntermediateRendererPools(size_t blockSize)
{
    if (g_InstancedMeshPool != nullptr)
        return;
    const size_t block = std::max(blockSize, kMemoryPoolMinBlockSize);
    // Rounds 64 blocks up to a multiple of the bubble granularity: blocks of 256 bytes need 16384
    // bytes before rounding, and an exact multiple stays as it is.
    const size_t bubble = (block * kIntermediateRendererBlocksPerBubble + kMemoryPoolBubbleGranularity - 1) /
                          kMemoryPoolBubbleGranularity * kMemoryPoolBubbleGranularity;
    g_InstancedMeshPool = NEW_WITH_LABEL(MemoryPool, kMemPoolAlloc)(
        kMemPoolAlloc, "InstancedMeshIntermediateRenderer", block, bubble, 16);
    g_IndirectMeshPool = NEW_WITH_LABEL(MemoryPool, kMemPoolAlloc)(
        kMemPoolAlloc, "IndirectMeshIntermediateRenderer", block, bubble, 16);
}

// Clearing the pointers makes a second call harmless and lets the pools be created again. Blocks
// taken from a pool must no longer be in use.
void DestroyIntermediateRendererPools()
{
    for (MemoryPool** pool : {&g_InstancedMeshPool, &g_IndirectMeshPool})
        if (*pool != nullptr)
        {
            DeleteWithLabel(*pool, kMemPoolAlloc);
            *pool = nullptr;
        }
}

MemoryPool* GetInstancedMeshIntermediateRendererPool()
{
    return g_InstancedMeshPool;
}

MemoryPool* GetIndirectMeshIntermediateRendererPool()
{
    return g_IndirectMeshPool;
}
