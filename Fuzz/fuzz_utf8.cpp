// Round trips arbitrary bytes through the UTF-8 / UTF-16 conversions and checks
// their invariants: the output never exceeds the documented room, a successful
// UTF-8 read re-encodes to UTF-8 that reads back to the same units, and any
// UTF-16 input re-encodes to UTF-8 that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Utilities/UnicodeConversion.h"

namespace
{

bool IsSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

// UTF-8 -> UTF-16 -> UTF-8 -> UTF-16 gives the same units when the first step
// succeeds.
void CheckUtf8(const char* bytes, size_t size)
{
    std::vector<char16_t> units(size + 1);
    size_t count = 0;
    if (!Utf8ToUtf16(bytes, size, units.data(), &count))
    {
        FuzzRequire(count == 0);
        return;
    }
    FuzzRequire(count <= size);
    std::vector<char> utf8(count * 4 + 1);
    size_t length = 0;
    FuzzRequire(Utf16ToUtf8(units.data(), count, utf8.data(), &length));
    FuzzRequire(length <= count * 3);
    std::vector<char16_t> again(length + 1);
    size_t againCount = 0;
    FuzzRequire(Utf8ToUtf16(utf8.data(), length, again.data(), &againCount));
    FuzzRequire(againCount == count);
    for (size_t i = 0; i < count; ++i)
    {
        FuzzRequire(!IsSurrogate(units[i]));
        FuzzRequire(again[i] == units[i]);
    }
}

// Any UTF-16 units give UTF-8 that reads back; only surrogates change, each
// pair or lone one becoming a single U+FFFD.
void CheckUtf16(const uint8_t* data, size_t size)
{
    size_t unitCount = size / 2;
    std::vector<char16_t> units(unitCount + 1);
    for (size_t i = 0; i < unitCount; ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::vector<char> utf8(unitCount * 4 + 1);
    size_t length = 0;
    FuzzRequire(Utf16ToUtf8(units.data(), unitCount, utf8.data(), &length));
    FuzzRequire(length <= unitCount * 4);
    std::vector<char16_t> back(length + 1);
    size_t backCount = 0;
    FuzzRequire(Utf8ToUtf16(utf8.data(), length, back.data(), &backCount));
    size_t j = 0;
    for (size_t i = 0; i < unitCount; ++i, ++j)
    {
        FuzzRequire(j < backCount);
        if (!IsSurrogate(units[i]))
        {
            FuzzRequire(back[j] == units[i]);
            continue;
        }
        FuzzRequire(back[j] == 0xFFFD);
        bool pair =
            units[i] <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pair)
            ++i;
    }
    FuzzRequire(j == backCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckUtf8(reinterpret_cast<const char*>(data), size);
    CheckUtf16(data, size);
    return 0;
}
