#pragma once
// How the records of the animation constants pass through every transfer kind: the offset pointers, the
// fixed-capacity arrays ("staticvector") and the counted arrays (a count, then an OffsetPtr to that many
// elements, stored as a "vector"), and the two kinds of the constants' own: BlobWriteTransfer packs a
// constant as one byte block over the blob writer, BlobSizeTransfer measures what a record takes there.
//
// Reading kinds allocate pointees from the vovoraz allocator the transfer carries as its user data
// (TransferBase::SetUserData); nothing is freed singly, the allocator releases everything together. A
// read without an allocator logs an error and reads nothing more. A counted array's stored count is
// checked against the bytes left before anything is allocated for it: a count past them fails the read
// (logged, naming the field). A fixed-capacity array whose stored count passes its capacity keeps the
// first elements and skips the rest (one warning).
//
// Packing lays each record at its natural alignment (4 for 32-bit fields and slots, 16 for vector lanes
// and records holding them, 1 for bytes); a pointee opens a block of its measured size at the end of the
// buffer; offset slots are 4 bytes, or 8 (the offset sign-extended) for targets with 8-byte offsets; with
// sharing on, a pointee block equal to earlier bytes is folded into them.
//
// Threads: one transfer at a time on the thread that loads or writes the owning object.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/OffsetPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

class JSONRead;
class JSONWrite;

namespace vovoraz
{

// The meta flag of every vector-lane field ("float3", "float4") in a type tree.
inline constexpr uint32_t kVectorLaneMetaFlag = 0x200000;
inline constexpr const char kStaticVectorTypeName[] = "staticvector";
inline constexpr const char kOffsetPtrTypeName[] = "OffsetPtr";

class BlobSizeTransfer;
class BlobWriteTransfer;

template <class TF>
inline constexpr bool kIsBlobSize = std::is_same_v<TF, BlobSizeTransfer>;
template <class TF>
inline constexpr bool kIsBlobWrite = std::is_same_v<TF, BlobWriteTransfer>;
template <class TF>
inline constexpr bool kIsBlobKind = kIsBlobSize<TF> || kIsBlobWrite<TF>;
// The JSON kinds read and write these records as nested objects and arrays through their generic
// array routines.
template <class TF>
inline constexpr bool kIsJSONRead = std::is_same_v<TF, JSONRead>;
template <class TF>
inline constexpr bool kIsJSONKind = kIsJSONRead<TF> || std::is_same_v<TF, JSONWrite>;
template <class TF>
inline constexpr bool kIsStreamedRead = TF::IsReading() && !TF::IsTypeCheckedRead() && !kIsBlobKind<TF> &&
                                        !kIsJSONRead<TF>;

// Where a T lies in a packed constant: basic values at their size, records at their alignment but at
// least 4 (16 for those holding vector lanes).
template <class T>
constexpr size_t BlobAlignment()
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
        return sizeof(T);
    else
        return alignof(T) < 4 ? 4 : alignof(T);
}

// The bytes one stored T takes in the streamed form, as counts are checked against the bytes left:
// T::kStoredBytes when the record declares it, else what the serialization traits say.
template <class T>
constexpr size_t StoredElementBytes()
{
    if constexpr (requires { T::kStoredBytes; })
        return T::kStoredBytes;
    else
        return SerializeMinStoredBytes<T>();
}

// Whether a packed T is its bytes in memory: plain values other than flags, and records that declare
// kPackedAsInMemory (all 32-bit words, no padding, no offset slots). Arrays of them pack in one copy.
template <class T>
constexpr bool PackedAsInMemory()
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
        return !std::is_same_v<T, bool>;
    else if constexpr (requires { T::kPackedAsInMemory; })
    {
        static_assert(!T::kPackedAsInMemory || sizeof(T) == T::kStoredBytes,
                      "a record packed as its bytes has neither padding nor offset slots");
        return T::kPackedAsInMemory;
    }
    else
        return false;
}

// The element meta flags of a type tree's array of T.
template <class T>
constexpr uint32_t ElementMetaFlags()
{
    if constexpr (requires { T::kMetaFlags; })
        return T::kMetaFlags;
    else
        return kNoTransferMetaFlags;
}

class BlobSizeTransfer : public TransferBase
{
public:
    explicit BlobSizeTransfer(bool wideOffsets) : m_WideOffsets(wideOffsets) {}

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        if constexpr (SerializeTraits<T>::kIsBasicType)
            Add(sizeof(T), sizeof(T));
        else
        {
            const size_t alignment = BlobAlignment<T>();
            m_Size = memory::AlignUp(m_Size, alignment);
            SerializeTraits<T>::Transfer(data, *this);
            m_Size = memory::AlignUp(m_Size, alignment);
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    void TransferLane(const void*) { Add(16, 16); }
    // An offset slot; the pointee is not counted.
    void TransferOffsetSlot() { Add(GetOffsetSize(), 4); }

    size_t GetSize() const { return m_Size; }
    size_t GetOffsetSize() const { return m_WideOffsets ? 8 : 4; }
    bool HasWideOffsets() const { return m_WideOffsets; }

private:
    void Add(size_t size, size_t alignment) { m_Size = memory::AlignUp(m_Size, alignment) + size; }

    size_t m_Size = 0;
    bool m_WideOffsets;
};

// The packed size of a record: the sum of its fields at their natural alignment, rounded up to its own
// alignment; pointees are not counted.
template <class T>
size_t MeasureBlob(T& data, bool wideOffsets)
{
    BlobSizeTransfer measure(wideOffsets);
    measure.Transfer(data, "Base");
    return measure.GetSize();
}

class BlobWriteTransfer : public TransferBase
{
public:
    explicit BlobWriteTransfer(BlobWriter& writer) : m_Writer(writer) {}

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        if (m_Failed)
            return;
        const size_t alignment = BlobAlignment<T>();
        bool opened = false;
        if (m_Writer.IsOffsetPending())
        {
            const size_t size = MeasureBlob(data, m_Writer.HasWideOffsets());
            if (!Check(m_Writer.BeginBlock(size, &data, alignment < 4 ? 4 : alignment)))
                return;
            opened = true;
        }
        if constexpr (SerializeTraits<T>::kIsBasicType)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                const uint8_t byte = data ? 1 : 0;
                Check(m_Writer.Write(&byte, 1, 1));
            }
            else
                Check(m_Writer.Write(&data, sizeof(T), alignment));
        }
        else if (Check(m_Writer.AlignCursor(alignment)))
            SerializeTraits<T>::Transfer(data, *this);
        if (opened)
            Check(m_Writer.EndBlock());
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    void TransferLane(const void* lane)
    {
        if (!m_Failed)
            Check(m_Writer.Write(lane, 16, 16));
    }
    // Copies a run of plain values as they lie in memory.
    void WriteBulk(const void* data, size_t size, size_t alignment)
    {
        if (!m_Failed)
            Check(m_Writer.Write(data, size, alignment));
    }
    // Writes an offset slot pointing where the next block of the alignment will start (0 without a
    // target); record receives what ShareIdentical needs. False once the packing has failed.
    bool TransferOffsetSlot(bool hasTarget, size_t alignment, BlobOffsetRecord& record)
    {
        if (m_Failed)
            return false;
        return Check(m_Writer.AlignCursor(4)) && Check(m_Writer.WriteOffset(hasTarget, &record, alignment));
    }
    bool BeginBlock(size_t size, const void* data, size_t alignment)
    {
        return !m_Failed && Check(m_Writer.BeginBlock(size, data, alignment));
    }
    bool BeginFilledBlock(const void* data, size_t size, size_t alignment)
    {
        return !m_Failed && Check(m_Writer.BeginFilledBlock(data, size, alignment));
    }
    void Fail() { m_Failed = true; }
    void EndBlock()
    {
        if (!m_Failed)
            Check(m_Writer.EndBlock());
    }
    void ShareIdentical(const BlobOffsetRecord& record, size_t step)
    {
        if (!m_Failed)
            m_Writer.ShareIdentical(record, step);
    }

    bool HasWideOffsets() const { return m_Writer.HasWideOffsets(); }
    bool IsFailed() const { return m_Failed; }

private:
    bool Check(bool ok)
    {
        if (!ok)
            m_Failed = true;
        return ok;
    }

    BlobWriter& m_Writer;
    bool m_Failed = false;
};

// Packs root as one blob at the end of output for the target platform (8-byte offset slots on the targets
// the blob writer names), folding identical pointee blocks when share is set. False (logged by the
// writer) when the blob cannot be made; output then holds what was written so far.
template <class T>
bool PackBlob(T& root, dynamic_array<uint8_t>& output, int32_t targetPlatform, bool share)
{
    BlobWriter writer(output, 0, targetPlatform);
    writer.SetShareIdentical(share);
    BlobWriteTransfer transfer(writer);
    transfer.Transfer(root, "Base");
    return !transfer.IsFailed();
}

// The most a read reserves for one constant in a single block.
inline constexpr size_t kConstantReserveLimit = size_t(64) << 20;

// What a read reserves for a constant stored as storedSize packed bytes: twice that (a slot in memory is
// twice a stored one), at most kConstantReserveLimit.
inline size_t ConstantReserveSize(uint32_t storedSize)
{
    const uint64_t twice = uint64_t(storedSize) * 2;
    return twice > kConstantReserveLimit ? kConstantReserveLimit : static_cast<size_t>(twice);
}

namespace detail
{
// The allocator a reading transfer carries; null (logged) when none was given.
template <class TF>
memory::RuntimeBaseAllocator* ReadAllocator(TF& transfer, const char* name)
{
    auto* allocator = static_cast<memory::RuntimeBaseAllocator*>(transfer.GetUserData());
    if (allocator == nullptr)
        ErrorStringMsg("Animation data read without an allocator: \"%s\" is not read", name);
    return allocator;
}

// The rest of a streamed read reads as zeros (the read has failed).
template <class TF>
void RefuseRestOfRead(TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
    {
        auto& reader = transfer.GetCachedReader();
        if (reader.IsBound() && !reader.IsFailed())
            reader.Seek(reader.GetRangeEnd());
    }
}

// A T constructed in place and then zero-filled, as a pointee read for a null slot starts; a record whose
// new instances differ from zero bytes sets that through SetNewRecordDefaults().
template <class T>
T* ConstructZeroed(void* memory)
{
    T* record = new (memory) T;
    std::memset(static_cast<void*>(record), 0, sizeof(T));
    if constexpr (requires { record->SetNewRecordDefaults(); })
        record->SetNewRecordDefaults();
    return record;
}

template <class T>
struct ZeroedRecord
{
    ZeroedRecord() { ConstructZeroed<T>(storage); }
    T& Get() { return *std::launder(reinterpret_cast<T*>(storage)); }
    alignas(T) unsigned char storage[sizeof(T)];
};
} // namespace detail

// The contents of an OffsetPtr field: the pointee's fields, nothing else. Reads allocate a zero-filled
// pointee for a null slot; writes write a zero-filled record for one.
template <class T, class TF>
void TransferOffsetPtrContents(OffsetPtr<T>& data, TF& transfer)
{
    constexpr size_t kAlignment = BlobAlignment<T>();
    if constexpr (kIsBlobSize<TF>)
        transfer.TransferOffsetSlot();
    else if constexpr (kIsBlobWrite<TF>)
    {
        T* pointee = data.Get();
        BlobOffsetRecord record;
        if (!transfer.TransferOffsetSlot(pointee != nullptr, kAlignment < 4 ? 4 : kAlignment, record))
            return;
        if (pointee != nullptr)
        {
            transfer.Transfer(*pointee, CommonString::kData);
            transfer.ShareIdentical(record, kAlignment < 4 ? 4 : kAlignment);
        }
    }
    else if constexpr (TF::IsReading())
    {
        T* pointee = data.Get();
        if (pointee == nullptr)
        {
            memory::RuntimeBaseAllocator* allocator = detail::ReadAllocator(transfer, "data");
            void* memory = allocator != nullptr ? allocator->Allocate(sizeof(T), alignof(T)) : nullptr;
            if (memory == nullptr)
            {
                if (allocator != nullptr)
                    ErrorStringMsg("Animation data: no memory for a %zu-byte record", sizeof(T));
                detail::RefuseRestOfRead(transfer);
                return;
            }
            pointee = detail::ConstructZeroed<T>(memory);
            data.Set(pointee);
        }
        transfer.Transfer(*pointee, CommonString::kData);
    }
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        if (T* pointee = data.Get())
            transfer.Transfer(*pointee, CommonString::kData);
    }
    else
    {
        if (T* pointee = data.Get())
            transfer.Transfer(*pointee, CommonString::kData);
        else
        {
            detail::ZeroedRecord<T> zero;
            transfer.Transfer(zero.Get(), CommonString::kData);
        }
    }
}

// A counted array as the generic array routines of the transfer kinds see it: size, elements and, for
// reads, a resize that takes new elements (given their defaults) from the allocator.
template <class T>
class OffsetArrayRef
{
public:
    using value_type = T;

    OffsetArrayRef(uint32_t& count, OffsetPtr<T>& data, memory::RuntimeBaseAllocator* allocator,
                   uint32_t maxCount = UINT32_MAX, const char* name = nullptr)
        : m_Count(count), m_Data(data), m_Allocator(allocator), m_MaxCount(maxCount), m_Name(name)
    {
    }

    size_t size() const { return m_Data.IsNull() ? 0 : m_Count; }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + size(); }
    T& operator[](size_t index) const { return m_Data.Get()[index]; }

    // Count 0 empties the array; otherwise new elements replace the old ones (which stay in the
    // allocator). Nothing changes when they cannot be had.
    void resize(size_t count)
    {
        if (count == size() && (count == 0 || !m_Data.IsNull()))
            return;
        if (count == 0)
        {
            m_Count = 0;
            m_Data.Set(nullptr);
            return;
        }
        if (count > m_MaxCount)
        {
            ErrorStringMsg(
                "Animation data: \"%s\" stores %zu elements, more than the %u allowed; the read stops",
                m_Name != nullptr ? m_Name : "", count, m_MaxCount);
            return;
        }
        if (m_Allocator == nullptr || count > UINT32_MAX || count > SIZE_MAX / sizeof(T))
            return;
        void* memory = m_Allocator->Allocate(count * sizeof(T), alignof(T));
        if (memory == nullptr)
            return;
        T* elements = static_cast<T*>(memory);
        for (size_t i = 0; i < count; ++i)
            new (elements + i) T();
        m_Data.Set(elements);
        m_Count = static_cast<uint32_t>(count);
    }

private:
    uint32_t& m_Count;
    OffsetPtr<T>& m_Data;
    memory::RuntimeBaseAllocator* m_Allocator;
    uint32_t m_MaxCount;
    const char* m_Name;
};

// A fixed-capacity inline array as the JSON kinds see it: a JSON array of the kept elements. A read
// of at most N elements keeps that many (count receives it); a longer array is not read.
template <class T, size_t N>
struct StaticVectorJSONView
{
    using value_type = T;
    T* data;
    size_t* count;

    size_t size() const { return *count < N ? *count : N; }
    T* begin() const { return data; }
    T* end() const { return data + size(); }
    T& operator[](size_t index) const { return data[index]; }
    void resize(size_t newCount)
    {
        if (newCount <= N)
            *count = newCount;
    }
};

// A fixed-capacity inline array; storedCount receives the count a read found (the capacity otherwise).
template <class T, size_t N>
struct StaticVectorRef
{
    using value_type = T;
    T* data;
    size_t* storedCount;
    uint32_t metaFlags;
};

namespace detail
{
template <class T, class TF>
void ReadStreamedOffsetArray(TF& transfer, const char* name, OffsetArrayRef<T>& array, uint32_t maxCount)
{
    auto& reader = transfer.GetCachedReader();
    int32_t stored = 0;
    reader.Read(stored);
    const uint64_t left = reader.GetBytesLeft();
    constexpr uint64_t kElementBytes = StoredElementBytes<T>();
    if (stored > 0 && static_cast<uint64_t>(stored) > maxCount)
    {
        if (!reader.IsFailed())
            ErrorStringMsg(
                "Animation data: \"%s\" stores %d elements, more than the %u allowed; the read stops", name,
                stored, maxCount);
        RefuseRestOfRead(transfer);
        return;
    }
    if (stored < 0 || static_cast<uint64_t>(stored) * kElementBytes > left)
    {
        if (!reader.IsFailed())
            ErrorStringMsg(
                "Animation data: the count %d of \"%s\" does not fit the %llu bytes left; the read "
                "stops",
                stored, name, static_cast<unsigned long long>(left));
        RefuseRestOfRead(transfer);
        return;
    }
    const size_t count = static_cast<size_t>(stored);
    array.resize(count);
    if (array.size() != count)
    {
        ErrorStringMsg("Animation data: no memory for the %zu elements of \"%s\"; the read stops", count,
                       name);
        RefuseRestOfRead(transfer);
        return;
    }
    // Flags go one by one: a stored byte other than 0 and 1 must still read as a valid bool.
    if constexpr (SerializeTraits<T>::kIsBasicType && SerializeTraits<T>::kAllowBulkCopy &&
                  !std::is_same_v<T, bool>)
    {
        if (count != 0)
            reader.ReadBulk(array.begin(), count * sizeof(T));
    }
    else
    {
        for (T& element : array)
        {
            if (reader.IsFailed())
                break; // the rest would only read zeros into new records
            transfer.Transfer(element, CommonString::kData);
        }
    }
}

template <class T, size_t N, class TF>
void ReadStreamedStaticVector(TF& transfer, const char* name, T* data, size_t* storedCount)
{
    size_t count = 0;
    if (!transfer.ReadCheckedArrayCount(StoredElementBytes<T>(), count))
    {
        *storedCount = 0;
        return;
    }
    *storedCount = count;
    const size_t kept = count < N ? count : N;
    for (size_t i = 0; i < kept; ++i)
        transfer.Transfer(data[i], CommonString::kData);
    if (count > N)
    {
        WarningStringMsg("Animation data: \"%s\" stores %zu elements, %zu fit; the rest are skipped", name,
                         count, N);
        for (size_t i = N; i < count; ++i)
        {
            ZeroedRecord<T> scratch;
            transfer.Transfer(scratch.Get(), CommonString::kData);
        }
    }
}
} // namespace detail

// A counted array field: count in memory first, then the offset pointer; stored as a "vector" named name.
// Reads refuse a stored count above maxCount (logged, naming the field) before allocating.
template <class T, class TF>
void TransferOffsetArray(TF& transfer, const char* name, uint32_t& count, OffsetPtr<T>& data,
                         uint32_t metaFlags = kNoTransferMetaFlags, uint32_t maxCount = UINT32_MAX)
{
    constexpr size_t kAlignment = BlobAlignment<T>() < 4 ? 4 : BlobAlignment<T>();
    if constexpr (kIsBlobSize<TF>)
    {
        transfer.Transfer(count, CommonString::kSize);
        transfer.TransferOffsetSlot();
    }
    else if constexpr (kIsBlobWrite<TF>)
    {
        T* elements = data.Get();
        uint32_t stored = elements != nullptr ? count : 0;
        transfer.Transfer(stored, CommonString::kSize);
        BlobOffsetRecord record;
        if (!transfer.TransferOffsetSlot(stored != 0, kAlignment, record) || stored == 0)
            return;
        const size_t elementSize =
            PackedAsInMemory<T>() ? sizeof(T) : MeasureBlob(elements[0], transfer.HasWideOffsets());
        if (static_cast<uint64_t>(elementSize) * stored > kBlobMaxSize)
        {
            ErrorStringMsg("Animation data: \"%s\" is too large to pack", name);
            transfer.Fail();
            return;
        }
        if constexpr (PackedAsInMemory<T>())
        {
            // Plain words: the block is one copy of the elements.
            if (!transfer.BeginFilledBlock(elements, elementSize * stored, kAlignment))
                return;
        }
        else
        {
            if (!transfer.BeginBlock(elementSize * stored, elements, kAlignment))
                return;
            for (uint32_t i = 0; i < stored; ++i)
                transfer.Transfer(elements[i], CommonString::kData);
        }
        transfer.EndBlock();
        transfer.ShareIdentical(record, kAlignment);
    }
    else if constexpr (TF::IsBuildingTypeTree())
    {
        OffsetArrayRef<T> array(count, data, nullptr);
        transfer.BeginTransfer(name, CommonString::kVector, &count, metaFlags);
        transfer.TransferSTLStyleArray(array, kNoTransferMetaFlags);
        transfer.EndTransfer();
    }
    else if constexpr (kIsStreamedRead<TF>)
    {
        memory::RuntimeBaseAllocator* allocator = detail::ReadAllocator(transfer, name);
        if (allocator == nullptr)
        {
            detail::RefuseRestOfRead(transfer);
            return;
        }
        OffsetArrayRef<T> array(count, data, allocator, maxCount, name);
        detail::ReadStreamedOffsetArray(transfer, name, array, maxCount);
    }
    else if constexpr (kIsJSONRead<TF>)
    {
        memory::RuntimeBaseAllocator* allocator = detail::ReadAllocator(transfer, name);
        if (allocator == nullptr)
            return;
        OffsetArrayRef<T> array(count, data, allocator, maxCount, name);
        transfer.TransferWithTypeString(array, name, CommonString::kVector, metaFlags);
    }
    else if constexpr (TF::IsTypeCheckedRead())
    {
        memory::RuntimeBaseAllocator* allocator = detail::ReadAllocator(transfer, name);
        if (allocator == nullptr)
            return;
        OffsetArrayRef<T> array(count, data, allocator, maxCount, name);
        const bool failedBefore = transfer.IsFailed();
        transfer.TransferWithTypeString(array, name, CommonString::kVector, metaFlags);
        if (!failedBefore && transfer.IsFailed())
            ErrorStringMsg("Animation data: the stored count of \"%s\" does not fit the data; the read stops",
                           name);
    }
    else
    {
        OffsetArrayRef<T> array(count, data, nullptr);
        transfer.TransferWithTypeString(array, name, CommonString::kVector, metaFlags);
    }
}

// A fixed-capacity array field ("staticvector"): the stored count is always the capacity when written;
// a read keeps at most N elements. storedCount, when given, receives the count a read found (N when the
// field is not stored or the kind does not read).
template <class T, size_t N, class TF>
void TransferStaticVector(TF& transfer, const char* name, T (&data)[N], size_t* storedCount = nullptr,
                          uint32_t metaFlags = kNoTransferMetaFlags)
{
    size_t count = N;
    if constexpr (kIsBlobWrite<TF> && PackedAsInMemory<T>())
        transfer.WriteBulk(data, sizeof(T) * N, BlobAlignment<T>());
    else if constexpr (kIsBlobKind<TF>)
    {
        for (size_t i = 0; i < N; ++i)
            transfer.Transfer(data[i], CommonString::kData);
    }
    else if constexpr (TF::IsBuildingTypeTree())
    {
        transfer.BeginTransfer(name, kStaticVectorTypeName, data, metaFlags);
        int32_t size = static_cast<int32_t>(N);
        transfer.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, &size, kNoTransferMetaFlags);
        detail::ZeroedRecord<T> element;
        transfer.Transfer(element.Get(), CommonString::kData, ElementMetaFlags<T>());
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsJSONKind<TF>)
    {
        StaticVectorJSONView<T, N> view{data, &count};
        transfer.TransferWithTypeString(view, name, kStaticVectorTypeName, metaFlags);
    }
    else if constexpr (kIsStreamedRead<TF>)
        detail::ReadStreamedStaticVector<T, N>(transfer, name, data, &count);
    else if constexpr (TF::IsReading() || TF::IsWriting())
    {
        StaticVectorRef<T, N> array{data, &count, ElementMetaFlags<T>()};
        transfer.TransferWithTypeString(array, name, kStaticVectorTypeName, metaFlags);
    }
    if (storedCount != nullptr)
        *storedCount = count;
}

// An object's field pair: the constant's packed size (sizeName) and the constant itself (constantName),
// in every transfer kind. Reads and writes of an object without a constant first give it one from
// allocator through create (reads after reserving the block it should fill); everything inside is
// allocated from allocator, which the transfer carries as its user data for the constant. A constant
// that cannot be had is logged with noMemory and leaves constant null; a read then stops.
template <class Constant, class TransferFunction>
void TransferConstantPair(TransferFunction& transfer, uint32_t& size, Constant*& constant,
                          memory::ChainedAllocator& allocator, const char* sizeName, const char* constantName,
                          Constant* (*create)(memory::RuntimeBaseAllocator&), const char* noMemory)
{
    transfer.Transfer(size, sizeName);
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        Constant defaults;
        transfer.Transfer(defaults, constantName);
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
        {
            if (constant == nullptr)
            {
                if constexpr (TransferFunction::IsReading())
                    memory::ChainedAllocatorReserve(allocator, ConstantReserveSize(size));
                constant = create(allocator);
                if (constant == nullptr)
                {
                    ErrorStringMsg("%s", noMemory);
                    detail::RefuseRestOfRead(transfer);
                    return;
                }
            }
        }
        if (constant == nullptr)
            return;
        void* const previous = transfer.GetUserData();
        transfer.SetUserData(&allocator);
        transfer.Transfer(*constant, constantName);
        transfer.SetUserData(previous);
    }
}

} // namespace vovoraz

template <class T>
struct SerializeTraits<vovoraz::OffsetPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;

    // A slot stores its pointee's fields, so an array of slots is bounded by what one pointee takes.
    static constexpr size_t kMinStoredBytes = vovoraz::StoredElementBytes<T>();

    static const char* GetTypeString() { return vovoraz::kOffsetPtrTypeName; }

    template <class TransferFunction>
    static void Transfer(vovoraz::OffsetPtr<T>& data, TransferFunction& transfer)
    {
        vovoraz::TransferOffsetPtrContents(data, transfer);
    }
};

template <class T>
struct SerializeTraits<vovoraz::OffsetArrayRef<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;

    static const char* GetTypeString() { return CommonString::kVector; }

    template <class TransferFunction>
    static void Transfer(vovoraz::OffsetArrayRef<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T, size_t N>
struct SerializeTraits<vovoraz::StaticVectorJSONView<T, N>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = false;

    static const char* GetTypeString() { return vovoraz::kStaticVectorTypeName; }

    template <class TransferFunction>
    static void Transfer(vovoraz::StaticVectorJSONView<T, N>& view, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(view, kNoTransferMetaFlags);
    }
};

// Reached by the checked read and the streamed write only (the other kinds are handled by
// TransferStaticVector itself).
template <class T, size_t N>
struct SerializeTraits<vovoraz::StaticVectorRef<T, N>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = false;

    static const char* GetTypeString() { return vovoraz::kStaticVectorTypeName; }

    template <class TransferFunction>
    static void Transfer(vovoraz::StaticVectorRef<T, N>& array, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsWriting())
        {
            int32_t size = static_cast<int32_t>(N);
            transfer.Transfer(size, CommonString::kSize);
            for (size_t i = 0; i < N; ++i)
                transfer.Transfer(array.data[i], CommonString::kData);
        }
        else
        {
            int32_t count = static_cast<int32_t>(N);
            if (transfer.BeginArrayTransfer(CommonString::kArray, CommonString::kArray, count) == 0)
                return;
            const size_t stored = static_cast<size_t>(count);
            const size_t kept = stored < N ? stored : N;
            for (size_t i = 0; i < kept; ++i)
                transfer.Transfer(array.data[i], CommonString::kData, array.metaFlags);
            transfer.EndArrayTransfer();
            *array.storedCount = stored;
            if (stored > N)
                WarningStringMsg("Animation data: a fixed array stores %zu elements, %zu fit; the rest are "
                                 "skipped",
                                 stored, N);
        }
    }
};
