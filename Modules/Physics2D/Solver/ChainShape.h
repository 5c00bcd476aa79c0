#pragma once
// b2ChainShape: a run of segments through points (local frame), each segment a child; with the
// neighbouring points before and after its ends, or closed into a loop. The point array is owned,
// allocated with b2SolverAlloc under the 2D physics label (37) and freed by the destructor; copies
// (Duplicate, the copy constructor) get arrays of their own. Built with contactOffset as its radius.
//
// A point count beyond kMaxChainPoints, or a point array the engine cannot serve, is refused with a
// logged error and leaves the chain as it was.

#include "Modules/Physics2D/Solver/Shape.h"

namespace Solver2D
{

class b2EdgeShape;

class b2ChainShape final : public b2Shape
{
public:
    static constexpr int32_t kMaxChainPoints = 1 << 22;

    b2ChainShape();
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape& other);
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    // The count points followed by a copy of the first; before = last point, after = second point.
    // With count < 3 nothing changes (false).
    bool MakeClosedLoop(const b2Vector2* points, int32_t count);
    // An open run of count points (count >= 2) without neighbours; before and after may be set after.
    bool MakeOpenChain(const b2Vector2* points, int32_t count);
    // Child index's segment as an edge carrying the chain's radius and the neighbouring points.
    void ExtractChildEdge(int32_t index, b2EdgeShape& edge) const;
    void Clear();

    b2Shape* Duplicate(b2SmallBlockAllocator& allocator) const override;
    int32_t CountChildren() const override { return pointCount > 1 ? pointCount - 1 : 0; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector2& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose,
                 int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex,
                       bool withRadius) const override;
    void ComputeShapeMass(b2ShapeMass& mass, float density) const override;
    float GetRoundingRadius() const override;

    b2Vector2* points = nullptr;
    int32_t pointCount = 0;
    b2Vector2 before;
    b2Vector2 after;
    bool hasBefore = false;
    bool hasAfter = false;

private:
    bool TakePoints(const b2Vector2* source, int32_t count, int32_t extra);
    bool IsChild(int32_t index) const { return index >= 0 && index < CountChildren(); }
};

} // namespace Solver2D
