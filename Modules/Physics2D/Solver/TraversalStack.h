#pragma once
// b2TraversalStack: the node-id stack of the bounds tree's traversals. 256 ids live inside the
// object; a deeper traversal doubles the capacity into a block under the temporary label (1), freed
// when it grows again or when the stack goes away (the inline storage is never freed). When the
// engine cannot serve a larger block the push is dropped and the stack reports it (Overflowed), so
// a traversal ends early instead of writing past its storage.

#include <cstdint>

namespace Solver2D
{

class b2TraversalStack
{
public:
    static constexpr int32_t kInlineCapacity = 256;

    b2TraversalStack() = default;
    ~b2TraversalStack();
    b2TraversalStack(const b2TraversalStack&) = delete;
    b2TraversalStack& operator=(const b2TraversalStack&) = delete;

    void Push(int32_t id)
    {
        if (count == capacity && !Grow())
            return;
        ids[count++] = id;
    }
    int32_t Pop() { return ids[--count]; }
    bool IsEmpty() const { return count == 0; }
    int32_t GetCount() const { return count; }
    int32_t GetCapacity() const { return capacity; }
    bool Overflowed() const { return overflowed; }

private:
    // Doubles the storage; false (and the overflow flag set) when it cannot.
    bool Grow();

    int32_t inlineIds[kInlineCapacity];
    int32_t* ids = inlineIds;
    int32_t count = 0;
    int32_t capacity = kInlineCapacity;
    bool overflowed = false;
};

} // namespace Solver2D
