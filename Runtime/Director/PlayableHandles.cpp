/*
 * Recycles handle nodes through one atomic stack per kind. Acquiring pops a node or allocates one
 * when the stack is empty; releasing moves the version on and pushes the node back. The memory
 * therefore outlives the target, and an old handle can still compare versions until shutdown frees
 * the free nodes.
 */
#include "Runtime/Director/PlayableHandles.h"

#include <atomic>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
// Zero-initialised before main: an empty stack is a null head with counter 0.
AtomicStack g_FreeLists[kHandleNodeKindCount];
std::atomic<bool> g_Started{false};

AtomicStack* FreeList(HandleNodeKind kind)
{
    return &g_FreeLists[static_cast<size_t>(kind)];
}

HandleNode* NewHandleNode(uint32_t version)
{
    void* memory = MALLOC_ALIGNED(kMemDirector, sizeof(HandleNode), alignof(HandleNode));
    if (memory == nullptr)
    {
        ErrorString("Playable handles: out of memory for a handle node");
        return nullptr;
    }
    HandleNode* node = new (memory) HandleNode{};
    node->version = version;
    node->target = nullptr;
    return node;
}

// The link is the node's first member, so the stack's node is the handle node's address.
HandleNode* FromLink(AtomicNode* link)
{
    return reinterpret_cast<HandleNode*>(link);
}
// FromLink's cast relies on this offset being zero.
static_assert(offsetof(HandleNode, link) == 0, "a free node is linked through its first word");
} // namespace

void HandleNodePoolsStart()
{
    bool expected = false;
    // The exchange lets one caller fill the list; the others return at once.
    if (!g_Started.compare_exchange_strong(expected, true))
        return;
    for (size_t i = 0; i < kPreparedPlayableHandleNodes; ++i)
    {
        HandleNode* node = NewHandleNode(2);
        if (node == nullptr)
            return;
        AtomicStackPush(FreeList(HandleNodeKind::kPlayable), &node->link);
    }
}

void HandleNodePoolsShutdown()
{
    for (size_t kind = 0; kind < kHandleNodeKindCount; ++kind)
    {
        AtomicNode* link = AtomicStackPopAll(&g_FreeLists[kind]);
        while (link != nullptr)
        {
            // Read before the free, because the link lives inside the node being freed.
            AtomicNode* next = link->Next();
            FREE_WITH_LABEL(kMemDirector, FromLink(link));
            link = next;
        }
    }
    // Lets a later HandleNodePoolsStart fill the playable list again.
    g_Started.store(false);
}

namespace
{
HandleNode* AcquireNode(HandleNodeKind kind)
{
    if (AtomicNode* link = AtomicStackPop(FreeList(kind)))
    {
        HandleNode* node = FromLink(link);
        node->target = nullptr;
        return node;
    }
    // Versions start at 0 here or 2 when prepared and grow by 2, so bit 0 stays clear, as
    // IsValid's mask expects.
    return NewHandleNode(0);
}

// The node does not record its kind, so the caller must release it through the function matching
// its acquire.
void ReleaseNode(HandleNodeKind kind, HandleNode* node)
{
    if (node == nullptr)
        return;
    // A handle taken at version 2 stops matching once the node reaches 4. This comes before the
    // push, since afterwards another thread may already own the node.
    node->version += 2;
    node->target = nullptr;
    AtomicStackPush(FreeList(kind), &node->link);
}
} // namespace

HandleNode* AcquirePlayableNode()
{
    return AcquireNode(HandleNodeKind::kPlayable);
}

HandleNode* AcquireGraphNode()
{
    return AcquireNode(HandleNodeKind::kGraph);
}

HandleNode* AcquireOutputNode()
{
    return AcquireNode(HandleNodeKind::kOutput);
}

void ReleasePlayableNode(HandleNode* node)
{
    ReleaseNode(HandleNodeKind::kPlayable, node);
}

void ReleaseGraphNode(HandleNode* node)
{
    ReleaseNode(HandleNodeKind::kGraph, node);
}

void ReleaseOutputNode(HandleNode* node)
{
    ReleaseNode(HandleNodeKind::kOutput, node);
}

size_t CountFreeHandleNodes(HandleNodeKind kind)
{
    size_t count = 0;
    // Walks from one loaded head and pops nothing.
    for (AtomicNode* link = AtomicTagged::Load(&FreeList(kind)->m_Head).node; link != nullptr;
         link = link->Next())
        ++count;
    return count;
}
