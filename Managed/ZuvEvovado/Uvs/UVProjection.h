#pragma once
// UVProjection: texture coordinates from 3-D positions. Planar projection onto the plane of a
// normal (basis u = normalise(n x t), v = normalise(u x n), t forward for the Y axes and up for the
// others; a point maps to (u . p, v . p)), spherical projection about the points' centre, the
// dominant axis of a normal (ties go to the later axis), and 2-D points ordered by their clockwise
// angle from up about their centre (equal angles keep their input order).
//
// ProjectOntoPlaneInPlace allocates nothing: it writes each listed vertex's coordinate at that
// vertex's place in the UV array and keeps its basis in the class's two scratch axes, so calls
// must not overlap (main thread).
//
// Errors reach the caller as managed exceptions: an index outside the positions (or the UVs) is
// IndexOutOfRangeException, as is an index list given without entries to ProjectOntoPlane over
// positions.

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
struct EditableMesh;
class MeshFace;

enum class DominantAxis : std::int32_t
{
    PlusX = 0,
    PlusY = 1,
    PlusZ = 2,
    MinusX = 3,
    MinusY = 4,
    MinusZ = 5,
};

struct UVProjection
{
    // The scratch basis of the last in-place projection.
    static inline RazezAraruz::Vector3 uAxis{0.0f, 0.0f, 0.0f};
    static inline RazezAraruz::Vector3 vAxis{0.0f, 0.0f, 0.0f};

    static DominantAxis DominantAxisOf(RazezAraruz::Vector3 v);
    // The axis's unit direction; zero for a value outside the six axes.
    static RazezAraruz::Vector3 AxisDirectionOf(DominantAxis axis);

    // One coordinate per listed index (per position when indices is missing or empty); an axis value
    // outside the six projects everything to (0, 0).
    static std::vector<RazezAraruz::Vector2> ProjectOntoPlane(std::span<const RazezAraruz::Vector3> positions,
                                                              RazezAraruz::Vector3 normal, DominantAxis axis,
                                                              const std::vector<std::int32_t>* indices);
    // The positions onto the plane of the normal, its dominant axis.
    static std::vector<RazezAraruz::Vector2> ProjectOntoPlane(std::span<const RazezAraruz::Vector3> positions,
                                                              RazezAraruz::Vector3 normal);
    // The listed positions, in list order, onto the plane of their own normal.
    static std::vector<RazezAraruz::Vector2> ProjectOntoPlane(std::span<const RazezAraruz::Vector3> positions,
                                                              std::span<const std::int32_t> indices);
    // One coordinate per entry of the face's index list (triangle order, repeats kept), projected
    // onto the plane of the face normal (the first triangle's; for eight or more indexes the best
    // plane of its distinct vertices, turned to the first triangle's side) along its dominant axis.
    // A face of fewer than three indexes, or naming a vertex outside the positions, is
    // IndexOutOfRangeException.
    static std::vector<RazezAraruz::Vector2> ProjectOntoPlane(EditableMesh& mesh, MeshFace& face);
    // uvs[k] = the coordinate of positions[k] for each listed k; an axis value outside the six uses up.
    static void ProjectOntoPlaneInPlace(std::span<const RazezAraruz::Vector3> positions,
                                        std::span<RazezAraruz::Vector2> uvs,
                                        std::span<const std::int32_t> indices, RazezAraruz::Vector3 normal,
                                        DominantAxis axis);
    // (atan2(d.z, d.x) / 2pi + 0.5, asin(d.y) / -pi + 0.5) of each point's direction d from the
    // centre of the listed points (all of them without a list); a point at the centre maps to
    // (0.5, 0.5).
    static std::vector<RazezAraruz::Vector2>
    ProjectOntoSphere(std::span<const RazezAraruz::Vector3> positions,
                      const std::vector<std::int32_t>* indices);
    static std::vector<RazezAraruz::Vector2> SortByAngle(std::span<const RazezAraruz::Vector2> points,
                                                         bool ascending);
};
} // namespace ZuvEvovado
