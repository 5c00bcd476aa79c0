/*
 * Gathers IDs by alternating two steps: GenerateInstanceID records a new ID and queues it, and
 * FollowQueued runs the queued object's transfer with this functor, which may queue more.
 */
#include "Runtime/Serialize/IDCollection.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

IDCollectorFunctor::IDCollectorFunctor(InstanceIDSet& output) : m_Output(output), m_Pending(kMemTempAlloc) {}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return instanceID;
    Object* object = ObjectFromInstanceID(instanceID);
    if (object == nullptr || !object->Is<EditorExtension>())
        return instanceID;
    // Queuing depends on the insert being new, so an ID is queued at most once and cycles end.
    if (m_Output.insert(instanceID).second)
        m_Pending.push_back(instanceID);
    return instanceID;
}

void IDCollectorFunctor::FollowQueued()
{
    while (!m_Pending.empty())
    {
        const int32_t instanceID = m_Pending.back();
        m_Pending.pop_back();
        // Resolved again: an earlier transfer may have destroyed it meanwhile.
        Object* object = ObjectFromInstanceID(instanceID);
        if (object == nullptr)
            continue;
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, false, this);
        object->VirtualTransfer(transfer);
    }
}

void CollectReferencedIDs(Object& object, InstanceIDSet& output)
{
    IDCollectorFunctor collector(output);
    // The starting object passes the same filter as a reference: if it is not an EditorExtension,
    // or its ID is already in the set, nothing is followed.
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
    collector.FollowQueued();
}
