#include "Runtime/Serialize/StreamedBinaryRead.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"

// Moves the cursor to the range end, so that every later read of this object delivers zeros (and
// the reader reports the corruption on the first of them).
void StreamedBinaryRead::RefuseRestOfObject()
{
    if (m_Cache.IsBound() && !m_Cache.IsFailed())
        m_Cache.Seek(m_Cache.GetRangeEnd());
}

bool StreamedBinaryRead::ReadArrayCount(size_t minElementSize, size_t& count)
{
    int32_t stored = 0;
    m_Cache.Read(stored);
    const size_t left = m_Cache.GetBytesLeft();
    // stored * minElementSize > left is the same test as stored > left / minElementSize, without a division,
    // while the product cannot overflow.
    const bool tooMany = minElementSize <= UINT32_MAX ? static_cast<uint64_t>(stored) * minElementSize > left
                                                      : static_cast<size_t>(stored) > left / minElementSize;
    if (stored < 0 || tooMany)
    {
        if (!m_Cache.IsFailed())
            ErrorStringMsg(
                "Serialized array count %d does not fit the %zu bytes left in the data; the array is "
                "not read",
                stored, left);
        RefuseRestOfObject();
        return false;
    }
    count = static_cast<size_t>(stored);
    return true;
}

void StreamedBinaryRead::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags)
{
    (void)name;
    (void)metaFlags;
    size_t count = 0;
    if (!ReadArrayCount(1, count))
    {
        *byteSize = 0;
        return;
    }
    *byteSize = static_cast<uint32_t>(count);
}

void StreamedBinaryRead::TransferTypelessData(uint32_t byteSize, void* data, uint32_t metaFlags)
{
    (void)metaFlags;
    if (byteSize == 0)
        return;
    if (data != nullptr)
        m_Cache.ReadBulk(data, byteSize);
    else
        m_Cache.Skip(byteSize);
    m_Cache.Align();
}

int32_t StreamedBinaryRead::ReadPPtrInstanceID(ReadProduceMode& produceMode)
{
    LocalIdentifier identifier;
    m_Cache.Read(identifier.fileID);
    m_Cache.Read(identifier.pathID);
    produceMode = ReadProduceMode::kLoad;
    if (!NeedsInstanceIDRemapping())
        return identifier.fileID;
    int32_t instanceID = kInstanceIDNone;
    if (!LocalIdentifierToInstanceID(identifier, instanceID))
        instanceID = kInstanceIDNone;
    if (instanceID == kInstanceIDNone && identifier.pathID != 0)
        ++m_UnresolvedPPtrCount;
    if (HasOption(kTransferProduceUnreadTargets))
        produceMode = ReadProduceMode::kProduceUnread;
    return instanceID;
}
