#pragma once
// b2BroadphaseIndex: one proxy per child of every body shape in a bounds tree, the queue of proxies
// that moved since the last pair pass, and the pair pass that turns the queue into the candidate
// pairs the contact tracker makes contacts from. Two proxies overlap when their fat boxes do.
//
// The pair pass collects {min, max} id pairs for every queued proxy's overlaps, sorts them and hands
// each distinct pair once to the tracker (a pair of two moved proxies is found twice). The queue and
// the pair array are the engine's dynamic arrays under label 37 and keep their storage between
// passes. One thread at a time.

#include <cstdint>

#include "Modules/Physics2D/Solver/BoundsTree.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Solver2D
{

struct b2ProxyPair
{
    int32_t proxyA; // proxyA < proxyB
    int32_t proxyB;
};

inline bool b2ProxyPairLess(const b2ProxyPair& a, const b2ProxyPair& b)
{
    return a.proxyA < b.proxyA || (a.proxyA == b.proxyA && a.proxyB < b.proxyB);
}

class b2BroadphaseIndex
{
public:
    static constexpr int32_t kInitialPairCapacity = 256;
    static constexpr int32_t kInitialMoveCapacity = 128;

    b2BroadphaseIndex();

    int32_t AddProxy(const b2Bounds& bounds, void* userData);
    void DropProxy(int32_t proxyId);
    void ShiftProxy(int32_t proxyId, const b2Bounds& bounds, const b2Vector2& displacement);
    void MarkProxy(int32_t proxyId);
    // Empties the queue of moved proxies.
    void ClearMoves() { moves.resize_uninitialized(0); }

    // The pair pass: callback(userDataA, userDataB) once for every distinct new overlapping pair,
    // userDataA belonging to the smaller proxy id.
    template <class Callback>
    void UpdatePairs(Callback&& callback);
    // The pair pass's overlap callback: records the pair of the found proxy and the query proxy.
    bool CollectPair(int32_t proxyId);

    bool TestOverlap(int32_t proxyA, int32_t proxyB) const
    {
        return Overlaps(tree.GetFatBounds(proxyA), tree.GetFatBounds(proxyB));
    }
    const b2Bounds& GetFatBounds(int32_t proxyId) const { return tree.GetFatBounds(proxyId); }
    void* GetUserData(int32_t proxyId) const { return tree.GetUserData(proxyId); }
    int32_t GetProxyCount() const { return proxyCount; }
    const dynamic_array<int32_t>& GetMoves() const { return moves; }
    const b2BoundsTree& GetTree() const { return tree; }

private:
    b2BoundsTree tree;
    int32_t proxyCount = 0;
    dynamic_array<b2ProxyPair> pairs;
    dynamic_array<int32_t> moves;
    int32_t queryProxy = -1;
};

void b2SortProxyPairs(b2ProxyPair* pairs, size_t count);

template <class Callback>
void b2BroadphaseIndex::UpdatePairs(Callback&& callback)
{
    pairs.resize_uninitialized(0);
    for (size_t i = 0; i < moves.size(); ++i)
    {
        queryProxy = moves[i];
        if (queryProxy == -1 || !tree.IsLeafId(queryProxy))
            continue;
        tree.VisitOverlaps([this](int32_t found) { return CollectPair(found); },
                           tree.GetFatBounds(queryProxy));
    }
    moves.resize_uninitialized(0);
    b2SortProxyPairs(pairs.data(), pairs.size());
    for (size_t i = 0; i < pairs.size();)
    {
        const b2ProxyPair pair = pairs[i];
        callback(tree.GetUserData(pair.proxyA), tree.GetUserData(pair.proxyB));
        ++i;
        while (i < pairs.size() && pairs[i].proxyA == pair.proxyA && pairs[i].proxyB == pair.proxyB)
            ++i;
    }
}

} // namespace Solver2D
