#pragma once
// The least of the playable system that the handle checks need: the native nodes of playables, graphs
// and outputs carry a version (bumped, with bit 0 set, when the node is disposed), a playable node a
// flags byte and its graph. A handle is (node address, version) in a 16-byte record: a 64-bit address,
// the 32-bit version and padding, the layout of the managed handle structures. A handle is valid when
// its node is not null and the node's version equals the handle's with bit 0 cleared.
//
// Threads: main thread (the playable system's own).

#include <cstdint>

struct PlayableGraphNode
{
    uint32_t version = 0;
};

// Flag bits of a playable node.
enum PlayableNodeFlags : uint8_t
{
    kPlayableInputsLocked = 1 << 0,  // the inputs cannot change
    kPlayableWeightsLocked = 1 << 1, // the input weights cannot be set
};

struct PlayableNode
{
    uint32_t version = 0;
    uint8_t flags = 0;
    PlayableGraphNode* graph = nullptr;
};

struct PlayableOutputNode
{
    uint32_t version = 0;
};

template <class Node>
struct PlayableHandleRecord
{
    Node* node;
    uint32_t version;
    uint32_t padding;
};

using HPlayable = PlayableHandleRecord<PlayableNode>;
using HPlayableGraph = PlayableHandleRecord<PlayableGraphNode>;
using HPlayableOutput = PlayableHandleRecord<PlayableOutputNode>;
static_assert(sizeof(HPlayable) == 16 && sizeof(HPlayableGraph) == 16 && sizeof(HPlayableOutput) == 16,
              "playable handles are a 64-bit address, a 32-bit version and padding");

// The one null handle of each kind (zero address, zero version).
template <class Node>
constexpr PlayableHandleRecord<Node> NullPlayableHandle()
{
    return PlayableHandleRecord<Node>{nullptr, 0, 0};
}

template <class Node>
bool PlayableHandleIsNull(const PlayableHandleRecord<Node>& handle)
{
    return handle.node == nullptr && handle.version == 0;
}

template <class Node>
bool PlayableHandleIsValid(const PlayableHandleRecord<Node>& handle)
{
    return handle.node != nullptr && handle.node->version == (handle.version & ~1u);
}

// Disposing a node makes every handle to it invalid: the version moves on with bit 0 set.
template <class Node>
void PlayableNodeDispose(Node& node)
{
    node.version = (node.version + 2u) | 1u;
}
