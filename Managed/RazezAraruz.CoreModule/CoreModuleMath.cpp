// The math statics, RazezAraruz.Mathf and RazezAraruz.Random: each member is a thin caller of its
// internal call, resolved by its signature text on the first call.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(
    g_DecomposeProjection,
    "RazezAraruz.Matrix4x4::DecomposeProjection_Injected(RazezAraruz.Matrix4x4&,RazezAraruz.FrustumPlanes&)",
    void(const Matrix4x4*, FrustumPlanes*));
SCRIPTING_INTERNAL_CALL(g_TRS,
                        "RazezAraruz.Matrix4x4::TRS_Injected(RazezAraruz.Vector3&,RazezAraruz.Quaternion&,"
                        "RazezAraruz.Vector3&,RazezAraruz.Matrix4x4&)",
                        void(const Vector3*, const Quaternion*, const Vector3*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(
    g_MatrixInverse, "RazezAraruz.Matrix4x4::Inverse_Injected(RazezAraruz.Matrix4x4&,RazezAraruz.Matrix4x4&)",
    void(const Matrix4x4*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_Ortho,
                        "RazezAraruz.Matrix4x4::Ortho_Injected(System.Single,System.Single,System.Single,"
                        "System.Single,System.Single,System.Single,RazezAraruz.Matrix4x4&)",
                        void(float, float, float, float, float, float, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_Perspective,
                        "RazezAraruz.Matrix4x4::Perspective_Injected(System.Single,System.Single,System."
                        "Single,System.Single,RazezAraruz.Matrix4x4&)",
                        void(float, float, float, float, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_Frustum,
                        "RazezAraruz.Matrix4x4::Frustum_Injected(System.Single,System.Single,System.Single,"
                        "System.Single,System.Single,System.Single,RazezAraruz.Matrix4x4&)",
                        void(float, float, float, float, float, float, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_Vector3Slerp,
                        "RazezAraruz.Vector3::Slerp_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&,"
                        "System.Single,RazezAraruz.Vector3&)",
                        void(const Vector3*, const Vector3*, float, Vector3*));
SCRIPTING_INTERNAL_CALL(g_OrthoNormalize2,
                        "RazezAraruz.Vector3::OrthoNormalize2(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
                        void(Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_FromToRotation,
                        "RazezAraruz.Quaternion::FromToRotation_Injected(RazezAraruz.Vector3&,RazezAraruz."
                        "Vector3&,RazezAraruz.Quaternion&)",
                        void(const Vector3*, const Vector3*, Quaternion*));
SCRIPTING_INTERNAL_CALL(
    g_QuaternionInverse,
    "RazezAraruz.Quaternion::Inverse_Injected(RazezAraruz.Quaternion&,RazezAraruz.Quaternion&)",
    void(const Quaternion*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_QuaternionSlerp,
                        "RazezAraruz.Quaternion::Slerp_Injected(RazezAraruz.Quaternion&,RazezAraruz."
                        "Quaternion&,System.Single,RazezAraruz.Quaternion&)",
                        void(const Quaternion*, const Quaternion*, float, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_QuaternionSlerpUnclamped,
                        "RazezAraruz.Quaternion::SlerpUnclamped_Injected(RazezAraruz.Quaternion&,RazezAraruz."
                        "Quaternion&,System.Single,RazezAraruz.Quaternion&)",
                        void(const Quaternion*, const Quaternion*, float, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_QuaternionLerp,
                        "RazezAraruz.Quaternion::Lerp_Injected(RazezAraruz.Quaternion&,RazezAraruz."
                        "Quaternion&,System.Single,RazezAraruz.Quaternion&)",
                        void(const Quaternion*, const Quaternion*, float, Quaternion*));
SCRIPTING_INTERNAL_CALL(
    g_FromEulerRad,
    "RazezAraruz.Quaternion::Internal_FromEulerRad_Injected(RazezAraruz.Vector3&,RazezAraruz.Quaternion&)",
    void(const Vector3*, Quaternion*));
SCRIPTING_INTERNAL_CALL(
    g_ToEulerRad,
    "RazezAraruz.Quaternion::Internal_ToEulerRad_Injected(RazezAraruz.Quaternion&,RazezAraruz.Vector3&)",
    void(const Quaternion*, Vector3*));
SCRIPTING_INTERNAL_CALL(
    g_AngleAxis,
    "RazezAraruz.Quaternion::AngleAxis_Injected(System.Single,RazezAraruz.Vector3&,RazezAraruz.Quaternion&)",
    void(float, const Vector3*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_LookRotation,
                        "RazezAraruz.Quaternion::LookRotation_Injected(RazezAraruz.Vector3&,RazezAraruz."
                        "Vector3&,RazezAraruz.Quaternion&)",
                        void(const Vector3*, const Vector3*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_ClosestPowerOfTwo, "RazezAraruz.Mathf::ClosestPowerOfTwo(System.Int32)",
                        std::int32_t(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_NextPowerOfTwo, "RazezAraruz.Mathf::NextPowerOfTwo(System.Int32)",
                        std::int32_t(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GammaToLinearSpace, "RazezAraruz.Mathf::GammaToLinearSpace(System.Single)",
                        float(float));
SCRIPTING_INTERNAL_CALL(g_PerlinNoise, "RazezAraruz.Mathf::PerlinNoise(System.Single,System.Single)",
                        float(float, float));
SCRIPTING_INTERNAL_CALL(g_RandomValue, "RazezAraruz.Random::get_value()", float());
SCRIPTING_INTERNAL_CALL(g_RandomRange, "RazezAraruz.Random::Range(System.Single,System.Single)",
                        float(float, float));
SCRIPTING_INTERNAL_CALL(g_RandomRangeInt, "RazezAraruz.Random::RandomRangeInt(System.Int32,System.Int32)",
                        std::int32_t(std::int32_t, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_InsideUnitSphere,
                        "RazezAraruz.Random::get_insideUnitSphere_Injected(RazezAraruz.Vector3&)",
                        void(Vector3*));
SCRIPTING_INTERNAL_CALL(g_RandomRotation,
                        "RazezAraruz.Random::get_rotation_Injected(RazezAraruz.Quaternion&)",
                        void(Quaternion*));
} // namespace

namespace math
{
FrustumPlanes DecomposeProjection(const Matrix4x4& matrix)
{
    FrustumPlanes planes{};
    g_DecomposeProjection(&matrix, &planes);
    return planes;
}
Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 out{};
    g_TRS(&position, &rotation, &scale, &out);
    return out;
}
Matrix4x4 Inverse(const Matrix4x4& matrix)
{
    Matrix4x4 out{};
    g_MatrixInverse(&matrix, &out);
    return out;
}
Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 out{};
    g_Ortho(left, right, bottom, top, zNear, zFar, &out);
    return out;
}
Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4 out{};
    g_Perspective(fov, aspect, zNear, zFar, &out);
    return out;
}
Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 out{};
    g_Frustum(left, right, bottom, top, zNear, zFar, &out);
    return out;
}
Vector3 Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 out{};
    g_Vector3Slerp(&a, &b, t, &out);
    return out;
}
void OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    g_OrthoNormalize2(&normal, &tangent);
}
Quaternion FromToRotation(Vector3 from, Vector3 to)
{
    Quaternion out{};
    g_FromToRotation(&from, &to, &out);
    return out;
}
Quaternion Inverse(Quaternion q)
{
    Quaternion out{};
    g_QuaternionInverse(&q, &out);
    return out;
}
Quaternion Slerp(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    g_QuaternionSlerp(&a, &b, t, &out);
    return out;
}
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    g_QuaternionSlerpUnclamped(&a, &b, t, &out);
    return out;
}
Quaternion Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion out{};
    g_QuaternionLerp(&a, &b, t, &out);
    return out;
}
Quaternion FromEulerRad(Vector3 euler)
{
    Quaternion out{};
    g_FromEulerRad(&euler, &out);
    return out;
}
Vector3 ToEulerRad(Quaternion q)
{
    Vector3 out{};
    g_ToEulerRad(&q, &out);
    return out;
}
Quaternion AngleAxis(float angle, Vector3 axis)
{
    Quaternion out{};
    g_AngleAxis(angle, &axis, &out);
    return out;
}
Quaternion LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion out{};
    g_LookRotation(&forward, &upwards, &out);
    return out;
}
} // namespace math

std::int32_t Mathf::ClosestPowerOfTwo(std::int32_t value)
{
    return g_ClosestPowerOfTwo(value);
}
std::int32_t Mathf::NextPowerOfTwo(std::int32_t value)
{
    return g_NextPowerOfTwo(value);
}
float Mathf::GammaToLinearSpace(float value)
{
    return g_GammaToLinearSpace(value);
}
float Mathf::PerlinNoise(float x, float y)
{
    return g_PerlinNoise(x, y);
}

float Random::get_value()
{
    return g_RandomValue();
}
float Random::Range(float min, float max)
{
    return g_RandomRange(min, max);
}
std::int32_t Random::RangeInt(std::int32_t min, std::int32_t max)
{
    return g_RandomRangeInt(min, max);
}
std::int32_t Random::RandomRangeInt(std::int32_t min, std::int32_t max)
{
    return g_RandomRangeInt(min, max);
}
Vector3 Random::get_insideUnitSphere()
{
    Vector3 out{};
    g_InsideUnitSphere(&out);
    return out;
}
Quaternion Random::get_rotation()
{
    Quaternion out{};
    g_RandomRotation(&out);
    return out;
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Mathf, "RazezAraruz", "Mathf", RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::Mathf::ClosestPowerOfTwo>("ClosestPowerOfTwo");
    builder.Method<&RazezAraruz::Mathf::NextPowerOfTwo>("NextPowerOfTwo");
    builder.Method<&RazezAraruz::Mathf::GammaToLinearSpace>("GammaToLinearSpace");
    builder.Method<&RazezAraruz::Mathf::PerlinNoise>("PerlinNoise");
}

SCRIPTING_CLASS(RazezAraruz::Random, "RazezAraruz", "Random", RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&RazezAraruz::Random::get_value>("get_value");
    builder.Method<&RazezAraruz::Random::Range>("Range");
    builder.Method<&RazezAraruz::Random::RangeInt>("Range");
    builder.Method<&RazezAraruz::Random::RandomRangeInt>("RandomRangeInt");
    builder.Method<&RazezAraruz::Random::get_insideUnitSphere>("get_insideUnitSphere");
    builder.Method<&RazezAraruz::Random::get_rotation>("get_rotation");
}
