/*
 * Casts rays against mesh triangles and answers occlusion questions with the same casts. World-ray
 * forms go through InverseTransformRay into local space and then call the local-ray forms. The two
 * face searches walk triangles through EachTriangle, test them with TwoSided and apply a facing
 * filter, whereas TriangleListRaycast has its own one-sided test and stops at the first hit. The
 * occlusion checks cast from the point towards the camera and need only the yes or no answer.
 */
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"

#include <cmath>
#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Ray;
using RazezAraruz::Vector3;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";
constexpr float kEpsilon = GeometryMath::kSmallestFloat;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

const Vector3& At(std::span<const Vector3> positions, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= positions.size())
        RaiseIndexError(kIndexMessage);
    return positions[static_cast<std::size_t>(index)];
}

std::span<const std::int32_t> IndexesOf(const MeshFace& face)
{
    if (face.Indexes() == nullptr)
        return {};
    return *face.Indexes();
}

// The two-sided test: the distance of a hit in front of the origin.
bool TwoSided(Vector3 o, Vector3 dir, Vector3 a, Vector3 b, Vector3 c, float& t)
{
    // Solves o + dir * t = a + e1 * u + e2 * v by Cramer's rule. With a (0,0,0), b (1,0,0), c
    // (0,1,0), origin (0.25,0.25,-1) and direction (0,0,1), det is -1, u and v are 0.25 and t is
    // 1. The determinant is the negated dot product of the triangle normal and the direction, so
    // its sign tells the side and both signs are accepted here.
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Vector3::Cross(dir, e2);
    const float det = Vector3::Dot(e1, p);
    if (det > -kEpsilon && det < kEpsilon)
        return false;
    // Multiplying by the signed inverse makes u, v and t come out the same for both windings, so
    // one set of range checks serves both.
    const float inv = 1.0f / det;
    const Vector3 s = o - a;
    const float u = inv * Vector3::Dot(s, p);
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = inv * Vector3::Dot(dir, q);
    // Both values can be within 0 to 1 and still miss: u 0.75 with v 0.5 lies in the parallelogram
    // of the two edges but beyond the edge from b to c.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    t = inv * Vector3::Dot(e2, q);
    return t > kEpsilon;
}

// The point at a distance; a miss (infinite distance) keeps the origin on axes the ray does not move
// along instead of producing not-a-number.
Vector3 PointAt(Vector3 o, Vector3 dir, float t)
{
    if (std::isfinite(t))
        return o + dir * t;
    // Zero times infinity is not a number, so each axis is chosen by sign: from (2,3,4) along
    // (0,0,-1) the result is (2,3,-infinity).
    auto axis = [](float origin, float d)
    { return d == 0.0f ? origin : (d > 0.0f ? kInfinity : -kInfinity); };
    return Vector3{axis(o.x, dir.x), axis(o.y, dir.y), axis(o.z, dir.z)};
}

Ray MakeRay(Vector3 origin, Vector3 direction)
{
    Ray ray{};
    ray.Construct(origin, direction);
    return ray;
}

template <class Visit>
void EachTriangle(std::span<const Vector3> positions, std::span<const MeshFace> faces, const FaceSet* ignore,
                  Visit&& visit)
{
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        const MeshFace& face = faces[i];
        // Faces are matched by address, so the span must be the very array the set's pointers were
        // taken from; copies of the faces would not match. An ignored face still takes up its
        // number, which keeps the reported face indexes valid for the whole array.
        if (ignore != nullptr && ignore->count(&face) != 0)
            continue;
        const std::span<const std::int32_t> idx = IndexesOf(face);
        // Indexes are checked only as their triangle is reached, so a bad one raises partway
        // through the walk, and those of ignored faces are not looked at. One or two leftover
        // indexes are dropped.
        for (std::size_t k = 0; k + 2 < idx.size(); k += 3)
            visit(static_cast<std::int32_t>(i), At(positions, idx[k]), At(positions, idx[k + 1]),
                  At(positions, idx[k + 2]));
    }
}
} // namespace

Vector3 MeshPicking::ScreenToGuiPoint(std::int32_t pixelHeight, Vector3 screen, float pixelsPerPoint)
{
    // Screen y runs up and GUI y runs down, hence the subtraction before scaling. With a height of
    // 1080 and 2 pixels per point, (300,1000) becomes (150,40); z passes through unscaled.
    return Vector3{screen.x / pixelsPerPoint, (static_cast<float>(pixelHeight) - screen.y) / pixelsPerPoint,
                   screen.z};
}

Vector3 MeshPicking::ScreenToGuiPoint(RazezAraruz::Camera* camera, Vector3 screen, float pixelsPerPoint)
{
    if (camera == nullptr)
        RaiseMissingObject();
    return ScreenToGuiPoint(camera->get_pixelHeight(), screen, pixelsPerPoint);
}

Ray MeshPicking::InverseTransformRay(RazezAraruz::Transform* transform, Ray ray)
{
    if (transform == nullptr)
        RaiseMissingObject();
    const RazezAraruz::Matrix4x4 m = transform->get_worldToLocalMatrix();
    // MultiplyVector applies no translation, so the position is subtracted first. For a transform
    // at (10,0,0) with scale 2 and no rotation, the world origin (12,0,0) gives (2,0,0) and then
    // (1,0,0).
    const Vector3 origin = m.MultiplyVector(ray.get_origin() - transform->get_position());
    const Vector3 direction = m.MultiplyVector(ray.get_direction());
    return MakeRay(origin, direction);
}

bool MeshPicking::FaceRaycast(Vector3 origin, Vector3 direction, std::span<const Vector3> positions,
                              std::span<const MeshFace> faces, MeshRayHit& hit, float maxDistance,
                              RayFaceFilter filter, const FaceSet* ignore)
{
    float best = kInfinity;
    Vector3 bestNormal{0.0f, 0.0f, 0.0f};
    std::int32_t bestFace = -1;
    EachTriangle(positions, faces, ignore,
                 [&](std::int32_t face, Vector3 a, Vector3 b, Vector3 c)
                 {
                     const Vector3 n = Vector3::Cross(b - a, c - a);
                     const float d = Vector3::Dot(n, direction);
                     // A negative d means that the ray runs against the normal and meets the
                     // front. Only the opposite side is rejected, before the costlier hit test, so
                     // d = 0 gets past both filters.
                     if ((filter == RayFaceFilter::BackFacing && d < 0.0f) ||
                         (filter == RayFaceFilter::FrontFacing && d > 0.0f))
                         return;
                     float t = 0.0f;
                     // The limit starts at infinity and shrinks with each accepted hit. Because
                     // the comparison includes equality, two faces hit at distance 5 leave the
                     // later one in the result.
                     if (TwoSided(origin, direction, a, b, c, t) && t <= best && t <= maxDistance)
                     {
                         best = t;
                         bestNormal = n;
                         bestFace = face;
                     }
                 });
    // The hit is written on a miss as well: infinite distance, zero normal and face -1, with the
    // point pushed out along the ray. Callers must go by the return value or the face index.
    const Vector3 point = PointAt(origin, direction, best);
    hit = MeshRayHit(best, point.x, point.y, point.z, bestNormal.x, bestNormal.y, bestNormal.z, bestFace);
    return bestFace >= 0;
}

bool MeshPicking::FaceRaycastAll(Vector3 origin, Vector3 direction, std::span<const Vector3> positions,
                                 std::span<const MeshFace> faces, std::vector<MeshRayHit>& hits,
                                 RayFaceFilter filter, const FaceSet* ignore)
{
    // Earlier contents are discarded, so a caller cannot gather hits from several meshes in one
    // vector. The hits are not sorted by distance.
    hits.clear();
    EachTriangle(positions, faces, ignore,
                 [&](std::int32_t face, Vector3 a, Vector3 b, Vector3 c)
                 {
                     const Vector3 n = Vector3::Cross(b - a, c - a);
                     const float d = Vector3::Dot(n, direction);
                     float t = 0.0f;
                     if (!TwoSided(origin, direction, a, b, c, t))
                         return;
                     const bool keep = (filter == RayFaceFilter::BackFacing && d > 0.0f) ||
                                       (filter == RayFaceFilter::FrontFacing && d < 0.0f) ||
                                       filter == RayFaceFilter::BothFacing;
                     if (!keep)
                         return;
                     const Vector3 point = origin + direction * t;
                     hits.emplace_back(t, point.x, point.y, point.z, n.x, n.y, n.z, face);
                 });
    return !hits.empty();
}

bool MeshPicking::TriangleListRaycast(Vector3 o, Vector3 dir, std::span<const Vector3> positions,
                                      std::span<const std::int32_t> triangles, MeshRayHit& hit)
{
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3)
    {
        const Vector3 a = At(positions, triangles[k]);
        const Vector3 e1 = At(positions, triangles[k + 1]) - a;
        const Vector3 e2 = At(positions, triangles[k + 2]) - a;
        const Vector3 p = Vector3::Cross(dir, e2);
        const float det = Vector3::Dot(e1, p);
        // Drops triangles seen from behind together with parallel ones, since a positive
        // determinant means that the ray runs against the normal.
        if (det < kEpsilon)
            continue;
        const Vector3 s = o - a;
        // The determinant is positive here, so u and v stay unscaled and are compared with it
        // instead of 1, which puts off the division until a triangle has passed. With det 4, u = 1
        // and v = 2 stand for 0.25 and 0.5.
        const float u = Vector3::Dot(s, p);
        if (u < 0.0f || u > det)
            continue;
        const Vector3 q = Vector3::Cross(s, e1);
        const float v = Vector3::Dot(dir, q);
        if (v < 0.0f || u + v > det)
            continue;
        const float t = Vector3::Dot(e2, q) / det;
        // Only a hit in front of the origin counts.
        if (!(t > kEpsilon))
            continue;
        const Vector3 point = o + dir * t;
        const Vector3 normal = Vector3::Cross(e1, e2);
        // The index is that of the triangle, not of its first entry: k = 6 gives triangle 2.
        hit = MeshRayHit(t, point.x, point.y, point.z, normal.x, normal.y, normal.z,
                         static_cast<std::int32_t>(k / 3));
        // Stops at the first match, so a nearer triangle later in the list is not considered.
        return true;
    }
    const Vector3 far = PointAt(o, dir, kInfinity);
    hit = MeshRayHit(kInfinity, far.x, far.y, far.z, 0.0f, 0.0f, 0.0f, -1);
    return false;
}

bool MeshPicking::FaceRaycast(Ray worldRay, EditableMesh& mesh, MeshRayHit& hit, const FaceSet* ignore)
{
    return FaceRaycast(worldRay, mesh, hit, kInfinity, RayFaceFilter::FrontFacing, ignore);
}

bool MeshPicking::FaceRaycast(Ray worldRay, EditableMesh& mesh, MeshRayHit& hit, float maxDistance,
                              RayFaceFilter filter, const FaceSet* ignore)
{
    // The filter and distance limit are applied in local space, and the hit stays there, so a
    // caller that needs a world point must transform it back.
    const Ray local = InverseTransformRay(mesh.get_transform(), worldRay);
    return FaceRaycast(local.get_origin(), local.get_direction(), mesh.Positions(), mesh.Faces(), hit,
                       maxDistance, filter, ignore);
}

bool MeshPicking::FaceRaycastAll(Ray worldRay, EditableMesh& mesh, std::vector<MeshRayHit>& hits,
                                 RayFaceFilter filter, const FaceSet* ignore)
{
    const Ray local = InverseTransformRay(mesh.get_transform(), worldRay);
    return FaceRaycastAll(local.get_origin(), local.get_direction(), mesh.Positions(), mesh.Faces(), hits,
                          filter, ignore);
}

bool MeshPicking::TriangleListRaycast(Ray worldRay, RazezAraruz::Transform* transform,
                                      std::span<const Vector3> positions,
                                      std::span<const std::int32_t> triangles, MeshRayHit& hit)
{
    const Ray local = InverseTransformRay(transform, worldRay);
    return TriangleListRaycast(local.get_origin(), local.get_direction(), positions, triangles, hit);
}

bool MeshPicking::PointIsOccluded(Vector3 cameraPosition, EditableMesh& mesh, Vector3 worldPoint)
{
    const Vector3 dir = Vector3::Normalize(cameraPosition - worldPoint);
    // The ray runs from the point to the camera, so it leaves through the back of any face that is
    // turned towards the camera, which is why the filter is BackFacing. The small step forward
    // keeps the surface the point lies on from being taken as its own cover.
    const Ray ray = MakeRay(worldPoint + dir * 0.0001f, dir);
    MeshRayHit hit;
    const float distance = (cameraPosition - worldPoint).get_magnitude();
    return FaceRaycast(ray, mesh, hit, distance, RayFaceFilter::BackFacing, nullptr);
}

bool MeshPicking::PointIsOccluded(RazezAraruz::Camera* camera, EditableMesh& mesh, Vector3 worldPoint)
{
    if (camera == nullptr)
        RaiseMissingObject();
    return PointIsOccluded(camera->get_transform()->get_position(), mesh, worldPoint);
}

bool MeshPicking::FaceIsOccluded(RazezAraruz::Camera* camera, EditableMesh& mesh, MeshFace& face)
{
    if (camera == nullptr)
        RaiseMissingObject();
    const std::span<const Vector3> positions = mesh.Positions();
    const std::span<const std::int32_t> distinct = face.DistinctIndexes();
    Vector3 sum{0.0f, 0.0f, 0.0f};
    // Distinct indexes count a corner shared by several triangles once; a quad whose six indexes
    // name four vertices has four terms in its sum.
    for (const std::int32_t index : distinct)
        sum = sum + At(positions, index);
    // A face without vertices keeps the zero sum, which avoids dividing by zero and tests the
    // mesh's local origin.
    const Vector3 mean = distinct.empty() ? sum : sum / static_cast<float>(distinct.size());
    // The mean is in local space, whereas PointIsOccluded expects a world point and brings its ray
    // back into local space itself.
    return PointIsOccluded(camera, mesh, mesh.get_transform()->TransformPoint(mean));
}
} // namespace ZuvEvovado
