#pragma once
// The six routines that build the contact manifold of a pair of shapes at two poses. Each starts by
// setting pointCount to 0 and leaves it there when the shapes are apart by more than the sum of
// their radii; none reads or writes the points' impulses (the contact carries those over by key).
// Capsules and segments reach the polygon routines as two-point polygons (SetAsSegment) carrying
// their radius; chain children reach the edge routines through ExtractChildEdge. Stack only.

#include "Modules/Physics2D/Solver/ContactManifold.h"
#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

// The edge/polygon routine's working record.
struct b2EdgePolygonContext
{
    b2Vector2 points[kMaxPolygonPoints]; // polygon B in the edge's frame
    b2Vector2 normals[kMaxPolygonPoints];
    int32_t pointCount = 0;
    b2Pose relativePose; // B seen from A
    b2Vector2 centroid;  // B's centroid in A's frame
    b2Vector2 before, start, end, after;
    b2Vector2 normal0, normal1, normal2;
    b2Vector2 normal;
    b2Vector2 lowerLimit, upperLimit;
    float radius = 0.0f;
    bool front = false;
};

void b2ManifoldCircles(b2ContactManifold& manifold, const b2CircleShape& circleA, const b2Pose& poseA,
                       const b2CircleShape& circleB, const b2Pose& poseB);
void b2ManifoldPolygonCircle(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA,
                             const b2CircleShape& circleB, const b2Pose& poseB);
void b2ManifoldEdgeCircle(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA,
                          const b2CircleShape& circleB, const b2Pose& poseB);
void b2ManifoldEdgePolygon(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA,
                           const b2PolygonShape& polygonB, const b2Pose& poseB);
void b2ManifoldPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA,
                        const b2PolygonShape& polygonB, const b2Pose& poseB);
void b2ManifoldRoundedPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA,
                               const b2Pose& poseA, const b2PolygonShape& polygonB, const b2Pose& poseB);

} // namespace Solver2D
