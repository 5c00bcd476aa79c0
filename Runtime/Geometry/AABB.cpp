/*
 * Measures, transforms and compares axis-aligned boxes, held either as centre and half-size or as
 * minimum and maximum corner. Transforms either rebuild the half-sizes from absolute matrix
 * entries or enclose the eight moved corners; the overlap tests differ in whether touching counts.
 */
#include "Runtime/Geometry/AABB.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
Vector3f Min3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
Vector3f Max3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// extent'ᵢ = Σⱼ |Rᵢⱼ·extentⱼ|; centre' = R·centre + offset.
void RotateBox(const Matrix3x3f& r, const Vector3f& center, const Vector3f& offset, const Vector3f& extent,
               AABB& out)
{
    // Gathered in a local, so out may be the very box being read.
    Vector3f e;
    for (int i = 0; i < 3; ++i)
        e[i] = std::fabs(r.Get(i, 0) * extent.x) + std::fabs(r.Get(i, 1) * extent.y) +
               std::fabs(r.Get(i, 2) * extent.z);
    out.m_Center = r.MultiplyVector3(center) + offset;
    out.m_Extent = e;
}
} // namespace

float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Zero inside the box: with half-size 2, an offset of 5 gives 5 - 2 = 3 and adds 9, while
        // an offset of 1 gives 2 - 2 = 0.
        const float d = std::max(std::fabs(p[i] - box.m_Center[i]), box.m_Extent[i]) - box.m_Extent[i];
        sum += d * d;
    }
    return sum;
}

void AABBGetVertices(const AABB& box, Vector3f out[8])
{
    for (int k = 0; k < 8; ++k)
    {
        // Bits 0, 1 and 2 of k choose the side in x, y and z: k = 5 gives (+, -, +).
        const Vector3f sign((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
        out[k] = box.m_Center + Scale(sign, box.m_Extent);
    }
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f e;
    // Absolute values keep half-sizes from cancelling out or turning negative under rotation or
    // mirroring; translation affects the centre only.
    for (int i = 0; i < 3; ++i)
        e[i] = std::fabs(m.Get(i, 0)) * box.m_Extent.x + std::fabs(m.Get(i, 1)) * box.m_Extent.y +
               std::fabs(m.Get(i, 2)) * box.m_Extent.z;
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = e;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    AABBGetVertices(box, corners);
    // Has to start out empty, or the result would cover more than the corners.
    MinMaxAABB bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(m.MultiplyPoint3(c));
    out.m_Center = (bounds.min + bounds.max) * 0.5f;
    out.m_Extent = (bounds.max - bounds.min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    MinMaxAABB bounds;
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f c((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                         (k & 4) ? box.max.z : box.min.z);
        bounds.Encapsulate(m.MultiplyPoint3(c));
    }
    out = bounds;
}

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                     AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    RotateBox(r, box.m_Center, position, box.m_Extent, out);
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    // The conjugate is the inverse only for a unit quaternion. The position is subtracted before
    // rotating, so no offset remains.
    QuaternionToMatrix(Conjugate(rotation), r);
    RotateBox(r, box.m_Center - position, Vector3f::zero(), box.m_Extent, out);
}

bool AABBContainsAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    // Shared faces count as contained; a NaN fails the test.
    for (int i = 0; i < 3; ++i)
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Strict: half-sizes 1 and 1 with centres 2 apart do not intersect here, but do in the
    // inclusive form.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Looks for a gap, so touching boxes intersect.
    for (int i = 0; i < 3; ++i)
        if (b.max[i] < a.min[i] || a.max[i] < b.min[i])
            return false;
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    // On false, out is left unchanged. Touching boxes give a box of zero thickness.
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out.min = Max3(a.min, b.min);
    out.max = Min3(a.max, b.max);
    return true;
}
