/*
 * Turns triangle positions and texture coordinates into vertex tangents in two stages.
 * ComputeTriangleTangentContributions gives each corner the triangle's tangent and binormal,
 * weighted by corner angle and texture area, for the caller to sum per vertex.
 * FinalizeVertexTangent then projects the sum off the vertex normal, normalizes it and reduces the
 * binormal to a sign in the fourth component. When a projected direction is too short, a frame
 * built from the normal and the coordinate axes takes its place.
 */
#include "Runtime/Geometry/TangentFrames.h"

#include <cmath>

namespace
{
constexpr double kNormalizeEpsilon = 1e-10;
constexpr double kFrameEpsilon = 1e-6;
constexpr double kAxisEpsilon = 1e-5;

Double3 ToDouble3(const Vector3f& v)
{
    return Double3{v.x, v.y, v.z};
}

Double3 Sub(const Double3& a, const Double3& b)
{
    return Double3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Double3 Scale(const Double3& a, double s)
{
    return Double3{a.x * s, a.y * s, a.z * s};
}

double Length(const Double3& a)
{
    return std::sqrt(DotDouble3(a, a));
}

Double3 CrossDouble3(const Double3& a, const Double3& b)
{
    return Double3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The component of v orthogonal to the unit vector n.
Double3 RejectFrom(const Double3& v, const Double3& n)
{
    return Sub(v, Scale(n, DotDouble3(n, v)));
}

// A zero-length edge normalizes to the zero vector, so the cosine is 0 and the angle is a quarter
// turn. The clamp matters because rounding can push the cosine just past 1, where acos returns
// NaN.
double CornerAngle(const Double3& corner, const Double3& toA, const Double3& toB)
{
    const Double3 a = Sub(toA, corner);
    const Double3 b = Sub(toB, corner);
    const double cosine = DotDouble3(NormalizeDouble3(a, Length(a)), NormalizeDouble3(b, Length(b)));
    return std::acos(cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine));
}

// The axis least aligned with the normal and the next one.
void PickFallbackAxes(const Double3& n, Double3& first, Double3& second)
{
    const Double3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const double x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x <= y && x <= z)
    {
        first = X;
        second = z < y ? Z : Y;
    }
    else if (x < y || z < y)
    {
        // The first test has failed, so either condition here means z is strictly the smallest
        // component.
        first = Z;
        second = x <= y ? X : Y;
    }
    else
    {
        first = Y;
        second = z < x ? Z : X;
    }
}

void FallbackFrame(const Double3& n, Double3& tangent, Double3& binormal)
{
    Double3 a, c;
    PickFallbackAxes(n, a, c);
    const Double3 t = RejectFrom(a, n);
    const double lt = Length(t);
    tangent = lt > kAxisEpsilon ? Scale(t, 1.0 / lt) : Double3{};
    const Double3 b = Sub(RejectFrom(c, n), Scale(tangent, DotDouble3(c, t)));
    const double lb = Length(b);
    binormal = lb > kAxisEpsilon ? Scale(b, 1.0 / lb) : Double3{};
}
} // namespace

Double3 NormalizeDouble3(const Double3& vector, double length)
{
    if (length > kNormalizeEpsilon)
        return Scale(vector, 1.0 / length);
    return Double3{};
}

double DotDouble3(const Double3& a, const Double3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void ComputeTriangleTangentContributions(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                         const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                                         TangentFrameContribution out[3])
{
    const Double3 q[3] = {ToDouble3(p0), ToDouble3(p1), ToDouble3(p2)};
    const Double3 e1 = Sub(q[1], q[0]);
    const Double3 e2 = Sub(q[2], q[0]);
    const double s1 = static_cast<double>(uv1.x) - uv0.x, t1 = static_cast<double>(uv1.y) - uv0.y;
    const double s2 = static_cast<double>(uv2.x) - uv0.x, t2 = static_cast<double>(uv2.y) - uv0.y;
    const double det = s1 * t2 - t1 * s2;
    Double3 tangent, binormal;
    if (std::fabs(det) >= kTangentDeterminantEpsilon)
    {
        const double r = 1.0 / det;
        // Solves e1 = s1*T + t1*B and e2 = s2*T + t2*B for T and B. With texture corners (0, 0),
        // (1, 0) and (0, 1) the determinant is 1, giving T = e1 and B = e2.
        const Double3 t = Scale(Sub(Scale(e1, t2), Scale(e2, t1)), r);
        const Double3 b = Scale(Sub(Scale(e2, s1), Scale(e1, s2)), r);
        // The length becomes |det|, twice the triangle's area in texture space, so triangles with
        // more texture area weigh more in the vertex sum.
        tangent = Scale(NormalizeDouble3(t, Length(t)), std::fabs(det));
        binormal = Scale(NormalizeDouble3(b, Length(b)), std::fabs(det));
    }
    constexpr int kOthers[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    for (int i = 0; i < 3; ++i)
    {
        const double angle = CornerAngle(q[i], q[kOthers[i][0]], q[kOthers[i][1]]);
        out[i].tangent = Scale(tangent, angle);
        out[i].binormal = Scale(binormal, angle);
    }
}

// The normal must be unit length, since RejectFrom relies on it. With nothing accumulated, a
// normal of (0, 0, 1) takes the fallback and gives (1, 0, 0, 1).
void FinalizeVertexTangent(const TangentFrameContribution& accumulated, const Vector3f& normal, float out[4])
{
    const Double3 n = ToDouble3(normal);
    const Double3 tPrime = RejectFrom(accumulated.tangent, n);
    const double lT = Length(tPrime);
    const Double3 tHat = NormalizeDouble3(tPrime, lT);
    const Double3 bPrime =
        Sub(RejectFrom(accumulated.binormal, n), Scale(tPrime, DotDouble3(tHat, accumulated.binormal)));
    const double lB = Length(bPrime);
    Double3 tangent = tHat;
    Double3 binormal = NormalizeDouble3(bPrime, lB);
    // Written as a negated test so that NaN lengths also take the fallback.
    if (!(lT > kFrameEpsilon && lB > kFrameEpsilon))
        FallbackFrame(n, tangent, binormal);
    const float tx = static_cast<float>(tangent.x), ty = static_cast<float>(tangent.y),
                tz = static_cast<float>(tangent.z);
    const Double3 tf{tx, ty, tz};
    const Double3 bf{static_cast<float>(binormal.x), static_cast<float>(binormal.y),
                     static_cast<float>(binormal.z)};
    out[0] = tx;
    out[1] = ty;
    out[2] = tz;
    // A zero triple product, as from a zero tangent, counts as -1, so w is never 0.
    out[3] = DotDouble3(CrossDouble3(n, tf), bf) > 0.0 ? 1.0f : -1.0f;
}
