// The description's fonts read and checked (making them is PlayerDataFontAssets.cpp), apart so that
// the description reader links without the text-rendering module.
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"

#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
bool WholeNumber(EntryReader& reader, const char* member, int64_t low, int64_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsInt64() || entry[member].GetInt64() < low || entry[member].GetInt64() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = int32_t(entry[member].GetInt64());
    return true;
}

bool ReadFont(EntryReader& reader, DescribedFont& font)
{
    if (!reader.Keys({"path", "name", "file", "names", "size", "renderingMode", "padding", "spacing",
                      "asciiStartOffset", "fallbacks"}) ||
        !reader.Text("path", font.path, true) || !reader.Text("file", font.file, true) ||
        !reader.Texts("names", font.names, kDescriptionMaxFontNames) ||
        !WholeNumber(reader, "size", 1, 500, font.size) ||
        !WholeNumber(reader, "renderingMode", 0, 3, font.renderingMode) ||
        !WholeNumber(reader, "padding", 0, 64, font.padding) ||
        !WholeNumber(reader, "spacing", -256, 256, font.spacing) ||
        !WholeNumber(reader, "asciiStartOffset", 0, 65535, font.asciiStartOffset) ||
        !reader.Texts("fallbacks", font.fallbacks, kDescriptionMaxFontFallbacks))
        return false;
    font.name = font.path.substr(font.path.rfind('/') + 1);
    return reader.Text("name", font.name, false);
}
} // namespace

bool ReadDescribedFonts(const rapidjson::Value& fonts, const std::vector<std::string>& usedPaths,
                        std::vector<DescribedFont>& out, std::string& error)
{
    if (!fonts.IsArray() || fonts.Size() > kDescriptionMaxFonts)
    {
        error = "fonts: must be an array of at most " + std::to_string(kDescriptionMaxFonts) + " fonts";
        return false;
    }
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    std::set<std::string> fontPaths;
    for (rapidjson::SizeType i = 0; i < fonts.Size(); ++i)
    {
        EntryReader reader(fonts[i], "fonts[" + std::to_string(i) + "]", error);
        DescribedFont font;
        font.where = reader.Where();
        if (!ReadFont(reader, font))
            return false;
        if (!IsContainedRelativePath(font.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!IsContainedRelativePath(font.file, false))
            return reader.Fail("file", "must be a relative path inside the description's folder");
        if (!paths.insert(font.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(font.path) +
                                           "\" names a resource, an asset or another listed object already");
        fontPaths.insert(font.path);
        out.push_back(std::move(font));
    }
    for (const DescribedFont& font : out)
        for (const std::string& fallback : font.fallbacks)
            if (fontPaths.count(fallback) == 0 || fallback == font.path)
            {
                error = font.where + ".fallbacks: \"" + PrintableDescriptionText(fallback) +
                        "\" is not the path of another described font";
                return false;
            }
    return true;
}
