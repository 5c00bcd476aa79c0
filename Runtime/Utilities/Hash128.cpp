#include "Runtime/Utilities/Hash128.h"

#include <cstring>

core::string Hash128ToString(const Hash128& hash)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    unsigned char bytes[kHash128ByteCount];
    std::memcpy(bytes, hash.u32, kHash128ByteCount);
    char text[kHash128StringLength];
    for (size_t i = 0; i < kHash128ByteCount; ++i)
    {
        text[2 * i] = kHexDigits[bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
    return core::string(text, kHash128StringLength);
}
