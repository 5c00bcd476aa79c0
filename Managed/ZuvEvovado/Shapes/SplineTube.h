#pragma once
// SplineTube: a tube swept along a cubic Bezier spline. The spline is sampled into a polyline
// (with a twist per sample interpolated between its knots' rotations), a ring of points is placed
// around every sample, oriented along the path, and consecutive rings are joined by quads, each
// side over vertices of its own. The mesh is rebuilt in place when the caller hands back the
// component of an earlier call, so its game object and other components survive; otherwise a new
// object is made.
//
// Errors reach the caller as managed exceptions: a missing knot list is NullReferenceException, a
// negative sample count ArgumentException, a point index outside the path IndexOutOfRangeException.
// Fewer than two samples build nothing and leave the mesh as it was.
//
// Threads: the main thread (game objects, components and meshes).

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Math/SplineControlPoint.h"

namespace ZuvEvovado
{
struct EditableMesh;

struct SplineTube
{
    using Vector3 = RazezAraruz::Vector3;
    using Quaternion = RazezAraruz::Quaternion;

    // The ring's rotation at point i: along the path's direction there (the mean of the incoming
    // and outgoing directions inside the path), the identity when that direction is up or zero.
    // `scale` is the secant of half the bend (1 at an open end).
    static Quaternion RingOrientationAt(std::span<const Vector3> points, std::int32_t i, bool isClosed,
                                        float& scale);
    // 2e points: the pairs of a ring's segments in the rotation's XY plane about the centre; the
    // last pair is degenerate at angle 0 (one ring point gives one such pair).
    static std::vector<Vector3> RingSegmentPoints(Quaternion rotation, Vector3 centre, float radius,
                                                  std::int32_t e);

    // Samples the knots, then extrudes the tube into `mesh` (made when it holds no live component).
    static void ExtrudeSpline(const std::vector<SplineControlPoint>* knots, float radius,
                              std::int32_t samplesPerCurve, std::int32_t sides, bool isClosed, bool smooth,
                              EditableMesh*& mesh);
    static EditableMesh* ExtrudeSpline(const std::vector<SplineControlPoint>* knots, float radius,
                                       std::int32_t samplesPerCurve, std::int32_t sides, bool isClosed,
                                       bool smooth);
    // `samplesPerCurve` points a curve from each knot to the next (one more on an open spline's last
    // curve, so it ends on its last knot); with `twists`, their rotations alongside.
    static std::vector<Vector3> SampleSpline(const std::vector<SplineControlPoint>* knots,
                                             std::int32_t samplesPerCurve, bool isClosed,
                                             std::vector<Quaternion>* twists);
    // At least three sides; 4 x sides vertices and `sides` faces a segment; smoothing group 2 when
    // smooth. Twists are used only when there is one per position.
    static void ExtrudeTube(const std::vector<Vector3>* positions, float radius, std::int32_t sides,
                            bool isClosed, bool smooth, EditableMesh*& mesh,
                            const std::vector<Quaternion>* twists);
};
} // namespace ZuvEvovado
