#pragma once
// Collection of the instance IDs an object reaches through strong references: the object itself and,
// transitively, every object behind a reference whose enclosing fields carry kMetaStrongReference.
// Only objects of EditorExtension or its subclasses are followed. The walk runs the objects'
// reference-remapping transfers without changing any reference.
//
// The walk keeps its own work list instead of recursing through the transfers, so a long chain of
// references cannot exhaust the stack; cycles end because an ID already in the set is not followed
// again. Main thread (resolving an ID may load a persistent object).

#include <cstdint>
#include <set>

#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;

using InstanceIDSet = std::set<int32_t>;

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // The set is not owned; it may already hold IDs, which are then not followed.
    explicit IDCollectorFunctor(InstanceIDSet& output);
    // Adds a strongly referenced, resolvable EditorExtension's ID and queues the object; returns the
    // ID unchanged.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;
    // Runs the queued objects' reference transfers until no new object is found.
    void FollowQueued();

private:
    InstanceIDSet& m_Output;
    dynamic_array<int32_t> m_Pending;
};

// Adds the object's ID and the IDs of everything it reaches through strong references.
void CollectReferencedIDs(Object& object, InstanceIDSet& output);
