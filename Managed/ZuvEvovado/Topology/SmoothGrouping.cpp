// Smoothing-group numbering and the grouping of faces by the angle between their normals.

#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Topology/FlatTables.h"
#include "Managed/ZuvEvovado/Topology/HalfEdge.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector3;

// Numbers this close to the top are returned as they are, so the search cannot overflow.
constexpr std::int32_t kHighestSearchedGroup = std::numeric_limits<std::int32_t>::max() - 2;
// Just under a right angle, so the cosine stays above zero (about 0.000017) and a zero normal,
// whose dot product is 0, cannot pass the strict comparison in IsSoftEdge.
constexpr float kLargestAngle = 89.999f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kShortestNormal = 1e-5f;

// A normal too short to have a usable direction becomes zero instead of being divided by a tiny
// length; an edge with such an end is then never soft.
Vector3 UnitCopy(std::span<const Vector3> normals, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= normals.size())
        RaiseIndexError(kShortNormalsMessage);
    const Vector3 v = normals[static_cast<std::size_t>(index)];
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= kShortestNormal)
        return Vector3{0.0f, 0.0f, 0.0f};
    return Vector3{v.x / length, v.y / length, v.z / length};
}

float Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

// The start itself is returned when it is free: with 0, 1 and 2 used, a start of 1 gives 3. A
// taken number from kLastSoftGroup to kLastHardGroup - 2 jumps to kLastHardGroup + 1 and so passes
// over the numbers between; other taken numbers go up by one.
std::int32_t SmoothGrouping::NextFreeSmoothGroup(std::int32_t start, const SmoothGroupSet& used)
{
    std::int32_t candidate = start;
    while (used.count(candidate) != 0 && candidate <= kHighestSearchedGroup)
        candidate = candidate >= kLastSoftGroup && candidate <= kLastHardGroup - 2 ? kLastHardGroup + 1
                                                                                   : candidate + 1;
    return candidate;
}

std::int32_t SmoothGrouping::FirstFreeSmoothGroup(std::span<const MeshFace> faces)
{
    SmoothGroupSet used;
    for (const MeshFace& face : faces)
        used.insert(face.SmoothGroup());
    // The search begins at 1 because 0 marks a face without a group.
    return NextFreeSmoothGroup(1, used);
}

std::int32_t SmoothGrouping::FirstFreeSmoothGroup(EditableMesh& mesh)
{
    return FirstFreeSmoothGroup(std::span<const MeshFace>(mesh.Faces()));
}

// The result is a cosine, so a larger angle gives a lower bar: 0 degrees gives 1, 60 degrees gives
// about 0.5. Angles outside the range are clamped first.
float SmoothGrouping::Threshold(float angleDegrees)
{
    const float clamped = std::clamp(angleDegrees, 0.0f, kLargestAngle);
    return std::fabs(std::cos(clamped * kDegreesToRadians));
}

bool SmoothGrouping::IsSoftEdge(std::span<const Vector3> normals, const SharedEdgeRecord& left,
                                const SharedEdgeRecord& right, float threshold)
{
    const MeshEdge leftLocal = left.m_VertexEdge, leftCommon = left.m_SharedEdge;
    const MeshEdge rightLocal = right.m_VertexEdge, rightCommon = right.m_SharedEdge;
    const Vector3 lx = UnitCopy(normals, leftLocal.first);
    const Vector3 ly = UnitCopy(normals, leftLocal.second);
    // The two sides may name the same corners in opposite order, so the right ends are matched to
    // the left by common index. With left 5-8 and right 8-5, rx reads the right edge's second
    // vertex and ry its first.
    const Vector3 rx =
        UnitCopy(normals, rightCommon.first == leftCommon.first ? rightLocal.first : rightLocal.second);
    const Vector3 ry =
        UnitCopy(normals, rightCommon.second == leftCommon.second ? rightLocal.second : rightLocal.first);
    // Both ends must pass. The absolute value makes normals pointing opposite ways count as
    // aligned.
    return std::fabs(Dot(lx, rx)) > threshold && std::fabs(Dot(ly, ry)) > threshold;
}

bool SmoothGrouping::GrowSmoothRegion(std::span<const Vector3> normals, HalfEdge* start, float threshold,
                                      FaceSet& processed)
{
    std::vector<HalfEdge*> pending;
    return GrowSmoothRegion(normals, start, threshold, processed, pending);
}

// Spreads the start face's group across soft edges, using pending as a stack of half-edges whose
// rings are still to be walked. The caller sets a non-zero group on the start face first, which is
// what keeps the region from taking it in again. The answer tells whether at least one neighbour
// joined; pending is cleared here, so one buffer can serve many regions.
bool SmoothGrouping::GrowSmoothRegion(std::span<const Vector3> normals, HalfEdge* start, float threshold,
                                      FaceSet& processed, std::vector<HalfEdge*>& pending)
{
    if (start == nullptr || start->ownerFace == nullptr)
        RaiseMissingObject();
    const std::int32_t group = start->ownerFace->SmoothGroup();
    bool found = false;
    pending.clear();
    pending.push_back(start);
    while (!pending.empty())
    {
        HalfEdge* from = pending.back();
        pending.pop_back();
        HalfEdgeRingIterator ring(from);
        while (ring.MoveNext())
        {
            HalfEdge* here = ring.Current();
            HalfEdge* opposite = here->twin;
            if (opposite == nullptr || opposite->ownerFace == nullptr)
                continue;
            MeshFace* neighbour = opposite->ownerFace;
            // A face that already has a group is left alone, whether this region or another gave
            // it.
            if (neighbour->SmoothGroup() != 0 ||
                !IsSoftEdge(normals, here->Record(), opposite->Record(), threshold))
                continue;
            // Marked only after the edge proved soft, so a face refused across one edge can still
            // join across another.
            if (!processed.Insert(neighbour))
                continue;
            neighbour->SetSmoothGroup(group);
            // The twin lies in the neighbour's own ring, so walking from it covers all the
            // neighbour's edges.
            pending.push_back(opposite);
            found = true;
        }
    }
    return found;
}

void SmoothGrouping::SmoothFacesByAngle(std::span<MeshFace> allFaces, const GroupArray& groups,
                                        std::span<MeshFace* const> faces, float angleDegrees,
                                        std::span<const Vector3> normals)
{
    // Everything is checked before the first face changes: missing faces and normals too short
    // for the faces' vertices.
    for (MeshFace* face : faces)
    {
        if (face == nullptr)
            RaiseMissingObject();
        for (std::int32_t index : face->DistinctIndexes())
            if (index < 0 || static_cast<std::size_t>(index) >= normals.size())
                RaiseIndexError(kShortNormalsMessage);
    }
    // The rings do not depend on the groups, so they are built before the first face changes: a
    // vertex no shared group holds fails here and leaves the model as it was.
    const HalfEdgeList rings = HalfEdges::BuildHalfEdges(groups, faces, true);

    // Clearing comes before the used numbers are gathered, so a number that only the regrouped
    // faces held is free again, while numbers on other faces stay taken.
    for (MeshFace* face : faces)
        face->SetSmoothGroup(0);
    const float threshold = Threshold(angleDegrees);
    SmoothGroupSet used;
    for (const MeshFace& face : allFaces)
        used.insert(face.SmoothGroup());
    std::int32_t group = NextFreeSmoothGroup(1, used);
    FaceSet processed(rings.Count());
    std::vector<HalfEdge*> pending;
    // Each face not yet reached seeds a region. If other faces hold group 2, the first region gets
    // 1 and the next 3. A face that gathers no neighbour goes back to 0 and its number, never
    // marked used, goes to the next seed. Faces without perimeter edges have no ring and stay at
    // 0.
    for (HalfEdge* first : rings)
    {
        MeshFace* face = first->ownerFace;
        if (!processed.Insert(face))
            continue;
        face->SetSmoothGroup(group);
        if (GrowSmoothRegion(normals, first, threshold, processed, pending))
        {
            used.insert(group);
            group = NextFreeSmoothGroup(group, used);
        }
        else
            face->SetSmoothGroup(0);
    }
}

namespace
{
// Null selects the MeshCompiler calculation. The setting is shared by all meshes, and setting null
// again restores that choice.
SmoothGrouping::ModelNormals g_ModelNormals = nullptr;
} // namespace

void SmoothGrouping::SetModelNormals(ModelNormals source)
{
    g_ModelNormals = source;
}

void SmoothGrouping::SmoothFacesByAngle(EditableMesh& mesh, std::span<MeshFace* const> faces,
                                        float angleDegrees, const std::vector<Vector3>* normals)
{
    if (normals != nullptr)
    {
        SmoothFacesByAngle(mesh.Faces(), mesh.SharedVertices(), faces, angleDegrees, *normals);
        return;
    }
    // Checked in a pass of its own, so a missing face raises before any group has been cleared.
    for (MeshFace* face : faces)
        if (face == nullptr)
            RaiseMissingObject();
    // The normals the model's faces give once the regrouped faces no longer smooth anything.
    std::vector<std::int32_t> before;
    before.reserve(faces.size());
    bool hadGroups = false;
    for (MeshFace* face : faces)
    {
        before.push_back(face->SmoothGroup());
        // Remembered before the clearing below, since the normals source is told whether the faces
        // had groups and could no longer read it from them.
        hadGroups = hadGroups || face->SmoothGroup() != 0;
        face->SetSmoothGroup(0);
    }
    std::vector<Vector3> computed;
    try
    {
        if (g_ModelNormals != nullptr)
            computed = g_ModelNormals(mesh, hadGroups);
        else
        {
            computed = MeshCompiler::CalculateNormals(mesh);
            MeshCompiler::SmoothNormals(mesh, computed);
        }
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // A model whose normals cannot be computed keeps the groups it had.
        for (std::size_t i = 0; i < faces.size(); ++i)
            faces[i]->SetSmoothGroup(before[i]);
        throw;
    }
    // The groups are already 0 here, and the call checks the computed normals against the faces'
    // vertices before it assigns new ones.
    SmoothFacesByAngle(mesh.Faces(), mesh.SharedVertices(), faces, angleDegrees, computed);
}
} // namespace ZuvEvovado
