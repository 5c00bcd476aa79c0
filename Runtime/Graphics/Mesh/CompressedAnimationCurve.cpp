/*
 * Packs a rotation curve's keys into three bit vectors (times, values, slopes) and unpacks them
 * again. Compress turns times into hundredths of a second from a common origin, stores the
 * differences, and lays the quaternions out as flat float arrays for the packers. Decompress
 * checks that the three vectors describe the same number of keys, then sums the differences back
 * up. The slopes hold four floats per key, or eight when separate out-slopes are kept, and that
 * count alone tells the reader which form it has.
 */
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kCurveTimeUnitsPerSecond = 100.0f;
constexpr int kCurveSlopeBitSize = 6;

// Hundredths of a second since the curve's origin; NaN counts as 0 and the code saturates at 32 bits.
uint32_t CurveTimeCode(float time, float origin)
{
    const float units = (time - origin) * kCurveTimeUnitsPerSecond;
    // The negated comparison also catches NaN, which a plain units < 0 would let through to the
    // integer conversion.
    if (!(units >= 0.0f))
        return 0;
    return units >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(units);
}

void StoreQuat(float* at, const Quaternionf& q)
{
    at[0] = q.x;
    at[1] = q.y;
    at[2] = q.z;
    at[3] = q.w;
}

Quaternionf LoadQuat(const float* at)
{
    return Quaternionf(at[0], at[1], at[2], at[3]);
}
} // namespace

bool CompressedAnimationCurve::Compress(const core::string& path, const AnimationCurveQuaternion& curve)
{
    const auto& keys = curve.m_Curve;
    const size_t count = keys.size();
    m_Path = path;
    m_PreInfinity = curve.m_PreInfinity;
    m_PostInfinity = curve.m_PostInfinity;
    // Up to eight slope floats are stored per key, so this bound keeps count * 8 within the 32-bit
    // item count given to PackFloats.
    bool ok = count <= std::numeric_limits<uint32_t>::max() / 8u;

    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    dynamic_array<float> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    bool outSlopes = false;
    for (size_t i = 0; ok && i < count; ++i)
    {
        const Quaternionf& s = keys[i].inSlope;
        outSlopes = outSlopes || std::isnan(s.x) || std::isnan(s.y) || std::isnan(s.z) || std::isnan(s.w);
    }
    if (ok)
        ok = deltas.resize_uninitialized(count) && values.resize_uninitialized(count * 4) &&
             slopes.resize_uninitialized(count * (outSlopes ? 8 : 4));
    if (ok)
    {
        // Starting from 0 means that only negative times move the origin: a first key at 2 s keeps
        // code 200.
        float origin = 0.0f;
        for (size_t i = 0; i < count; ++i)
            origin = std::min(origin, keys[i].time);
        uint32_t previous = 0;
        for (size_t i = 0; i < count; ++i)
        {
            // Deltas wrap in 32 bits, so keys out of order come back as they were.
            const uint32_t code = CurveTimeCode(keys[i].time, origin);
            // Keys at 0, 0.5 and 1.25 s have codes 0, 50 and 125 and are stored as 0, 50 and 75.
            deltas[i] = code - previous;
            previous = code;
            StoreQuat(&values[i * 4], keys[i].value);
            StoreQuat(&slopes[i * 4], keys[i].inSlope);
            if (outSlopes)
                StoreQuat(&slopes[(count + i) * 4], keys[i].outSlope);
        }
        ok = PackInts(m_Times, deltas.data(), uint32_t(count)) &&
             PackQuats(m_Values, values.data(), uint32_t(count)) &&
             PackFloats(m_Slopes, slopes.data(), 1, 4, uint32_t(slopes.size()), kCurveSlopeBitSize, false);
    }
    if (!ok)
    {
        ErrorString("Compressed rotation curve: cannot allocate the packed keys");
        *this = CompressedAnimationCurve();
    }
    return ok;
}

bool CompressedAnimationCurve::Decompress(core::string& path, AnimationCurveQuaternion& curve) const
{
    const uint64_t count = m_Times.m_NumItems;
    const bool slopesFit =
        m_Slopes.m_NumItems == count * 4 || (count != 0 && m_Slopes.m_NumItems == count * 8);
    // The loop below indexes every array by the key count, so vectors that disagree would make it
    // read past one of them.
    if (!m_Times.IsValid() || !m_Values.IsValid() || !m_Slopes.IsValid() || m_Values.m_NumItems != count ||
        !slopesFit)
    {
        ErrorString("Compressed rotation curve: the packed keys do not agree with each other or their bytes");
        return false;
    }
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    dynamic_array<float> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    // Allocated under the curve's own label because the swap at the end hands this storage to the
    // curve.
    KeyframeArray<Quaternionf> keys(curve.m_Curve.get_memory_label());
    if (!deltas.resize_uninitialized(size_t(count)) || !values.resize_uninitialized(size_t(count) * 4) ||
        !slopes.resize_uninitialized(m_Slopes.m_NumItems) || !keys.resize(size_t(count)))
    {
        ErrorString("Compressed rotation curve: cannot allocate the keys");
        return false;
    }
    if (!UnpackInts(m_Times, deltas.data()) || !UnpackQuats(m_Values, values.data()) ||
        (count != 0 && !UnpackFloats(m_Slopes, slopes.data(), 1, 4, 0, -1)))
        return false;
    const bool outSlopes = m_Slopes.m_NumItems == count * 8 && count != 0;
    uint32_t code = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The running sum wraps in 32 bits just as the differences did, which brings back keys
        // whose times decrease.
        code += deltas[i];
        KeyframeQuaternion& key = keys[i];
        key = KeyframeQuaternion();
        key.time = float(double(code) * 0.01);
        key.value = LoadQuat(&values[i * 4]);
        key.inSlope = LoadQuat(&slopes[i * 4]);
        key.outSlope = outSlopes ? LoadQuat(&slopes[(count + i) * 4]) : key.inSlope;
    }
    curve.m_Curve.swap(keys);
    curve.m_PreInfinity = m_PreInfinity;
    curve.m_PostInfinity = m_PostInfinity;
    curve.InvalidateCaches();
    path = m_Path;
    return true;
}
