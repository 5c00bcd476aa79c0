#pragma once
// ZuvEvovado.SplineTubeShape: a scene component holding a cubic Bezier path (a list of control
// points) and the settings of the tube swept along it: whether the path closes, the tube's radius,
// the ring size (rows), the samples along each curve section (columns) and smooth shading. The
// tube itself is an editable mesh on the same object, which the component finds and caches.
//
// Stored fields in order: the control points, the closed-loop flag, the radius, rows, columns, the
// smooth flag and a reserved flag nothing reads. A new component has no points, an open path,
// radius 0.5, 8 rows, 16 columns, smooth shading and the reserved flag off.
//
// Refresh sweeps the tube along the points (SplineTube::ExtrudeSpline: columns samples a curve
// section, rows vertices a ring) into the cached editable mesh, rebuilt in place so its object and
// other components survive; without one the builder makes a new modelled object, which is cached.
// Builder errors (a missing point list, a negative column count) reach the caller as its managed
// exceptions; fewer than two samples leave the mesh as it was.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Math/SplineControlPoint.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
inline constexpr float kDefaultTubeRadius = 0.5f;
inline constexpr std::int32_t kDefaultTubeRows = 8;
inline constexpr std::int32_t kDefaultTubeColumns = 16;

using ControlPointList = scripting::List<SplineControlPoint>;

struct SplineTubeShape : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SplineTubeShape, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.members.inc"

    // The path's points (empty without a list).
    std::span<const SplineControlPoint> ControlPoints() const;
    bool CloseLoop() const { return m_CloseLoop; }
    float Radius() const { return m_Radius; }
    std::int32_t Rows() const { return m_Rows; }
    std::int32_t Columns() const { return m_Columns; }
    bool Smooth() const { return m_Smooth; }
};
} // namespace ZuvEvovado
