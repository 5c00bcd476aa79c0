#pragma once
// The math statics of the core module's value types (Matrix4x4, Vector3, Quaternion), RazezAraruz.Mathf
// and RazezAraruz.Random: thin callers of their internal calls (CoreModuleMath.cpp). Structures
// travel by pointer to the "_Injected" calls, which fill the out value.
//
// Threads: the random members draw from the engine's global generator: main thread.

#include <cstdint>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.FrustumPlanes: the parameters of an off-centre projection (what a projection matrix
// decomposes into), six floats in this order.
struct FrustumPlanes
{
    float left, right, bottom, top, zNear, zFar;
};
static_assert(sizeof(FrustumPlanes) == 24);
} // namespace RazezAraruz

// The class record of FrustumPlanes (registered in CoreModuleVectors.cpp).
template <>
struct scripting::ManagedClassOf<RazezAraruz::FrustumPlanes>
{
    static ::scripting::ClassRecord* Get();
};

namespace RazezAraruz
{
namespace math
{
FrustumPlanes DecomposeProjection(const Matrix4x4& matrix);
Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
Matrix4x4 Inverse(const Matrix4x4& matrix);
Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);

Vector3 Slerp(Vector3 a, Vector3 b, float t);
void OrthoNormalize(Vector3& normal, Vector3& tangent);

Quaternion FromToRotation(Vector3 from, Vector3 to);
Quaternion Inverse(Quaternion q);
Quaternion Slerp(Quaternion a, Quaternion b, float t);
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
Quaternion Lerp(Quaternion a, Quaternion b, float t);
Quaternion FromEulerRad(Vector3 euler);
Vector3 ToEulerRad(Quaternion q);
Quaternion AngleAxis(float angle, Vector3 axis);
Quaternion LookRotation(Vector3 forward, Vector3 upwards);
} // namespace math

// The float limits Mathf.Epsilon is chosen from. Plain constants: nothing to initialise, nothing to
// order against other statics.
struct MathfLimits : scripting::Object
{
    SCRIPTING_OBJECT(MathfLimits, scripting::Object)
    static constexpr float MinNormal = 1.17549435e-38f;
    static constexpr float MinDenormal = 1.40129846e-45f;
    static constexpr bool FlushToZero = true;
};

// RazezAraruz.Mathf: single-precision helpers, pure functions of their arguments. Comparisons follow
// IEEE rules (a NaN fails every ordered test), which decides what each member does with NaN; the
// integer conversions saturate and give 0 for NaN. The transcendental members go through double
// precision and narrow the result; Sqrt, Ceil and Floor stay in single precision.
struct Mathf : scripting::Object
{
    SCRIPTING_OBJECT(Mathf, scripting::Object)
    // The smallest value near-equality and vector projection treat as non-zero.
    static constexpr float Epsilon =
        MathfLimits::FlushToZero ? MathfLimits::MinNormal : MathfLimits::MinDenormal;
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = 0.0174532924f;
    static constexpr float Rad2Deg = 57.29578f;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Abs(float f);
    // The most negative int comes back unchanged (negated in unsigned arithmetic).
    static std::int32_t Abs(std::int32_t value);
    static float Min(float a, float b);
    static std::int32_t Min(std::int32_t a, std::int32_t b);
    static float Max(float a, float b);
    static std::int32_t Max(std::int32_t a, std::int32_t b);
    static float Pow(float f, float p);
    static float Exp(float power);
    static float Log(float f, float p);
    static float Log(float f);
    static float Log10(float f);
    static float Ceil(float f);
    static float Floor(float f);
    // Half to even, in double precision.
    static float Round(float f);
    // Saturating at the int range; NaN gives 0.
    static std::int32_t CeilToInt(float f);
    static std::int32_t FloorToInt(float f);
    static std::int32_t RoundToInt(float f);
    // 1 for 0, -0 and above; -1 below 0 and for NaN.
    static float Sign(float f);
    static float Clamp(float value, float min, float max);
    static std::int32_t ClampInt(std::int32_t value, std::int32_t min, std::int32_t max);
    // NaN stays NaN.
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t);
    static float LerpUnclamped(float a, float b, float t);
    static float LerpAngle(float a, float b, float t);
    static float MoveTowards(float current, float target, float maxDelta);
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    // A critically damped step toward target; updates currentVelocity. deltaTime 0 may leave a NaN
    // velocity (the overshoot guard divides by it).
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float maxSpeed, float deltaTime);
    static float Repeat(float t, float length);
    static float PingPong(float t, float length);
    static float InverseLerp(float a, float b, float value);
    static float DeltaAngle(float current, float target);

    // Computed by the engine (internal calls).
    static std::int32_t ClosestPowerOfTwo(std::int32_t value);
    static std::int32_t NextPowerOfTwo(std::int32_t value);
    static float GammaToLinearSpace(float value);
    static float PerlinNoise(float x, float y);
};

struct Random : scripting::Object
{
    SCRIPTING_OBJECT(Random, scripting::Object)
    static float get_value();
    static float Range(float min, float max);
    // Range(int, int): max exclusive unless min > max (see the native side).
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max);
    static std::int32_t RandomRangeInt(std::int32_t min, std::int32_t max);
    static Vector3 get_insideUnitSphere();
    static Quaternion get_rotation();
};
} // namespace RazezAraruz
