#pragma once
// b2BoundsTree: a dynamic tree of axis-aligned boxes over the broad-phase proxies. Leaves hold fat
// boxes (the shape's bounds widened by 0.1 on every side and stretched along the motion), so small
// motions leave the tree alone; inner nodes hold the union of their children. Insertion descends by
// the perimeter cost of the combined box, and every change walks back to the root rotating nodes
// whose children's heights differ by more than one.
//
// Nodes live in one array (label 37) that doubles from 16; node ids are indices and stay valid as it
// grows. One thread changes a tree at a time; several may traverse it at once, each with its own
// b2TraversalStack.

#include <cstdint>

#include "Modules/Physics2D/Solver/Shape.h"
#include "Modules/Physics2D/Solver/TraversalStack.h"

namespace Solver2D
{

struct b2BoundsTreeNode
{
    b2Bounds bounds;           // the fat box
    void* userData = nullptr;  // the caller's proxy record (b2ShapeProxy)
    int32_t parentOrNext = -1; // parent in the tree, next free node when free
    int32_t child1 = -1;
    int32_t child2 = -1;
    int32_t height = -1; // 0 for a leaf, -1 for a free node

    bool IsLeaf() const { return child1 == -1; }
};

class b2BoundsTree
{
public:
    static constexpr int32_t kInitialCapacity = 16;
    static constexpr float kFatMargin = 0.1f;
    static constexpr float kDisplacementMultiplier = 2.0f;

    b2BoundsTree();
    ~b2BoundsTree();
    b2BoundsTree(const b2BoundsTree&) = delete;
    b2BoundsTree& operator=(const b2BoundsTree&) = delete;

    // The new leaf's id, or -1 when the engine cannot serve the node array.
    int32_t InsertProxy(const b2Bounds& bounds, void* userData);
    void RemoveProxy(int32_t id);
    // True when the leaf was re-inserted (the new bounds left its fat box).
    bool UpdateProxy(int32_t id, const b2Bounds& bounds, const b2Vector2& displacement);

    // callback(leafId) -> bool; false stops.
    template <class Callback>
    void VisitOverlaps(Callback&& callback, const b2Bounds& bounds) const;
    // callback(const b2RayQuery&, leafId) -> float: 0 stops, > 0 becomes maxFraction, < 0 changes nothing.
    template <class Callback>
    void VisitRay(Callback&& callback, const b2RayQuery& query) const;

    bool IsLeafId(int32_t id) const
    {
        return id >= 0 && id < nodeCapacity && nodes[id].height == 0 && nodes[id].IsLeaf();
    }
    const b2Bounds& GetFatBounds(int32_t id) const { return nodes[id].bounds; }
    void* GetUserData(int32_t id) const { return nodes[id].userData; }
    int32_t GetRoot() const { return root; }
    int32_t GetNodeCount() const { return nodeCount; }
    int32_t GetNodeCapacity() const { return nodeCapacity; }
    int32_t GetHeight() const { return root == -1 ? 0 : nodes[root].height; }
    const b2BoundsTreeNode& GetNode(int32_t id) const { return nodes[id]; }
    // Heights, unions, parent links and the node count all hold (for tests and checks).
    bool CheckInvariants() const;

private:
    int32_t TakeNode();
    void ReleaseNode(int32_t id);
    void LinkLeaf(int32_t leaf, int32_t parent);
    void UnlinkLeaf(int32_t leaf);
    int32_t Rotate(int32_t a);
    void ReplaceChild(int32_t parent, int32_t oldChild, int32_t newChild);
    void RefitUpwards(int32_t index);
    int32_t CheckSubtree(int32_t id, int32_t parent, bool& ok) const;

    int32_t root = -1;
    b2BoundsTreeNode* nodes = nullptr;
    int32_t nodeCount = 0;
    int32_t nodeCapacity = 0;
    int32_t freeList = -1;
};

template <class Callback>
void b2BoundsTree::VisitOverlaps(Callback&& callback, const b2Bounds& bounds) const
{
    b2TraversalStack stack;
    stack.Push(root);
    while (!stack.IsEmpty())
    {
        int32_t id = stack.Pop();
        if (id == -1)
            continue;
        const b2BoundsTreeNode& node = nodes[id];
        if (!Overlaps(node.bounds, bounds))
            continue;
        if (node.IsLeaf())
        {
            if (!callback(id))
                return;
        }
        else
        {
            stack.Push(node.child1);
            stack.Push(node.child2);
        }
    }
}

template <class Callback>
void b2BoundsTree::VisitRay(Callback&& callback, const b2RayQuery& query) const
{
    b2Vector2 p1 = query.from;
    b2Vector2 p2 = query.to;
    b2Vector2 r = Normalized(p2 - p1);
    b2Vector2 v{-r.y, r.x};
    b2Vector2 absV = Abs(v);
    float maxFraction = query.maxFraction;
    auto segmentBox = [&](float m)
    {
        b2Vector2 t = p1 + m * (p2 - p1);
        return b2Bounds{Min(p1, t), Max(p1, t)};
    };
    b2Bounds box = segmentBox(maxFraction);

    b2TraversalStack stack;
    stack.Push(root);
    while (!stack.IsEmpty())
    {
        int32_t id = stack.Pop();
        if (id == -1)
            continue;
        const b2BoundsTreeNode& node = nodes[id];
        if (!Overlaps(node.bounds, box))
            continue;
        b2Vector2 c = 0.5f * (node.bounds.lower + node.bounds.upper);
        b2Vector2 h = 0.5f * (node.bounds.upper - node.bounds.lower);
        if (std::fabs(Dot(v, p1 - c)) - Dot(absV, h) > 0.0f)
            continue;
        if (node.IsLeaf())
        {
            b2RayQuery current{p1, p2, maxFraction};
            float value = callback(static_cast<const b2RayQuery&>(current), id);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                box = segmentBox(maxFraction);
            }
        }
        else
        {
            stack.Push(node.child1);
            stack.Push(node.child2);
        }
    }
}

} // namespace Solver2D
