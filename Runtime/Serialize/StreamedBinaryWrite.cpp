/*
 * Writes counts, raw byte blocks and object references for the write transfer, in the order the
 * binary reader takes them back. A count goes out first as a signed 32-bit value, and one that
 * does not fit is logged and replaced by 0. TransferTypeless has to run before
 * TransferTypelessData, because it may lower the size the caller then passes on.
 */
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kMaxStoredArrayCount = INT32_MAX;
constexpr size_t kZeroChunkSize = 256;
} // namespace

bool StreamedBinaryWrite::WriteArrayCount(size_t count)
{
    if (count > kMaxStoredArrayCount)
    {
        ErrorStringMsg("Array of %zu elements is too long to serialize; it is written empty", count);
        m_Cache.Write(int32_t(0));
        return false;
    }
    m_Cache.Write(static_cast<int32_t>(count));
    return true;
}

void StreamedBinaryWrite::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags)
{
    (void)name;
    (void)metaFlags;
    if (*byteSize > kMaxStoredArrayCount)
    {
        // The caller's size becomes 0 as well, so the data call that follows writes no bytes the
        // stored count does not announce.
        ErrorStringMsg("Typeless data of %u bytes is too long to serialize; it is written empty", *byteSize);
        *byteSize = 0;
    }
    m_Cache.Write(static_cast<int32_t>(*byteSize));
}

void StreamedBinaryWrite::TransferTypelessData(uint32_t byteSize, const void* data, uint32_t metaFlags)
{
    (void)metaFlags;
    if (byteSize == 0)
        return;
    if (data != nullptr)
        m_Cache.WriteBulk(data, byteSize);
    else
    {
        static const uint8_t kZeros[kZeroChunkSize] = {};
        // A null source of 600 bytes goes out as 256, 256 and 88 zeros.
        for (size_t left = byteSize; left != 0;)
        {
            const size_t n = left < kZeroChunkSize ? left : kZeroChunkSize;
            m_Cache.Write(kZeros, n);
            left -= n;
        }
    }
    m_Cache.Align();
}

void StreamedBinaryWrite::WritePPtr(int32_t instanceID)
{
    LocalIdentifier identifier;
    if (NeedsInstanceIDRemapping())
    {
        // The reset drops whatever a failed lookup left in the identifier.
        if (!InstanceIDToLocalIdentifier(instanceID, identifier))
            identifier = LocalIdentifier();
    }
    else
        identifier.fileID = instanceID;
    m_Cache.Write(identifier.fileID);
    m_Cache.Write(identifier.pathID);
}
