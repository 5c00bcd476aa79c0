// The math statics, RazezAraruz.Mathf and RazezAraruz.Random. Mathf computes its members here, in
// the stated precision and operation order (the vector and colour types depend on the exact
// results); its engine-computed members, the math statics and Random are thin callers of their
// internal calls, resolved by their signature texts on the first call.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace math
{
// The matrix is passed by the caller's address without a copy, and the planes are returned through
// a zeroed local.
FrustumPlanes DecomposeProjection(const Matrix4x4& matrix)
{
    FrustumPlanes planes{};
    RazezAraruz::Matrix4x4::s_DecomposeProjection_Injected(&matrix, &planes);
    return planes;
}
// The arguments arrive by value, so the injected call gets pointers to this function's copies and
// the caller's vectors stay unchanged. The other wrappers that take vectors or quaternions by
// value work the same way.
Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 out{};
    RazezAraruz::Matrix4x4::s_TRS_Injected(&position, &rotation, &scale, &out);
    return out;
}
Matrix4x4 Inverse(const Matrix4x4& matrix)
{
    Matrix4x4 out{};
    RazezAraruz::Matrix4x4::s_Inverse_Injected(&matrix, &out);
    return out;
}
Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 out{};
    RazezAraruz::Matrix4x4::s_Ortho_Injected(left, right, bottom, top, zNear, zFar, &out);
    return out;
}
Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4 out{};
    RazezAraruz::Matrix4x4::s_Perspective_Injected(fov, aspect, zNear, zFar, &out);
    return out;
}
Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 out{};
    RazezAraruz::Matrix4x4::s_Frustum_Injected(left, right, bottom, top, zNear, zFar, &out);
    return out;
}
Vector3 Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 out{};
    RazezAraruz::Vector3::s_Slerp_Injected(&a, &b, t, &out);
    return out;
}
// Unlike its neighbours, this passes the caller's own variables on, so both vectors are updated in
// place and nothing is returned.
void OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    RazezAraruz::Vector3::s_OrthoNormalize2(&normal, &tangent);
}
Quaternion FromToRotation(Vector3 from, Vector3 to)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_FromToRotation_Injected(&from, &to, &out);
    return out;
}
// Overloaded with the matrix Inverse above: the argument type alone decides which native call
// runs.
Quaternion Inverse(Quaternion q)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_Inverse_Injected(&q, &out);
    return out;
}
Quaternion Slerp(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_Slerp_Injected(&a, &b, t, &out);
    return out;
}
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_SlerpUnclamped_Injected(&a, &b, t, &out);
    return out;
}
Quaternion Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_Lerp_Injected(&a, &b, t, &out);
    return out;
}
Quaternion FromEulerRad(Vector3 euler)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_Internal_FromEulerRad_Injected(&euler, &out);
    return out;
}
Vector3 ToEulerRad(Quaternion q)
{
    Vector3 out{};
    RazezAraruz::Quaternion::s_Internal_ToEulerRad_Injected(&q, &out);
    return out;
}
Quaternion AngleAxis(float angle, Vector3 axis)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_AngleAxis_Injected(angle, &axis, &out);
    return out;
}
Quaternion LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion out{};
    RazezAraruz::Quaternion::s_LookRotation_Injected(&forward, &upwards, &out);
    return out;
}
} // namespace math

namespace
{
// f converted toward zero, clamped to the int range; NaN gives 0. The bounds are exact floats
// (-2^31 and 2^31), so every value strictly between them converts without overflow.
std::int32_t SaturateToInt(double f)
{
    // NaN must be caught first. It fails both range tests below, and converting it to an integer
    // would be undefined behaviour.
    if (std::isnan(f))
        return 0;
    // The test includes 2^31 itself, one more than the largest int: 3e9 gives 2147483647 instead
    // of an overflowing conversion.
    if (f >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// Half to even in double precision. Only a fraction of exactly one half reaches the parity test,
// and then |integral| < 2^24, so its conversion to a 64-bit integer is exact.
double RoundHalfEven(float f)
{
    const double d = f;
    double integral = 0.0;
    const double fraction = std::modf(d, &integral);
    // Each sign has its own branch because modf gives the fraction the sign of the input. NaN
    // fails this test, takes the second branch and comes out as NaN.
    if (f >= 0.0f)
    {
        // The sum is taken in double because float would round it: 0.49999997f plus 0.5 would
        // become 1 in float, but stays below 1 here and floors to 0.
        if (fraction != 0.5)
            return std::floor(d + 0.5);
        // A tie goes to the even neighbour: 2.5 has integral 2 and gives 2, while 3.5 has integral
        // 3 and gives 4.
        return (static_cast<std::int64_t>(integral) % 2 != 0) ? integral + 1.0 : integral;
    }
    if (fraction != -0.5)
        return std::ceil(d - 0.5);
    // An odd negative has remainder -1, so the test compares with 0 rather than 1: -3.5 gives -4
    // and -2.5 gives -2.
    return (static_cast<std::int64_t>(integral) % 2 != 0) ? integral - 1.0 : integral;
}
} // namespace

// Evaluated in double and narrowed once at the end. The other trigonometric, power and logarithm
// functions here do the same.
float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}
float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}
float Mathf::Tan(float f)
{
    return static_cast<float>(std::tan(static_cast<double>(f)));
}
float Mathf::Asin(float f)
{
    return static_cast<float>(std::asin(static_cast<double>(f)));
}
float Mathf::Acos(float f)
{
    return static_cast<float>(std::acos(static_cast<double>(f)));
}
float Mathf::Atan(float f)
{
    return static_cast<float>(std::atan(static_cast<double>(f)));
}
float Mathf::Atan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}
float Mathf::Abs(float f)
{
    return std::fabs(f);
}
std::int32_t Mathf::Abs(std::int32_t value)
{
    if (value >= 0)
        return value;
    // Negated in unsigned arithmetic, where wrapping is defined. The smallest int has no positive
    // counterpart and comes back unchanged, -2147483648.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}
// A comparison with NaN is false, so the second argument is returned: Min(NaN, 1) is 1, but Min(1,
// NaN) is NaN. Max behaves alike.
float Mathf::Min(float a, float b)
{
    return a < b ? a : b;
}
std::int32_t Mathf::Min(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}
float Mathf::Max(float a, float b)
{
    return a > b ? a : b;
}
std::int32_t Mathf::Max(std::int32_t a, std::int32_t b)
{
    return a > b ? a : b;
}
float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}
float Mathf::Exp(float power)
{
    return static_cast<float>(std::exp(static_cast<double>(power)));
}
// The quotient is formed in double before the single narrowing. The second argument is the base,
// so Log(8, 2) is 3.
float Mathf::Log(float f, float p)
{
    return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
}
float Mathf::Log(float f)
{
    return static_cast<float>(std::log(static_cast<double>(f)));
}
float Mathf::Log10(float f)
{
    return static_cast<float>(std::log10(static_cast<double>(f)));
}
float Mathf::Ceil(float f)
{
    return std::ceil(f);
}
float Mathf::Floor(float f)
{
    return std::floor(f);
}
float Mathf::Round(float f)
{
    return static_cast<float>(RoundHalfEven(f));
}
std::int32_t Mathf::CeilToInt(float f)
{
    return SaturateToInt(std::ceil(f));
}
// Rounds down before converting, as the conversion alone truncates toward zero: -1.5 gives -2, not
// -1. Results outside the int range saturate, and NaN gives 0.
std::int32_t Mathf::FloorToInt(float f)
{
    return SaturateToInt(std::floor(f));
}
std::int32_t Mathf::RoundToInt(float f)
{
    return SaturateToInt(RoundHalfEven(f));
}
// Never returns 0: both zeros count as positive, and NaN gives -1.
float Mathf::Sign(float f)
{
    return f >= 0.0f ? 1.0f : -1.0f;
}
// The lower bound is tested first and NaN passes through unchanged, since it fails both tests.
float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
std::int32_t Mathf::ClampInt(std::int32_t value, std::int32_t min, std::int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
float Mathf::Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}
// t is limited to 0 to 1, so nothing is extrapolated. LerpUnclamped uses the same formula without
// that limit.
float Mathf::Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
float Mathf::LerpUnclamped(float a, float b, float t)
{
    return a + (b - a) * t;
}
// Takes the shorter way round: from 350 to 10 the difference -340 wraps to 20, so halfway is 360.
// The result is not wrapped back below 360.
float Mathf::LerpAngle(float a, float b, float t)
{
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return a + delta * Clamp01(t);
}
// Returns the target itself once it is within reach, so steps end exactly on it. A negative
// maxDelta moves away from the target.
float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    if (Abs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}
float Mathf::MoveTowardsAngle(float current, float target, float maxDelta)
{
    const float delta = DeltaAngle(current, target);
    // Within reach the target is returned as given. Otherwise the step aims at current + delta,
    // which may lie past 360: from 350 to 10 with a step of 5, it heads for 370 and gives 355.
    if (-maxDelta < delta && delta < maxDelta)
        return target;
    return MoveTowards(current, current + delta, maxDelta);
}
float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    // Computes 3t^2 - 2t^3, and the parentheses fix the order of float rounding. With t 0.25 the
    // weight is 0.15625, so 0 to 10 gives 1.5625.
    t = ((-2.0f * t) * t) * t + (3.0f * t) * t;
    return to * t + from * (1.0f - t);
}
bool Mathf::Approximately(float a, float b)
{
    // The tolerance scales with the larger magnitude, about 0.001 for values near 1000. The
    // Epsilon term takes over near zero, where the relative part vanishes.
    return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    // The lower limit keeps the division below finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A rational approximation of e^-x: for x = 1 it gives 1 / 2.715, about 0.3683, against the
    // true 0.3679.
    const float exp = 1.0f / (((1.0f + x) + (0.48f * x) * x) + ((0.235f * x) * x) * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance treated as remaining, and target is then moved to match. With smoothTime
    // 0.5 and maxSpeed 10 the limit is 5, so going from 0 to 20 works toward 5 in this step.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float newVelocity = (currentVelocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Compares against the unclamped target kept in originalTo. If the output has passed it, the
    // result snaps to it and the velocity is recomputed from a zero difference.
    if ((originalTo - current > 0.0f) == (output > originalTo))
    {
        output = originalTo;
        newVelocity = (output - originalTo) / deltaTime;
    }
    currentVelocity = newVelocity;
    return output;
}
float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                             float maxSpeed, float deltaTime)
{
    // Moves the target to the equivalent angle nearest current, so damping takes the shorter way:
    // from 350, a target of 10 becomes 370.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}
float Mathf::Repeat(float t, float length)
{
    // Floor makes negative input wrap upward: -30 with length 360 gives 330. The clamp absorbs
    // rounding, and a tiny negative t can still return length itself.
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}
float Mathf::PingPong(float t, float length)
{
    // Wraps over a full there-and-back cycle, then folds the second half: t 5 with length 3 stays
    // 5 in a cycle of 6 and gives 3 - 2 = 1.
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}
float Mathf::InverseLerp(float a, float b, float value)
{
    // An empty range would divide by zero, so it yields 0. A reversed range works: 15 between 20
    // and 10 gives 0.5.
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}
float Mathf::DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    // Brings the difference into the range above -180 up to and including 180: from 10 to 350 the
    // wrapped 340 becomes -20, while exactly 180 stays positive.
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

// Shares its native call with RandomRangeInt, so the two names are interchangeable and the bounds
// are passed on unchecked.
std::int32_t Random::RangeInt(std::int32_t min, std::int32_t max)
{
    return RazezAraruz::Random::s_RandomRangeInt(min, max);
}
std::int32_t Random::RandomRangeInt(std::int32_t min, std::int32_t max)
{
    return RazezAraruz::Random::s_RandomRangeInt(min, max);
}
Vector3 Random::get_insideUnitSphere()
{
    Vector3 out{};
    RazezAraruz::Random::s_get_insideUnitSphere_Injected(&out);
    return out;
}
Quaternion Random::get_rotation()
{
    Quaternion out{};
    RazezAraruz::Random::s_get_rotation_Injected(&out);
    return out;
}
} // namespace RazezAraruz

// Registers the class with an empty body, so no members are added here.
SCRIPTING_CLASS(RazezAraruz::MathfLimits, "RazezAraruz", "MathfLimits", RazezAraruz::kCoreModuleFileName) {}

using namespace RazezAraruz;

namespace RazezAraruz
{
// Defines the members from the list that the registration below includes again, so the definitions
// and the registered rows come from one source.
#define SCRIPTING_MEMBERS_DEFINE Mathf
#include "Managed/RazezAraruz.CoreModule/CoreModuleMathf.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Mathf, "RazezAraruz", "Mathf", RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::Mathf;
    using std::int32_t;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleMathf.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Random
#include "Managed/RazezAraruz.CoreModule/CoreModuleRandom.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Random, "RazezAraruz", "Random", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRandom.members.inc"
}
