/*
 * Writes the per-instance shader values of one batch into instancing buffer blocks, at each
 * property's offset and stride, converted to float, half or int. Both packers share one walk,
 * which merges built-in groups, checks type and room, then asks a sources object for the values.
 * The API sources read what was supplied with the draw call; the render-loop sources find render
 * nodes through indices in a flat array of units. Properties a built-in source declines are looked
 * up in property sheets. DrawAPIArgs holds a counted sheet reference, so its init, copy and
 * destroy calls must balance, and the unit layout must be set before render-loop packing.
 */
#include "Runtime/GfxDevice/RenderServices/InstancePacking.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Array properties in a block serve at most this many instances.
constexpr int kMaxBlockArrayLength = 1023;
// As long as the widest value the walk accepts, 32 floats for a merged matrix pair, because Fill
// reads t.components floats from whatever pointer a source returns.
const float kZeros[32] = {};
const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Never returns null, since the result goes straight into a %s of the warnings.
const char* NameText(int32_t nameId)
{
    const char* text = FastPropertyNameGetName(FastPropertyName{nameId});
    return text != nullptr ? text : "";
}

ShaderPropertyKind SheetKind(InstancedShape shape)
{
    return shape == InstancedShape::Matrix   ? ShaderPropertyKind::Matrix
           : shape == InstancedShape::Vector ? ShaderPropertyKind::Vector
                                             : ShaderPropertyKind::Float;
}

// Accepted component counts for each storage type. 32 is the merged matrix pair and exists for
// Float32 alone; the walk gives Float16 with 32 a warning of its own.
bool IsHandled(InstancedDataKind kind, uint32_t c)
{
    switch (kind)
    {
        case InstancedDataKind::Float32:
            return c <= 4 || c == 6 || c == 8 || c == 12 || c == 16 || c == 32;
        case InstancedDataKind::Float16:
            return c <= 4 || c == 6 || c == 8 || c == 12 || c == 16;
        case InstancedDataKind::Int32:
            return c <= 4;
    }
    return false;
}

// One property (or merged group) of one batch: where instance k's value goes and how it is stored.
struct Target
{
    // Points at the value of the target's first instance. The walk leaves it null until the block
    // has been checked, and the fill functions advance it when a batch is split into parts.
    uint8_t* base;
    // Bytes from one instance's value to the next, which may exceed the value's own size; the
    // bytes between are left untouched.
    uint32_t stride;
    uint32_t components;
    InstancedDataKind kind;
};

// The float-to-half conversion through the engine's table, inline for the packing loops.
inline uint16_t ToHalf(const HalfFloatTableEntry* table, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x007FFFFFu;
    // The table is indexed by the float's 8 exponent bits alone; the sign is carried separately
    // and put back at the end.
    const HalfFloatTableEntry entry = table[exponent];
    // An infinity has mantissa 0 and takes the normal path. For a NaN the 0x100 bit keeps the
    // half's mantissa nonzero, so that shifting the payload right cannot turn it into an infinity.
    if (exponent == 0xFF && mantissa != 0) // NaN stays NaN
        return uint16_t(sign | (entry.base >> 1) | (mantissa >> (entry.shift + 1)) | 0x100u);
    // Base and shifted mantissa carry one bit more than the half keeps. Adding 1 before dropping
    // it rounds to nearest, ties away from zero: a kept pattern of 5 with the extra bit set is 11,
    // and (11 + 1) >> 1 gives 6. A carry out of the mantissa runs into the exponent, which is the
    // next larger half.
    return uint16_t(sign | (((uint32_t(entry.base) | (mantissa >> entry.shift)) + 1u) >> 1));
}

// Writes count values for one instance. The storage type is a template argument so that the choice
// is made once per property and not once per value, and memcpy is used because the destination
// need not be aligned.
template <InstancedDataKind Kind>
inline void Store(uint8_t* destination, const float* source, uint32_t count)
{
    if constexpr (Kind == InstancedDataKind::Float32)
        std::memcpy(destination, source, size_t(count) * 4);
    else if constexpr (Kind == InstancedDataKind::Float16)
    {
        const HalfFloatTableEntry* table = GetHalfFloatTable();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t half = ToHalf(table, source[i]);
            std::memcpy(destination + i * 2, &half, 2);
        }
    }
    else
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t value = InstanceFloatToInt(source[i]);
            std::memcpy(destination + i * 4, &value, 4);
        }
}

template <InstancedDataKind Kind, class Source>
void FillWith(const Target& t, uint32_t instanceCount, Source source)
{
    uint8_t* destination = t.base;
    // Each value is stored before source is called for the next k, so a source may return the same
    // scratch buffer every time. Reordering or batching the calls would break such sources.
    for (uint32_t k = 0; k < instanceCount; ++k, destination += t.stride)
        Store<Kind>(destination, source(k), t.components);
}

// source(k) gives the floats of instance k (at least t.components of them).
template <class Source>
void Fill(const Target& t, uint32_t instanceCount, Source source)
{
    // Turns the runtime storage type into the template argument of FillWith.
    switch (t.kind)
    {
        case InstancedDataKind::Float32:
            if (t.components == 4)
            {
                // The common vector case: a fixed 16-byte copy.
                uint8_t* destination = t.base;
                for (uint32_t k = 0; k < instanceCount; ++k, destination += t.stride)
                    std::memcpy(destination, source(k), 16);
                return;
            }
            FillWith<InstancedDataKind::Float32>(t, instanceCount, source);
            return;
        case InstancedDataKind::Float16:
            FillWith<InstancedDataKind::Float16>(t, instanceCount, source);
            return;
        case InstancedDataKind::Int32:
            FillWith<InstancedDataKind::Int32>(t, instanceCount, source);
            return;
    }
}

// A sheet element padded to the component count: elements shorter than the property (never in a
// valid layout) read as zero beyond their lanes.
struct Element
{
    const float* lanes;
    int laneCount;
};

// Returns e.lanes itself when it is long enough, otherwise a zero-extended copy in scratch. With 4
// lanes and 6 components, the copy holds the 4 lanes and then zeros. The result may point into
// scratch, so the caller must keep scratch alive and use the value before the next call.
const float* Padded(const Element& e, uint32_t components, float (&scratch)[16])
{
    if (e.lanes == nullptr)
        return kZeros;
    if (uint32_t(e.laneCount) >= components)
        return e.lanes;
    std::memset(scratch, 0, sizeof(scratch));
    std::memcpy(scratch, e.lanes, size_t(e.laneCount) * 4);
    return scratch;
}

// Instance k takes element start + k of the draw's own property array. Instances past the end of
// that array all get one fallback value: the first element of the shared sheet, or else ones for
// probe occlusion and zeros for other properties.
void FillOwnValues(const Target& t, const InstancedProperty& p, uint32_t start, uint32_t instanceCount,
                   const ShaderPropertySheet* shared, const DrawAPIArgs& args)
{
    const ShaderPropertyKind kind = SheetKind(p.Shape());
    const int lanes = kShaderPropertyLanes[int(kind)];
    int blockCount = 0;
    const uint32_t* blockLanes = args.properties != nullptr
                                     ? args.properties->GetValue(p.nameId, kind, &blockCount, nullptr)
                                     : nullptr;
    if (blockLanes == nullptr)
        blockCount = 0;
    blockCount = std::min(blockCount, kMaxBlockArrayLength);
    // The value of the instances the block does not serve.
    int sharedCount = 0;
    const uint32_t* sharedLanes =
        shared != nullptr ? shared->GetValue(p.nameId, kind, &sharedCount, nullptr) : nullptr;
    float scratch[16];
    const float* fallback =
        sharedLanes != nullptr
            ? Padded({reinterpret_cast<const float*>(sharedLanes), lanes}, t.components, scratch)
        : p.builtinIndex == kInstancingProbesOcclusion ? kOnes
                                                       : kZeros;
    // The comparison comes first because blockCount - start is unsigned and would wrap for a start
    // past the end. With 1023 elements, start 1020 and 10 instances, 3 are served from the block
    // and 7 get the fallback; with start 1023 none are served.
    const uint32_t served =
        start < uint32_t(blockCount) ? std::min(instanceCount, uint32_t(blockCount) - start) : 0;
    if (served > 0)
    {
        // Sheet values are stored as 32-bit words, so the offset counts lanes: element 5 of a
        // 4-lane vector array begins at word 20.
        const float* first = reinterpret_cast<const float*>(blockLanes) + size_t(start) * size_t(lanes);
        Target head = t;
        float elementScratch[16];
        Fill(head, served,
             [&](uint32_t k) {
                 return Padded({first + size_t(k) * size_t(lanes), lanes}, t.components, elementScratch);
             });
    }
    if (served < instanceCount)
    {
        Target tail = t;
        // Continues right after the served instances, so that head and tail together cover each
        // instance once.
        tail.base = t.base + size_t(served) * t.stride;
        Fill(tail, instanceCount - served, [&](uint32_t) { return fallback; });
    }
}

enum class MatrixPart
{
    World,
    Inverse,
    Both,
};

// Writes world matrices, their inverses or both, taken from the draw's objectToWorld array. The
// inverse is computed here from that same array and not looked up under a name of its own. With
// Both, each instance holds 64 bytes of world matrix followed by 64 bytes of inverse.
void FillMatrices(const Target& t, uint32_t start, uint32_t instanceCount, const DrawAPIArgs& args,
                  MatrixPart part)
{
    int count = 0;
    const uint32_t* lanes =
        args.properties != nullptr
            ? args.properties->GetValue(args.objectToWorldNameId, ShaderPropertyKind::Matrix, &count, nullptr)
            : nullptr;
    if (lanes == nullptr)
        count = 0;
    const Matrix4x4f* matrices = reinterpret_cast<const Matrix4x4f*>(lanes);
    // Instances the block serves, then zero matrices; every copy has a fixed size.
    const uint32_t served = start < uint32_t(count) ? std::min(instanceCount, uint32_t(count) - start) : 0;
    if (part != MatrixPart::Inverse)
    {
        uint8_t* destination = t.base;
        for (uint32_t k = 0; k < served; ++k, destination += t.stride)
            std::memcpy(destination, matrices[start + k].m_Data, 64);
    }
    // The served check also keeps the pointer arithmetic away from a missing array or a start
    // beyond its end.
    if (part != MatrixPart::World && served > 0)
        Matrix4x4InvertAffineMany(matrices + start, served, t.base + (part == MatrixPart::Both ? 64 : 0),
                                  t.stride);
    uint8_t* destination = t.base + size_t(served) * t.stride;
    const size_t bytes = part == MatrixPart::Both ? 128 : 64;
    for (uint32_t k = served; k < instanceCount; ++k, destination += t.stride)
        std::memset(destination, 0, bytes);
}

// The built-in source of a property, or false when it takes own values.
bool FillBuiltin(const Target& t, const InstancedProperty& p, bool grouped, uint32_t start,
                 uint32_t instanceCount, const DrawAPIArgs& args, bool* unhandled)
{
    const int b = p.builtinIndex;
    // A draw call has one set of probe values, so each instance receives the same pointer. For a
    // merged group the pointer is the first row, and the copy runs on through the following rows,
    // which lie contiguously in the array. When the values were not given, the property falls
    // through to own values.
    if (b >= kInstancingSHAr && b <= kInstancingSHAb && (args.given & kDrawAPIGivenProbeBand1) != 0)
    {
        const float* value = grouped ? &args.probeBand1[0][0] : args.probeBand1[b - kInstancingSHAr];
        Fill(t, instanceCount, [&](uint32_t) { return value; });
        return true;
    }
    if (b >= kInstancingSHBr && b <= kInstancingSHC && (args.given & kDrawAPIGivenProbeBand2) != 0)
    {
        const float* value = grouped ? &args.probeBand2[0][0] : args.probeBand2[b - kInstancingSHBr];
        Fill(t, instanceCount, [&](uint32_t) { return value; });
        return true;
    }
    if (b == kInstancingProbesOcclusion && (args.given & kDrawAPIGivenOcclusion) != 0)
    {
        Fill(t, instanceCount, [&](uint32_t) { return args.probeOcclusion; });
        return true;
    }
    // Matrices are written as raw 64-byte copies, so this path is for Float32 storage only. A
    // half-precision matrix of 16 components goes on to own values, where Fill converts it.
    if ((b == kInstancingObjectToWorld || b == kInstancingWorldToObject) &&
        t.kind == InstancedDataKind::Float32)
    {
        // FillMatrices writes 64 or 128 bytes whatever t.components says, so another count must
        // stop here before it writes over neighbouring data.
        if (t.components != (grouped ? 32u : 16u))
        {
            *unhandled = true;
            return true;
        }
        const MatrixPart part = grouped                         ? MatrixPart::Both
                                : b == kInstancingObjectToWorld ? MatrixPart::World
                                                                : MatrixPart::Inverse;
        FillMatrices(t, start, instanceCount, args, part);
        return true;
    }
    // Must not fall through to own values, whose padding scratch holds 16 floats.
    if (t.components == 32)
    {
        *unhandled = true;
        return true;
    }
    return false;
}

// Whether the whole batch of the property fits its block.
bool FitsBlock(const InstancedProperty& p, const Target& t, const InstanceBlocks& blocks,
               uint32_t instanceCount)
{
    if (p.bufferIndex >= blocks.count || blocks.blocks[p.bufferIndex] == nullptr)
        return false;
    const uint64_t elementSize = t.kind == InstancedDataKind::Float16 ? 2 : 4;
    // The end is measured to the last value and not to a full last stride: offset 16, stride 32, 3
    // instances of 4 floats give 16 + 2 * 32 + 16 = 96 bytes. The 64-bit arithmetic keeps large
    // offsets from wrapping. instanceCount must be at least 1, which the walk ensures by returning
    // early on 0.
    const uint64_t end =
        uint64_t(p.offset) + uint64_t(instanceCount - 1) * t.stride + elementSize * t.components;
    return end <= blocks.sizes[p.bufferIndex];
}
} // namespace

// Saturates where a plain cast would be undefined: NaN gives 0, and values outside the int range
// give the nearest limit. Others drop their fraction, so -1.9 becomes -1.
int32_t InstanceFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float this literal rounds up to 2147483648, so the test catches exactly the values that
    // no longer fit; the next smaller float is 2147483520.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value); // toward zero
}

// Fills args from scratch and takes a reference on the sheet, to be returned by
// DestroyDrawAPIArgs. A sheet that args already held is overwritten without being released, so
// args must be new or destroyed. Null probe pointers mean that the value was not given, and the
// packer then looks in the sheets.
void InitDrawAPIArgs(DrawAPIArgs& args, const ShaderPropertySheet* properties, const float (*band1)[4],
                     const float (*band2)[4], const float* occlusion, int32_t probeSetIndex)
{
    args = DrawAPIArgs();
    args.properties = properties;
    if (properties != nullptr)
        const_cast<ShaderPropertySheet*>(properties)->AddRef();
    // Bit i stops the walk from merging a group that begins at built-in i. Where probe values are
    // missing, the bit of the group's first member is added below, because sheet values are looked
    // up one name at a time and a merged group would be filled from its first name alone.
    args.ungroupedMask = 0x802;
    if (band1 != nullptr)
    {
        std::memcpy(args.probeBand1, band1, sizeof(args.probeBand1));
        args.given |= kDrawAPIGivenProbeBand1;
    }
    else
        args.ungroupedMask |= 1u << kInstancingSHAr;
    if (band2 != nullptr)
    {
        std::memcpy(args.probeBand2, band2, sizeof(args.probeBand2));
        args.given |= kDrawAPIGivenProbeBand2;
    }
    else
        args.ungroupedMask |= 1u << kInstancingSHBr;
    if (occlusion != nullptr)
    {
        std::memcpy(args.probeOcclusion, occlusion, sizeof(args.probeOcclusion));
        args.given |= kDrawAPIGivenOcclusion;
        // Given occlusion values take precedence, so the caller's probeSetIndex is dropped.
        args.probeSetIndex = -1;
    }
    else
        args.probeSetIndex = probeSetIndex;
    // Resolved once here so that FillMatrices can look the array up by id for each batch.
    args.objectToWorldNameId =
        FastPropertyNameFromString(GetInstancingBuiltinInfo(kInstancingObjectToWorld).plainName);
}

void CopyDrawAPIArgs(DrawAPIArgs& target, const DrawAPIArgs& source)
{
    // Without this, copying onto itself would clear the sheet pointer in DestroyDrawAPIArgs and
    // then assign the cleared value back, losing the sheet and the reference just added.
    if (&target == &source)
        return;
    // The new reference is taken before the old one is released, so a sheet that both sides share
    // stays referenced throughout. It also accounts for the pointer that the plain assignment
    // below copies.
    if (source.properties != nullptr)
        const_cast<ShaderPropertySheet*>(source.properties)->AddRef();
    DestroyDrawAPIArgs(target);
    target = source;
}

void DestroyDrawAPIArgs(DrawAPIArgs& args)
{
    if (args.properties != nullptr)
        const_cast<ShaderPropertySheet*>(args.properties)->Release();
    // Makes a second call harmless; the other fields keep their values.
    args.properties = nullptr;
}

// The own sheet wins over the shared one whenever it has the name, even if both do. On a miss the
// lanes are null and the count is 0, whatever the look-ups wrote there.
InstanceSheetSource LookupInstanceProperty(int32_t nameId, InstancedShape shape,
                                           const ShaderPropertySheet* ownSheet,
                                           const ShaderPropertySheet* sharedSheet, const uint32_t** outLanes,
                                           int* outCount)
{
    const ShaderPropertyKind kind = SheetKind(shape);
    *outLanes = nullptr;
    *outCount = 0;
    if (ownSheet != nullptr)
        if (const uint32_t* lanes = ownSheet->GetValue(nameId, kind, outCount, nullptr))
        {
            *outLanes = lanes;
            return InstanceSheetSource::Own;
        }
    if (sharedSheet != nullptr)
        if (const uint32_t* lanes = sharedSheet->GetValue(nameId, kind, outCount, nullptr))
        {
            *outLanes = lanes;
            return InstanceSheetSource::Shared;
        }
    *outCount = 0;
    return InstanceSheetSource::None;
}

namespace
{
// The walk both packers share: groups merged, unhandled kinds and counts warned about, each property
// checked against its block; the values come from the packer's sources (Builtin answers false when a
// built-in takes own values).
template <class Sources>
void PackInstancesWalk(const InstancedProperty* properties, size_t propertyCount,
                       uint32_t contiguousGroupMask, const InstanceBlocks& blocks, uint32_t startInstance,
                       uint32_t instanceCount, uint32_t ungroupedMask, Sources& sources)
{
    // An empty batch must leave here, since FitsBlock computes instanceCount - 1 in unsigned
    // arithmetic.
    if (instanceCount == 0)
        return;
    for (size_t i = 0; i < propertyCount;)
    {
        const InstancedProperty& p = properties[i];
        uint32_t components = p.componentCount;
        size_t next = i + 1;
        bool grouped = false;
        if (p.builtinIndex != kNotBuiltinInstanced)
        {
            const int group = GetInstancingBuiltinInfo(p.builtinIndex).groupLength;
            const uint32_t bit = 1u << p.builtinIndex;
            // A merge needs a group of at least two, a caller who vouches that the members lie
            // contiguously, values that come as a group, and enough properties left in the list.
            // Offset, stride, kind and buffer are then taken from the first member for the whole
            // group.
            if (group >= 2 && (contiguousGroupMask & bit) != 0 && (ungroupedMask & bit) == 0 &&
                i + size_t(group) <= propertyCount)
            {
                components = 0;
                for (int k = 0; k < group; ++k)
                    components += properties[i + size_t(k)].componentCount;
                next = i + size_t(group);
                grouped = true;
            }
        }
        const Target target{nullptr, p.stride, components, p.Kind()};
        // Advanced before the checks so that each continue below moves on, and so that a rejected
        // group is skipped as a whole.
        i = next;
        if (!IsHandled(target.kind, components))
        {
            if (target.kind == InstancedDataKind::Float16 && components == 32)
                WarningStringMsg("Instancing: Unhandled property '%s'. Values are undefined.",
                                 NameText(p.nameId));
            else
                WarningStringMsg("Instancing: Ignore property '%s' because the data type is not supported. "
                                 "Values are undefined.",
                                 NameText(p.nameId));
            continue;
        }
        // Checked for the whole batch before anything is written, so a property is either fully in
        // range or left out. It also validates bufferIndex, which the base address below relies
        // on.
        if (!FitsBlock(p, target, blocks, instanceCount))
        {
            WarningStringMsg("Instancing: Ignore property '%s': its values do not fit the instancing buffer.",
                             NameText(p.nameId));
            continue;
        }
        Target t = target;
        t.base = blocks.blocks[p.bufferIndex] + p.offset;
        if (p.builtinIndex != kNotBuiltinInstanced)
        {
            if (t.kind == InstancedDataKind::Int32)
            {
                WarningStringMsg("Instancing: Unhandled property '%s'. Values are undefined.",
                                 NameText(p.nameId));
                continue;
            }
            // A source that returns true has dealt with the property, either by handling it or by
            // setting this flag to ask for the warning. False alone leads on to Own.
            bool unhandled = false;
            if (sources.Builtin(t, p, grouped, startInstance, instanceCount, &unhandled))
            {
                if (unhandled)
                    WarningStringMsg("Instancing: Unhandled property '%s'. Values are undefined.",
                                     NameText(p.nameId));
                continue;
            }
        }
        sources.Own(t, p, startInstance, instanceCount);
    }
}

struct ApiSources
{
    bool Builtin(const Target& t, const InstancedProperty& p, bool grouped, uint32_t start, uint32_t count,
                 bool* unhandled)
    {
        return FillBuiltin(t, p, grouped, start, count, args, unhandled);
    }
    void Own(const Target& t, const InstancedProperty& p, uint32_t start, uint32_t count)
    {
        FillOwnValues(t, p, start, count, shared, args);
    }
    // Declared before args because the packer initialises this struct by position. args is a
    // reference, so the object must not outlive the packing call.
    const ShaderPropertySheet* shared;
    const DrawAPIArgs& args;
};
} // namespace

void PackInstancesApi(const InstancedProperty* properties, size_t propertyCount, uint32_t contiguousGroupMask,
                      const InstanceBlocks& blocks, uint32_t startInstance, uint32_t instanceCount,
                      const ShaderPropertySheet* sharedProperties, const DrawAPIArgs& args)
{
    ApiSources sources{sharedProperties, args};
    PackInstancesWalk(properties, propertyCount, contiguousGroupMask, blocks, startInstance, instanceCount,
                      args.ungroupedMask, sources);
}

// ---- The render-loop packer ----

void SetRenderLoopUnitLayout(RenderLoopArgs& args, uint32_t builtinMask)
{
    int32_t units = 1;
    args.probeUnitOffset = args.occlusionUnitOffset = args.lightmapUnitOffset = 0;
    // One probe built-in reserves the units of all seven, so each can be found by its distance
    // from the first. A part that is absent from the mask keeps offset 0, the node-index unit, so
    // the mask must cover the built-ins that will be packed.
    if ((builtinMask & 0x3F8u) != 0) // built-ins 3 to 9
    {
        args.probeUnitOffset = units;
        units += 7;
    }
    if ((builtinMask & (1u << kInstancingProbesOcclusion)) != 0)
    {
        args.occlusionUnitOffset = units;
        units += 1;
    }
    if ((builtinMask & ((1u << kInstancingLightmapST) | (1u << kInstancingDynamicLightmapST))) != 0)
    {
        args.lightmapUnitOffset = units;
        units += 2;
    }
    args.unitsPerInstance = units;
}

// Returns null, with submesh 0, when the instance lies outside the data or its node index is out
// of range; callers write zeros or shared values then. With 10 units per instance, instance 3 is
// read from unit 30.
const RenderNode* RenderLoopInstanceNode(const RenderLoopArgs& args, uint32_t instance, int32_t* subMesh)
{
    *subMesh = 0;
    // The product is 64-bit so that a large instance number cannot wrap back into range. The
    // minimum of 1 keeps a layout that was never set from mapping each instance to unit 0.
    const uint64_t unit = uint64_t(instance) * uint32_t(std::max(args.unitsPerInstance, 1));
    if (args.instanceData == nullptr || unit >= args.unitCount || args.nodes == nullptr)
        return nullptr;
    int32_t words[2];
    // The unit is typed as floats but its first two words are integers, so the bits are copied and
    // not converted.
    std::memcpy(words, args.instanceData[unit], sizeof(words));
    if (words[0] < 0 || uint32_t(words[0]) >= args.nodeCount)
        return nullptr;
    *subMesh = words[1];
    return &args.nodes[words[0]];
}

// Tests a single instance and warns on failure; an instance without a node fails too.
bool CheckSpriteRenderer(uint32_t instance, const RenderLoopArgs& args)
{
    int32_t subMesh = 0;
    const RenderNode* node = RenderLoopInstanceNode(args, instance, &subMesh);
    if (node != nullptr && node->isSpriteRenderer)
        return true;
    WarningString(
        "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values "
        "are undefined.");
    return false;
}

namespace
{
// A submesh outside the node's per-submesh sheets has none.
const ShaderPropertySheet* InstanceSheet(const RenderNode& node, int32_t subMesh)
{
    return node.PropertiesFor(subMesh);
}

struct RenderLoopSources
{
    // The units of instance i from the given unit offset on (null when outside the data).
    const float* Units(uint32_t instance, int32_t offset, uint32_t units) const
    {
        const uint64_t first = uint64_t(instance) * uint32_t(args.unitsPerInstance) + uint32_t(offset);
        // The whole span has to lie inside the data, not just its first unit, since a merged group
        // reads several in a row.
        if (offset < 0 || first + units > args.unitCount)
            return nullptr;
        return args.instanceData[first];
    }
    const RenderNode* Node(uint32_t instance) const
    {
        int32_t subMesh = 0;
        return RenderLoopInstanceNode(args, instance, &subMesh);
    }
    template <class Value>
    void PerInstance(const Target& t, uint32_t start, uint32_t count, Value value)
    {
        // Sized for the merged matrix pair. One buffer serves the whole batch, because Fill stores
        // each value before asking for the next.
        float scratch[32];
        Fill(t, count,
             [&](uint32_t k) -> const float*
             {
                 const float* v = value(start + k, scratch);
                 return v != nullptr ? v : kZeros;
             });
    }

    // Unlike the API packer's version, this returns true on each path, so built-ins never reach
    // Own here; those without a source are reported as unhandled.
    bool Builtin(const Target& t, const InstancedProperty& p, bool grouped, uint32_t start, uint32_t count,
                 bool* unhandled)
    {
        const int b = p.builtinIndex;
        const bool f32 = t.kind == InstancedDataKind::Float32;
        if (b == kInstancingLODFade)
        {
            if (!f32 || t.components != 2)
                return *unhandled = true;
            PerInstance(t, start, count,
                        [&](uint32_t i, float* out) -> const float*
                        {
                            const RenderNode* node = Node(i);
                            const float f = node != nullptr ? std::fabs(node->lodFade) : 0.0f;
                            out[0] = f;
                            // The second value is the fade cut down to sixteenths and capped at
                            // 15/16: 0.3 gives trunc(4.8) / 16 = 0.25, and 1.0 gives 0.9375
                            // instead of 1. The sign of lodFade is dropped beforehand.
                            out[1] = std::min(std::trunc(16.0f * f), 15.0f) / 16.0f;
                            return out;
                        });
            return true;
        }
        if (b == kInstancingSpriteFlip || b == kInstancingSpriteColor)
        {
            const uint32_t expected = grouped ? 6 : b == kInstancingSpriteFlip ? 2 : 4;
            if (t.components != expected)
                return *unhandled = true;
            // Checked once per packing call, on the batch's first instance, so flip and colour
            // together give one warning at most. After a failed check both properties are skipped
            // and their bytes stay unwritten.
            if (!spriteChecked)
            {
                spriteChecked = true;
                spriteOk = CheckSpriteRenderer(start, args);
            }
            if (!spriteOk)
                return true;
            PerInstance(t, start, count,
                        [&](uint32_t i, float* out) -> const float*
                        {
                            const RenderNode* node = Node(i);
                            if (node == nullptr)
                                return nullptr;
                            float* o = out;
                            // Flip comes first as 1 for normal and -1 for flipped, then the four
                            // colour floats. A merged group gets all 6 values in that order, while
                            // a single property gets its own part at the start of out.
                            if (grouped || b == kInstancingSpriteFlip)
                            {
                                *o++ = 1.0f - 2.0f * float(node->spriteFlipX != 0);
                                *o++ = 1.0f - 2.0f * float(node->spriteFlipY != 0);
                            }
                            if (grouped || b == kInstancingSpriteColor)
                                std::memcpy(o, node->spriteColor, 16);
                            return out;
                        });
            return true;
        }
        if (b >= kInstancingSHAr && b <= kInstancingDynamicLightmapST)
        {
            // Built-ins of one part are stored in index order, so the distance from the part's
            // first built-in selects the unit.
            const int32_t offset = b == kInstancingProbesOcclusion ? args.occlusionUnitOffset
                                   : b >= kInstancingLightmapST
                                       ? args.lightmapUnitOffset + (b - kInstancingLightmapST)
                                       : args.probeUnitOffset + (b - kInstancingSHAr);
            // A merged group reads consecutive units: 12 components are 3 units. The check below
            // rejects counts that are not whole units, such as 6, which would give 1 unit or 4
            // components.
            const uint32_t units = grouped ? t.components / 4 : 1;
            if (t.components != units * 4)
                return *unhandled = true;
            PerInstance(t, start, count,
                        [&](uint32_t i, float*) -> const float* { return Units(i, offset, units); });
            return true;
        }
        if (b == kInstancingObjectToWorld || b == kInstancingWorldToObject)
        {
            if (!f32 || t.components != (grouped ? 32u : 16u))
                return *unhandled = true;
            PerInstance(t, start, count,
                        [&](uint32_t i, float* out) -> const float*
                        {
                            const RenderNode* node = Node(i);
                            if (node == nullptr)
                                return nullptr;
                            // Filled in only when an inverse is wanted, and read below under the
                            // same condition.
                            Matrix4x4f inverse;
                            if (grouped || b == kInstancingWorldToObject)
                                Matrix4x4InvertAffine(node->worldMatrix, inverse);
                            if (grouped)
                            {
                                std::memcpy(out, node->worldMatrix.m_Data, 64);
                                std::memcpy(out + 16, inverse.m_Data, 64);
                            }
                            else
                                std::memcpy(out,
                                            b == kInstancingObjectToWorld ? node->worldMatrix.m_Data
                                                                          : inverse.m_Data,
                                            64);
                            return out;
                        });
            return true;
        }
        return *unhandled = true;
    }

    // Own values: one look-up per run of instances with the same sheet.
    void Own(const Target& t, const InstancedProperty& p, uint32_t start, uint32_t count)
    {
        const ShaderPropertyKind kind = SheetKind(p.Shape());
        const int lanes = kShaderPropertyLanes[int(kind)];
        uint32_t k = 0;
        while (k < count)
        {
            int32_t subMesh = 0;
            const RenderNode* node = RenderLoopInstanceNode(args, start + k, &subMesh);
            const ShaderPropertySheet* sheet = node != nullptr ? InstanceSheet(*node, subMesh) : nullptr;
            const uint64_t key = node != nullptr ? node->propertiesKey : 0;
            uint32_t end = k + 1;
            for (; end < count; ++end)
            {
                int32_t nextSub = 0;
                const RenderNode* next = RenderLoopInstanceNode(args, start + end, &nextSub);
                // Both the sheet and propertiesKey must match for the run to go on. An instance
                // without a node ends the run and starts its own, which takes the shared value.
                if (next == nullptr || InstanceSheet(*next, nextSub) != sheet || next->propertiesKey != key)
                    break;
            }
            const uint32_t* found = nullptr;
            int foundCount = 0;
            LookupInstanceProperty(p.nameId, p.Shape(), sheet, shared, &found, &foundCount);
            // Lives inside the loop body because value may point into it until Fill has finished
            // the run.
            float scratch[16];
            const float* value = found != nullptr ? Padded({reinterpret_cast<const float*>(found), lanes},
                                                           t.components, scratch)
                                                  : kZeros;
            Target run = t;
            run.base = t.base + size_t(k) * t.stride;
            Fill(run, end - k, [&](uint32_t) { return value; });
            k = end;
        }
    }

    const ShaderPropertySheet* shared;
    const RenderLoopArgs& args;
    // Kept for the length of one packing call, since the packer makes a new sources object each
    // time.
    bool spriteChecked = false;
    bool spriteOk = false;
};
} // namespace

void PackInstancesRenderLoop(const InstancedProperty* properties, size_t propertyCount,
                             uint32_t contiguousGroupMask, const InstanceBlocks& blocks,
                             uint32_t startInstance, uint32_t instanceCount,
                             const ShaderPropertySheet* sharedProperties, const RenderLoopArgs& args)
{
    RenderLoopSources sources{sharedProperties, args};
    PackInstancesWalk(properties, propertyCount, contiguousGroupMask, blocks, startInstance, instanceCount,
                      args.ungroupedMask, sources);
}
