/*
 * Turns 3-D positions into 2-D coordinates, on a plane or around a sphere, and orders 2-D points
 * by angle. The planar overloads differ in where the normal comes from: given, computed from the
 * listed positions, or taken from a mesh face. They all end in the first overload, which builds a
 * basis and takes dot products. The in-place version uses the same basis helper but writes into
 * the caller's array and keeps the basis in static members, which the next call overwrites.
 */
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

constexpr const char* kProjectionIndexMessage = "Index was outside the bounds of the array.";
constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};

bool IsAxis(DominantAxis axis)
{
    const auto value = static_cast<std::int32_t>(axis);
    return value >= 0 && value <= 5;
}

// The axis's reference vector; `other` for a value outside the six.
Vector3 ReferenceOf(DominantAxis axis, Vector3 other)
{
    if (!IsAxis(axis))
        return other;
    // The reference must not run parallel to the normal, or the cross product in Basis vanishes;
    // up would do so for a normal along Y, hence forward there.
    return axis == DominantAxis::PlusY || axis == DominantAxis::MinusY ? kForward : kUp;
}

// For n = (0, 0, 1) and t = (0, 1, 0), u is (-1, 0, 0) and v is (0, 1, 0), so the point (2, 3, 5)
// lands at (-2, 3). The second cross product keeps v perpendicular to n even when t is not.
void Basis(Vector3 n, Vector3 t, Vector3& u, Vector3& v)
{
    u = Vector3::Normalize(Vector3::Cross(n, t));
    v = Vector3::Normalize(Vector3::Cross(u, n));
}

const Vector3& PositionAt(std::span<const Vector3> positions, std::int32_t k)
{
    if (k < 0 || static_cast<std::size_t>(k) >= positions.size())
        RaiseIndexError(kProjectionIndexMessage);
    return positions[static_cast<std::size_t>(k)];
}
} // namespace

// The strict comparisons settle ties: (1, 1, 0) gives PlusY and (0, 1, 1) gives PlusZ. A zero
// vector falls through to MinusZ, as 0 is not above 0.
DominantAxis UVProjection::DominantAxisOf(Vector3 v)
{
    const float x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
    if (x > y && x > z)
        return v.x > 0.0f ? DominantAxis::PlusX : DominantAxis::MinusX;
    if (y > z)
        return v.y > 0.0f ? DominantAxis::PlusY : DominantAxis::MinusY;
    return v.z > 0.0f ? DominantAxis::PlusZ : DominantAxis::MinusZ;
}

Vector3 UVProjection::AxisDirectionOf(DominantAxis axis)
{
    switch (axis)
    {
        case DominantAxis::PlusX:
            return Vector3{1.0f, 0.0f, 0.0f};
        case DominantAxis::PlusY:
            return Vector3{0.0f, 1.0f, 0.0f};
        case DominantAxis::PlusZ:
            return Vector3{0.0f, 0.0f, 1.0f};
        case DominantAxis::MinusX:
            return Vector3{-1.0f, 0.0f, 0.0f};
        case DominantAxis::MinusY:
            return Vector3{0.0f, -1.0f, 0.0f};
        case DominantAxis::MinusZ:
            return Vector3{0.0f, 0.0f, -1.0f};
    }
    return Vector3{0.0f, 0.0f, 0.0f};
}

std::vector<Vector2> UVProjection::ProjectOntoPlane(std::span<const Vector3> positions, Vector3 normal,
                                                    DominantAxis axis,
                                                    const std::vector<std::int32_t>* indices)
{
    // An empty list takes its count from the positions, so the loop runs and raises on its first
    // pass; with no positions either, the result is empty.
    const bool listed = indices != nullptr && !indices->empty();
    const std::size_t count = listed ? indices->size() : positions.size();
    Vector3 u, v;
    Basis(normal, ReferenceOf(axis, Vector3{0.0f, 0.0f, 0.0f}), u, v);
    std::vector<Vector2> result(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::int32_t k = static_cast<std::int32_t>(i);
        if (indices != nullptr)
        {
            // An index list without entries still counts as given: its first read is outside it.
            if (i >= indices->size())
                RaiseIndexError(kProjectionIndexMessage);
            k = (*indices)[i];
        }
        const Vector3& p = PositionAt(positions, k);
        result[i] = Vector2{Vector3::Dot(u, p), Vector3::Dot(v, p)};
    }
    return result;
}

std::vector<Vector2> UVProjection::ProjectOntoPlane(std::span<const Vector3> positions, Vector3 normal)
{
    return ProjectOntoPlane(positions, normal, DominantAxisOf(normal), nullptr);
}

std::vector<Vector2> UVProjection::ProjectOntoPlane(std::span<const Vector3> positions,
                                                    std::span<const std::int32_t> indices)
{
    std::vector<Vector3> picked;
    picked.reserve(indices.size());
    for (std::int32_t k : indices)
        picked.push_back(PositionAt(positions, k));
    const Vector3 normal = GeometryMath::Normal(std::span<const Vector3>(picked));
    // The picked positions already stand in list order, so no index list is passed on.
    return ProjectOntoPlane(picked, normal, DominantAxisOf(normal), nullptr);
}

std::vector<Vector2> UVProjection::ProjectOntoPlane(EditableMesh& mesh, MeshFace& face)
{
    const std::span<const Vector3> positions = mesh.Positions();
    const IndexArray& list = face.Indexes();
    if (list == nullptr || list->size() < 3)
        RaiseIndexError(kProjectionIndexMessage);
    const std::vector<std::int32_t> indices(list->begin(), list->end());
    // The face normal as the mesh compiler computes it.
    Vector3 normal = GeometryMath::TriangleNormal(PositionAt(positions, indices[0]), PositionAt(positions, indices[1]),
                                                  PositionAt(positions, indices[2]));
    // Two triangles have 6 indices and keep the first triangle's normal; three have 9 and use the
    // fitted plane.
    if (indices.size() >= 8)
    {
        // Checks every listed index before the plane fit is given the positions, so a bad one
        // raises here.
        for (std::int32_t k : indices)
            (void)PositionAt(positions, k);
        const Vector3 first = normal;
        normal = GeometryMath::FindBestPlane(positions, face.DistinctIndexes()).get_normal();
        // A plane can be described with its normal either way round; a negative dot product means
        // the fit faces away from the first triangle, which would mirror the result.
        if (Vector3::Dot(normal, first) < 0.0f)
            normal = -normal;
    }
    return ProjectOntoPlane(positions, normal, DominantAxisOf(normal), &indices);
}

void UVProjection::ProjectOntoPlaneInPlace(std::span<const Vector3> positions, std::span<Vector2> uvs,
                                           std::span<const std::int32_t> indices, Vector3 normal,
                                           DominantAxis axis)
{
    Basis(normal, ReferenceOf(axis, kUp), uAxis, vAxis);
    for (std::int32_t k : indices)
    {
        const Vector3& p = PositionAt(positions, k);
        // PositionAt has already refused a negative k, so only the upper bound is tested. Entries
        // written before a failure stay written.
        if (static_cast<std::size_t>(k) >= uvs.size())
            RaiseIndexError(kProjectionIndexMessage);
        uvs[static_cast<std::size_t>(k)] = Vector2{Vector3::Dot(uAxis, p), Vector3::Dot(vAxis, p)};
    }
}

std::vector<Vector2> UVProjection::ProjectOntoSphere(std::span<const Vector3> positions,
                                                     const std::vector<std::int32_t>* indices)
{
    // Here an empty list means no points and gives an empty result; only a null one means all
    // positions.
    const std::size_t count = indices != nullptr ? indices->size() : positions.size();
    std::vector<Vector2> result(count);
    if (count < 1)
        return result;
    Vector3 centre{0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < count; ++i)
        centre =
            centre + PositionAt(positions, indices != nullptr ? (*indices)[i] : static_cast<std::int32_t>(i));
    centre = centre / static_cast<float>(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Vector3& p =
            PositionAt(positions, indices != nullptr ? (*indices)[i] : static_cast<std::int32_t>(i));
        const Vector3 d = Vector3::Normalize(p - centre);
        // d = (0, 0, 1) gives an atan2 of pi/2, so u = 0.25 + 0.5 = 0.75 and v = 0.5; d = (0, 1,
        // 0) gives v = -0.5 + 0.5 = 0, so v falls as y rises.
        result[i] = Vector2{std::atan2(d.z, d.x) / 6.2831855f + 0.5f, std::asin(d.y) / -3.1415927f + 0.5f};
    }
    return result;
}

std::vector<Vector2> UVProjection::SortByAngle(std::span<const Vector2> points, bool ascending)
{
    Vector2 centre{0.0f, 0.0f};
    for (const Vector2& p : points)
        centre = centre + p;
    if (!points.empty())
        centre = Vector2{centre.x / static_cast<float>(points.size()),
                         centre.y / static_cast<float>(points.size())};
    std::vector<std::pair<float, Vector2>> angled;
    angled.reserve(points.size());
    for (const Vector2& p : points)
    {
        const Vector2 d{p.x - centre.x, p.y - centre.y};
        float angle = Vector2::Angle(Vector2{0.0f, 1.0f}, d);
        // The angle from up has no side, so points left of the centre take the rest of the turn: a
        // direction of (-1, 0) goes from 90 to 270.
        if (d.x < 0.0f)
            angle = 360.0f - angle;
        angled.emplace_back(angle, p);
    }
    std::stable_sort(angled.begin(), angled.end(),
                     [](const std::pair<float, Vector2>& a, const std::pair<float, Vector2>& b)
                     { return a.first < b.first; });
    std::vector<Vector2> sorted;
    sorted.reserve(angled.size());
    for (const auto& entry : angled)
        sorted.push_back(entry.second);
    // Reversing the finished order also reverses points of equal angle.
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}
} // namespace ZuvEvovado
