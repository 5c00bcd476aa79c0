#pragma once
// Shared types of the lock-free stack and queue: the node they link and the pointer-plus-counter
// word that guards their heads against a node being reused between a load and the
// compare-and-swap that follows it. Nodes are owned by the caller; the containers only link them.
// A node's fields are accessed atomically (relaxed), because a thread that lost a race may still
// read a node that its new owner is already filling.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef __GCC_HAVE_SYNC_COMPARE_AND_SWAP_16
#error "the lock-free containers need a 16-byte compare-and-swap (build with -mcx16)"
#endif

// Stack and queue blocks: each head sits alone in a cache line.
inline constexpr size_t kAtomicContainerBlockSize = 64;
inline constexpr size_t kAtomicContainerBlockAlignment = 64;
inline constexpr int kAtomicNodePayloadWords = 3;
// Longest pause, in spin-wait hints, after repeated lost compare-and-swaps on one head.
inline constexpr int kAtomicBackoffMaxSpins = 1024;

struct AtomicNode
{
    AtomicNode* _next;
    void* _data[kAtomicNodePayloadWords];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
    void* Data(int index) const { return __atomic_load_n(&_data[index], __ATOMIC_RELAXED); }
    void SetData(int index, void* value) { __atomic_store_n(&_data[index], value, __ATOMIC_RELAXED); }
};

// A node pointer and its modification counter, read and replaced together. Every replacement
// increments the counter (64 bits: it does not wrap in practice), so a compare-and-swap against a
// stale value fails even when the same node is back at the head.
struct alignas(16) AtomicTaggedPointer
{
    AtomicNode* node;
    uint64_t counter;

    bool operator==(const AtomicTaggedPointer& other) const
    {
        return node == other.node && counter == other.counter;
    }
};
static_assert(sizeof(AtomicTaggedPointer) == 16, "the head is one 16-byte compare-and-swap word");

// Exponential back-off after a lost compare-and-swap: under contention most of the cost is the
// cache line moving between cores, and a thread that waits a little lets the winner finish.
class AtomicBackoff
{
public:
    void Pause()
    {
        for (int i = 0; i < m_Spins; ++i)
            SpinWaitHint();
        if (m_Spins < kAtomicBackoffMaxSpins)
            m_Spins *= 2;
    }

private:
    static void SpinWaitHint()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    int m_Spins = 1;
};

namespace AtomicTagged
{
inline unsigned __int128 ToWord(AtomicTaggedPointer value)
{
    unsigned __int128 word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

inline AtomicTaggedPointer FromWord(unsigned __int128 word)
{
    AtomicTaggedPointer value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// Two 8-byte loads: the halves may come from different moments, which the compare-and-swap that
// always follows detects (counters never repeat).
inline AtomicTaggedPointer Load(const AtomicTaggedPointer* target)
{
    AtomicTaggedPointer value;
    value.counter = __atomic_load_n(&target->counter, __ATOMIC_ACQUIRE);
    value.node = __atomic_load_n(&target->node, __ATOMIC_ACQUIRE);
    return value;
}

// One lock cmpxchg16b. On failure expected receives the value seen.
inline bool CompareAndSwap(AtomicTaggedPointer* target, AtomicTaggedPointer& expected,
                           AtomicTaggedPointer desired)
{
    const unsigned __int128 expectedWord = ToWord(expected);
    const unsigned __int128 seen = __sync_val_compare_and_swap(reinterpret_cast<unsigned __int128*>(target),
                                                               expectedWord, ToWord(desired));
    if (seen == expectedWord)
        return true;
    expected = FromWord(seen);
    return false;
}

// Replaces the whole word atomically (used at creation).
inline void Store(AtomicTaggedPointer* target, AtomicTaggedPointer desired)
{
    AtomicTaggedPointer seen = Load(target);
    while (!CompareAndSwap(target, seen, desired))
    {
    }
}
} // namespace AtomicTagged
