#pragma once
// The records by which a behaviour is a member of a behaviour manager's lists (BehaviourManager.h):
// the links every list head and node has, and the node a behaviour owns per manager it can join.
// A behaviour class keeps its nodes as members, so it includes this header; the passes, the
// managers and the unlinking are in BehaviourManager.h.

#include <cstdint>

class Behaviour;
struct BehaviourListPair;

// The links of a list head or a node. An unlinked node has both links null; an empty head points
// at itself.
struct BehaviourListLinks
{
    BehaviourListLinks* previous = nullptr;
    BehaviourListLinks* next = nullptr;
};

inline constexpr uint32_t kBehaviourNoCallSlot = 0xFFFFFFFFu;

// A behaviour's membership in one manager: in at most one list at a time. While it is in an
// active list, lists and callSlot locate its entry in that key's call order.
struct BehaviourListNode : BehaviourListLinks
{
    Behaviour* behaviour = nullptr;
    BehaviourListPair* lists = nullptr;
    uint32_t callSlot = kBehaviourNoCallSlot;

    explicit BehaviourListNode(Behaviour* owner = nullptr) : behaviour(owner) {}
    bool IsLinked() const { return next != nullptr; }
};
