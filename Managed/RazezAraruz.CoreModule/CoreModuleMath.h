#pragma once
// The math statics of the core module's value types (Matrix4x4, Vector3, Quaternion), RazezAraruz.Mathf
// and RazezAraruz.Random: thin callers of their internal calls (CoreModuleMath.cpp). Structures
// travel by pointer to the "_Injected" calls, which fill the out value.
//
// Threads: the random members draw from the engine's global generator: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"

namespace RazezAraruz
{
// The six planes a projection matrix decomposes into.
struct FrustumPlanes
{
    float left, right, bottom, top, zNear, zFar;
};
static_assert(sizeof(FrustumPlanes) == 24);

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

struct Mathf : scripting::Object
{
    SCRIPTING_OBJECT(Mathf, scripting::Object)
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
