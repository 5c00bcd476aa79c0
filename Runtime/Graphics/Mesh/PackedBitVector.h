#pragma once
// Packed bit vectors: a run of items, each quantised to a fixed number of bits and written back to
// back into a byte array. Item i occupies bits [i x bitSize, (i + 1) x bitSize), bit 0 being the least
// significant bit of byte 0; each value is written least significant bit first. Compressed meshes and
// compressed animation clips keep their numbers in them.
//
// Three forms: floats quantised over [start, start + range], plain unsigned integers, and unit
// quaternions in 32 bits. Stored vectors are not trusted: IsValid says whether the bytes hold every
// item (count x bit size checked in 64 bits, bit sizes above 32 refused), and every unpack refuses,
// with a logged error, a vector that does not fit or a read past its items.
//
// Threads: plain data, one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr uint32_t kPackedBitVectorMaxBitSize = 32;
inline constexpr int kPackedFloatMaxBitSize = 24;

// Bytes needed for count items of bitSize bits (64-bit, so a crafted count cannot wrap).
inline uint64_t PackedBitVectorByteCount(uint64_t count, uint64_t bitSize)
{
    return (count * bitSize + 7u) / 8u;
}

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    // The byte array holds every item and the bit size is at most 32.
    bool IsValid() const;
    bool IsEmpty() const { return m_NumItems == 0; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    bool IsValid() const;
    bool IsEmpty() const { return m_NumItems == 0; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// 32 bits per unit quaternion: a 3-bit header (index of the largest component, plus 4 when it is
// negative), then the other three components in index order, the one after the largest in 9 bits
// and the other two in 10.
struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    bool IsValid() const;
    bool IsEmpty() const { return m_NumItems == 0; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Packs chunkCount x itemsPerChunk floats, itemsPerChunk of them read from the start of each chunk,
// chunks chunkStride bytes apart. The range and start are the values' extent; with adjust set and a
// range above 0 the bit size grows by ceil(log2(range)); it is capped at 24, and 0 when all values are
// equal. Codes are round(clamp((v - start) / range, 0, 1) x (2^bitSize - 1)). NaN values pack as the
// start. False (logged, the vector emptied) when the item count does not fit 32 bits or the bytes
// cannot be allocated.
bool PackFloats(PackedBitVectorFloat& vector, const void* source, uint32_t itemsPerChunk, size_t chunkStride,
                uint32_t chunkCount, int bitSize, bool adjustBitSize);
// Writes the decoded floats chunk by chunk at chunkStride, itemsPerChunk each, starting with item
// firstItem; chunkCount -1 decodes every remaining item. False (logged, nothing written) when the
// vector does not fit or the request reads past its items.
bool UnpackFloats(const PackedBitVectorFloat& vector, void* destination, uint32_t itemsPerChunk,
                  size_t chunkStride, uint32_t firstItem, int chunkCount);

// The bit size is the number of significant bits of the largest value (0 when all are 0).
bool PackInts(PackedBitVectorInt& vector, const uint32_t* source, uint32_t count);
bool PackInts(PackedBitVectorInt& vector, const uint16_t* source, uint32_t count);
// The destination holds m_NumItems values. The 16-bit form keeps the low 16 bits of each item.
bool UnpackInts(const PackedBitVectorInt& vector, uint32_t* destination);
bool UnpackInts(const PackedBitVectorInt& vector, uint16_t* destination);

// Source and destination are 4 floats (x, y, z, w) per quaternion. A decoded quaternion whose three
// stored components square to more than 1 gets 0 as its largest component.
bool PackQuats(PackedBitVectorQuat& vector, const float* source, uint32_t count);
bool UnpackQuats(const PackedBitVectorQuat& vector, float* destination);

template <class TransferFunction>
void PackedBitVectorFloat::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction>
void PackedBitVectorInt::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction>
void PackedBitVectorQuat::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}
