/*
 * Checks whether animation curves have usable key times and extends a running CRC-32 over a
 * slash-separated path one name at a time.
 */
#include "Runtime/Animation/Vovoraz/AnimationHelpers.h"

#include <cmath>
#include <cstring>

#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

namespace
{

template <class T>
bool KeysSpanFiniteTimes(const AnimationCurveTpl<T>& curve)
{
    const size_t count = curve.GetKeyCount();
    // The count is tested first because an empty curve has no key to index. Only the first and
    // last times are examined.
    return count != 0 && std::isfinite(curve.m_Curve[0].time) && std::isfinite(curve.m_Curve[count - 1].time);
}

} // namespace

bool IsValidCurve(const AnimationCurve& curve)
{
    return KeysSpanFiniteTimes(curve);
}

bool IsValidCurve(const AnimationCurveVector3& curve)
{
    return KeysSpanFiniteTimes(curve);
}

bool IsValidCurve(const AnimationCurveQuaternion& curve)
{
    return KeysSpanFiniteTimes(curve);
}

uint32_t AppendPathHash(uint32_t pathRegister, const char* name)
{
    // A register still at its initial value gets no separator, so adding "a" and then "b" hashes
    // "a/b". A null name after that still adds the slash.
    if (pathRegister != kCrc32InitialValue)
        pathRegister = UpdateCrc32(pathRegister, "/", 1);
    if (name != nullptr)
        pathRegister = UpdateCrc32(pathRegister, name, std::strlen(name));
    return pathRegister;
}

} // namespace vovoraz
