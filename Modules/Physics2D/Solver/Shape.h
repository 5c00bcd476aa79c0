#pragma once
// b2Shape: the geometry of a collider inside the 2D solver, in its body's local frame; a b2Pose
// places it. Five kinds (circle, edge, polygon, chain, capsule) override the same operations. Every
// shape carries a radius: circles and capsules use it as their geometric radius; polygons, edges and
// chains are built with the solver's contactOffset as a thin skin, and only the part of the radius
// above it rounds them in ray casts and point tests (contact generation uses the whole radius).
//
// Shapes are plain geometry: no body, no world. The owner destroys one with its destructor and, for a
// copy made by Duplicate, returns the record to the small-block allocator with
// b2ShapeRecordSize(kind) bytes (b2DestroyShape does both). Only the chain owns memory besides its
// record. Shapes are read by any number of threads at once; they are changed by one.

#include <cstddef>
#include <cstdint>

#include "Modules/Physics2D/Solver/SolverMath.h"

namespace Solver2D
{

class b2SmallBlockAllocator;

enum b2ShapeType : int32_t
{
    kCircleShape = 0,
    kEdgeShape = 1,
    kPolygonShape = 2,
    kChainShape = 3,
    kCapsuleShape = 4,
    kShapeTypeCount = 5,
};

inline constexpr int32_t kMaxPolygonPoints = 8;

struct b2ShapeMass
{
    float mass = 0.0f;
    b2Vector2 center;
    float rotationalInertia = 0.0f; // about the body origin
    float area = 0.0f;
};

// A ray from `from` to `to`; a hit at fraction f lies at from + f (to - from).
struct b2RayQuery
{
    b2Vector2 from;
    b2Vector2 to;
    float maxFraction = 1.0f;
};

struct b2RayHit
{
    b2Vector2 normal; // world frame, unit length, facing the ray's start
    float fraction = 0.0f;
};

class b2Shape
{
public:
    virtual ~b2Shape() = default;

    // A copy of the same kind in the given allocator; null when the allocator cannot serve it.
    virtual b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const = 0;
    virtual int32_t CountChildren() const = 0;
    virtual bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const = 0;
    virtual bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                         int32_t childIndex) const = 0;
    virtual void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                               bool withRadius) const = 0;
    virtual void ComputeShapeMass(b2ShapeMass& mass, float density) const = 0;
    virtual float GetRoundingRadius() const = 0;

    b2ShapeType type = kCircleShape;
    float radius = 0.0f;

protected:
    b2Shape(b2ShapeType type_, float radius_) : type(type_), radius(radius_) {}
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

// The record size of each kind, as Duplicate allocates it.
size_t b2ShapeRecordSize(b2ShapeType type);
// Destructor, then the record back to the allocator.
void b2DestroyShape(b2Shape* shape, b2SmallBlockAllocator& allocator);
// The radius above contactOffset (polygons, edges, chains), or the whole radius when it is not above.
float b2SkinnedRoundingRadius(float radius);

} // namespace Solver2D
