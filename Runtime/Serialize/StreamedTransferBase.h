#pragma once
// The field visit shared by the two streamed kinds (StreamedBinaryRead, StreamedBinaryWrite): field
// names and type names play no part in the stored bytes, so a field is simply its contents, visited
// through SerializeTraits with the derived kind's hooks.

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

template <class Derived>
class StreamedTransferBase : public TransferBase
{
public:
    using TransferBase::TransferBase;

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, static_cast<Derived&>(*this));
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }
};
