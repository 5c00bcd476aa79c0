// Feeds arbitrary bytes to the boot.config text parser and checks the store's
// invariants: every key occurs once, no key or value holds a line end, keys and
// values carry no spaces or tabs at their ends, and a copy of the text read
// again gives the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Utilities/BootConfig.h"

namespace
{
bool HasLineEnd(const char* text)
{
    return strpbrk(text, "\n\r\v\f") != nullptr;
}

bool IsTrimmed(const char* text)
{
    const size_t length = strlen(text);
    return length == 0 || (text[length - 1] != ' ' && text[length - 1] != '\t');
}

std::string Render(const BootConfigData& data)
{
    std::string out;
    for (const BootConfigKey* key = data.head; key != nullptr; key = key->next)
    {
        out += key->text;
        out += '\x01';
        for (const BootConfigValue* value = key->values; value != nullptr; value = value->next)
        {
            out += value->text;
            out += '\x02';
        }
        out += '\x03';
    }
    return out;
}

void CheckStore(const BootConfigData& data)
{
    for (const BootConfigKey* key = data.head; key != nullptr; key = key->next)
    {
        FuzzRequire(!HasLineEnd(key->text) && IsTrimmed(key->text) && strchr(key->text, '=') == nullptr);
        for (const BootConfigKey* other = key->next; other != nullptr; other = other->next)
            FuzzRequire(strcmp(key->text, other->text) != 0);
        for (const BootConfigValue* value = key->values; value != nullptr; value = value->next)
            FuzzRequire(!HasLineEnd(value->text) && IsTrimmed(value->text));
        FuzzRequire(key->next != nullptr || data.tail == key);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Keep the quadratic uniqueness check cheap.
    if (size > 16384)
        return 0;
    const char* text = reinterpret_cast<const char*>(bytes);
    BootConfigData data;
    BootConfigParseText(data, text, size);
    CheckStore(data);

    const std::string copy(text, size);
    BootConfigData again;
    BootConfigParseText(again, copy.data(), copy.size());
    FuzzRequire(Render(data) == Render(again));
    BootConfigClear(again);
    BootConfigClear(data);
    return 0;
}
