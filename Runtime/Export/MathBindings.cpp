/*
 * Carries managed matrix, vector, quaternion, scalar and random calls to the native math routines,
 * and does the shorter arithmetic itself. Results are finished in locals or temporaries before
 * they are written through the pointers, so an output may share storage with an input. The random
 * members share one global generator, which makes the number and order of their draws part of
 * their behaviour: changing either shifts the later values of a seeded run.
 */
#include "Runtime/Export/MathBindings.h"

#include <cmath>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Noise.h"
#include "Runtime/Math/Random.h"

namespace
{
// Euler order of the managed conversions (z, then x, then y).
constexpr int kManagedEulerOrder = 4;
// Smaller than kBindingsLengthEpsilon: an axis of length 5e-6 is still normalised by
// Quaternion_AngleAxis, while the other length tests here treat that length as zero.
constexpr float kAngleAxisEpsilon = 1e-6f;

// NaN fails both comparisons and comes back unchanged.
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Each call advances the shared generator, so a caller needing several numbers must take them in a
// fixed order.
float UnitFloat()
{
    return RandomFloat01(*GetGlobalRandom());
}

float Length4(const Quaternionf& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}
} // namespace

void Matrix4x4_DecomposeProjection_Injected(const Matrix4x4f* matrix, FrustumPlanes* out)
{
    FrustumPlanes planes{};
    Matrix4x4fDecomposeProjection(*matrix, planes);
    *out = planes;
}

void Matrix4x4_TRS_Injected(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                            Matrix4x4f* out)
{
    Matrix4x4f result;
    Matrix4x4fSetTRS(result, *position, *rotation, *scale);
    *out = result;
}

void Matrix4x4_Inverse_Injected(const Matrix4x4f* matrix, Matrix4x4f* out)
{
    // Whether the matrix was invertible is not reported; the copy comes out as the inverse left it.
    Matrix4x4f copy = *matrix;
    // Starts as a copy of the input so that it holds defined values whatever the call writes.
    Matrix4x4f inverse = copy;
    Matrix4x4Invert(copy, inverse);
    *out = inverse;
}

void Matrix4x4_Ortho_Injected(float left, float right, float bottom, float top, float zNear, float zFar,
                              Matrix4x4f* out)
{
    Matrix4x4f result;
    Matrix4x4SetOrtho(result, left, right, bottom, top, zNear, zFar);
    *out = result;
}

void Matrix4x4_Perspective_Injected(float fov, float aspect, float zNear, float zFar, Matrix4x4f* out)
{
    Matrix4x4f result;
    Matrix4x4SetPerspective(result, fov, aspect, zNear, zFar);
    *out = result;
}

void Matrix4x4_Frustum_Injected(float left, float right, float bottom, float top, float zNear, float zFar,
                                Matrix4x4f* out)
{
    Matrix4x4f result;
    Matrix4x4SetFrustum(result, left, right, bottom, top, zNear, zFar);
    *out = result;
}

void Vector3_Slerp_Injected(const Vector3f* a, const Vector3f* b, float t, Vector3f* out)
{
    *out = Slerp(*a, *b, Clamp01(t));
}

void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    // The normal becomes unit length (a zero normal falls back to the x axis), the tangent loses its
    // part along it and becomes unit length (a tangent along the normal takes a perpendicular).
    Vector3f n = *normal;
    const float nLength = Magnitude(n);
    n = nLength > kBindingsLengthEpsilon ? n / nLength : Vector3f(1.0f, 0.0f, 0.0f);
    // The projection is right only because n already has unit length. Normal (0, 0, 2) and tangent
    // (3, 0, 4) give n = (0, 0, 1) and a dot product of 4, leaving (3, 0, 0), which becomes (1, 0,
    // 0).
    Vector3f t = *tangent - n * Dot(n, *tangent);
    const float tLength = Magnitude(t);
    t = tLength > kBindingsLengthEpsilon ? t / tLength : OrthoNormalVector(n);
    *normal = n;
    *tangent = t;
}

void Quaternion_FromToRotation_Injected(const Vector3f* from, const Vector3f* to, Quaternionf* out)
{
    Quaternionf result(0.0f, 0.0f, 0.0f, 1.0f);
    FromToQuaternion(result, *from, *to);
    *out = result;
}

// Returns the conjugate, which equals the inverse for unit quaternions; there is no division by
// the squared length.
void Quaternion_Inverse_Injected(const Quaternionf* q, Quaternionf* out)
{
    *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Quaternion_Slerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    Quaternionf result;
    QuaternionSlerp(result, *a, *b, Clamp01(t));
    *out = result;
}

void Quaternion_SlerpUnclamped_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    Quaternionf result;
    // t goes through as given, so values outside 0 to 1 reach the interpolation.
    QuaternionSlerp(result, *a, *b, t);
    *out = result;
}

void Quaternion_Lerp_Injected(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    t = Clamp01(t);
    Quaternionf to = *b;
    // q and -q are the same rotation, so b is negated when it lies on the far side, to blend along
    // the shorter way. For a = (0, 0, 0, 1) and b = (0, 0, 0, -1) this gives the identity; without
    // it, t = 0.5 would blend to zero length.
    if (Dot(*a, to) < 0.0f)
        to = Quaternionf(-to.x, -to.y, -to.z, -to.w);
    Quaternionf r(a->x + t * (to.x - a->x), a->y + t * (to.y - a->y), a->z + t * (to.z - a->z),
                  a->w + t * (to.w - a->w));
    // A straight blend falls short of unit length. For unit inputs the sign flip keeps the length
    // at about 0.707 or more, so the division is well defined.
    const float length = Length4(r);
    *out = Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

void Quaternion_Internal_FromEulerRad_Injected(const Vector3f* euler, Quaternionf* out)
{
    Quaternionf result;
    // The conversion back to angles passes the same order constant; the two must agree for angles
    // to survive a round trip.
    QuaternionFromEuler(result, *euler, kManagedEulerOrder);
    *out = result;
}

void Quaternion_Internal_ToEulerRad_Injected(const Quaternionf* q, Vector3f* out)
{
    const float length = Length4(*q);
    // The conversion is given a unit quaternion; one too short to normalise is read as no
    // rotation.
    const Quaternionf unit = length < kBindingsLengthEpsilon
                                 ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)
                                 : Quaternionf(q->x / length, q->y / length, q->z / length, q->w / length);
    Vector3f euler;
    QuaternionToEuler(euler, unit, kManagedEulerOrder);
    *out = euler;
}

void Quaternion_AngleAxis_Injected(float angle, const Vector3f* axis, Quaternionf* out)
{
    const float length = Magnitude(*axis);
    // Written as a negated test so that a NaN length also ends in the identity; length <= epsilon
    // would let it through.
    if (!(length > kAngleAxisEpsilon))
    {
        *out = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // Degrees to half the angle in radians. For 90 about (0, 2, 0), half is 0.7854 and the axis is
    // scaled to unit length, giving (0, 0.7071, 0, 0.7071).
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half);
    *out = Quaternionf(axis->x / length * s, axis->y / length * s, axis->z / length * s, std::cos(half));
}

void Quaternion_LookRotation_Injected(const Vector3f* forward, const Vector3f* upwards, Quaternionf* out)
{
    Quaternionf result(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(*forward, *upwards, result))
    {
        // When the helper fails, upwards is dropped: a usable forward gets the rotation that turns
        // +z onto it, and a zero forward gets the identity and a log line.
        const float length = Magnitude(*forward);
        if (length > kBindingsLengthEpsilon)
        {
            Matrix3x3f m;
            FromToRotation(m, Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
            MatrixToQuaternion(m, result);
        }
        else
        {
            // Set again because the failed call may have written to result.
            result = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            LogString("Look rotation viewing vector is zero");
        }
    }
    *out = result;
}

int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    // Subtracting first keeps exact powers unchanged. The shifts copy the top set bit into every
    // lower place and the final addition carries into the next power: 5 goes 4, 7, 8, while 8 goes
    // 7, 7, 8.
    uint32_t m = static_cast<uint32_t>(value) - 1u;
    m |= m >> 16;
    m |= m >> 8;
    m |= m >> 4;
    m |= m >> 2;
    m |= m >> 1;
    return static_cast<int32_t>(m + 1u);
}

int32_t Mathf_ClosestPowerOfTwo(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t next = static_cast<uint32_t>(Mathf_NextPowerOfTwo(value));
    const uint32_t previous = next / 2u;
    // The strict comparison sends ties upward: 5 is 1 from 4 and 3 from 8 and gives 4, while 6 is
    // 2 from both and gives 8.
    return static_cast<int32_t>(v - previous < next - v ? previous : next);
}

float Mathf_GammaToLinearSpace(float value)
{
    // Negative values take this linear branch too, so pow is not given a negative base.
    if (value <= 0.04045f)
        return value / 12.92f;
    // For example, 0.5 gives (0.555 / 1.055) to the power 2.4, about 0.214.
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    // Values above 1 follow a plain power curve: 2 gives about 4.59.
    return std::pow(value, 2.2f);
}

float Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoise(x, y);
}

float Random_get_value()
{
    return UnitFloat();
}

float Random_Range(float min, float max)
{
    const float t = UnitFloat();
    // t weighs min, not max: for 10 to 20, a draw of 0.25 gives 2.5 + 15 = 17.5. Swapping the
    // weights would change seeded results.
    return t * min + (1.0f - t) * max;
}

void Random_InitState(int32_t seed)
{
    RandomSeed(*GetGlobalRandom(), static_cast<uint32_t>(seed));
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return RandomRangeInt(*GetGlobalRandom(), min, max);
}

void Random_get_insideUnitSphere_Injected(Vector3f* out)
{
    // Drawn into separate locals because the evaluation order of constructor arguments is
    // unspecified, which could reorder the draws.
    const float u1 = UnitFloat();
    const float u2 = UnitFloat();
    const float u3 = UnitFloat();
    const float z = 1.0f - 2.0f * u1;
    const float theta = (1.0f - u2) * 6.2831855f;
    // Volume grows with the cube of the radius, so the cube root spreads points evenly instead of
    // crowding the centre: a draw of 0.125 gives radius 0.5.
    const float r = std::pow(u3, 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    *out = Vector3f(s * std::cos(theta) * r, s * std::sin(theta) * r, z * r);
}

void Random_get_rotation_Injected(Quaternionf* out)
{
    const float x = 1.0f - 2.0f * UnitFloat();
    const float y = 1.0f - 2.0f * UnitFloat();
    const float z = 1.0f - 2.0f * UnitFloat();
    const float w = 1.0f - 2.0f * UnitFloat();
    Quaternionf q(x, y, z, w);
    const float length = Length4(q);
    // Four draws near the middle of their range leave almost no length to divide by, so the
    // identity is used.
    q = length < kBindingsLengthEpsilon ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)
                                        : Quaternionf(x / length, y / length, z / length, w / length);
    // Both signs describe the same rotation; this picks the one whose w is not negative.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    *out = q;
}

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMathf
#include "Managed/RazezAraruz.CoreModule/CoreModuleMathf.members.inc"

// The list included before this has to undefine the macro, since redefining it with different text
// is ill-formed.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleRandom
#include "Managed/RazezAraruz.CoreModule/CoreModuleRandom.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMatrix4x4
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleVector3
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleQuaternion
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.members.inc"
