#pragma once
// The ports of a playable: its input entries (weight, input node, the input's output port that feeds
// the entry) and its output ports (the consuming node, null when free), in one pooled block. Blocks
// come in five size classes, class k with room for 4 << k inputs and 4 << k outputs; a node outgrowing
// its block moves to the next class by copy, and only class 4 grows its arrays in place. The pool keeps
// a lock-free free list per class, with created and in-use counters updated atomically.
//
// Threads: acquiring and releasing blocks is safe from any thread; a block's contents belong to the
// main thread (the walk reads them on workers while nothing changes the structure).

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"

class Playable;

struct PlayableInputEntry
{
    float weight;
    int32_t sourcePort;
    Playable* input;
};

inline constexpr int kPlayableConnectionClassCount = 5;

struct PlayableConnections
{
    // The whole header is the free-list link while the block waits in its class's free list; taking
    // a block out sets every field again.
    union
    {
        AtomicNode link;
        struct
        {
            PlayableInputEntry* inputs;
            Playable** outputs;
            uint32_t inputCount;
            uint32_t outputCount;
            uint32_t capacity; // of each array (both always have the same room)
            int8_t sizeClass;
            // Class 4 after growing in place: the arrays are separate blocks.
            bool ownsArrays;
        };
    };

    static constexpr uint32_t CapacityOf(int sizeClass) { return 4u << sizeClass; }
};
static_assert(sizeof(PlayableConnections) == sizeof(AtomicNode), "the block header is its free-list link");

// The bytes one block of the class takes with its entries.
size_t ConnectionBlockBytes(int sizeClass);
// A block of the class, emptied: no inputs, no outputs. Null (logged) when memory runs out.
PlayableConnections* AcquireConnections(int sizeClass);
void ReleaseConnections(PlayableConnections* block);
// Makes room for at least one more input (and output): the next class's block with the entries copied
// (the old block goes back to its pool), or at class 4 the arrays doubled in place. Returns the block to
// use from now on (null, with the old block untouched, when memory runs out).
PlayableConnections* GrowConnections(PlayableConnections* block);
// Resizes either array, growing the block as needed. New inputs are (0.0, no input, port 0), new
// outputs free. False (block untouched) when memory runs out or the count is too large.
bool ResizeConnectionInputs(PlayableConnections*& block, uint32_t count);
bool ResizeConnectionOutputs(PlayableConnections*& block, uint32_t count);

struct ConnectionPoolCounters
{
    int64_t created[kPlayableConnectionClassCount];
    int64_t inUse[kPlayableConnectionClassCount];
    size_t free[kPlayableConnectionClassCount];
};
ConnectionPoolCounters GetConnectionPoolCounters();
// Once a frame: every class that had to create a block since the last call and whose free list is empty
// gets int(created x growth factor) new blocks.
void GrowConnectionPool();
void SetConnectionPoolGrowthFactor(float factor);
// Frees every block in the free lists; counters back to 0.
void ShutdownConnectionPool();
