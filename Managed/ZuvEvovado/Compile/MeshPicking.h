#pragma once
// MeshPicking: which face of an editable mesh a ray hits, from the mesh's own positions and faces
// (no colliders), and whether the mesh hides a point or a face from a camera. Also a ray test
// against a bare triangle list and the conversion of a screen point to GUI coordinates.
//
// Rays are brought into the mesh's local space (the direction normalised there), and every result
// is in local space. The triangle normal n = (b - a) x (c - a) (not normalised) and the ray
// direction decide which triangles a filter lets through: BackFacing those the ray meets from
// behind, FrontFacing those it meets from the front, BothFacing all. The nearest-hit search lets
// every triangle through with None and counts d = 0 as either side; the all-hits search keeps
// nothing with None and needs a strict sign.
//
// The nearest-hit search is two-sided (a determinant within the smallest float of zero is a
// parallel ray and no hit), accepts hits at distances above the smallest float, up to the maximum,
// and gives ties to the later triangle. The triangle-list test is one-sided (triangles seen from
// behind never pass), answers the first passing triangle in index order, and like the others only
// counts a hit in front of the ray's origin.
//
// Errors reach the caller as managed exceptions: a face index or triangle index outside the
// positions is IndexOutOfRangeException, a missing mesh, transform or camera
// NullReferenceException.
//
// Threads: the calling thread; the component and camera forms the main thread.

#include <cstdint>
#include <limits>
#include <span>
#include <unordered_set>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"

namespace RazezAraruz
{
struct Camera;
struct Transform;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;

// One ray hit: distance along the ray, the point and the triangle normal (local space), and the
// face (or triangle) index, -1 for none.
struct MeshRayHit
{
    float distance = std::numeric_limits<float>::infinity();
    RazezAraruz::Vector3 point{0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector3 normal{0.0f, 0.0f, 0.0f};
    std::int32_t face = -1;

    MeshRayHit() = default;
    MeshRayHit(float d, float px, float py, float pz, float nx, float ny, float nz, std::int32_t f)
        : distance(d), point{px, py, pz}, normal{nx, ny, nz}, face(f)
    {
    }
};

// The package's name for the ray-hit record.
using MeshHitInfo = MeshRayHit;

enum class RayFaceFilter : std::int32_t
{
    None = 0,
    BackFacing = 1,
    FrontFacing = 2,
    BothFacing = 3,
};

// Faces to leave out, by address within the mesh's face array.
using FaceSet = std::unordered_set<const MeshFace*>;

struct MeshPicking
{
    using Ray = RazezAraruz::Ray;
    using Vector3 = RazezAraruz::Vector3;

    // (x / ppp, (pixelHeight - y) / ppp, z).
    static Vector3 ScreenToGuiPoint(std::int32_t pixelHeight, Vector3 screen, float pixelsPerPoint);
    static Vector3 ScreenToGuiPoint(RazezAraruz::Camera* camera, Vector3 screen, float pixelsPerPoint);

    // The ray in the transform's local space.
    static Ray InverseTransformRay(RazezAraruz::Transform* transform, Ray ray);

    // The nearest hit of a local-space ray (unit direction) over the faces.
    static bool FaceRaycast(Vector3 origin, Vector3 direction, std::span<const Vector3> positions,
                            std::span<const MeshFace> faces, MeshRayHit& hit, float maxDistance,
                            RayFaceFilter filter, const FaceSet* ignore);
    // Every hit of a local-space ray, in face-then-triangle order.
    static bool FaceRaycastAll(Vector3 origin, Vector3 direction, std::span<const Vector3> positions,
                               std::span<const MeshFace> faces, std::vector<MeshRayHit>& hits,
                               RayFaceFilter filter, const FaceSet* ignore);
    // The first triangle in index order that a local-space ray meets from the front.
    static bool TriangleListRaycast(Vector3 origin, Vector3 direction, std::span<const Vector3> positions,
                                    std::span<const std::int32_t> triangles, MeshRayHit& hit);

    // The world-ray forms over a mesh component (its transform) or a transform.
    static bool FaceRaycast(Ray worldRay, EditableMesh& mesh, MeshRayHit& hit,
                            const FaceSet* ignore = nullptr);
    static bool FaceRaycast(Ray worldRay, EditableMesh& mesh, MeshRayHit& hit, float maxDistance,
                            RayFaceFilter filter, const FaceSet* ignore = nullptr);
    static bool FaceRaycastAll(Ray worldRay, EditableMesh& mesh, std::vector<MeshRayHit>& hits,
                               RayFaceFilter filter, const FaceSet* ignore = nullptr);
    static bool TriangleListRaycast(Ray worldRay, RazezAraruz::Transform* transform,
                                    std::span<const Vector3> positions,
                                    std::span<const std::int32_t> triangles, MeshRayHit& hit);

    // Whether a face of the mesh facing the camera lies between the point and the camera.
    static bool PointIsOccluded(Vector3 cameraPosition, EditableMesh& mesh, Vector3 worldPoint);
    static bool PointIsOccluded(RazezAraruz::Camera* camera, EditableMesh& mesh, Vector3 worldPoint);
    // The same for the mean of the face's distinct vertices.
    static bool FaceIsOccluded(RazezAraruz::Camera* camera, EditableMesh& mesh, MeshFace& face);
};
} // namespace ZuvEvovado
