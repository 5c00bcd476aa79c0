/*
 * Converts rotations between Euler angles, quaternions and matrices, and interpolates rotations
 * and vectors. Euler decomposition goes through BuildEulerTerms, which reduces each rotation order
 * to one set of terms that a scalar and a four-lane function then evaluate. Look and from-to
 * rotations are built as 3×3 matrices first and become quaternions through MatrixToQuaternion,
 * which also renormalises. Angles are in radians, and functions that do not normalise their input
 * expect quaternions and axes of unit length. Nothing is kept between calls.
 */
#include "Runtime/Math/Quaternion.h"

#include <cmath>
#include <emmintrin.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// |s| at or above this is gimbal lock in the Euler decomposition.
constexpr float kGimbalLockThreshold = 0.499999f;
// (2·kGimbalLockThreshold)², the same test for the four-lane form.
constexpr float kGimbalLockThresholdSquared = 0.99999595f;
// Unit from and to closer than this (as a dot product from ±1) need no rotation / a half turn.
constexpr float kFromToParallelEpsilon = 0.000001f;
// The look frame's y axis must have unit squared length within this.
constexpr float kLookFrameTolerance = 0.000001f;
// Vector slerp treats directions this close (as a dot product) as parallel.
constexpr float kSlerpParallelDot = 0.99999f;
// Quaternion slerp interpolates linearly at or above this dot product.
constexpr float kSlerpLinearDot = 0.95f;

bool IsValidRotationOrder(int order)
{
    return order >= 0 && order < kRotationOrderCount;
}

void LogInvalidRotationOrder(int order)
{
    ErrorStringMsg("Invalid rotation order %d: expected a value from 0 to 5.", order);
}
} // namespace

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // The negated comparison also catches a NaN length, so a too short, NaN or infinite quaternion
    // becomes the identity.
    if (!(length >= kDirectionEpsilon) || !IsFinite(length))
        return Quaternionf::identity();
    return q * (1.0f / length);
}

// Dividing the conjugate by the squared length makes this correct for non-unit quaternions too:
// (0, 0, 0, 2) gives (0, 0, 0, 0.5). Zero, NaN or infinite squared length gives the identity.
Quaternionf Inverse(const Quaternionf& q)
{
    const float lengthSquared = Dot(q, q);
    if (!(lengthSquared > 0.0f) || !IsFinite(lengthSquared))
        return Quaternionf::identity();
    return Conjugate(q) * (1.0f / lengthSquared);
}

void QuaternionFromEuler(Quaternionf& q, const Vector3f& euler, int order)
{
    // An invalid order leaves q as it was, whereas QuaternionToEuler writes zero angles in that
    // case.
    if (!IsValidRotationOrder(order))
    {
        LogInvalidRotationOrder(order);
        return;
    }
    float sx, cx, sy, cy, sz, cz;
    SinCos(euler.x * 0.5f, sx, cx);
    SinCos(euler.y * 0.5f, sy, cy);
    SinCos(euler.z * 0.5f, sz, cz);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    // The rightmost factor is applied first, so kOrderXYZ turns about x, then y, then z. The order
    // is already validated, so the default case can only be kOrderZYX.
    switch (order)
    {
        case kOrderXYZ:
            q = qz * qy * qx;
            break;
        case kOrderXZY:
            q = qy * qz * qx;
            break;
        case kOrderYZX:
            q = qx * qz * qy;
            break;
        case kOrderYXZ:
            q = qz * qx * qy;
            break;
        case kOrderZXY:
            q = qy * qx * qz;
            break;
        default:
            q = qx * qy * qz;
            break;
    }
}

namespace
{
// The terms of one order's Euler decomposition: the asin angle, the two arctangent angles of the
// regular case, and the arctangent of the gimbal-lock case.
struct EulerTerms
{
    // Half the sine of the middle angle, before asinSign is applied; it lies in [-0.5, 0.5] for a
    // unit quaternion.
    float s;
    int asinAxis;
    float asinSign;
    int atanAxis[2];
    float numerator[2];
    float denominator[2];
    int zeroAxis;      // the axis applied first: 0 at gimbal lock
    int remainingAxis; // carries the combined rotation at gimbal lock
    float lockNumerator;
    float lockDenominator;
};

void SetAtan(EulerTerms& t, int slot, int axis, float numerator, float denominator)
{
    t.atanAxis[slot] = axis;
    t.numerator[slot] = numerator;
    t.denominator[slot] = denominator;
}

void SetLock(EulerTerms& t, int zeroAxis, int remainingAxis, float numerator, float denominator)
{
    t.zeroAxis = zeroAxis;
    t.remainingAxis = remainingAxis;
    t.lockNumerator = numerator;
    t.lockDenominator = denominator;
}

// order must be valid.
EulerTerms BuildEulerTerms(const Quaternionf& q, int order)
{
    // The terms are entries of the rotation matrix written in quaternion products. For kOrderXYZ,
    // entry (2, 0) is −sin(y) = 2(xz − yw), while entries (2, 1) and (2, 2) are cos(y)·sin(x) and
    // cos(y)·cos(x), so atan2 cancels cos(y) and yields x. The squared length of q cancels there
    // as well, but not in s, which is why q must have unit length.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    EulerTerms t;
    switch (order)
    {
        case kOrderXYZ:
            t.s = xz - yw;
            t.asinAxis = 1;
            t.asinSign = -1.0f;
            SetAtan(t, 0, 0, 2.0f * (yz + xw), ww - xx - yy + zz);
            SetAtan(t, 1, 2, 2.0f * (xy + zw), ww + xx - yy - zz);
            // At gimbal lock cos(y) is near 0 and both regular arctangents lose their arguments.
            // With x taken as 0, entries (1, 2) and (0, 2) hold sin(z) and cos(z) times sin(y);
            // multiplying by s removes the sign of sin(y), so one formula serves both +90° and
            // −90°. The other orders follow the same pattern with their own axes.
            SetLock(t, 0, 2, (xz - yw) * (xw - yz) + (yz + xw) * (xz + yw),
                    (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
            break;
        case kOrderXZY:
            t.s = xy + zw;
            t.asinAxis = 2;
            t.asinSign = 1.0f;
            SetAtan(t, 0, 0, 2.0f * (xw - yz), ww - xx + yy - zz);
            SetAtan(t, 1, 1, 2.0f * (yw - xz), ww + xx - yy - zz);
            SetLock(t, 0, 1, (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                    (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            break;
        case kOrderYZX:
            t.s = xy - zw;
            t.asinAxis = 2;
            t.asinSign = -1.0f;
            SetAtan(t, 0, 0, 2.0f * (yz + xw), ww - xx + yy - zz);
            SetAtan(t, 1, 1, 2.0f * (xz + yw), ww + xx - yy - zz);
            SetLock(t, 1, 0, (xy - zw) * (yw - xz) + (xz + yw) * (xy + zw),
                    (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
            break;
        case kOrderYXZ:
            t.s = yz + xw;
            t.asinAxis = 0;
            t.asinSign = 1.0f;
            SetAtan(t, 0, 1, 2.0f * (yw - xz), ww - xx - yy + zz);
            SetAtan(t, 1, 2, 2.0f * (zw - xy), ww - xx + yy - zz);
            SetLock(t, 1, 2, (yz + xw) * (xz + yw) + (yw - xz) * (yz - xw),
                    (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
            break;
        case kOrderZXY:
            t.s = yz - xw;
            t.asinAxis = 0;
            t.asinSign = -1.0f;
            SetAtan(t, 0, 1, 2.0f * (xz + yw), ww - xx - yy + zz);
            SetAtan(t, 1, 2, 2.0f * (xy + zw), ww - xx + yy - zz);
            SetLock(t, 2, 1, (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                    (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            break;
        default: // kOrderZYX
            t.s = xz + yw;
            t.asinAxis = 1;
            t.asinSign = 1.0f;
            SetAtan(t, 0, 0, 2.0f * (xw - yz), ww - xx - yy + zz);
            SetAtan(t, 1, 2, 2.0f * (zw - xy), ww + xx - yy - zz);
            SetLock(t, 2, 0, (xz + yw) * (xy + zw) + (zw - xy) * (xz - yw),
                    (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
            break;
    }
    return t;
}

// asin of the argument clamped to [-1, 1], in double precision, with the sign applied as a factor.
float SignedAsin(float argument, float sign)
{
    // Rounding can push twice s slightly past ±1, where asin would return NaN. A NaN argument
    // fails both comparisons and passes through.
    double a = static_cast<double>(argument);
    a = a < -1.0 ? -1.0 : (a > 1.0 ? 1.0 : a);
    return static_cast<float>(static_cast<double>(sign) * std::asin(a));
}
} // namespace

void QuaternionToEuler(Vector3f& euler, const Quaternionf& q, int order)
{
    if (!IsValidRotationOrder(order))
    {
        LogInvalidRotationOrder(order);
        euler = Vector3f::zero();
        return;
    }
    const EulerTerms t = BuildEulerTerms(q, order);
    euler[t.asinAxis] = SignedAsin(2.0f * t.s, t.asinSign);
    // The threshold on s means a sine of 0.999998, so angles within about 0.115° of ±90° take the
    // lock branch. In kOrderZXY, a 90° turn about x has s = −0.5: x becomes π/2, z is set to 0 and
    // y is atan2(0, 0.25) = 0. Either branch, together with the asin axis, writes all three
    // components.
    if (std::fabs(t.s) < kGimbalLockThreshold) // NaN counts as gimbal lock
    {
        for (int i = 0; i < 2; ++i)
            euler[t.atanAxis[i]] = std::atan2(t.numerator[i], t.denominator[i]);
        return;
    }
    euler[t.zeroAxis] = 0.0f;
    euler[t.remainingAxis] = std::atan2(t.lockNumerator, t.lockDenominator);
}

namespace
{
// Bitwise blend, so the mask lanes must be all ones or all zeros, as the SSE comparisons produce
// them.
__m128 Select(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

// Reciprocal from the hardware estimate refined by one Newton step.
__m128 Reciprocal(__m128 v)
{
    const __m128 estimate = _mm_rcp_ps(v);
    // The step squares the relative error of the estimate. For v = 0 it computes infinity times
    // zero and yields NaN, so callers have to mask that lane.
    return _mm_mul_ps(estimate, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(v, estimate)));
}

// Four-lane atan2(y, x): an odd polynomial of degree 13 on [0, 1], the reciprocal argument above 1,
// then the quadrant. atan2(0, 0) is 0.
__m128 Atan2Lanes(__m128 y, __m128 x)
{
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 absY = _mm_andnot_ps(signMask, y);
    const __m128 absX = _mm_andnot_ps(signMask, x);
    const __m128 largest = _mm_max_ps(absY, absX);
    const __m128 smallest = _mm_min_ps(absY, absX);
    const __m128 nonZero = _mm_cmpgt_ps(largest, _mm_setzero_ps());
    // The mask turns the NaN of a 0/0 lane into 0. Dividing the smaller magnitude by the larger
    // keeps a within the polynomial's range.
    const __m128 a = _mm_and_ps(nonZero, _mm_mul_ps(smallest, Reciprocal(largest)));
    const __m128 a2 = _mm_mul_ps(a, a);
    static constexpr float kCoefficients[7] = {0.00786251f, -0.03701314f, 0.08387136f, -0.13487266f,
                                               0.19881524f, -0.33326459f, 0.99999946f};
    __m128 p = _mm_set1_ps(kCoefficients[0]);
    for (int i = 1; i < 7; ++i)
        p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(kCoefficients[i]));
    __m128 r = _mm_mul_ps(p, a);
    // Above the diagonal the polynomial saw |x|/|y|, so its angle is taken from π/2; a negative x
    // then mirrors it to π − r. This order matters, and the sign of y comes last because r is
    // still non-negative here. For y = 2, x = −1: a = 0.5, r goes from 0.464 to 1.107 and then to
    // 2.034.
    r = Select(_mm_cmpgt_ps(absY, absX), _mm_sub_ps(_mm_set1_ps(0.5f * kPI), r), r);
    r = Select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_sub_ps(_mm_set1_ps(kPI), r), r);
    return _mm_xor_ps(r, _mm_and_ps(signMask, y));
}
} // namespace

// Fills one atan2 argument pair per axis for both the regular and the lock case, then selects
// between them and evaluates all lanes at once. The arctangent is a polynomial approximation, so
// results can differ slightly from QuaternionToEuler.
Vector4f QuaternionToEulerVectorized(const Quaternionf& q, int order)
{
    if (!IsValidRotationOrder(order))
    {
        LogInvalidRotationOrder(order);
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const EulerTerms t = BuildEulerTerms(q, order);
    const float twoS = 2.0f * t.s;
    // The defaults 0 and 1 give an angle of 0, which covers the unused fourth lane and the axis
    // that is zeroed at gimbal lock.
    alignas(16) float numerator[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float denominator[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    alignas(16) float lockNumerator[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float lockDenominator[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // asin(v) = atan2(v, sqrt(1 - v²)); beyond ±1 the root is 0, which clamps to ±π/2.
    const float cosine = std::sqrt(std::fmax(0.0f, 1.0f - twoS * twoS));
    // atan2 is odd in its first argument, so putting the sign into the numerator equals
    // multiplying the resulting angle by it.
    numerator[t.asinAxis] = lockNumerator[t.asinAxis] = t.asinSign * twoS;
    denominator[t.asinAxis] = lockDenominator[t.asinAxis] = cosine;
    for (int i = 0; i < 2; ++i)
    {
        numerator[t.atanAxis[i]] = t.numerator[i];
        denominator[t.atanAxis[i]] = t.denominator[i];
    }
    lockNumerator[t.remainingAxis] = t.lockNumerator;
    lockDenominator[t.remainingAxis] = t.lockDenominator;

    // Not below the threshold, NaN included, is gimbal lock.
    const __m128 regular = _mm_cmplt_ps(_mm_set1_ps(twoS * twoS), _mm_set1_ps(kGimbalLockThresholdSquared));
    const __m128 y = Select(regular, _mm_load_ps(numerator), _mm_load_ps(lockNumerator));
    const __m128 x = Select(regular, _mm_load_ps(denominator), _mm_load_ps(lockDenominator));
    alignas(16) float angles[4];
    _mm_store_ps(angles, Atan2Lanes(y, x));
    return Vector4f(angles[0], angles[1], angles[2], 0.0f);
}

// The diagonal form 1 − 2(…) holds only for unit length: (0, 0, 1, 0) correctly gives −1 at (0,
// 0), but (0, 0, 2, 0) would give −7.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(1, 0) = 2.0f * (x * y + z * w);
    m.Get(2, 0) = 2.0f * (x * z - y * w);
    m.Get(0, 1) = 2.0f * (x * y - z * w);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(2, 1) = 2.0f * (y * z + x * w);
    m.Get(0, 2) = 2.0f * (x * z + y * w);
    m.Get(1, 2) = 2.0f * (y * z - x * w);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix(q, rotation);
    Matrix4x4fFromMatrix3x3f(m, rotation);
}

// Expects a rotation without scale. The trace equals 4w² − 1, so a positive trace means w is large
// enough to divide by, and r = 2w exceeds 1.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        const float s = 0.5f / r;
        q.w = r * 0.5f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static constexpr int kNext[3] = {1, 2, 0};
        // With w small, the largest diagonal entry marks the largest of x, y and z. That keeps the
        // root at 1 or more, so the division stays well conditioned. A half turn about x has
        // diagonal (1, −1, −1): i = 0, r = 2 and q becomes (1, 0, 0, 0).
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // j and k follow i cyclically; this order fixes the sign of the difference that gives w.
        const int j = kNext[i];
        const int k = kNext[j];
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        const float s = 0.5f / r;
        q[i] = r * 0.5f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the length error left by rounding or by a slightly non-orthogonal matrix.
    q = q * (1.0f / Magnitude(q));
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    Matrix3x3f rotation;
    Matrix3x3fFromMatrix4x4f(rotation, m);
    MatrixToQuaternion(rotation, q);
}

void QuaternionSlerp(Quaternionf& out, const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf to = b;
    // q and −q are the same rotation, so flipping b when the dot product is negative makes the
    // path take the shorter arc.
    if (d < 0.0f)
    {
        to = -b;
        d = -d;
    }
    // Below 0.95 the angle is at least about 18°, so the sine is well away from 0. Closer inputs
    // take the linear path, which must be renormalised because a chord runs inside the unit
    // sphere. t is not clamped, and out may be the same object as a or b.
    if (d < kSlerpLinearDot)
    {
        const float theta = std::acos(d);
        const float inverseSin = 1.0f / std::sin(theta);
        out = (a * std::sin((1.0f - t) * theta) + to * std::sin(t * theta)) * inverseSin;
        return;
    }
    const Quaternionf r = a + (to - a) * t;
    out = r * (1.0f / Magnitude(r));
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m)
{
    // Written so that NaN lengths fail as well.
    const float forwardLength = Magnitude(forward);
    if (!(forwardLength >= kDirectionEpsilon))
    {
        Matrix3x3fSetIdentity(m);
        return false;
    }
    const Vector3f z = forward / forwardLength;
    // Zero when up is zero or parallel to forward, which the length test below rejects. up is only
    // a hint: the final y axis is recomputed perpendicular to z. forward (0, 0, 1) with up (0, 1,
    // 0) gives x = (1, 0, 0) and y = (0, 1, 0).
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (!(xLength >= kDirectionEpsilon))
    {
        Matrix3x3fSetIdentity(m);
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    // This failure leaves m untouched, while the two earlier ones set the identity.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= kLookFrameTolerance))
        return false;
    m.SetColumn(0, x);
    m.SetColumn(1, y);
    m.SetColumn(2, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    // On failure q keeps its previous value.
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

void FromToQuaternion(Quaternionf& q, const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (!(fromLength >= kDirectionEpsilon) || !(toLength >= kDirectionEpsilon))
    {
        q = Quaternionf::identity();
        return;
    }
    FromToQuaternionNormalized(q, from / fromLength, to / toLength);
}

void FromToQuaternionNormalized(Quaternionf& q, const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(m, from, to);
    MatrixToQuaternion(m, q);
}

void FromToRotation(Matrix3x3f& m, const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    // Kept in double because floats just below 1 are about 6e-8 apart, which would shift the
    // limit. It corresponds to an angle of about 0.08°.
    const double limit = 1.0 - static_cast<double>(kFromToParallelEpsilon);
    if (static_cast<double>(e) > limit)
    {
        Matrix3x3fSetIdentity(m);
        return;
    }
    if (static_cast<double>(e) < -limit)
    {
        // Opposite: a half turn about an axis w perpendicular to from.
        Vector3f n(0.0f, from.z, -from.y);
        // The first candidate vanishes when from lies along x, so one in the xz plane replaces it.
        // Both are perpendicular to from.
        if (from.y * from.y + from.z * from.z < kFromToParallelEpsilon)
            n = Vector3f(-from.z, 0.0f, from.x);
        n = Normalize(n);
        const Vector3f w = Cross(n, from);
        // w, from and n are orthonormal, so this matrix keeps w and reverses the other two,
        // sending from to −from. For from = (1, 0, 0), n is (0, 0, 1), w is (0, 1, 0) and the
        // diagonal is (−1, 1, −1).
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m.Get(row, col) = w[row] * w[col] - from[row] * from[col] - n[row] * n[col];
        return;
    }
    const Vector3f v = Cross(from, to);
    // Equals 1 / (1 + e) for unit inputs, since v·v = 1 − e²; the branches above keep v away from
    // zero. Turning x onto y gives e = 0, v = (0, 0, 1), h = 1, a quarter turn about z.
    const float h = (1.0f - e) / Dot(v, v);
    m.Get(0, 0) = e + h * v.x * v.x;
    m.Get(0, 1) = h * v.x * v.y - v.z;
    m.Get(0, 2) = h * v.x * v.z + v.y;
    m.Get(1, 0) = h * v.x * v.y + v.z;
    m.Get(1, 1) = e + h * v.y * v.y;
    m.Get(1, 2) = h * v.y * v.z - v.x;
    m.Get(2, 0) = h * v.x * v.z - v.y;
    m.Get(2, 1) = h * v.y * v.z + v.x;
    m.Get(2, 2) = e + h * v.z * v.z;
}

// The axis is not normalised here; another length would add scale to the matrix. A quarter turn
// about z puts (0, 1, 0) in column 0, so x turns towards y.
void AxisAngleToMatrix(Matrix3x3f& m, const Vector3f& axis, float angle)
{
    float s, c;
    SinCos(angle, s, c);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    m.SetColumn(0, Vector3f(t * x * x + c, t * x * y + s * z, t * x * z - s * y));
    m.SetColumn(1, Vector3f(t * x * y - s * z, t * y * y + c, t * y * z + s * x));
    m.SetColumn(2, Vector3f(t * x * z + s * y, t * y * z - s * x, t * z * z + c));
}

Matrix3x3f& SetAxisAngle(Matrix3x3f& m, const Vector3f& axis, float angle)
{
    AxisAngleToMatrix(m, axis, angle);
    return m;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // For unit n, whichever branch is taken has a squared divisor of about one half or more. (0,
    // 0, 1) gives (0, −1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float inverse = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * inverse, n.y * inverse);
    }
    const float inverse = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * inverse, n.x * inverse, 0.0f);
}

// Direction and length are interpolated separately: the direction turns by t times the angle while
// the length changes linearly. From (1, 0, 0) to (0, 3, 0) at t = 0.5 the length is 2 at 45°,
// about (1.414, 1.414, 0).
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    const Vector3f linear = a * (1.0f - t) + b * t;
    if (la < kDirectionEpsilon || lb < kDirectionEpsilon)
        return linear;
    const float d = Dot(a, b) / (la * lb);
    const float length = (1.0f - t) * la + t * lb;
    if (d > kSlerpParallelDot)
        return linear;
    const Vector3f direction = a / la;
    Matrix3x3f rotation;
    // Opposite vectors have no usable cross product, so a perpendicular axis is chosen for the
    // half turn. The two parallel limits also keep d inside the domain of acos below.
    if (d < -kSlerpParallelDot)
        AxisAngleToMatrix(rotation, OrthoNormalVector(direction), kPI * t);
    else
        AxisAngleToMatrix(rotation, Normalize(Cross(a, b)), std::acos(d) * t);
    return rotation.MultiplyVector3(direction) * length;
}

// Dividing by the largest component before squaring avoids overflow and underflow of the squared
// length. For (3, 0, −4) with threshold 0, largest is 4, u = 0.75, w = 0 and inverse = 0.8, giving
// (0.6, 0, −0.8). v is read completely before direction is written, so they may be the same
// vector.
void NormalizeRobust(Vector3f& direction, const Vector3f& v, float& scaledInverseLength,
                     float& largestMagnitude, float threshold)
{
    float components[3];
    float magnitudes[3];
    for (int i = 0; i < 3; ++i)
    {
        magnitudes[i] = std::fabs(v[i]);
        // Components at or below the threshold, and NaN ones, count as zero.
        components[i] = magnitudes[i] > threshold ? v[i] : 0.0f;
        magnitudes[i] = magnitudes[i] > threshold ? magnitudes[i] : 0.0f;
    }
    int major = 0;
    if (magnitudes[1] > magnitudes[major])
        major = 1;
    if (magnitudes[2] > magnitudes[major])
        major = 2;
    if (magnitudes[major] == 0.0f)
    {
        // The fallback is the y axis, and 0 with 1 makes the other overload report an inverse
        // length of 0 without dividing by zero.
        direction = Vector3f(0.0f, 1.0f, 0.0f);
        scaledInverseLength = 0.0f;
        largestMagnitude = 1.0f;
        return;
    }
    const float largest = magnitudes[major];
    const int j = (major + 1) % 3;
    const int k = (major + 2) % 3;
    const float u = components[j] / largest;
    const float w = components[k] / largest;
    const float inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(1.0f + u * u + w * w)));
    direction[j] = u * inverse;
    direction[k] = w * inverse;
    // The major component divided by its own magnitude is ±1, so only its sign has to be restored.
    direction[major] = std::copysign(inverse, components[major]);
    scaledInverseLength = inverse;
    largestMagnitude = largest;
}

void NormalizeRobust(Vector3f& direction, const Vector3f& v, float& inverseLength, float threshold)
{
    float scaledInverseLength, largestMagnitude;
    NormalizeRobust(direction, v, scaledInverseLength, largestMagnitude, threshold);
    // The quotient is 1/|v| over the components that passed the threshold: 0.8 / 4 = 0.2 for (3,
    // 0, −4), whose length is 5.
    inverseLength = scaledInverseLength / largestMagnitude;
}
