#include "Runtime/Animation/Vovoraz/ClipBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{
constexpr float kBeforeEverything = -std::numeric_limits<float>::max();

template <class T>
const float* Components(const T& value)
{
    return reinterpret_cast<const float*>(&value);
}

// Flat: every key equals the first and has no slope (squared distances for vectors).
template <class T>
bool IsFlat(const AnimationCurveTpl<T>& curve)
{
    constexpr int n = kCurveComponentCount<T>;
    const auto& keys = curve.m_Curve;
    const float* first = Components(keys[0].value);
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const float* value = Components(keys[k].value);
        const float* in = Components(keys[k].inSlope);
        const float* out = Components(keys[k].outSlope);
        if constexpr (n == 1)
        {
            constexpr float kEpsilon = 0.000001f;
            if (!(std::fabs(value[0] - first[0]) <= kEpsilon && std::fabs(in[0]) <= kEpsilon &&
                  std::fabs(out[0]) <= kEpsilon))
                return false;
        }
        else
        {
            constexpr float kEpsilon = 0.000000000001f;
            float distance = 0.0f, inLength = 0.0f, outLength = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                distance += (value[i] - first[i]) * (value[i] - first[i]);
                inLength += in[i] * in[i];
                outLength += out[i] * out[i];
            }
            if (!(distance <= kEpsilon && inLength <= kEpsilon && outLength <= kEpsilon))
                return false;
        }
    }
    return true;
}

template <class T>
int32_t ChooseGroup(const AnimationCurveTpl<T>& curve)
{
    if (curve.m_Curve.empty())
        return kClipGroupDropped;
    if (!std::isfinite(curve.m_Curve[0].time) || !std::isfinite(curve.m_Curve.back().time))
        return kClipGroupDropped;
    return IsFlat(curve) ? kClipGroupConstant : kClipGroupStreamed;
}

template <class Curve>
bool Append(dynamic_array<ClipBuilderEntry<Curve>>& list, const Curve& curve, ClipBuilderCurves& group,
            const GenericBinding& binding)
{
    const uint32_t index = static_cast<uint32_t>(group.bindings.size());
    return group.bindings.push_back(binding) && list.push_back(ClipBuilderEntry<Curve>{&curve, index});
}

template <class T>
int32_t AddTransformCurve(dynamic_array<ClipBuilderEntry<AnimationCurveTpl<T>>> ClipBuilderCurves::*list,
                          const AnimationCurveTpl<T>& curve, const GenericBinding& binding,
                          ClipBuilder& builder)
{
    const int32_t group = ChooseGroup(curve);
    if (group == kClipGroupDropped)
        return group;
    ClipBuilderCurves& curves = builder.m_Groups[group];
    if (!Append(curves.*list, curve, curves, binding))
    {
        builder.m_Complete = false;
        return kClipGroupDropped;
    }
    return group;
}

struct StreamedKey
{
    float time;
    uint32_t curve;
    float coefficients[4]; // cubic first, the constant term last
};

bool PushKey(dynamic_array<StreamedKey>& keys, float time, uint32_t curve, float a, float b, float c, float d)
{
    return keys.push_back(StreamedKey{time, curve, {a, b, c, d}});
}

// One segment per pair of neighbouring keys, held values before the first and after the last.
template <class T>
bool AddStreamedKeys(const AnimationCurveTpl<T>& curve, uint32_t index, dynamic_array<StreamedKey>& keys)
{
    constexpr int n = kCurveComponentCount<T>;
    const auto& frames = curve.m_Curve;
    bool ok = true;
    if (frames[0].time != kBeforeEverything)
    {
        const float* first = Components(frames[0].value);
        for (int i = 0; i < n; ++i)
            ok = ok && PushKey(keys, kBeforeEverything, index + i, 0.0f, 0.0f, 0.0f, first[i]);
    }
    AnimationCurveCacheTpl<T> segment;
    for (size_t k = 0; k + 1 < frames.size(); ++k)
    {
        AnimationCurveFillSegmentCache(curve, segment, static_cast<int>(k), static_cast<int>(k + 1), 0.0f);
        for (int i = 0; i < n; ++i)
            ok = ok && PushKey(keys, frames[k].time, index + i, Components(segment.coeff[0])[i],
                               Components(segment.coeff[1])[i], Components(segment.coeff[2])[i],
                               Components(segment.coeff[3])[i]);
    }
    const float* last = Components(frames.back().value);
    for (int i = 0; i < n; ++i)
        ok = ok && PushKey(keys, frames.back().time, index + i, 0.0f, 0.0f, 0.0f, last[i]);
    return ok;
}

// Visits the curves of a group in value order: fn(entry, firstValueIndex, componentCount).
template <class Fn>
void ForEachCurve(const ClipBuilderCurves& group, Fn&& fn)
{
    uint32_t at = 0;
    for (const auto& entry : group.positions)
        fn(entry, at, 3), at += 3;
    for (const auto& entry : group.quaternions)
        fn(entry, at, 4), at += 4;
    for (const auto& entry : group.eulers)
        fn(entry, at, 3), at += 3;
    for (const auto& entry : group.scales)
        fn(entry, at, 3), at += 3;
    for (const auto& entry : group.floats)
        fn(entry, at, 1), at += 1;
    for (const auto& entry : group.objectReferences)
        fn(entry, at, 1), at += 1;
}

void* AllocateZeroed(memory::RuntimeBaseAllocator& allocator, size_t bytes, size_t align)
{
    if (bytes == 0)
        return nullptr;
    void* memory = allocator.Allocate(bytes, align);
    if (memory != nullptr)
        std::memset(memory, 0, bytes);
    return memory;
}

uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The frames of the sorted keys and the final frame, as words from allocator.
bool WriteStream(const dynamic_array<StreamedKey>& keys, uint32_t curveCount,
                 memory::RuntimeBaseAllocator& allocator, StreamedClip& out)
{
    uint64_t words = kStreamedFrameHeaderWords;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (k == 0 || keys[k].time != keys[k - 1].time)
            words += kStreamedFrameHeaderWords;
        words += kStreamedKeyWords;
    }
    if (words > std::numeric_limits<uint32_t>::max())
        return false;
    uint32_t* data = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * words, alignof(uint32_t)));
    if (data == nullptr)
        return false;
    uint64_t at = 0;
    uint64_t countAt = 0;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (k == 0 || keys[k].time != keys[k - 1].time)
        {
            data[at] = FloatWord(keys[k].time);
            countAt = at + 1;
            data[countAt] = 0;
            at += kStreamedFrameHeaderWords;
        }
        data[at] = keys[k].curve;
        for (int c = 0; c < 4; ++c)
            data[at + 1 + c] = FloatWord(keys[k].coefficients[c]);
        at += kStreamedKeyWords;
        ++data[countAt];
    }
    data[at] = FloatWord(std::numeric_limits<float>::infinity());
    data[at + 1] = 0;
    out.data.Set(data);
    out.dataSize = static_cast<uint32_t>(words);
    out.curveCount = curveCount;
    return true;
}

// Sorted by time, then value index; of keys with the same time and index the one added last stays (a
// later segment starting where an earlier one did replaces it, as a seek would).
void SortStreamedKeys(dynamic_array<StreamedKey>& keys)
{
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StreamedKey& a, const StreamedKey& b)
                     { return a.time < b.time || (a.time == b.time && a.curve < b.curve); });
    size_t kept = 0;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (kept != 0 && keys[kept - 1].time == keys[k].time && keys[kept - 1].curve == keys[k].curve)
            keys[kept - 1] = keys[k];
        else
            keys[kept++] = keys[k];
    }
    keys.resize(kept);
}
} // namespace

ClipBuilder::ClipBuilder()
    : m_StartTime(std::numeric_limits<float>::infinity()), m_StopTime(-std::numeric_limits<float>::infinity())
{
    std::fill(std::begin(m_HumanCurveIndex), std::end(m_HumanCurveIndex), -1);
}

int32_t AddPositionCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder, bool)
{
    return AddTransformCurve(&ClipBuilderCurves::positions, curve,
                             CreateTransformBinding(path, kBindTransformPosition), builder);
}

int32_t AddEulerCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder, bool)
{
    GenericBinding binding = CreateTransformBinding(path, kBindTransformEuler);
    binding.customType = static_cast<uint8_t>(curve.m_RotationOrder);
    return AddTransformCurve(&ClipBuilderCurves::eulers, curve, binding, builder);
}

int32_t AddQuaternionCurve(const AnimationCurveQuaternion& curve, const char* path, ClipBuilder& builder,
                           bool)
{
    return AddTransformCurve(&ClipBuilderCurves::quaternions, curve,
                             CreateTransformBinding(path, kBindTransformRotation), builder);
}

int32_t AddScaleCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder, bool)
{
    return AddTransformCurve(&ClipBuilderCurves::scales, curve,
                             CreateTransformBinding(path, kBindTransformScale), builder);
}

int32_t AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ClipBuilder& builder, bool)
{
    if (IsTransformBinding(binding))
    {
        LogStringWithMode(kLogModeAssert, __LINE__, 0, "%s",
                          "Cannot bind generic curve on Transform component, only position, rotation and "
                          "scale curve are supported.");
        return kClipGroupDropped;
    }
    return AddTransformCurve(&ClipBuilderCurves::floats, curve, binding, builder);
}

int32_t AddObjectReferenceCurve(const PPtrKeyframes& keys, const GenericBinding& binding,
                                ClipBuilder& builder)
{
    if (keys.empty() || IsTransformBinding(binding))
        return kClipGroupDropped;
    ClipBuilderCurves& group = builder.m_Groups[kClipGroupStreamed];
    if (!Append(group.objectReferences, keys, group, binding))
    {
        builder.m_Complete = false;
        return kClipGroupDropped;
    }
    return kClipGroupStreamed;
}

bool PrepareClipBuilder(ClipBuilder& builder)
{
    std::fill(std::begin(builder.m_HumanCurveIndex), std::end(builder.m_HumanCurveIndex), -1);
    uint32_t offset = 0;
    for (ClipBuilderCurves& group : builder.m_Groups)
    {
        group.keyCount = 0;
        group.curveCount = 0;
        ForEachCurve(
            group,
            [&](const auto& entry, uint32_t at, uint32_t components)
            {
                using Curve = std::remove_cv_t<std::remove_pointer_t<decltype(entry.curve)>>;
                if constexpr (std::is_same_v<Curve, PPtrKeyframes>)
                    group.keyCount += static_cast<uint32_t>(entry.curve->size());
                else
                {
                    group.keyCount += static_cast<uint32_t>(entry.curve->m_Curve.size());
                    if constexpr (std::is_same_v<Curve, AnimationCurve>)
                    {
                        const GenericBinding& binding = group.bindings[entry.binding];
                        if (IsMuscleBinding(binding) && binding.attribute < ClipMuscleConstant::kIndexCount)
                            builder.m_HumanCurveIndex[binding.attribute] = static_cast<int32_t>(offset + at);
                    }
                }
                group.curveCount = at + components;
            });
        offset += group.curveCount;
    }
    builder.m_TotalCurveCount = offset;
    return offset != 0 || builder.m_BuildWithoutCurves;
}

ClipMuscleConstant* BuildClip(const ClipBuilder& builder, memory::RuntimeBaseAllocator& allocator,
                              dynamic_array<GenericBinding>& bindings, dynamic_array<PPtr<Object>>& objects)
{
    if (!builder.m_Complete)
    {
        ErrorString("Animation clip: its curves could not all be collected; no constant is built");
        return nullptr;
    }
    const ClipBuilderCurves& streamed = builder.m_Groups[kClipGroupStreamed];
    const ClipBuilderCurves& constants = builder.m_Groups[kClipGroupConstant];
    const ClipBuilderCurves& dense = builder.m_Groups[kClipGroupDense];
    const uint32_t streamedCount = streamed.curveCount;
    const uint32_t constantCount = constants.curveCount;

    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    void* clipMemory = allocator.Allocate(sizeof(Clip), alignof(Clip));
    if (constant == nullptr || clipMemory == nullptr)
    {
        ErrorString("Animation clip: no memory for its constant");
        return nullptr;
    }
    Clip* clip = new (clipMemory) Clip();
    constant->m_Clip.Set(clip);

    dynamic_array<StreamedKey> keys(kMemTempAlloc);
    bool ok = keys.reserve(size_t(streamedCount) * 2 + size_t(streamed.keyCount) * 4);
    ForEachCurve(streamed,
                 [&](const auto& entry, uint32_t at, uint32_t)
                 {
                     using Curve = std::remove_cv_t<std::remove_pointer_t<decltype(entry.curve)>>;
                     if constexpr (std::is_same_v<Curve, PPtrKeyframes>)
                     {
                         const PPtrKeyframes& frames = *entry.curve;
                         for (size_t k = 0; k < frames.size(); ++k)
                         {
                             const float index = static_cast<float>(objects.size());
                             ok = ok && objects.push_back(frames[k].value) &&
                                  PushKey(keys, k == 0 ? kBeforeEverything : frames[k].time, at, 0.0f, 0.0f,
                                          0.0f, index);
                         }
                     }
                     else
                         ok = ok && AddStreamedKeys(*entry.curve, at, keys);
                 });
    if (ok)
    {
        SortStreamedKeys(keys);
        ok = WriteStream(keys, streamedCount, allocator, clip->m_StreamedClip);
    }

    if (ok && constantCount != 0)
    {
        float* values =
            static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * constantCount, alignof(float)));
        ok = values != nullptr;
        if (ok)
        {
            ForEachCurve(constants,
                         [&](const auto& entry, uint32_t at, uint32_t components)
                         {
                             using Curve = std::remove_cv_t<std::remove_pointer_t<decltype(entry.curve)>>;
                             if constexpr (!std::is_same_v<Curve, PPtrKeyframes>)
                                 std::memcpy(values + at, Components(entry.curve->m_Curve[0].value),
                                             sizeof(float) * components);
                         });
            clip->m_ConstantClip.data.Set(values);
            clip->m_ConstantClip.curveCount = constantCount;
        }
    }

    const uint32_t valueCount = streamedCount + constantCount;
    if (ok && valueCount != 0)
    {
        auto* deltas = static_cast<ValueDelta*>(
            AllocateZeroed(allocator, sizeof(ValueDelta) * valueCount, alignof(ValueDelta)));
        ok = deltas != nullptr;
        constant->m_ValueArrayDelta.Set(deltas);
        constant->m_ValueArrayCount = ok ? valueCount : 0;
    }

    bindings.clear();
    for (const ClipBuilderCurves* group : {&streamed, &dense, &constants})
        for (const GenericBinding& binding : group->bindings)
            ok = ok && bindings.push_back(binding);
    if (!ok)
    {
        ErrorString("Animation clip: no memory for its constant");
        bindings.clear();
        objects.clear();
        return nullptr;
    }
    std::copy(std::begin(builder.m_HumanCurveIndex), std::end(builder.m_HumanCurveIndex),
              constant->m_IndexArray);
    return constant;
}

} // namespace vovoraz
