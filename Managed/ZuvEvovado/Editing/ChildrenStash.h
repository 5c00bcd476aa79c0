#pragma once
// ChildrenStash: the children of a transform detached for a while (keeping their world placement)
// and attached again later, so that moving or re-pivoting a modelled object does not carry its
// children along. One class-wide table holds, per stashed transform, its children in child order;
// transforms and children are held by instance ID, so the table keeps nothing alive and a child
// destroyed meanwhile is simply left out when the others return.
//
// A transform is stashed at most once at a time: stashing a stashed transform raises
// ArgumentException before any child moves, and the earlier stash stays. A missing transform raises
// NullReferenceException.
//
// Main thread only (transforms are engine objects).

#include <cstddef>

namespace RazezAraruz
{
struct Transform;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct ChildrenStash
{
    static void StashChildren(RazezAraruz::Transform* transform);
    // False (nothing changes) when the transform is not stashed.
    static bool RestoreChildren(RazezAraruz::Transform* transform);
    // How many transforms are stashed (the tests' view of the table).
    static std::size_t StashedCount();
};
} // namespace ZuvEvovado
