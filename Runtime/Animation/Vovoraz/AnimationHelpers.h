#pragma once
// Small helpers of the animation unit: whether a curve can be evaluated (at least one key, first and last
// times finite), and the continuation of a transform path's hash by one more name.
//
// Threads: pure functions.

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"

namespace vovoraz
{

// True when the curve has a key and its first and last key times are finite (an empty curve's range
// runs from +infinity to -infinity and is not).
bool IsValidCurve(const AnimationCurve& curve);
bool IsValidCurve(const AnimationCurveVector3& curve);
bool IsValidCurve(const AnimationCurveQuaternion& curve);

// The running CRC-32 register of a path (not complemented) continued by name: the bytes of name alone
// while the register is still kCrc32InitialValue (nothing hashed yet), else "/" and then the bytes of name.
// The path's hash is the complement of the register, so continuing the register of "a" by "b" gives the
// register of "a/b". A null name adds nothing past the separator.
uint32_t AppendPathHash(uint32_t pathRegister, const char* name);

} // namespace vovoraz
