#pragma once
// Keyframe curves: a time maps to a float, a Vector3f or a Quaternionf value through cubic Hermite
// or weighted (Bezier) segments between sorted keys, with wrap modes before the first and after the
// last key. Evaluation is tuned for slowly changing times: each curve carries a one-segment cache
// (the polynomial of the segment last used) for plain evaluation and one for clamped evaluation,
// and callers may pass caches of their own.
//
// Ownership: a curve owns its key array (under the owner's label); caches are plain data copied
// with the curve; an outside cache belongs to its caller.
// Threads: none inside. Evaluation writes the cache it uses, so two threads may share a curve only
// with caches of their own or through AnimationCurveEvaluateWithoutCache.
// Mutators state whether they invalidate the caches; whoever changes keys directly calls
// AnimationCurveInvalidateCaches afterwards.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

// Stored pre- and post-infinity modes. Default evaluates like Repeat.
enum CurveInfinity : int32_t
{
    kCurveInfinityPingPong = 0,
    kCurveInfinityRepeat = 1,
    kCurveInfinityClamp = 2,
    kCurveInfinityDefault = 3,
};

// Bits of Keyframe::weightedMode.
enum : int32_t
{
    kKeyframeWeightedIn = 1,
    kKeyframeWeightedOut = 2,
};

// Weight of a tangent that is not weighted: a third of the segment (0x3EAAAAAB).
inline constexpr float kCurveDefaultWeight = 1.0f / 3.0f;
// Rotation order of a new curve (carried for Euler curves; evaluation never reads it).
inline constexpr int32_t kCurveDefaultRotationOrder = 4;
// Meta flag of the stored curve fields.
inline constexpr uint32_t kCurveStoredFieldMetaFlags = 0x1;

// Component access shared by the three value types (all are packed float32 records).
template <class T>
inline constexpr int kCurveComponentCount = static_cast<int>(sizeof(T) / sizeof(float));

template <class T>
inline T CurveSplat(float v)
{
    T result;
    float* c = reinterpret_cast<float*>(&result);
    for (int i = 0; i < kCurveComponentCount<T>; ++i)
        c[i] = v;
    return result;
}

template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = CurveSplat<T>(0.0f);
    T inSlope = CurveSplat<T>(0.0f);
    T outSlope = CurveSplat<T>(0.0f);
    int32_t weightedMode = 0;
    T inWeight = CurveSplat<T>(kCurveDefaultWeight);
    T outWeight = CurveSplat<T>(kCurveDefaultWeight);

    KeyframeTpl() = default;
    // A key from a time and a value: zero slopes, weights 1/3, not weighted.
    KeyframeTpl(float t, const T& v) : time(t), value(v) {}

    static const char* GetTypeString() { return "Keyframe"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

// A key whose fields lie back to back in memory, as the stream stores them (float and three-float
// keys; a padded key is transferred field by field), is copied whole by the streamed kinds: every bit
// pattern of its floats and its weighted mode reads as it would field by field.
template <class T>
struct SerializeTraits<KeyframeTpl<T>>
{
    static constexpr size_t kStoredBytes = 2 * sizeof(float) + 5 * sizeof(T);
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = sizeof(KeyframeTpl<T>) == kStoredBytes &&
                                           sizeof(T) == sizeof(float) * size_t(kCurveComponentCount<T>);
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinStoredBytes = kStoredBytes;

    static const char* GetTypeString() { return KeyframeTpl<T>::GetTypeString(); }

    template <class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

using Keyframe = KeyframeTpl<float>;
using KeyframeVector3 = KeyframeTpl<Vector3f>;
using KeyframeQuaternion = KeyframeTpl<Quaternionf>;

Keyframe CurveKeyInit(float time, float value);
KeyframeVector3 CurveKeyVector3Init(float time, const Vector3f& value);
KeyframeQuaternion CurveKeyQuaternionInit(float time, const Quaternionf& value);

// One cached segment: value(t) = ((coeff0·d + coeff1)·d + coeff2)·d + coeff3, d = t − time, for
// time ≤ t < timeEnd. index is the segment's left key (the search hint; −1 = no hint).
template <class T>
struct AnimationCurveCacheTpl
{
    int32_t index = 0;
    float time = __builtin_inff();
    float timeEnd = 0.0f;
    T coeff[4] = {CurveSplat<T>(0.0f), CurveSplat<T>(0.0f), CurveSplat<T>(0.0f), CurveSplat<T>(0.0f)};

    // No time falls in an invalidated cache.
    void Invalidate()
    {
        time = __builtin_inff();
        index = 0;
    }
};

// The stored key array: a dynamic_array whose stored form aligns after its "Array" node.
template <class T>
class KeyframeArray : public dynamic_array<KeyframeTpl<T>>
{
public:
    using dynamic_array<KeyframeTpl<T>>::dynamic_array;
};

template <class T>
struct SerializeTraits<KeyframeArray<T>> : SerializeTraitsArray<dynamic_array<KeyframeTpl<T>>>
{
    template <class TransferFunction>
    static void Transfer(KeyframeArray<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<dynamic_array<KeyframeTpl<T>>&>(data),
                                       kNoTransferMetaFlags);
        transfer.Align();
    }
};

template <class T>
struct AnimationCurveTpl
{
    using KeyframeType = KeyframeTpl<T>;
    using Cache = AnimationCurveCacheTpl<T>;

    Cache segmentCache;
    Cache clampSegmentCache;
    KeyframeArray<T> m_Curve;
    int32_t m_PreInfinity = kCurveInfinityClamp;
    int32_t m_PostInfinity = kCurveInfinityClamp;
    int32_t m_RotationOrder = kCurveDefaultRotationOrder;

    explicit AnimationCurveTpl(MemLabelId label = kMemAnimation) : m_Curve(label) {}

    size_t GetKeyCount() const { return m_Curve.size(); }
    void InvalidateCaches()
    {
        segmentCache.Invalidate();
        clampSegmentCache.Invalidate();
    }

    static const char* GetTypeString() { return "AnimationCurve"; }

    // Stored form: "m_Curve" (keys, aligned after the array), "m_PreInfinity", "m_PostInfinity",
    // "m_RotationOrder". Reading resets both caches.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kCurveStoredFieldMetaFlags);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kCurveStoredFieldMetaFlags);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kCurveStoredFieldMetaFlags);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kCurveStoredFieldMetaFlags);
        if constexpr (TransferFunction::IsReading())
            InvalidateCaches();
    }
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVector3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuaternion = AnimationCurveTpl<Quaternionf>;
using AnimationCurveCache = AnimationCurveCacheTpl<float>;

// --- Evaluation (instantiated for float, Vector3f and Quaternionf) --------------------------------

// Cached evaluation with the wrap modes; a null cache means the curve's segmentCache. No keys, or a
// non-finite first or last time, gives zero.
template <class T>
T AnimationCurveEvaluateT(AnimationCurveTpl<T>& curve, float time, AnimationCurveCacheTpl<T>* cache);
// Cached evaluation clamped at both ends (the modes are not read); a null cache means
// clampSegmentCache. No keys gives zero.
template <class T>
T AnimationCurveEvaluateClampT(AnimationCurveTpl<T>& curve, float time, AnimationCurveCacheTpl<T>* cache);
// Reads (never writes) the curve's segmentCache as a search hint. No keys gives zero.
template <class T>
void AnimationCurveEvaluateWithoutCache(const AnimationCurveTpl<T>& curve, float time, T& out);
// The wrapped time of the uncached path (PingPong, Clamp, or Repeat for any other mode).
template <class T>
float AnimationCurveWrapTime(const AnimationCurveTpl<T>& curve, float time);
// The segment (lhs, rhs) holding time, searched near cache.index first. Expects at least one key;
// lhs is never below 0.
template <class T>
void AnimationCurveFindIndex(const AnimationCurveTpl<T>& curve, const AnimationCurveCacheTpl<T>& cache,
                             float time, int& lhs, int& rhs);
template <class T>
void AnimationCurveFillSegmentCache(const AnimationCurveTpl<T>& curve, AnimationCurveCacheTpl<T>& cache,
                                    int lhs, int rhs, float timeOffset);

inline float AnimationCurveEvaluate(AnimationCurve& curve, float time, AnimationCurveCache* cache = nullptr)
{
    return AnimationCurveEvaluateT(curve, time, cache);
}
inline float AnimationCurveEvaluateClamp(AnimationCurve& curve, float time,
                                         AnimationCurveCache* cache = nullptr)
{
    return AnimationCurveEvaluateClampT(curve, time, cache);
}
inline void AnimationCurveVector3EvaluateClamp(AnimationCurveVector3& curve, float time,
                                               AnimationCurveCacheTpl<Vector3f>* cache, Vector3f& out)
{
    out = AnimationCurveEvaluateClampT(curve, time, cache);
}
inline void AnimationCurveQuaternionEvaluateClamp(AnimationCurveQuaternion& curve, float time,
                                                  AnimationCurveCacheTpl<Quaternionf>* cache,
                                                  Quaternionf& out)
{
    out = AnimationCurveEvaluateClampT(curve, time, cache);
}

// Solves the weighted segment's time polynomial x(s) = u for s (x1, x2: inner control abscissae).
float WeightedSegmentSolveT(float u, float x1, float x2);

// --- Keys and modes ------------------------------------------------------------------------------

// (first time, last time); (+inf, −inf) without keys.
template <class T>
void AnimationCurveGetRangeT(const AnimationCurveTpl<T>& curve, float& first, float& last);
inline void AnimationCurveGetRange(const AnimationCurve& c, float& first, float& last)
{
    AnimationCurveGetRangeT(c, first, last);
}
inline void AnimationCurveVector3GetRange(const AnimationCurveVector3& c, float& first, float& last)
{
    AnimationCurveGetRangeT(c, first, last);
}
inline void AnimationCurveQuaternionGetRange(const AnimationCurveQuaternion& c, float& first, float& last)
{
    AnimationCurveGetRangeT(c, first, last);
}

// Inserts keeping the keys sorted and returns the index, or −1 when a key has exactly that time,
// when the time is NaN and the curve has keys, or when the array cannot grow. Invalidates caches.
template <class T>
int AnimationCurveAddKeyT(AnimationCurveTpl<T>& curve, const KeyframeTpl<T>& key);
inline int AnimationCurveAddKey(AnimationCurve& c, const Keyframe& key)
{
    return AnimationCurveAddKeyT(c, key);
}
inline int AnimationCurveVector3AddKey(AnimationCurveVector3& c, const KeyframeVector3& key)
{
    return AnimationCurveAddKeyT(c, key);
}
inline int AnimationCurveQuaternionAddKey(AnimationCurveQuaternion& c, const KeyframeQuaternion& key)
{
    return AnimationCurveAddKeyT(c, key);
}

// Replaces the keys with a copy of [keys, keys + count), sorted by time (unstable; NaN times sort
// last), and invalidates the caches. A null array with a nonzero count is refused (logged).
template <class T>
bool AnimationCurveSetKeys(AnimationCurveTpl<T>& curve, const KeyframeTpl<T>* keys, size_t count);
// Removes keys whose time or any value component is infinite or NaN, keeping order. Caches untouched.
template <class T>
void AnimationCurveRemoveInvalidKeys(AnimationCurveTpl<T>& curve);
// Times multiplied by factor, slopes divided by it; caches invalidated.
template <class T>
void AnimationCurveScaleTime(AnimationCurveTpl<T>& curve, float factor);
template <class T>
bool AnimationCurveHasWeightedKeys(const AnimationCurveTpl<T>& curve);
// Key i's outSlope and key i+1's inSlope become the segment's gradient. Caches untouched; an index
// without a following key is refused (logged).
template <class T>
void AnimationCurveMakeSegmentLinear(AnimationCurveTpl<T>& curve, int index);
template <class T>
void AnimationCurveMakeLinear(AnimationCurveTpl<T>& curve);
// Replaces weighted segments by linear runs sampled at sampleRate per time unit into destination
// (appended). False, and destination untouched, when nothing was weighted or source has < 2 keys.
template <class T>
bool AnimationCurveBakeWeightedSegments(AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination,
                                        float sampleRate);

// Managed wrap-mode values in and out (stored as CurveInfinity); the setters invalidate caches.
int32_t CurveInfinityFromManagedWrapMode(int32_t managed);
int32_t CurveInfinityToManagedWrapMode(int32_t stored);
template <class T>
void AnimationCurveSetPreWrapMode(AnimationCurveTpl<T>& curve, int32_t managed)
{
    curve.m_PreInfinity = CurveInfinityFromManagedWrapMode(managed);
    curve.InvalidateCaches();
}
template <class T>
void AnimationCurveSetPostWrapMode(AnimationCurveTpl<T>& curve, int32_t managed)
{
    curve.m_PostInfinity = CurveInfinityFromManagedWrapMode(managed);
    curve.InvalidateCaches();
}
template <class T>
int32_t AnimationCurveGetPreWrapMode(const AnimationCurveTpl<T>& curve)
{
    return CurveInfinityToManagedWrapMode(curve.m_PreInfinity);
}
template <class T>
int32_t AnimationCurveGetPostWrapMode(const AnimationCurveTpl<T>& curve)
{
    return CurveInfinityToManagedWrapMode(curve.m_PostInfinity);
}

inline void AnimationCurveCacheInit2(AnimationCurve& curve)
{
    curve.InvalidateCaches();
}
inline void AnimationCurveVector3CachesInit(AnimationCurveVector3& curve)
{
    curve.InvalidateCaches();
}
inline void AnimationCurveCachesInit(AnimationCurveQuaternion& curve)
{
    curve.InvalidateCaches();
}

// Float-curve tangent helpers. SmoothTangent does nothing with fewer than two keys; otherwise it
// invalidates both caches. An index outside the keys is refused (logged).
void AnimationCurveSmoothTangent(AnimationCurve& curve, int index, float bias);
void AnimationCurveSmoothAllTangents(AnimationCurve& curve);
