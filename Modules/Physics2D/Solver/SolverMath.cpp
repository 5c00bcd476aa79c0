/*
 * Small matrix solves and inverses by Cramer's rule, and the in-place updates of a motion sweep.
 * Matrices are stored by columns, so ex holds the first column. Each solve or inverse passes its
 * determinant through one helper that turns an exact zero into a zero factor, which makes a
 * singular matrix give zeros instead of dividing by zero.
 */
#include "Modules/Physics2D/Solver/SolverMath.h"

namespace Solver2D
{

namespace
{
float InvertOrZero(float det)
{
    return det != 0.0f ? 1.0f / det : 0.0f;
}
} // namespace

b2Vector3 b2Matrix33::SolveFull(const b2Vector3& b) const
{
    float det = InvertOrZero(Dot(ex, Cross(ey, ez)));
    return {det * Dot(b, Cross(ey, ez)), det * Dot(ex, Cross(b, ez)), det * Dot(ex, Cross(ey, b))};
}

b2Vector2 b2Matrix33::SolvePlanar(const b2Vector2& b) const
{
    float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = InvertOrZero(a11 * a22 - a12 * a21);
    return {det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x)};
}

void b2Matrix33::InvertPlanar(b2Matrix33& out) const
{
    // The entries are copied before out is written, so out may be this same matrix.
    float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = InvertOrZero(a * d - b * c);
    out.ex = {det * d, -det * c, 0.0f};
    out.ey = {-det * b, det * a, 0.0f};
    out.ez = {0.0f, 0.0f, 0.0f};
}

void b2Matrix33::InvertSymmetric(b2Matrix33& out) const
{
    float det = InvertOrZero(Dot(ex, Cross(ey, ez)));
    float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float a22 = ey.y, a23 = ez.y, a33 = ez.z;
    out.ex = {det * (a22 * a33 - a23 * a23), det * (a13 * a23 - a12 * a33), det * (a12 * a23 - a13 * a22)};
    out.ey = {out.ex.y, det * (a11 * a33 - a13 * a13), det * (a13 * a12 - a11 * a23)};
    out.ez = {out.ex.z, out.ey.z, det * (a11 * a22 - a12 * a12)};
}

void b2MotionSweep::AdvanceTo(float alpha)
{
    // A sweep already at its end has no motion left to advance through.
    float remaining = 1.0f - startFraction;
    // Written as a negated test so that a NaN remainder also leaves here instead of reaching the
    // division.
    if (!(remaining > 0.0f))
    {
        startFraction = alpha;
        return;
    }
    // From 0.5 to alpha 0.75, beta is 0.25 / 0.5 = 0.5: the start moves halfway to the end.
    float beta = (alpha - startFraction) / remaining;
    startCenter += beta * (endCenter - startCenter);
    startAngle += beta * (endAngle - startAngle);
    startFraction = alpha;
}

void b2MotionSweep::WrapAngles()
{
    const float kTwoPi = 6.2831855f;
    const float kInverseTwoPi = 0.15915494f;
    // An angle of 7 gives floor 1 and becomes about 0.717; -1 gives floor -1 and becomes about
    // 5.283.
    float d = kTwoPi * std::floor(startAngle * kInverseTwoPi);
    startAngle -= d;
    endAngle -= d;
}

} // namespace Solver2D
