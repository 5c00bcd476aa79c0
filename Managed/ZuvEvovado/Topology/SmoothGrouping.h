#pragma once
// SmoothGrouping: the smoothing-group numbers of an editable mesh's faces and their automatic
// assignment by angle. 0 and negative numbers are hard, 1 to 24 smooth, 25 to 42 a hard range the
// free-number search never hands out, 43 and above smooth again.
//
// SmoothFacesByAngle regroups the given faces: neighbouring faces (sharing an edge between the same
// shared-vertex groups) whose vertex normals at both ends of the edge meet within the angle, in
// either direction, join one group, numbered from the first free number up; a face with no such
// neighbour is left with group 0. The angle is clamped to 0 ... 89.999 degrees. Caller normals are
// checked against the faces' highest index before any face changes, so a short array leaves the
// model as it was (IndexOutOfRangeException). Without caller normals the faces' own vertex normals
// are used, computed after the faces were cleared, smoothed by the other faces' groups.
//
// The region growth walks an explicit stack, so a large smooth region cannot exhaust the call stack.
//
// Errors reach the caller as managed exceptions: a missing face is NullReferenceException, a vertex
// no shared group holds KeyNotFoundException, a normal index outside the normals
// IndexOutOfRangeException.
//
// Threads: the main thread (the faces belong to a component in the scene).

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Topology/FlatTables.h"

namespace ZuvEvovado
{
struct EditableMesh;
struct HalfEdge;

inline constexpr std::int32_t kLastSoftGroup = 24;
inline constexpr std::int32_t kLastHardGroup = 42;
inline constexpr const char* kShortNormalsMessage = "The normals do not cover every vertex of the faces.";

using SmoothGroupSet = std::unordered_set<std::int32_t>;
// The faces already reached, by address.
using FaceSet = FaceAddressSet;

struct SmoothGrouping
{
    static bool IsSoftGroup(std::int32_t group)
    {
        return group >= 1 && (group <= kLastSoftGroup || group > kLastHardGroup);
    }
    // The first number from `start` up that `used` does not hold, skipping from 24 ... 40 to 43.
    static std::int32_t NextFreeSmoothGroup(std::int32_t start, const SmoothGroupSet& used);
    static std::int32_t FirstFreeSmoothGroup(std::span<const MeshFace> faces);
    static std::int32_t FirstFreeSmoothGroup(EditableMesh& mesh);

    // |cos| of the clamped angle, as the grouping compares it.
    static float Threshold(float angleDegrees);
    // Whether both ends' unit normals (matched across the two edges by shared group) have |dot| above
    // the threshold.
    static bool IsSoftEdge(std::span<const RazezAraruz::Vector3> normals, const SharedEdgeRecord& left,
                           const SharedEdgeRecord& right, float threshold);
    // Gives every face reachable from `start`'s face over soft edges to group-0 faces not yet
    // processed the start face's group; whether any face joined.
    static bool GrowSmoothRegion(std::span<const RazezAraruz::Vector3> normals, HalfEdge* start,
                                 float threshold, FaceSet& processed);
    // The same with the caller's scratch stack.
    static bool GrowSmoothRegion(std::span<const RazezAraruz::Vector3> normals, HalfEdge* start,
                                 float threshold, FaceSet& processed, std::vector<HalfEdge*>& pending);

    // `allFaces` are the mesh's faces (for the numbers already in use), `faces` the ones to regroup.
    static void SmoothFacesByAngle(std::span<MeshFace> allFaces, const GroupArray& groups,
                                   std::span<MeshFace* const> faces, float angleDegrees,
                                   std::span<const RazezAraruz::Vector3> normals);
    // Without normals the model's normals are taken once the faces' groups are cleared: from the
    // installed source (the modelled object's, which drops its engine mesh's normals when a face
    // had a group and then reads or computes them), else computed from the mesh's positions.
    static void SmoothFacesByAngle(EditableMesh& mesh, std::span<MeshFace* const> faces, float angleDegrees,
                                   const std::vector<RazezAraruz::Vector3>* normals);

    // The model's normals after `faces` lost their groups (`hadGroups`: some face had one). Main
    // thread; installed by the area that builds engine meshes.
    using ModelNormals = std::vector<RazezAraruz::Vector3> (*)(EditableMesh& mesh, bool hadGroups);
    static void SetModelNormals(ModelNormals source);
};
} // namespace ZuvEvovado
