#pragma once
// StreamedBinaryWrite: the transfer kind that writes an object's fields, in transfer order, as the
// stored layout (see TransferBase.h) through a CachedWriter. Values are written as they lie in
// memory (little-endian host); arrays of bulk-copyable basic types go out in one copy. Alignment
// pads with zero bytes to the next multiple of 4 of the absolute stream position.
//
// The caller owns the backend and binds it with GetCachedWriter().Init(backend) before the
// transfer and ends it with GetCachedWriter().End() after. One thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/File/CachedWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedTransferBase.h"
#include "Runtime/Serialize/TransferBase.h"

class StreamedBinaryWrite : public StreamedTransferBase<StreamedBinaryWrite>
{
public:
    explicit StreamedBinaryWrite(uint32_t options = kNoTransferInstructionFlags)
        : StreamedTransferBase(options)
    {
    }

    static constexpr bool IsWriting() { return true; }

    CachedWriter& GetCachedWriter() { return m_Cache; }

    using StreamedTransferBase::Transfer;
    using StreamedTransferBase::TransferWithTypeString;

    void Align() { m_Cache.Align(); }

    // The count as "int"; then TransferTypelessData writes the bytes and pads to 4 (nothing at all
    // for a count of 0, as the reads expect). A null source writes zero bytes of that count.
    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(uint32_t byteSize, const void* data, uint32_t metaFlags = kNoTransferMetaFlags);

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        (void)metaFlags;
        using Element = typename Container::value_type;
        const size_t count = data.size();
        if (!WriteArrayCount(count))
            return;
        if constexpr (SerializeTraits<Element>::kAllowBulkCopy)
        {
            if (count != 0)
                m_Cache.WriteBulk(&*data.begin(), count * sizeof(Element));
        }
        else
        {
            for (auto& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
    }

    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        WritePPtr(data.GetInstanceID());
    }

private:
    // False (logged, count 0 written) when the count does not fit the stored signed 32-bit field.
    bool WriteArrayCount(size_t count);
    void WritePPtr(int32_t instanceID);

    CachedWriter m_Cache;
};
