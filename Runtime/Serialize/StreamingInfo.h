#pragma once
// StreamingInfo: a reference to bytes stored outside the serialized file (a companion resource
// file): where they start, how many there are, and the path of the file that holds them. Stored
// as "offset" and "size" ("unsigned int") and "path" (a string), under a node of type
// "StreamingInfo". Visit it with transfer.Transfer(m_StreamData, "m_StreamData") and no meta
// flags. A plain value: owned by the object that holds it.

#include <cstdint>

#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, CommonString::kSize);
        transfer.Transfer(path, "path");
    }
};
