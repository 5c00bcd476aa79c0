/*
 * Keeps a bounds tree together with a queue of proxy ids awaiting the next pair pass. Adding,
 * re-inserting and marking all append to that queue, without checking whether the id is already
 * there. UpdatePairs sets queryProxy to each queued leaf in turn, and CollectPair records what the
 * tree finds for it.
 */
#include "Modules/Physics2D/Solver/BroadphaseIndex.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/SolverMemory.h"

namespace Solver2D
{

b2BroadphaseIndex::b2BroadphaseIndex() : pairs(kSolverLabel), moves(kSolverLabel)
{
    pairs.reserve(kInitialPairCapacity);
    moves.reserve(kInitialMoveCapacity);
}

void b2SortProxyPairs(b2ProxyPair* pairs, size_t count)
{
    std::sort(pairs, pairs + count, b2ProxyPairLess);
}

int32_t b2BroadphaseIndex::AddProxy(const b2Bounds& bounds, void* userData)
{
    int32_t id = tree.InsertProxy(bounds, userData);
    if (id == -1)
        return -1;
    ++proxyCount;
    moves.push_back(id);
    return id;
}

void b2BroadphaseIndex::DropProxy(int32_t proxyId)
{
    if (!tree.IsLeafId(proxyId))
        return;
    for (size_t i = 0; i < moves.size();)
    {
        // i stays put after a removal because the former last entry now sits there unchecked.
        if (moves[i] == proxyId)
        {
            moves[i] = moves.back();
            moves.pop_back();
        }
        else
        {
            ++i;
        }
    }
    --proxyCount;
    tree.RemoveProxy(proxyId);
}

void b2BroadphaseIndex::ShiftProxy(int32_t proxyId, const b2Bounds& bounds, const b2Vector2& displacement)
{
    if (tree.UpdateProxy(proxyId, bounds, displacement))
        moves.push_back(proxyId);
}

void b2BroadphaseIndex::MarkProxy(int32_t proxyId)
{
    if (tree.IsLeafId(proxyId))
        moves.push_back(proxyId);
}

bool b2BroadphaseIndex::CollectPair(int32_t proxyId)
{
    if (proxyId == queryProxy)
        return true;
    // Proxy 7 found from 3 and 3 found from 7 both store {3, 7}, so sorting makes them neighbours.
    pairs.push_back({std::min(proxyId, queryProxy), std::max(proxyId, queryProxy)});
    return true;
}

} // namespace Solver2D
