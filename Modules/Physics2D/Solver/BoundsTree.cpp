/*
 * Keeps widened boxes as the leaves of a binary tree whose inner nodes hold the union of their two
 * children. The nodes live in one growing array, and unused slots form a free list through
 * parentOrNext. Inserting, removing and updating a proxy go through LinkLeaf and UnlinkLeaf, which
 * refit and rebalance the path to the root. Since n leaves need n - 1 inner nodes, a link takes
 * one node for the new parent and an unlink gives one back. Growth moves the array, so ids stay
 * valid while node pointers do not.
 */
#include "Modules/Physics2D/Solver/BoundsTree.h"

#include <algorithm>
#include <cstring>

#include "Modules/Physics2D/Solver/SolverMemory.h"

namespace Solver2D
{

namespace
{
b2Bounds Widen(const b2Bounds& b, float margin)
{
    return {b.lower - b2Vector2{margin, margin}, b.upper + b2Vector2{margin, margin}};
}

// Chains the slots from `from` up to but not including `to`: 4 and 8 give 4, 5, 6, 7, then -1.
// Height -1 marks a slot as free, which CheckSubtree tests.
void ChainFree(b2BoundsTreeNode* nodes, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
    {
        nodes[i] = b2BoundsTreeNode{};
        nodes[i].parentOrNext = i + 1 < to ? i + 1 : -1;
        nodes[i].height = -1;
    }
}
} // namespace

b2BoundsTree::b2BoundsTree()
{
    nodes = static_cast<b2BoundsTreeNode*>(
        b2SolverAlloc(sizeof(b2BoundsTreeNode) * kInitialCapacity, kSolverLabel));
    if (nodes == nullptr)
        return;
    nodeCapacity = kInitialCapacity;
    ChainFree(nodes, 0, nodeCapacity);
    freeList = 0;
}

b2BoundsTree::~b2BoundsTree()
{
    b2SolverFree(nodes, kSolverLabel);
}

int32_t b2BoundsTree::TakeNode()
{
    // An empty free list means every slot is in use, so nodeCount equals the capacity and copying
    // nodeCount nodes moves the whole tree. With 8 full slots the array grows to 16, slots 8 to 15
    // are chained and 8 is handed out.
    if (freeList == -1)
    {
        int32_t grown = nodeCapacity > 0 ? nodeCapacity * 2 : kInitialCapacity;
        if (grown <= nodeCapacity)
            return -1;
        auto* block =
            static_cast<b2BoundsTreeNode*>(b2SolverAlloc(sizeof(b2BoundsTreeNode) * grown, kSolverLabel));
        // The old array is still untouched here, so a failed growth loses nothing.
        if (block == nullptr)
            return -1;
        if (nodeCount > 0)
            std::memcpy(static_cast<void*>(block), nodes, sizeof(b2BoundsTreeNode) * nodeCount);
        b2SolverFree(nodes, kSolverLabel);
        nodes = block;
        ChainFree(nodes, nodeCount, grown);
        nodeCapacity = grown;
        freeList = nodeCount;
    }
    int32_t id = freeList;
    b2BoundsTreeNode& node = nodes[id];
    freeList = node.parentOrNext;
    node.parentOrNext = -1;
    node.child1 = node.child2 = -1;
    node.height = 0;
    node.userData = nullptr;
    ++nodeCount;
    return id;
}

void b2BoundsTree::ReleaseNode(int32_t id)
{
    nodes[id].parentOrNext = freeList;
    nodes[id].height = -1;
    freeList = id;
    --nodeCount;
}

int32_t b2BoundsTree::InsertProxy(const b2Bounds& bounds, void* userData)
{
    int32_t leaf = TakeNode();
    if (leaf == -1)
        return -1;
    // The parent a link needs is taken now, so a failure leaves the tree as it was.
    int32_t parent = -1;
    if (root != -1)
    {
        parent = TakeNode();
        if (parent == -1)
        {
            ReleaseNode(leaf);
            return -1;
        }
    }
    // The stored box is larger than the given one, so small moves can stay inside it without a
    // change to the tree.
    nodes[leaf].bounds = Widen(bounds, kFatMargin);
    nodes[leaf].userData = userData;
    nodes[leaf].height = 0;
    LinkLeaf(leaf, parent);
    return leaf;
}

void b2BoundsTree::RemoveProxy(int32_t id)
{
    if (!IsLeafId(id))
        return;
    UnlinkLeaf(id);
    ReleaseNode(id);
}

// True only when the leaf was linked anew; its id and user data stay the same either way.
bool b2BoundsTree::UpdateProxy(int32_t id, const b2Bounds& bounds, const b2Vector2& displacement)
{
    if (!IsLeafId(id))
        return false;
    if (Contains(nodes[id].bounds, bounds))
        return false;
    UnlinkLeaf(id);
    b2Bounds fat = Widen(bounds, kFatMargin);
    // The box is stretched only on the side the proxy moves towards: a displacement of (3, -1)
    // raises upper.x and lowers lower.y.
    b2Vector2 d = kDisplacementMultiplier * displacement;
    if (d.x < 0.0f)
        fat.lower.x += d.x;
    else
        fat.upper.x += d.x;
    if (d.y < 0.0f)
        fat.lower.y += d.y;
    else
        fat.upper.y += d.y;
    nodes[id].bounds = fat;
    // The unlink released a node; taking it back cannot fail.
    int32_t parent = root != -1 ? TakeNode() : -1;
    LinkLeaf(id, parent);
    return true;
}

// A parent of -1 means the old child was the root, so the root index changes instead.
void b2BoundsTree::ReplaceChild(int32_t parent, int32_t oldChild, int32_t newChild)
{
    if (parent == -1)
    {
        root = newChild;
        return;
    }
    if (nodes[parent].child1 == oldChild)
        nodes[parent].child1 = newChild;
    else
        nodes[parent].child2 = newChild;
}

// Expects the children of `index` to be up to date already. A rotation may put another node on
// top, so the climb goes on from the index Rotate returns.
void b2BoundsTree::RefitUpwards(int32_t index)
{
    while (index != -1)
    {
        index = Rotate(index);
        b2BoundsTreeNode& node = nodes[index];
        const b2BoundsTreeNode& c1 = nodes[node.child1];
        const b2BoundsTreeNode& c2 = nodes[node.child2];
        node.height = 1 + std::max(c1.height, c2.height);
        node.bounds = Union(c1.bounds, c2.bounds);
        index = node.parentOrNext;
    }
}

// `parent` is a node the caller has already taken, or -1 when the tree is empty. Nothing is
// allocated here, so references into the array hold.
void b2BoundsTree::LinkLeaf(int32_t leaf, int32_t parent)
{
    if (root == -1)
    {
        root = leaf;
        nodes[leaf].parentOrNext = -1;
        return;
    }
    const b2Bounds b = nodes[leaf].bounds;
    int32_t index = root;
    // Cost compares pairing with this node against going down, where every level passed adds its
    // own growth. Taking the perimeter as 2 * (width + height), a node of 4 by 2 that becomes 6 by
    // 2 gives cost 32 and inheritance 8. Leaf children whose unions measure 16 and 12 cost 24 and
    // 20, so the search moves to the second.
    while (!nodes[index].IsLeaf())
    {
        const b2BoundsTreeNode& node = nodes[index];
        float combined = Perimeter(Union(node.bounds, b));
        float cost = 2.0f * combined;
        float inheritance = 2.0f * (combined - Perimeter(node.bounds));
        auto descendCost = [&](int32_t child)
        {
            const b2BoundsTreeNode& c = nodes[child];
            float grown = Perimeter(Union(c.bounds, b));
            // A leaf child would need a new parent with the whole union; an inner child is charged
            // only for its growth.
            return c.IsLeaf() ? grown + inheritance : grown - Perimeter(c.bounds) + inheritance;
        };
        float cost1 = descendCost(node.child1);
        float cost2 = descendCost(node.child2);
        // Equal costs keep descending, and a tie between the children picks child2.
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? node.child1 : node.child2;
    }

    int32_t sibling = index;
    int32_t oldParent = nodes[sibling].parentOrNext;
    b2BoundsTreeNode& p = nodes[parent];
    p.parentOrNext = oldParent;
    p.userData = nullptr;
    p.bounds = Union(b, nodes[sibling].bounds);
    // The new leaf has height 0, so the sibling decides the height.
    p.height = nodes[sibling].height + 1;
    p.child1 = sibling;
    p.child2 = leaf;
    ReplaceChild(oldParent, sibling, parent);
    nodes[sibling].parentOrNext = parent;
    nodes[leaf].parentOrNext = parent;
    RefitUpwards(parent);
}

// Puts the sibling in the parent's place and frees the parent. The leaf's own slot stays taken:
// RemoveProxy releases it afterwards, UpdateProxy links it again.
void b2BoundsTree::UnlinkLeaf(int32_t leaf)
{
    if (leaf == root)
    {
        root = -1;
        return;
    }
    int32_t parent = nodes[leaf].parentOrNext;
    int32_t grandParent = nodes[parent].parentOrNext;
    int32_t sibling = nodes[parent].child1 == leaf ? nodes[parent].child2 : nodes[parent].child1;
    ReplaceChild(grandParent, parent, sibling);
    nodes[sibling].parentOrNext = grandParent;
    // The release overwrites parentOrNext with the free-list link, so the grandparent had to be
    // read before.
    ReleaseNode(parent);
    RefitUpwards(grandParent);
}

// Lifts the taller child above A when the child heights differ by more than one, and returns the
// top of the subtree. With B at 0 and C at 2 over F at 1 and G at 0, C keeps F, A takes G, and the
// height drops from 3 to 2.
int32_t b2BoundsTree::Rotate(int32_t iA)
{
    b2BoundsTreeNode* A = nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;
    int32_t iB = A->child1;
    int32_t iC = A->child2;
    b2BoundsTreeNode* B = nodes + iB;
    b2BoundsTreeNode* C = nodes + iC;
    int32_t balance = C->height - B->height;

    if (balance > 1)
    {
        int32_t iF = C->child1;
        int32_t iG = C->child2;
        b2BoundsTreeNode* F = nodes + iF;
        b2BoundsTreeNode* G = nodes + iG;
        C->child1 = iA;
        C->parentOrNext = A->parentOrNext;
        A->parentOrNext = iC;
        // Runs after C has taken over A's parent link, which it reads; if A was the root, C
        // becomes the root.
        ReplaceChild(C->parentOrNext, iA, iC);
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parentOrNext = iA;
            // A is now a child of C, so its bounds and height must be set before C's.
            A->bounds = Union(B->bounds, G->bounds);
            C->bounds = Union(A->bounds, F->bounds);
            A->height = 1 + std::max(B->height, G->height);
            C->height = 1 + std::max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parentOrNext = iA;
            A->bounds = Union(B->bounds, F->bounds);
            C->bounds = Union(A->bounds, G->bounds);
            A->height = 1 + std::max(B->height, F->height);
            C->height = 1 + std::max(A->height, G->height);
        }
        return iC;
    }
    // The mirror case: B rises, keeps its taller child and hands the shorter one to A as child1.
    if (balance < -1)
    {
        int32_t iF = B->child1;
        int32_t iG = B->child2;
        b2BoundsTreeNode* F = nodes + iF;
        b2BoundsTreeNode* G = nodes + iG;
        B->child1 = iA;
        B->parentOrNext = A->parentOrNext;
        A->parentOrNext = iB;
        ReplaceChild(B->parentOrNext, iA, iB);
        if (F->height > G->height)
        {
            B->child2 = iF;
            A->child1 = iG;
            G->parentOrNext = iA;
            A->bounds = Union(C->bounds, G->bounds);
            B->bounds = Union(A->bounds, F->bounds);
            A->height = 1 + std::max(C->height, G->height);
            B->height = 1 + std::max(A->height, F->height);
        }
        else
        {
            B->child2 = iG;
            A->child1 = iF;
            F->parentOrNext = iA;
            A->bounds = Union(C->bounds, F->bounds);
            B->bounds = Union(A->bounds, G->bounds);
            A->height = 1 + std::max(C->height, F->height);
            B->height = 1 + std::max(A->height, G->height);
        }
        return iB;
    }
    return iA;
}

// Returns the number of nodes visited and clears `ok` on a fault, never setting it back to true.
int32_t b2BoundsTree::CheckSubtree(int32_t id, int32_t parent, bool& ok) const
{
    if (id < 0 || id >= nodeCapacity || nodes[id].height < 0)
    {
        ok = false;
        return 0;
    }
    const b2BoundsTreeNode& node = nodes[id];
    if (node.parentOrNext != parent)
        ok = false;
    if (node.IsLeaf())
    {
        if (node.child2 != -1 || node.height != 0)
            ok = false;
        return 1;
    }
    int32_t count = 1 + CheckSubtree(node.child1, id, ok) + CheckSubtree(node.child2, id, ok);
    // Stops before the child ids are used as indices, since a failed check may mean one is out of
    // range.
    if (!ok)
        return count;
    const b2BoundsTreeNode& c1 = nodes[node.child1];
    const b2BoundsTreeNode& c2 = nodes[node.child2];
    b2Bounds expected = Union(c1.bounds, c2.bounds);
    // The comparison can be exact because the stored box is a union of the same child boxes.
    if (node.height != 1 + std::max(c1.height, c2.height) || !(expected.lower == node.bounds.lower) ||
        !(expected.upper == node.bounds.upper))
        ok = false;
    return count;
}

// Holds between public calls: each slot is either in the tree or on the free list. During an
// update the unlinked leaf is counted but not reachable.
bool b2BoundsTree::CheckInvariants() const
{
    bool ok = true;
    int32_t inTree = root == -1 ? 0 : CheckSubtree(root, -1, ok);
    int32_t freeCount = 0;
    // The count limit ends the walk if the free list loops back on itself.
    for (int32_t id = freeList; id != -1 && freeCount <= nodeCapacity; id = nodes[id].parentOrNext)
        ++freeCount;
    return ok && inTree == nodeCount && inTree + freeCount == nodeCapacity;
}

} // namespace Solver2D
