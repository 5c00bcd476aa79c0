/*
 * Turns animation curves into one ClipMuscleConstant whose values live in a key stream, a store
 * sampled at a fixed rate, or a list of constants. The Add functions pick a group for a curve and
 * keep only a pointer to it, so curves must stay alive and unmoved until BuildClip returns.
 * PrepareClipBuilder has to run after the last Add and before BuildClip, because it settles the
 * dense group and fills in the counts BuildClip reads. ForEachCurve fixes the value order inside a
 * group, and the writers share it so that value indexes and bindings agree. A failed push clears
 * m_Complete, which makes BuildClip return null.
 */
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
// Lowest finite float. Frames that hold a curve's first value carry this time, so they sort ahead
// of later keys while staying comparable, unlike a NaN.
constexpr float kBeforeEverything = -std::numeric_limits<float>::max();

template <class T>
const float* Components(const T& value)
{
    // Relies on T being laid out as consecutive floats, kCurveComponentCount<T> of them, so one
    // loop can serve floats, vectors and quaternions.
    return reinterpret_cast<const float*>(&value);
}

// Flat: every key equals the first and has no slope (squared distances for vectors).
template <class T>
bool IsFlat(const AnimationCurveTpl<T>& curve)
{
    constexpr int n = kCurveComponentCount<T>;
    const auto& keys = curve.m_Curve;
    const float* first = Components(keys[0].value);
    // Starts at key 0 although its value trivially matches itself, because its slopes must be
    // tested too. A single key with a slope of 1 is therefore not flat.
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const float* value = Components(keys[k].value);
        const float* in = Components(keys[k].inSlope);
        const float* out = Components(keys[k].outSlope);
        if constexpr (n == 1)
        {
            constexpr float kEpsilon = 0.000001f;
            // Written as a negated "within limits" test so that a NaN value or slope fails it and
            // the curve counts as not flat. An infinite slope fails in the same way.
            if (!(std::fabs(value[0] - first[0]) <= kEpsilon && std::fabs(in[0]) <= kEpsilon &&
                  std::fabs(out[0]) <= kEpsilon))
                return false;
        }
        else
        {
            // Compared with squared lengths, so 1e-12 here allows a distance of 1e-6, the same
            // limit as the scalar branch, and no square root is needed.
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
bool HasInfiniteSlope(const KeyframeTpl<T>& key)
{
    const float* in = Components(key.inSlope);
    const float* out = Components(key.outSlope);
    // One infinite component is enough, since all components of a key share a single group and
    // cannot be stored apart.
    for (int i = 0; i < kCurveComponentCount<T>; ++i)
        if (std::isinf(in[i]) || std::isinf(out[i]))
            return true;
    return false;
}

// Byte costs of a key in the stream and of a frame in the dense store, per curve kind.
template <class T>
void StoreCosts(double& streamedPerKey, double& densePerFrame)
{
    constexpr int n = kCurveComponentCount<T>;
    streamedPerKey = n == 1 ? 28.0 : n == 3 ? 60.0 : 76.0;
    densePerFrame = n == 1 ? 4.0 : n == 3 ? 12.0 : 16.0;
}

// Dense only when sampling every frame costs less than streaming the keys and the keys sit no closer
// than a frame apart without steps; a rate that is not a positive number streams.
template <class T>
bool PrefersStream(const AnimationCurveTpl<T>& curve, float rate)
{
    if (!(std::isfinite(rate) && rate > 0.0f))
        return true;
    const auto& keys = curve.m_Curve;
    // The spacing loop below starts at key 1, so the first key's slopes are tested here. The
    // caller has already dropped empty curves, which makes keys[0] valid.
    if (HasInfiniteSlope(keys[0]))
        return true;
    double streamedPerKey = 0.0, densePerFrame = 0.0;
    StoreCosts<T>(streamedPerKey, densePerFrame);
    // Frames spanned by the keys, not by the clip. A single key spans 0 frames, so the cost test
    // below cannot choose the stream for it.
    const double frames = (double(keys.back().time) - double(keys[0].time)) * rate;
    // For a float curve over 2 seconds at 60 frames per second the dense cost is 4 * 120 = 480
    // bytes. Ten keys cost 280 and stream; thirty cost 840 and go on to the spacing test.
    if (streamedPerKey * double(keys.size()) < densePerFrame * frames)
        return true;
    // The 0.0005 seconds are slack for rounding in key times. At 60 frames per second the limit is
    // about 0.01617 instead of 0.01667, so keys placed one frame apart still pass.
    const float closest = 1.0f / rate - 0.0005f;
    for (size_t k = 1; k < keys.size(); ++k)
        if (HasInfiniteSlope(keys[k]) || keys[k].time - keys[k - 1].time < closest)
            return true;
    return false;
}

// Picks the store in a fixed order: unusable curves are dropped, then flat, streamed and dense are
// tried. The result is also the index into m_Groups.
template <class T>
int32_t ChooseGroup(const AnimationCurveTpl<T>& curve, float rate, bool forceStreamed)
{
    if (curve.m_Curve.empty())
        return kClipGroupDropped;
    // Every time, not only the range's ends: a key between them without a time would write a frame
    // the stream's reader refuses (and cannot be sorted).
    for (const auto& key : curve.m_Curve)
        if (!std::isfinite(key.time))
            return kClipGroupDropped;
    // Tested before forceStreamed, so a flat curve becomes a constant even when the caller asks
    // for streaming.
    if (IsFlat(curve))
        return kClipGroupConstant;
    if (forceStreamed || PrefersStream(curve, rate))
        return kClipGroupStreamed;
    return kClipGroupDense;
}

// Stores the curve's address together with the index of its binding. The explicit index keeps the
// two lists linked although one binding list serves all curve kinds of a group.
template <class Curve>
bool Append(dynamic_array<ClipBuilderEntry<Curve>>& list, const Curve& curve, ClipBuilderCurves& group,
            const GenericBinding& binding)
{
    const uint32_t index = static_cast<uint32_t>(group.bindings.size());
    // The binding goes in first, so an entry in the list never refers to a binding that failed to
    // be stored.
    return group.bindings.push_back(binding) && list.push_back(ClipBuilderEntry<Curve>{&curve, index});
}

// Shared by the transform and float Add functions; the member pointer selects which list of the
// chosen group receives the curve.
template <class T>
int32_t AddTransformCurve(dynamic_array<ClipBuilderEntry<AnimationCurveTpl<T>>> ClipBuilderCurves::*list,
                          const AnimationCurveTpl<T>& curve, const GenericBinding& binding,
                          ClipBuilder& builder, bool forceStreamed)
{
    const int32_t group = ChooseGroup(curve, builder.m_SampleRate, forceStreamed);
    if (group == kClipGroupDropped)
        return group;
    ClipBuilderCurves& curves = builder.m_Groups[group];
    if (!Append(curves.*list, curve, curves, binding))
    {
        // Running out of memory marks the whole builder incomplete, while a curve dropped by
        // ChooseGroup leaves the flag alone and the rest of the clip can still be built.
        builder.m_Complete = false;
        return kClipGroupDropped;
    }
    return group;
}

// One polynomial for one value index, in force from its time until the next key of the same index.
// A vector curve yields one of these per component.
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
    // Adds the value held before the first key, as a polynomial with only a constant term. Skipped
    // when the first key already sits at that time, where its own entry does the job.
    if (frames[0].time != kBeforeEverything)
    {
        const float* first = Components(frames[0].value);
        for (int i = 0; i < n; ++i)
            ok = ok && PushKey(keys, kBeforeEverything, index + i, 0.0f, 0.0f, 0.0f, first[i]);
    }
    AnimationCurveCacheTpl<T> segment;
    // The k + 1 form keeps the unsigned comparison valid for a single key, which has no segment
    // and gets only its held values.
    for (size_t k = 0; k + 1 < frames.size(); ++k)
    {
        AnimationCurveFillSegmentCache(curve, segment, static_cast<int>(k), static_cast<int>(k + 1), 0.0f);
        // The components of a key take neighbouring value indexes: a position starting at index 6
        // writes 6, 7 and 8. Once a push fails, ok stops the later ones.
        for (int i = 0; i < n; ++i)
            ok = ok && PushKey(keys, frames[k].time, index + i, Components(segment.coeff[0])[i],
                               Components(segment.coeff[1])[i], Components(segment.coeff[2])[i],
                               Components(segment.coeff[3])[i]);
    }
    // After the last key the value is constant. This entry is added last, so it also wins in
    // SortStreamedKeys if an earlier segment starts at the same time.
    const float* last = Components(frames.back().value);
    for (int i = 0; i < n; ++i)
        ok = ok && PushKey(keys, frames.back().time, index + i, 0.0f, 0.0f, 0.0f, last[i]);
    return ok;
}

// Visits the curves of a group in value order: fn(entry, firstValueIndex, componentCount).
template <class Fn>
void ForEachCurve(const ClipBuilderCurves& group, Fn&& fn)
{
    // Index of the next curve's first value within the group. Two positions and one float are
    // visited at 0, 3 and 6, for 7 values in all. Changing the order of kinds here changes the
    // layout of each store and of the bindings together.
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

// Null means failure only for a nonzero size, so callers deal with the empty case before calling.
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
    // Copies the bit pattern; a pointer cast to uint32_t would break the aliasing rules.
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The frames of the sorted keys and the final frame, as words from allocator.
bool WriteStream(const dynamic_array<StreamedKey>& keys, uint32_t curveCount,
                 memory::RuntimeBaseAllocator& allocator, StreamedClip& out)
{
    // Begins with the header of the final frame, which has no keys. A float curve with keys at 0
    // and 1 gives three entries at three times; with the two header words and five key words
    // written below, that is 3 * 7 + 2 = 23 words.
    uint64_t words = kStreamedFrameHeaderWords;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        // Must match the frame test in the writing loop exactly, because the buffer is sized from
        // this count. It needs keys sorted by time, or one time would open several frames.
        if (k == 0 || keys[k].time != keys[k - 1].time)
            words += kStreamedFrameHeaderWords;
        words += kStreamedKeyWords;
    }
    // dataSize is a 32-bit field, so a longer stream is refused before any memory is requested.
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
            // Remembers where this frame's key count lies; the count starts at 0 and grows as keys
            // are written behind the header.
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
    // The closing frame has an infinite time, later than any finite key, and no keys. It is
    // written even when there are no streamed curves.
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
    // The sort has to be stable: the pass below keeps the last of equal keys, and only a stable
    // sort leaves those in the order they were added. Key times are finite by now, as the Add
    // functions drop curves with any other time; a NaN would break the ordering.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StreamedKey& a, const StreamedKey& b)
                     { return a.time < b.time || (a.time == b.time && a.curve < b.curve); });
    // Compacts in place. The write position never passes the read position, so no key is
    // overwritten before it has been read.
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

// The rate and the begin time the dense store can use: a positive rate and a finite start.
bool DenseUsable(const ClipBuilder& builder)
{
    return std::isfinite(builder.m_SampleRate) && builder.m_SampleRate > 0.0f &&
           std::isfinite(builder.m_StartTime);
}

// Frames of the dense store: the clip's span at its rate rounded up, plus one, at least 2 (a negative
// span counts as 0). kDenseUnbounded when the span is not finite or the count would not fit a frame
// counter.
constexpr uint64_t kDenseUnbounded = std::numeric_limits<uint64_t>::max();
uint64_t DenseFrameCount(const ClipBuilder& builder)
{
    if (!DenseUsable(builder) || std::isnan(builder.m_StopTime))
        return kDenseUnbounded;
    double span = double(builder.m_StopTime) - double(builder.m_StartTime);
    if (span < 0.0)
        span = 0.0;
    // From 0 to 1.5 seconds at 30 frames per second this is 45 + 1 = 46 frames. A span of 1.01
    // seconds gives 30.3, rounded up to 31, plus one: 32.
    const double frames = std::ceil(span * double(builder.m_SampleRate)) + 1.0;
    // The limit is that of int32_t because m_FrameCount has that type. Checking while still in
    // double keeps the cast below within range.
    if (!(frames <= double(std::numeric_limits<int32_t>::max())))
        return kDenseUnbounded;
    return std::max<uint64_t>(2, static_cast<uint64_t>(frames));
}

// Samples of the dense store for curveCount values, counted in 64 bits; kDenseUnbounded past any size.
uint64_t DenseSampleCount(const ClipBuilder& builder, uint32_t curveCount)
{
    const uint64_t frames = DenseFrameCount(builder);
    // Cannot wrap: the frame count is below 2^31 and curveCount below 2^32, so the product stays
    // below 2^63 and is never mistaken for kDenseUnbounded.
    return frames == kDenseUnbounded ? kDenseUnbounded : frames * curveCount;
}

// Works from the entries rather than curveCount, which PrepareClipBuilder fills in only after it
// has decided where the dense curves go. An empty group gives 0.
uint32_t CountValues(const ClipBuilderCurves& group)
{
    uint32_t count = 0;
    ForEachCurve(group, [&](const auto&, uint32_t at, uint32_t components) { count = at + components; });
    return count;
}

template <class Curve>
bool MoveEntries(dynamic_array<ClipBuilderEntry<Curve>> ClipBuilderCurves::*list, ClipBuilderCurves& from,
                 ClipBuilderCurves& to)
{
    for (const ClipBuilderEntry<Curve>& entry : from.*list)
    {
        // The binding moves to a new position in the target group, so the entry is rebuilt with
        // that index; the old one is valid only for the source's bindings.
        const uint32_t index = static_cast<uint32_t>(to.bindings.size());
        if (!to.bindings.push_back(from.bindings[entry.binding]) ||
            !(to.*list).push_back(ClipBuilderEntry<Curve>{entry.curve, index}))
            return false;
    }
    (from.*list).clear();
    return true;
}

// Moves every dense curve to the key stream, kind by kind after the streamed curves of its kind, so the
// values keep the kind order. The stream samples them to the same values at every frame.
bool StreamDenseCurves(ClipBuilder& builder)
{
    ClipBuilderCurves& dense = builder.m_Groups[kClipGroupDense];
    ClipBuilderCurves& streamed = builder.m_Groups[kClipGroupStreamed];
    // Object references are not moved, since AddObjectReferenceCurve places them in the streamed
    // group from the start.
    const bool moved = MoveEntries(&ClipBuilderCurves::positions, dense, streamed) &&
                       MoveEntries(&ClipBuilderCurves::quaternions, dense, streamed) &&
                       MoveEntries(&ClipBuilderCurves::eulers, dense, streamed) &&
                       MoveEntries(&ClipBuilderCurves::scales, dense, streamed) &&
                       MoveEntries(&ClipBuilderCurves::floats, dense, streamed);
    // Cleared only after all kinds have moved, because each MoveEntries call still looks up
    // bindings in this list.
    dense.bindings.clear();
    return moved;
}

// Clamped to the curve's keys, as the stream holds its first and last values.
template <class T>
void EvaluateHeld(const AnimationCurveTpl<T>& curve, float time, float* out)
{
    // Needs at least one key, which ChooseGroup guarantees by dropping empty curves. Without the
    // clamp, times outside the keys would be left to the evaluation's own handling.
    const float first = curve.m_Curve[0].time;
    const float last = curve.m_Curve.back().time;
    T value;
    AnimationCurveEvaluateWithoutCache(curve, std::min(std::max(time, first), last), value);
    std::memcpy(out, Components(value), sizeof(T));
}

// The dense store's header and, when it has curves, its samples from allocator. False when memory
// cannot be had.
bool WriteDense(const ClipBuilder& builder, memory::RuntimeBaseAllocator& allocator, DenseClip& out)
{
    // Reads curveCount as set by PrepareClipBuilder, so it must not run on a builder whose curves
    // changed afterwards.
    const ClipBuilderCurves& dense = builder.m_Groups[kClipGroupDense];
    const uint64_t frames = DenseFrameCount(builder);
    if (frames == kDenseUnbounded)
        return dense.curveCount == 0; // PrepareClipBuilder streams dense curves in such a clip
    const uint64_t samples = frames * dense.curveCount;
    if (samples > kClipBuilderMaxDenseSamples)
        return false;
    // The header is filled in even when there are no dense curves; the sample array then stays
    // unset.
    out.m_FrameCount = static_cast<int32_t>(frames);
    out.m_CurveCount = dense.curveCount;
    out.m_SampleRate = builder.m_SampleRate;
    out.m_BeginTime = builder.m_StartTime;
    if (samples == 0)
        return true;
    float* values = static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * samples, alignof(float)));
    if (values == nullptr)
        return false;
    ForEachCurve(dense,
                 [&](const auto& entry, uint32_t at, uint32_t)
                 {
                     using Curve = std::remove_cv_t<std::remove_pointer_t<decltype(entry.curve)>>;
                     if constexpr (!std::is_same_v<Curve, PPtrKeyframes>)
                         for (uint64_t i = 0; i < frames; ++i)
                         {
                             // Each time is computed from the frame number in double rather than
                             // by adding up steps, so rounding does not build up over a long clip.
                             const float time = static_cast<float>(double(builder.m_StartTime) +
                                                                   double(i) / double(builder.m_SampleRate));
                             // Samples are stored frame by frame. With 7 values per frame, the
                             // value at index 3 of frame 2 lies at 2 * 7 + 3 = 17.
                             EvaluateHeld(*entry.curve, time, values + i * dense.curveCount + at);
                         }
                 });
    out.m_SampleArray.Set(values);
    out.m_SampleArraySize = static_cast<uint32_t>(samples);
    return true;
}

// The bindings of a group in value order (the insertion order when callers add kind by kind).
bool AppendBindings(const ClipBuilderCurves& group, dynamic_array<GenericBinding>& bindings)
{
    bool ok = true;
    // Adds one binding per curve, not per value: a position contributes one binding for its three
    // values.
    ForEachCurve(group, [&](const auto& entry, uint32_t, uint32_t)
                 { ok = ok && bindings.push_back(group.bindings[entry.binding]); });
    return ok;
}
} // namespace

ClipBuilder::ClipBuilder()
    : m_StartTime(std::numeric_limits<float>::infinity()), m_StopTime(-std::numeric_limits<float>::infinity())
{
    // -1 marks a muscle attribute that no curve drives.
    std::fill(std::begin(m_HumanCurveIndex), std::end(m_HumanCurveIndex), -1);
}

// Like the other Add functions, returns the group that took the curve, or kClipGroupDropped if
// none did.
int32_t AddPositionCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                         bool forceStreamed)
{
    return AddTransformCurve(&ClipBuilderCurves::positions, curve,
                             CreateTransformBinding(path, kBindTransformPosition), builder, forceStreamed);
}

int32_t AddEulerCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                      bool forceStreamed)
{
    GenericBinding binding = CreateTransformBinding(path, kBindTransformEuler);
    // The rotation order travels in the binding, because the stored values are three plain floats
    // that do not tell in which order they apply.
    binding.customType = static_cast<uint8_t>(curve.m_RotationOrder);
    return AddTransformCurve(&ClipBuilderCurves::eulers, curve, binding, builder, forceStreamed);
}

int32_t AddQuaternionCurve(const AnimationCurveQuaternion& curve, const char* path, ClipBuilder& builder,
                           bool forceStreamed)
{
    return AddTransformCurve(&ClipBuilderCurves::quaternions, curve,
                             CreateTransformBinding(path, kBindTransformRotation), builder, forceStreamed);
}

int32_t AddScaleCurve(const AnimationCurveVector3& curve, const char* path, ClipBuilder& builder,
                      bool forceStreamed)
{
    return AddTransformCurve(&ClipBuilderCurves::scales, curve,
                             CreateTransformBinding(path, kBindTransformScale), builder, forceStreamed);
}

int32_t AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ClipBuilder& builder,
                      bool forceStreamed)
{
    // Transform bindings are turned away here because their values belong in the position,
    // rotation, euler and scale lists, which have their own places in the value order. The
    // rejection leaves m_Complete as it is.
    if (IsTransformBinding(binding))
    {
        LogStringWithMode(kLogModeAssert, __LINE__, 0, "%s",
                          "Cannot bind generic curve on Transform component, only position, rotation and "
                          "scale curve are supported.");
        return kClipGroupDropped;
    }
    return AddTransformCurve(&ClipBuilderCurves::floats, curve, binding, builder, forceStreamed);
}

int32_t AddObjectReferenceCurve(const PPtrKeyframes& keys, const GenericBinding& binding,
                                ClipBuilder& builder)
{
    if (keys.empty() || IsTransformBinding(binding))
        return kClipGroupDropped;
    for (const PPtrKeyframe& key : keys)
        if (!std::isfinite(key.time))
            return kClipGroupDropped;
    // References cannot be interpolated, so they skip ChooseGroup and go to the stream, even with
    // a single key.
    ClipBuilderCurves& group = builder.m_Groups[kClipGroupStreamed];
    if (!Append(group.objectReferences, keys, group, binding))
    {
        builder.m_Complete = false;
        return kClipGroupDropped;
    }
    return kClipGroupStreamed;
}

// Settles which store each curve uses, then numbers the values. Returns false when there are no
// values, unless m_BuildWithoutCurves asks for a clip anyway.
bool PrepareClipBuilder(ClipBuilder& builder)
{
    // Cleared on each call so that no index from an earlier preparation survives.
    std::fill(std::begin(builder.m_HumanCurveIndex), std::end(builder.m_HumanCurveIndex), -1);
    const uint32_t denseValues = CountValues(builder.m_Groups[kClipGroupDense]);
    if (denseValues != 0)
    {
        const uint64_t samples = DenseSampleCount(builder, denseValues);
        // kDenseUnbounded is the largest 64-bit value and so takes this path too; the warning is
        // then skipped, as there is no sample count to report.
        if (samples > kClipBuilderMaxDenseSamples)
        {
            if (samples != kDenseUnbounded)
                WarningStringMsg("Animation clip '%s': its dense curves would take %llu samples over the "
                                 "clip's length; they are stored as keys instead",
                                 builder.m_Name != nullptr ? builder.m_Name : "",
                                 static_cast<unsigned long long>(samples));
            if (!StreamDenseCurves(builder))
                builder.m_Complete = false;
        }
    }
    // First value index of the current group across the whole clip. This has to run after the move
    // above, since moving curves changes the indexes in both groups.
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
                        // The bound keeps the attribute inside the index array. If the preceding
                        // groups hold 10 values and this curve starts at 2, its entry is 12. Of
                        // two curves with the same attribute, the one visited last stays.
                        if (IsMuscleBinding(binding) && binding.attribute < ClipMuscleConstant::kIndexCount)
                            builder.m_HumanCurveIndex[binding.attribute] = static_cast<int32_t>(offset + at);
                    }
                }
                // Overwritten at each visit, so the last curve leaves the total; a group without
                // curves keeps the 0 set above.
                group.curveCount = at + components;
            });
        offset += group.curveCount;
    }
    builder.m_TotalCurveCount = offset;
    return offset != 0 || builder.m_BuildWithoutCurves;
}

// Writes the stores in turn and lets ok skip the remaining steps after a failure. The builder is
// const, so everything PrepareClipBuilder computes must already be in place. Clip data comes from
// allocator, whereas the bindings and referenced objects go to the caller's arrays.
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
    const uint32_t denseCount = dense.curveCount;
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
    // An upper bound on what is pushed. A curve of n components with k keys adds at most n * (k +
    // 1) entries: a position with 3 keys adds 12, and 3 * 2 + 3 * 4 = 18 are reserved.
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
                             // The streamed value is the object's position in objects. It is read
                             // before the push, so it names the entry about to be added and stays
                             // right when the array already holds others.
                             const float index = static_cast<float>(objects.size());
                             // The first key moves to the start of time so that its object holds
                             // from there on. Keys at 0.5 and 2 therefore write frames at
                             // kBeforeEverything and 2.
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
        // WriteStream opens a frame whenever the time changes, so sorting and removing duplicates
        // must come first.
        SortStreamedKeys(keys);
        ok = WriteStream(keys, streamedCount, allocator, clip->m_StreamedClip);
    }

    ok = ok && WriteDense(builder, allocator, clip->m_DenseClip);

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

    // Summed in 64 bits, as three 32-bit counts can exceed 32 bits.
    const uint64_t valueCount = uint64_t(streamedCount) + denseCount + constantCount;
    if (ok && valueCount != 0)
    {
        auto* deltas = static_cast<ValueDelta*>(
            AllocateZeroed(allocator, sizeof(ValueDelta) * valueCount, alignof(ValueDelta)));
        ok = deltas != nullptr;
        constant->m_ValueArrayDelta.Set(deltas);
        // On failure the count is 0, matching the null array set above.
        constant->m_ValueArrayCount = ok ? static_cast<uint32_t>(valueCount) : 0;
    }

    bindings.clear();
    // Bindings follow the order streamed, dense, constant, and the value order within each group.
    // A reader matching bindings to values depends on this sequence.
    ok = ok && AppendBindings(streamed, bindings) && AppendBindings(dense, bindings) &&
         AppendBindings(constants, bindings);
    if (!ok)
    {
        ErrorString("Animation clip: no memory for its constant");
        // Both output arrays are emptied so that the caller is not left with entries for a clip
        // that was not built. This also removes objects that were there before the call.
        bindings.clear();
        objects.clear();
        return nullptr;
    }
    // These are clip-wide value indexes from PrepareClipBuilder, with -1 where no curve drives the
    // attribute.
    std::copy(std::begin(builder.m_HumanCurveIndex), std::end(builder.m_HumanCurveIndex),
              constant->m_IndexArray);
    return constant;
}

} // namespace vovoraz
