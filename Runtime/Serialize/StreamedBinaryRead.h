#pragma once
// StreamedBinaryRead: the transfer kind that reads an object's fields back from the stored layout
// (see TransferBase.h) through a CachedReader, trusting that the data has the class's current
// layout (the serialized-file reader checks the stored type tree first and otherwise uses the
// type-checked TypeTreeReader). Fixed-size values are inline copies when the block has room;
// arrays of bulk-copyable basic types are read in one copy.
//
// Bad data never reads outside the reader's range: the CachedReader delivers zeros past it, and
// an array or typeless count that is negative or larger than the bytes left is refused (logged,
// the value left unchanged, the rest of the object read as zeros), so no count can cause a large
// allocation.
//
// The caller owns the backend and binds the range with GetCachedReader().InitAt(...) before the
// transfer and releases it with End() after. One thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedTransferBase.h"
#include "Runtime/Serialize/TransferBase.h"

class StreamedBinaryRead : public StreamedTransferBase<StreamedBinaryRead>
{
public:
    explicit StreamedBinaryRead(uint32_t options = kNoTransferInstructionFlags)
        : StreamedTransferBase(options)
    {
    }

    static constexpr bool IsReading() { return true; }

    CachedReader& GetCachedReader() { return m_Cache; }

    using StreamedTransferBase::Transfer;
    using StreamedTransferBase::TransferWithTypeString;

    void Align() { m_Cache.Align(); }

    // Reads the count; a count that is negative or exceeds the bytes left gives 0 (logged).
    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = kNoTransferMetaFlags);
    // Nothing for a count of 0; otherwise the bytes (skipped when data is null), then alignment.
    void TransferTypelessData(uint32_t byteSize, void* data, uint32_t metaFlags = kNoTransferMetaFlags);
    // Raw bytes at the cursor (no alignment).
    void ReadDirect(void* data, size_t size) { m_Cache.ReadBulk(data, size); }

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
    }
    void TransferBasicData(bool& data)
    {
        uint8_t stored = 0;
        m_Cache.Read(stored);
        data = stored != 0;
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        (void)metaFlags;
        using Element = typename Container::value_type;
        constexpr size_t kMinElementSize = SerializeMinStoredBytes<Element>();
        size_t count = 0;
        if (!ReadArrayCount(kMinElementSize, count))
            return;
        // Elements copied whole need no values first: the copy (zeros where the data runs out) gives
        // every byte.
        if constexpr (SerializeTraits<Element>::kAllowBulkCopy &&
                      requires { data.resize_uninitialized(count); })
            data.resize_uninitialized(count);
        else
            data.resize(count);
        if (data.size() != count)
        {
            RefuseRestOfObject(); // could not allocate (logged by the container)
            return;
        }
        if constexpr (SerializeTraits<Element>::kAllowBulkCopy)
        {
            if (count != 0)
                m_Cache.ReadBulk(&*data.begin(), count * sizeof(Element));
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
        ReadProduceMode produceMode = ReadProduceMode::kLoad;
        const int32_t instanceID = ReadPPtrInstanceID(produceMode);
        data.AssignCheckedForRead(instanceID, produceMode);
        // Stored, but nothing of the reference's class could be had for it.
        if (instanceID != 0 && data.GetInstanceID() == 0)
            ++m_UnresolvedPPtrCount;
    }

    // A stored element count checked against the bytes left (each element takes at least
    // minElementSize bytes), for readers outside the transfer templates. False when bad: logged once,
    // and the rest of the object reads as zeros.
    bool ReadCheckedArrayCount(size_t minElementSize, size_t& count)
    {
        return ReadArrayCount(minElementSize, count);
    }

    // References read so far whose stored identifier (non-zero path ID) named nothing this file can
    // reach; they read as null.
    size_t GetUnresolvedPPtrCount() const { return m_UnresolvedPPtrCount; }

    // Elements that store no byte (of a class without stored fields) cannot be bounded by the bytes
    // left, yet each may cost the caller a new instance: all arrays of them in one read (one reader per
    // object) share one budget. Takes count elements from a budget of limit for the whole read; false
    // (nothing taken) when they do not fit in what is left.
    // The limit is lowered to the cap its file sets (SetEmptyElementCap) when that is smaller.
    bool TakeEmptyElements(size_t count, size_t limit)
    {
        limit = EmptyElementLimit(limit);
        if (m_EmptyElementsTaken > limit || count > limit - m_EmptyElementsTaken)
            return false;
        m_EmptyElementsTaken += count;
        return true;
    }
    // What the file the object comes from still allows of such elements (each file has a budget of its
    // own, so that many small objects cannot multiply the object's); unlimited unless set.
    void SetEmptyElementCap(size_t cap) { m_EmptyElementCap = cap; }
    size_t EmptyElementLimit(size_t objectLimit) const
    {
        return objectLimit < m_EmptyElementCap ? objectLimit : m_EmptyElementCap;
    }
    bool EmptyElementCapBinds(size_t objectLimit) const { return m_EmptyElementCap < objectLimit; }
    size_t GetEmptyElementsTaken() const { return m_EmptyElementsTaken; }

private:
    // Reads a stored element count and checks it against the bytes left (each element takes at
    // least minElementSize bytes). False (logged, the rest of the object reads as zeros) when bad.
    bool ReadArrayCount(size_t minElementSize, size_t& count);
    // "m_FileID" and "m_PathID" turned into an instance ID, and the produce mode to resolve it with.
    int32_t ReadPPtrInstanceID(ReadProduceMode& produceMode);
    void RefuseRestOfObject();

    CachedReader m_Cache;
    size_t m_UnresolvedPPtrCount = 0;
    size_t m_EmptyElementsTaken = 0;
    size_t m_EmptyElementCap = SIZE_MAX;
};
