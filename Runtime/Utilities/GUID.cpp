#include "Runtime/Utilities/GUID.h"

#include <uuid/uuid.h>

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr const char kHexDigits[] = "0123456789abcdef";
constexpr size_t kNibblesPerWord = 8;
} // namespace

void ZeroFill16(void* memory)
{
    std::memset(memory, 0, kGUIDByteCount);
}

void GenerateGUID(GUID& guid)
{
    static_assert(sizeof(uuid_t) == kGUIDByteCount, "uuid_t is 16 bytes");
    uuid_t bytes;
    uuid_generate_random(bytes);
    std::memcpy(guid.data, bytes, kGUIDByteCount);
}

void GUIDToString(const GUID& guid, char out[kGUIDStringLength])
{
    for (size_t word = 0; word < kGUIDWordCount; ++word)
    {
        uint32_t value = guid.data[word];
        for (size_t nibble = 0; nibble < kNibblesPerWord; ++nibble, value >>= 4)
            out[word * kNibblesPerWord + nibble] = kHexDigits[value & 0xF];
    }
}

core::string GUIDToString(const GUID& guid)
{
    char text[kGUIDStringLength];
    GUIDToString(guid, text);
    return core::string(text, kGUIDStringLength);
}

bool StringToGUID(const char* text, size_t length, GUID& guid)
{
    guid = GUID();
    if (text == nullptr || length != kGUIDStringLength)
    {
        ErrorStringMsg("Invalid GUID text: %zu characters, %zu expected",
                       text == nullptr ? size_t(0) : length, kGUIDStringLength);
        return false;
    }
    GUID parsed;
    for (size_t i = 0; i < kGUIDStringLength; ++i)
    {
        const int value = HexDigitValue(text[i]);
        if (value < 0)
        {
            ErrorStringMsg("Invalid GUID text: character %zu is not a hexadecimal digit", i);
            return false;
        }
        parsed.data[i / kNibblesPerWord] |= static_cast<uint32_t>(value) << (4 * (i % kNibblesPerWord));
    }
    guid = parsed;
    return true;
}

bool StringToGUID(const core::string& text, GUID& guid)
{
    return StringToGUID(text.data(), text.size(), guid);
}
