#pragma once
// Axis-aligned boxes in two forms, centre/extent (AABB) and min/max (MinMaxAABB), with their
// transforms, containment and overlap tests. Stateless functions over plain values; any thread.
// Conventions callers depend on: IntersectAABBAABB is strict (touching boxes do not intersect),
// the Inclusive and MinMax variants count touching as intersecting.

#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;
struct Quaternionf;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent; // each component >= 0 for a valid box

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

// The SoA culling path loads the six floats as two overlapping 16-byte vectors.
static_assert(sizeof(AABB) == 24, "AABB is six packed floats");

struct MinMaxAABB
{
    // The empty box: growing starts from it.
    Vector3f min{__builtin_inff(), __builtin_inff(), __builtin_inff()};
    Vector3f max{-__builtin_inff(), -__builtin_inff(), -__builtin_inff()};

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& inMin, const Vector3f& inMax) : min(inMin), max(inMax) {}

    // Inline: bounds are grown once per vertex. A NaN component leaves the box as it was.
    void Encapsulate(const Vector3f& p)
    {
        min.x = p.x < min.x ? p.x : min.x;
        min.y = p.y < min.y ? p.y : min.y;
        min.z = p.z < min.z ? p.z : min.z;
        max.x = max.x < p.x ? p.x : max.x;
        max.y = max.y < p.y ? p.y : max.y;
        max.z = max.z < p.z ? p.z : max.z;
    }
    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
};

// Squared distance from p to the box (0 inside).
float CalculateSqrDistancePointAABB(const Vector3f& p, const AABB& box);
// Corner k takes +extent on x for bit 0 of k, on y for bit 1, on z for bit 2.
void AABBGetVertices(const AABB& box, Vector3f out[8]);
// centre' = M·centre; extent' = |M3x3|·extent.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
// Through the eight transformed corners.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);
void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                     AABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Touching counts as contained.
bool AABBContainsAABB(const AABB& inner, const AABB& outer);

bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap of a and b when they intersect (out untouched otherwise).
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
