// The shader text operations over arbitrary bytes: the first byte picks the stage name, the rest is
// the source for ExtractDefineBlock and, split at NUL, the uniform names for IsArrayParameterName and
// ParseStructParameterName. Checks the properties the operations promise: the extracted block and
// the rest never hold more than the source, a source without the key comes back whole, a parse that
// reports no error names a struct that prefixes the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/GfxDevice/ShaderSourceText.h"

namespace
{
const char* const kStages[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "A"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const char* stage = kStages[bytes[0] % 4];
    const char* text = reinterpret_cast<const char*>(bytes + 1);
    const size_t length = size - 1;
    const core::string source(text, length);
    core::string block, rest;
    ExtractDefineBlock(block, stage, source, &rest);
    FuzzRequire(block.size() <= source.size());
    FuzzRequire(rest.size() <= source.size());
    const std::string key = std::string("#ifdef ") + stage;
    if (std::string(text, length).find(key) == std::string::npos)
        FuzzRequire(block.size() == 0 && rest.size() == source.size());

    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && text[i] != '\0')
            continue;
        const std::string name(text + start, i - start);
        start = i + 1;
        bool endsWithZero = false;
        IsArrayParameterName(name.c_str(), name.size(), 1, &endsWithZero);
        FuzzRequire(!endsWithZero || name.size() >= 4);
        core::string structName, member, error;
        int index = 0;
        const bool isStruct = ParseStructParameterName(name.c_str(), structName, member, index, error);
        if (isStruct && error.size() == 0)
        {
            FuzzRequire(structName.size() + member.size() <= name.size());
            FuzzRequire(name.compare(0, structName.size(), structName.c_str()) == 0);
        }
        if (!isStruct)
            FuzzRequire(structName.size() == 0 && member.size() == 0 && error.size() == 0);
    }
    return 0;
}
