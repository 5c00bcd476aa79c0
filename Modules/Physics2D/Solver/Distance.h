#pragma once
// Closest points of two convex shape children by the GJK algorithm, over a common convex description
// (b2SupportShape), and the overlap test built on it. A caller may keep a b2WitnessCache between
// queries to warm-start GJK from last time's simplex. Everything is on the stack; at most 20
// iterations, whatever the input.

#include <cstdint>

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

// The points of a shape child (never owned) and its radius; a chain child's two points are copied
// into buffer.
struct b2SupportShape
{
    b2Vector2 buffer[2];
    const b2Vector2* points = nullptr;
    int32_t count = 0;
    float radius = 0.0f;

    // Binds a shape's child; an unknown kind or a child that does not exist leaves the record unchanged.
    void Bind(const b2Shape& shape, int32_t child);
    // The index of the point furthest along direction (the first of equals).
    int32_t FindSupportPoint(const b2Vector2& direction) const
    {
        int32_t best = 0;
        float bestValue = count > 0 ? Dot(points[0], direction) : 0.0f;
        for (int32_t i = 1; i < count; ++i)
        {
            float value = Dot(points[i], direction);
            if (value > bestValue)
            {
                best = i;
                bestValue = value;
            }
        }
        return best;
    }
    const b2Vector2& Point(int32_t index) const { return points[index]; }
};

struct b2WitnessCache
{
    float metric = 0.0f;
    uint16_t count = 0;
    uint8_t indexA[3] = {0, 0, 0};
    uint8_t indexB[3] = {0, 0, 0};
};

struct b2DistanceQuery
{
    b2SupportShape shapeA;
    b2SupportShape shapeB;
    b2Pose poseA;
    b2Pose poseB;
    bool useRadii = false;
};

struct b2DistanceResult
{
    b2Vector2 pointA; // world
    b2Vector2 pointB; // world
    float distance = 0.0f;
    int32_t iterations = 0;
};

struct b2GjkVertex
{
    b2Vector2 supportA; // world point of A
    b2Vector2 supportB; // world point of B
    b2Vector2 w;        // supportB - supportA
    float weight = 0.0f;
    int32_t indexA = 0;
    int32_t indexB = 0;
};

struct b2GjkSimplex
{
    b2GjkVertex vertices[3];
    int32_t count = 0;
};

inline constexpr int32_t kGjkMaxIterations = 20;
inline constexpr float kOverlapTolerance = 1.1920929e-06f; // 10 kSolverEpsilon

// Shapes with no points give a zero result (distance 0, no iterations).
void b2GjkDistance(b2DistanceResult& result, b2WitnessCache& cache, const b2DistanceQuery& query);

// True when the two children, with their radii, are closer than kOverlapTolerance.
bool b2ShapesOverlap(const b2Shape& shapeA, int32_t childA, const b2Shape& shapeB, int32_t childB,
                     const b2Pose& poseA, const b2Pose& poseB);

} // namespace Solver2D
