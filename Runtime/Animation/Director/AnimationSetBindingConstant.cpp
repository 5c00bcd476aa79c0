/*
 * Turns a list of animation clips into an AnimatorBindingConstant to evaluate them against. Build
 * first obtains the set of values the clips animate, makes the value constant, the per-value info
 * and the default values from it, then gives each clip arrays that map those values onto the
 * clip's own curves. The finished constant only points into storage held here, so it is good until
 * the next Build or Release, and a Build that fails leaves the object empty.
 */
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

using namespace vovoraz;

namespace
{
// Per clip: the start of each binding array in the shared pool.
struct ClipArrays
{
    // These are indices into m_Curves. euler and order run parallel to quaternion, one element per
    // rotation, and kinds runs parallel to ints.
    size_t position, quaternion, euler, order, scale, floats, ints, kinds;
};
} // namespace

AnimationSetBindingConstant::AnimationSetBindingConstant()
    : m_Allocator(kMemAnimation), m_Entries(kMemAnimation), m_Curves(kMemAnimation),
      m_References(kMemAnimation), m_Info(kMemAnimation)
{
}

AnimationSetBindingConstant::~AnimationSetBindingConstant()
{
    Release();
}

void AnimationSetBindingConstant::Release()
{
    // Freed in reverse order of creation; the pointers are then nulled so that a second Release,
    // from the next Build or the destructor, does not see freed memory.
    DestroyValueArray(m_Defaults, m_Allocator);
    DestroyValueArrayConstant(m_Values, m_Allocator);
    DestroyAnimationSetBindings(m_Set, m_Allocator);
    m_Defaults = nullptr;
    m_Values = nullptr;
    m_Set = nullptr;
    m_Entries.clear();
    m_Curves.clear();
    m_References.clear();
    m_Info.clear();
    // The constant points into what was released above, so it goes back to its empty defaults too.
    m_Constant = AnimatorBindingConstant();
}

bool AnimationSetBindingConstant::Build(AnimationClip* const* clips, size_t count)
{
    Release();
    m_Set = CreateAnimationSetBindings(clips, count, m_Allocator);
    if (m_Set == nullptr)
        return false;
    // One value per set value that has one (muscle curves and other transform attributes have none),
    // at the index the set gave it among its kind: a transform value named by its path hash, any other
    // by its attribute.
    uint32_t valueCount = 0;
    // This filter has to match the one in the filling loop below, or the storage would not fit
    // what is written: value indices 0, -1 and 1 give a count of two, filled at 0 and 1.
    for (uint32_t v = 0; v < m_Set->m_ValueCount; ++v)
        valueCount += m_Set->m_Values[v].valueIndex >= 0 ? 1 : 0;
    m_Values = CreateValueArrayConstant(kFloatParameterType, valueCount, m_Allocator);
    if (m_Values == nullptr || !m_Info.resize(valueCount))
    {
        Release();
        return false;
    }
    ValueConstant* entries = m_Values->m_ValueArray.Get();
    for (uint32_t v = 0, out = 0; v < m_Set->m_ValueCount; ++v)
    {
        const AnimationSetValue& value = m_Set->m_Values[v];
        if (value.valueIndex < 0)
            continue;
        const uint32_t type = AnimationSetValueType(value.kind);
        const bool transform =
            type == kPositionValueType || type == kQuaternionValueType || type == kScaleValueType;
        entries[out].m_ID = transform ? value.path : value.attribute;
        entries[out].m_Type = type;
        entries[out].m_Index = uint32_t(value.valueIndex);
        // out moves on here, after the last use of entries[out], which keeps m_Info parallel to
        // the value constant.
        AnimationSetBindingValue& info = m_Info[out++];
        info = AnimationSetBindingValue{value.path, value.attribute, type, uint32_t(value.valueIndex)};
        info.m_TypeID = value.typeID;
        info.m_Script = value.script;
        info.m_CustomType = value.customType;
        info.m_ObjectReference = value.kind == kSetValueObjectReference;
        info.m_Discrete = value.kind == kSetValueInt;
    }
    // Made only now because the array is built from the constant, whose entries had to be filled
    // first.
    m_Defaults = CreateValueArray(*m_Values, m_Allocator);
    if (m_Defaults == nullptr)
    {
        Release();
        return false;
    }

    // Every clip's arrays in one pool, filled with "unbound" first; pointers are taken once it is full.
    const uint32_t positions = m_Set->m_PositionCount, rotations = m_Set->m_RotationCount,
                   scales = m_Set->m_ScaleCount, floats = m_Set->m_FloatCount, ints = m_Set->m_IntCount;
    // Rotations need three arrays (quaternion, euler, order) and ints two (curve, kind). With 2
    // positions, 3 rotations, 1 scale, 4 floats and 2 ints, a clip takes 2 + 9 + 1 + 4 + 4 = 20
    // elements.
    const size_t perClip = size_t(positions) + 3 * size_t(rotations) + scales + floats + 2 * size_t(ints);
    // Each clip's reference table: the instance IDs of its object-reference keys' objects.
    size_t referenceCount = 0;
    for (size_t c = 0; c < count; ++c)
        if (clips[c] != nullptr)
            referenceCount += clips[c]->GetClipBindingConstant().pptrCurveMapping.size();
    if (!m_Curves.resize(perClip * count, int16_t(-1)) || !m_Entries.resize(count) ||
        !m_References.resize(referenceCount, 0))
    {
        ErrorStringMsg("Animation: no memory to bind %d clips", int(count));
        Release();
        return false;
    }
    // The 16-bit arrays cannot index past INT16_MAX: such a clip's binding is refused whole.
    if (m_Set->m_ClipIndexOverflow)
        for (uint32_t v = 0; v < m_Set->m_ValueCount; ++v)
            for (uint32_t p = m_Set->m_ClipPlaceStarts[v]; p < m_Set->m_ClipPlaceStarts[v + 1]; ++p)
                if (m_Set->m_Values[v].valueIndex >= 0 && m_Set->m_ClipPlaces[p].where.index > INT16_MAX)
                {
                    // Only places of values that have an index count here; 32767 still fits and
                    // 32768 does not. One misfit fails the build for all clips, not just for this
                    // one.
                    ErrorStringMsg("Animation: clip %d has more values than a binding can index",
                                   int(m_Set->m_ClipPlaces[p].clip));
                    Release();
                    return false;
                }
    size_t referenceBase = 0;
    for (size_t c = 0; c < count; ++c)
    {
        const size_t base = perClip * c;
        // With the example counts above, clip 1 has base 20 and its arrays start at 20, 22, 25,
        // 28, 31, 32, 36 and 38, ending at 40, where clip 2 begins.
        const ClipArrays at{base,
                            base + positions,
                            base + positions + rotations,
                            base + positions + 2 * size_t(rotations),
                            base + positions + 3 * size_t(rotations),
                            base + positions + 3 * size_t(rotations) + scales,
                            base + positions + 3 * size_t(rotations) + scales + floats,
                            base + positions + 3 * size_t(rotations) + scales + floats + ints};
        // Rotation orders and int kinds are not curve indices, so their filler is 0 in place of
        // -1.
        for (size_t i = 0; i < rotations; ++i)
            m_Curves[at.order + i] = 0;
        for (size_t i = 0; i < ints; ++i)
            m_Curves[at.kinds + i] = 0;
        // The set's clip entry holds the clip's curve of each value by kind (no arrays for a clip that
        // animates nothing): copied into the pool.
        const ControllerClipEntry* clipEntry =
            m_Set->m_ClipSet != nullptr ? &m_Set->m_ClipSet->m_Clips[c] : nullptr;
        // Pairs each source array with its offset and length in the pool; too great a length here
        // would overwrite the neighbouring array.
        const struct
        {
            AnimationSetClipArray array;
            size_t at, count;
        } copies[] = {{kClipArrayPositions, at.position, positions},
                      {kClipArrayQuaternions, at.quaternion, rotations},
                      {kClipArrayEulers, at.euler, rotations},
                      {kClipArrayRotationOrders, at.order, rotations},
                      {kClipArrayScales, at.scale, scales},
                      {kClipArrayFloats, at.floats, floats},
                      {kClipArrayValues, at.ints, ints},
                      {kClipArrayReferenceFlags, at.kinds, ints}};
        for (const auto& copy : copies)
        {
            const auto* from =
                clipEntry != nullptr ? static_cast<const int16_t*>(clipEntry->m_Arrays[copy.array]) : nullptr;
            // A missing source array leaves the filler in place, so those values stay unbound for
            // this clip.
            if (from != nullptr)
                std::copy(from, from + copy.count, m_Curves.data() + copy.at);
        }
        AnimatorClipEntry& entry = m_Entries[c];
        entry.m_Clip = clips[c];
        // A null clip keeps its slot, so entry c always belongs to clips[c]; without a constant
        // the curve count is 0, though the binding arrays still have their full length.
        entry.m_Constant = clips[c] != nullptr ? clips[c]->GetMuscleClip() : nullptr;
        entry.m_CurveCount = entry.m_Constant != nullptr ? ClipCurveCount(*entry.m_Constant) : 0;
        ClipValueBindings& b = entry.m_Bindings;
        b.m_CurveCount = entry.m_CurveCount;
        b.m_PositionCount = positions;
        b.m_PositionCurves = m_Curves.data() + at.position;
        b.m_QuaternionCount = rotations;
        b.m_QuaternionCurves = m_Curves.data() + at.quaternion;
        b.m_EulerCurves = m_Curves.data() + at.euler;
        b.m_EulerOrders = m_Curves.data() + at.order;
        b.m_ScaleCount = scales;
        b.m_ScaleCurves = m_Curves.data() + at.scale;
        b.m_FloatCount = floats;
        b.m_FloatCurves = m_Curves.data() + at.floats;
        b.m_IntCount = ints;
        b.m_IntCurves = m_Curves.data() + at.ints;
        b.m_IntKinds = m_Curves.data() + at.kinds;
        if (clips[c] != nullptr)
        {
            const auto& mapping = clips[c]->GetClipBindingConstant().pptrCurveMapping;
            // The reference tables lie end to end: mappings of 2, 0 and 3 entries start at 0, 2
            // and 2, and the empty one gets a null table.
            for (size_t r = 0; r < mapping.size(); ++r)
                m_References[referenceBase + r] = mapping[r].GetInstanceID();
            b.m_ReferenceTable = mapping.empty() ? nullptr : m_References.data() + referenceBase;
            b.m_ReferenceCount = uint32_t(mapping.size());
            referenceBase += mapping.size();
        }
    }
    // Fields not set here keep the defaults that Release gave them, such as a binding version of 0
    // and root indices of -1.
    m_Constant.m_Values = m_Values;
    m_Constant.m_DefaultValues = m_Defaults;
    m_Constant.m_Clips = m_Entries.data();
    m_Constant.m_ClipCount = uint32_t(m_Entries.size());
    m_Constant.m_GravityWeightIndex = m_Set->m_GravityWeightIndex;
    return true;
}
