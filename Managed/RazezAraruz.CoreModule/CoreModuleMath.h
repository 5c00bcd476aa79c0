#pragma once
// The math statics of the core module's value types (Matrix4x4, Vector3, Quaternion), RazezAraruz.Mathf
// and RazezAraruz.Random: thin callers of their internal calls (CoreModuleMath.cpp). Structures
// travel by pointer to the "_Injected" calls, which fill the out value.
//
// Threads: the random members draw from the engine's global generator: main thread.

#include <cstdint>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.FrustumPlanes: the parameters of an off-centre projection (what a projection matrix
// decomposes into), six floats in this order.
struct FrustumPlanes
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFrustumPlanes.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleMathf.members.inc"
};

struct Random : scripting::Object
{
    SCRIPTING_OBJECT(Random, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRandom.members.inc"
};
} // namespace RazezAraruz
