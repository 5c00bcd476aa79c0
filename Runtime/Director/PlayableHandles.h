#pragma once
// Versioned handles of playables, playable outputs and playable graphs. Every target object owns at
// most one HandleNode, taken lazily from its kind's free list the first time a handle is asked for; a
// handle is (node address, version) in a 16-byte record, the layout of the managed handle structures.
// A handle is valid when its node is not null and the node's version equals the handle's with bit 0
// cleared, so validity is decided without touching the target and a stale handle to freed memory is
// detected safely. Releasing a node adds 2 to its version, clears its target and pushes it back on its
// free list; nodes are never given back to the allocator until HandleNodePoolsShutdown.
//
// The null handle of every kind is (null, 0xFFFFFFFF).
//
// Threads: validity is two plain reads, safe anywhere; acquiring and releasing nodes is lock-free and
// safe from any thread (the free lists are 16-byte compare-and-swap stacks), though the playable
// system itself does both on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"

class Playable;
class PlayableOutput;
class PlayableGraph;

struct alignas(16) HandleNode
{
    AtomicNode link; // used only while the node sits in a free list
    uint32_t version;
    void* target; // null while free
};

enum class HandleNodeKind : uint8_t
{
    kPlayable = 0,
    kGraph = 1,
    kOutput = 2,
};
inline constexpr size_t kHandleNodeKindCount = 3;

inline constexpr uint32_t kNullHandleVersion = 0xFFFFFFFFu;
// Playable nodes made ready when the pools start; their version is 2.
inline constexpr size_t kPreparedPlayableHandleNodes = 128;

template <class Target>
struct PlayableHandleRecord
{
    HandleNode* node;
    uint32_t version;
    uint32_t padding;

    bool IsValid() const { return node != nullptr && node->version == (version & ~1u); }
    bool IsNull() const { return node == nullptr && version == kNullHandleVersion; }
    // The target, or null when the handle is invalid.
    Target* Resolve() const { return IsValid() ? static_cast<Target*>(node->target) : nullptr; }

    bool operator==(const PlayableHandleRecord& other) const
    {
        return node == other.node && version == other.version;
    }
};

using HPlayable = PlayableHandleRecord<Playable>;
using HPlayableGraph = PlayableHandleRecord<PlayableGraph>;
using HPlayableOutput = PlayableHandleRecord<PlayableOutput>;
static_assert(sizeof(HPlayable) == 16 && sizeof(HPlayableGraph) == 16 && sizeof(HPlayableOutput) == 16,
              "playable handles are a 64-bit address, a 32-bit version and padding");

template <class Target>
constexpr PlayableHandleRecord<Target> NullPlayableHandle()
{
    return PlayableHandleRecord<Target>{nullptr, kNullHandleVersion, 0};
}

template <class Target>
bool PlayableHandleIsNull(const PlayableHandleRecord<Target>& handle)
{
    return handle.IsNull();
}

template <class Target>
bool PlayableHandleIsValid(const PlayableHandleRecord<Target>& handle)
{
    return handle.IsValid();
}

// Makes the prepared playable nodes when the pools have not started; later calls do nothing.
void HandleNodePoolsStart();
// Frees every node left in the three free lists (nodes still owned by a target stay with it).
void HandleNodePoolsShutdown();
// A node with a null target: from the kind's free list, else newly allocated at version 0. Null
// (logged) only when memory runs out.
HandleNode* AcquirePlayableNode();
HandleNode* AcquireGraphNode();
HandleNode* AcquireOutputNode();
// Version + 2, target cleared, back on the kind's free list. A null node does nothing.
void ReleasePlayableNode(HandleNode* node);
void ReleaseGraphNode(HandleNode* node);
void ReleaseOutputNode(HandleNode* node);
// How many nodes of the kind wait in the free list (tests and diagnostics; not exact while other
// threads push or pop).
size_t CountFreeHandleNodes(HandleNodeKind kind);

// The lazy node of a target: takes a node the first time, sets the target and returns (node,
// version); later calls return the same. acquire is the kind's Acquire…Node. A target whose node cannot be had gets the null handle.
template <class Target>
PlayableHandleRecord<Target> GetOrTakeHandle(HandleNode*& slot, HandleNode* (*acquire)(), Target* target)
{
    if (slot == nullptr)
    {
        slot = acquire();
        if (slot == nullptr)
            return NullPlayableHandle<Target>();
        slot->target = target;
    }
    return PlayableHandleRecord<Target>{slot, slot->version, 0};
}
