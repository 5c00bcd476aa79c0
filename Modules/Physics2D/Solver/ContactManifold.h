#pragma once
// The contact manifold of a pair of touching shapes: up to two points with the feature keys that
// recognise them in the next step (so that the contacts carry impulses over), a normal and a
// reference point whose meaning depends on the kind, and its world form (points, normal from A to B,
// separations) that the contact solver reads. Also the clipping and face-separation helpers the
// polygon routines share. Plain records on the stack; nothing allocates.

#include <cstdint>

#include "Modules/Physics2D/Solver/SolverMath.h"

namespace Solver2D
{

class b2PolygonShape;

enum b2FeatureKind : uint8_t
{
    kFeatureVertex = 0,
    kFeatureFace = 1,
};

// Four bytes, also compared as one 32-bit value.
struct b2FeatureKey
{
    uint8_t indexOnA = 0;
    uint8_t indexOnB = 0;
    uint8_t kindOnA = kFeatureVertex;
    uint8_t kindOnB = kFeatureVertex;

    uint32_t Value() const
    {
        return uint32_t(indexOnA) | uint32_t(indexOnB) << 8 | uint32_t(kindOnA) << 16 |
               uint32_t(kindOnB) << 24;
    }
    bool operator==(const b2FeatureKey& other) const { return Value() == other.Value(); }
    // The A and B halves exchanged (a manifold built with the shapes' roles flipped).
    b2FeatureKey Swapped() const { return {indexOnB, indexOnA, kindOnB, kindOnA}; }
};
static_assert(sizeof(b2FeatureKey) == 4, "a feature key compares as one 32-bit value");

struct b2ManifoldContactPoint
{
    b2Vector2 localPoint;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    b2FeatureKey key;
};

enum b2ManifoldKind : int32_t
{
    kManifoldCircles = 0, // localPoint on A (A's frame), the point on B (B's frame)
    kManifoldFaceA = 1,   // reference face of A in A's frame, points in B's frame
    kManifoldFaceB = 2,   // reference face of B in B's frame, points in A's frame
};

struct b2ContactManifold
{
    b2ManifoldContactPoint points[2];
    b2Vector2 localNormal;
    b2Vector2 localPoint;
    b2ManifoldKind kind = kManifoldCircles;
    int32_t pointCount = 0;
};

struct b2WorldContactManifold
{
    b2Vector2 normal; // from A to B
    b2Vector2 points[2];
    float separations[2] = {0.0f, 0.0f}; // negative when overlapping

    // Nothing is written for a manifold without points.
    void Build(const b2ContactManifold& manifold, const b2Pose& poseA, float radiusA, const b2Pose& poseB,
               float radiusB);
};

struct b2ClipPoint
{
    b2Vector2 point;
    b2FeatureKey key;
};

enum b2AxisKind : int32_t
{
    kAxisUnknown = 0,
    kAxisEdge = 1,
    kAxisPolygon = 2,
};

struct b2SeparatingAxis
{
    b2AxisKind kind = kAxisUnknown;
    int32_t index = -1;
    float separation = 0.0f;
};

// Keeps the points on the inner side of the line dot(normal, p) = offset, adding the crossing point
// (keyed with vertexIndexA) when the two lie on either side. Returns the number kept (0 to 2).
int32_t b2ClipToHalfPlane(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector2& normal, float offset,
                          int32_t vertexIndexA);

// The largest separation of a face of polygon 1 against the points of polygon 2, and that face.
float b2MaxFaceSeparation(int32_t& faceIndex, const b2PolygonShape& polygon1, const b2Pose& pose1,
                          const b2PolygonShape& polygon2, const b2Pose& pose2);

// Polygon 2's face most against polygon 1's face (world points, keyed by both).
void b2SelectIncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1,
                          int32_t face1, const b2PolygonShape& polygon2, const b2Pose& pose2);

} // namespace Solver2D
