#pragma once
// StreamedResource: the stored reference by which an asset (an audio clip, for example) points at a byte
// range of another file instead of holding the bytes. Stored as "m_Source" (a string), "m_Offset" and
// "m_Size" ("UInt64"), each with meta flags 1, under a node of type "StreamedResource". The record holds
// no object references, so the remapping transfer visits nothing of interest. A plain value owned by the
// object that holds it.

#include <cstdint>

#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/CoreString.h"

// The meta flags every stored field of the record carries.
inline constexpr TransferMetaFlags kStreamedResourceFieldFlags = TransferMetaFlags(0x1);

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kStreamedResourceFieldFlags);
        transfer.Transfer(m_Offset, "m_Offset", kStreamedResourceFieldFlags);
        transfer.Transfer(m_Size, "m_Size", kStreamedResourceFieldFlags);
    }
};
