#pragma once
// The value records shared by the animation constants: a value's identity (ValueConstant), the list of the
// values a constant drives (ValueArrayConstant, a counted array) and a value's change over a clip
// (ValueDelta).

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/BlobTransfer.h"

namespace vovoraz
{

// The value type a ValueConstant has unless stored otherwise.
inline constexpr uint32_t kDefaultValueType = 10;

struct ValueConstant
{
    uint32_t m_ID = 0;                   // the value's name hash
    uint32_t m_Type = kDefaultValueType; // its value type code
    uint32_t m_Index = 0;                // its place in the value array of its type

    static constexpr size_t kStoredBytes = 12;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "ValueConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_ValueArray", m_Count, m_ValueArray);
    }
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static constexpr size_t kStoredBytes = 8;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "ValueDelta"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

} // namespace vovoraz
