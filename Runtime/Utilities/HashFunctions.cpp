#include "Runtime/Utilities/HashFunctions.h"

#include <cstring>
#include <xxhash.h>

uint32_t HashCString(const char* s)
{
    uint32_t h = kFnv1aOffsetBasis;
    if (s == nullptr)
        return h;
    for (; *s != '\0'; ++s)
    {
        h ^= static_cast<uint8_t>(*s);
        h *= kFnv1aPrime;
    }
    return h;
}

uint32_t HashStringBytes(const char* data, size_t length)
{
    return XXH32(data, length, kStringBytesHashSeed);
}

bool CStringEqual::operator()(const char* a, const char* b) const
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}
