/*
 * Stores a run of points and answers shape queries by segment, child i joining points[i] and
 * points[i + 1]. Both builders and the copy constructor fill the array through TakePoints, which
 * gives up the old array only once it holds a new one. A closed loop repeats its first point at
 * the end, so its closing segment is an ordinary child. ExtractChildEdge adds the neighbouring
 * points, taking before and after at the two ends of the run.
 */
#include "Modules/Physics2D/Solver/ChainShape.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/SegmentRay.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/Logging/LogAssert.h"

namespace Solver2D
{

b2ChainShape::b2ChainShape() : b2Shape(kChainShape, GetSolverSettings().contactOffset) {}

b2ChainShape::~b2ChainShape()
{
    Clear();
}

// A constructor cannot return failure, so a copy that gets no array ends with pointCount 0 and its
// neighbour flags cleared; Duplicate detects this by comparing counts.
b2ChainShape::b2ChainShape(const b2ChainShape& other)
    : b2Shape(other), before(other.before), after(other.after), hasBefore(other.hasBefore),
      hasAfter(other.hasAfter)
{
    if (other.pointCount > 0 && !TakePoints(other.points, other.pointCount, 0))
    {
        hasBefore = false;
        hasAfter = false;
    }
}

void b2ChainShape::Clear()
{
    b2SolverFree(points, kSolverLabel);
    points = nullptr;
    pointCount = 0;
}

// extra reserves uninitialised slots at the end, which the caller must fill at once, as pointCount
// already includes them.
bool b2ChainShape::TakePoints(const b2Vector2* source, int32_t count, int32_t extra)
{
    if (source == nullptr || count < 0 || count > kMaxChainPoints)
    {
        ErrorStringMsg("b2ChainShape: %d points is not a chain (at most %d)", count, kMaxChainPoints);
        return false;
    }
    int32_t total = count + extra;
    auto* taken =
        static_cast<b2Vector2*>(b2SolverAlloc(sizeof(b2Vector2) * static_cast<size_t>(total), kSolverLabel));
    if (taken == nullptr)
        return false;
    // Copying comes before Clear, so source may point into the current array.
    std::memcpy(taken, source, sizeof(b2Vector2) * static_cast<size_t>(count));
    Clear();
    points = taken;
    pointCount = total;
    return true;
}

bool b2ChainShape::MakeClosedLoop(const b2Vector2* source, int32_t count)
{
    if (count < 3)
        return false;
    if (!TakePoints(source, count, 1))
        return false;
    // Points A, B, C become A, B, C, A: three children, with C before the first and B after the
    // last.
    points[count] = points[0];
    before = points[count - 1];
    after = points[1];
    hasBefore = true;
    hasAfter = true;
    return true;
}

bool b2ChainShape::MakeOpenChain(const b2Vector2* source, int32_t count)
{
    if (count < 2)
        return false;
    if (!TakePoints(source, count, 0))
        return false;
    hasBefore = false;
    hasAfter = false;
    return true;
}

void b2ChainShape::ExtractChildEdge(int32_t index, b2EdgeShape& edge) const
{
    edge.type = kEdgeShape;
    edge.radius = radius;
    if (!IsChild(index))
    {
        // Not a child of this chain: a point edge at the origin without neighbours.
        edge.start = edge.end = b2Vector2{};
        edge.hasBefore = edge.hasAfter = false;
        return;
    }
    edge.start = points[index];
    edge.end = points[index + 1];
    // With 4 points, child 1 takes points[0] and points[3] as neighbours, while child 0 falls back
    // to before and child 2, where 2 < 2 fails, to after.
    if (index > 0)
    {
        edge.before = points[index - 1];
        edge.hasBefore = true;
    }
    else
    {
        edge.before = before;
        edge.hasBefore = hasBefore;
    }
    if (index < pointCount - 2)
    {
        edge.after = points[index + 2];
        edge.hasAfter = true;
    }
    else
    {
        edge.after = after;
        edge.hasAfter = hasAfter;
    }
}

b2Shape* b2ChainShape::Duplicate(b2SmallBlockAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(b2ChainShape));
    if (memory == nullptr)
        return nullptr;
    auto* copy = new (memory) b2ChainShape(*this);
    if (copy->pointCount != pointCount)
    {
        // The incomplete copy already occupies a block, so it goes through b2DestroyShape rather
        // than being dropped.
        b2DestroyShape(copy, allocator);
        return nullptr;
    }
    return copy;
}

float b2ChainShape::GetRoundingRadius() const
{
    return b2SkinnedRoundingRadius(radius);
}

bool b2ChainShape::ContainsPoint(const b2Pose& pose, const b2Vector2& point) const
{
    // Only the radius above the skin rounds the chain; a radius below it rounds nothing.
    float r = std::fmax(radius - GetSolverSettings().contactOffset, 0.0f);
    // A chain has no interior: a point enclosed by a closed loop counts only when it lies within r
    // of a segment.
    for (int32_t i = 0; i < CountChildren(); ++i)
    {
        if (b2CapsuleContainsPoint(pose, point, points[i], points[i + 1], r))
            return true;
    }
    return false;
}

bool b2ChainShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                           int32_t childIndex) const
{
    if (!IsChild(childIndex))
        return false;
    int32_t next = childIndex + 1 < pointCount ? childIndex + 1 : 0;
    return b2EdgeCastRay(hit, query, pose, points[childIndex], points[next], radius);
}

void b2ChainShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                                 bool withRadius) const
{
    if (!IsChild(childIndex))
    {
        // An index that is no child gives a box of zero size at the pose's position.
        bounds.lower = bounds.upper = pose.position;
        return;
    }
    b2CapsuleBounds(bounds, pose, points[childIndex], points[childIndex + 1],
                    withRadius ? GetRoundingRadius() : 0.0f);
}

void b2ChainShape::ComputeShapeMass(b2ShapeMass& mass, float) const
{
    mass = b2ShapeMass{};
}

} // namespace Solver2D
