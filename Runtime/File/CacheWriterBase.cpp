/*
 * Default answers for backends that neither pre-size their storage nor expose it in one piece.
 */
#include "Runtime/File/CacheWriterBase.h"

#include "Runtime/Logging/LogAssert.h"

bool CacheWriterBase::Reserve(size_t)
{
    return false;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
