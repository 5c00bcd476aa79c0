#pragma once
// The marking step of the unused-asset collection as other subsystems see it. The collection invokes
// the engine-wide garbage-collection callback array (kGlobalCallbackGarbageCollection) with a
// marker; a subsystem that holds objects by instance ID outside any object's serialized references
// registers a callback there and marks each such ID, and the collection then keeps those objects
// and everything they reference.
//
// Threads: the collection and its callbacks run on the main thread; a marker lives for one
// collection only.

#include <cstdint>

class UnusedAssetMarker
{
public:
    // Marks the object with this instance ID as used. IDs of objects that are not loaded, 0 and IDs
    // marked already are ignored.
    virtual void MarkInstanceIDAsUsed(int32_t instanceID) = 0;

protected:
    ~UnusedAssetMarker() = default;
};

// The callback form: register with GlobalCallbacksGet()[kGlobalCallbackGarbageCollection].RegisterWith.
using UnusedAssetMarkingCallback = void (*)(void* userData, UnusedAssetMarker* marker);
