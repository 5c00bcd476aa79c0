// The description's fonts read and checked (making them is PlayerDataFontAssets.cpp), apart so that
// the description reader links without the text-rendering module.
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"

#include <set>
#include <string_view>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Parses two arrays of the description, "fonts" and "sdfFonts", into plain structs, stopping at
// the first error. Both public readers work alike: an EntryReader per entry collects the fields,
// path checks follow, and a final pass over out checks the names of other fonts, which may stand
// later in the array. WholeNumber, shared by both, leaves its output alone when a member is
// absent, so the structs' initial values act as defaults. The final passes walk all of out against
// this call's paths, so out should be empty on entry.
bool WholeNumber(EntryReader& reader, const char* member, int64_t low, int64_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    // The type test comes before GetInt64, which rapidjson allows only on a value of that type.
    // Each range passed in fits in 32 bits, which the cast below depends on.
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
    // The name must be set before Text can replace it. "fonts/title" gives "title"; with no slash,
    // npos + 1 wraps to 0 and the whole path is the name.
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
        // Kept with the font because later errors, in the last pass and when the objects are made,
        // have no reader to tell the place.
        font.where = reader.Where();
        if (!ReadFont(reader, font))
            return false;
        if (!IsContainedRelativePath(font.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        // The file is later joined to a folder with "/", so it follows the same rule as the path.
        if (!IsContainedRelativePath(font.file, false))
            return reader.Fail("file", "must be a relative path inside the description's folder");
        // usedPaths and earlier fonts share one set, while fontPaths holds fonts alone, so a
        // fallback cannot name some other kind of asset.
        if (!paths.insert(font.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(font.path) +
                                           "\" names a resource, an asset or another listed object already");
        fontPaths.insert(font.path);
        out.push_back(std::move(font));
    }
    // Runs after all entries are read so that a fallback may name a later font. A font naming
    // itself is refused, while two fonts may name each other.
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

namespace
{
bool ReadRanges(EntryReader& reader, DescribedSdfFont& font)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("ranges"))
        return true;
    const rapidjson::Value& ranges = entry["ranges"];
    if (!ranges.IsArray() || ranges.Size() > kDescriptionMaxSdfFontCodes)
        return reader.Fail("ranges", "must be an array of at most " +
                                         std::to_string(kDescriptionMaxSdfFontCodes) +
                                         " [first, last] pairs");
    size_t codes = 0;
    for (rapidjson::SizeType i = 0; i < ranges.Size(); ++i)
    {
        const rapidjson::Value& pair = ranges[i];
        // The order matters: each test makes the next rapidjson call valid, array before Size, two
        // items before indexing, int before GetInt.
        if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsInt() || !pair[1].IsInt() ||
            pair[0].GetInt() < 1 || pair[1].GetInt() < pair[0].GetInt() || pair[1].GetInt() > 0x10FFFF)
            return reader.Fail("ranges",
                               "[" + std::to_string(i) +
                                   "] must be [first, last] code points, 1 <= first <= last <= 1114111");
        // Both ends count: [32, 126] adds 126 - 32 + 1 = 95. A code in two overlapping ranges is
        // counted twice.
        codes += size_t(pair[1].GetInt() - pair[0].GetInt()) + 1;
        if (codes > kDescriptionMaxSdfFontCodes)
            return reader.Fail("ranges",
                               "hold more than " + std::to_string(kDescriptionMaxSdfFontCodes) + " codes");
        font.ranges.emplace_back(pair[0].GetInt(), pair[1].GetInt());
    }
    return true;
}

// Turns an object such as {"700": "fonts/bold"} into (700, "fonts/bold") pairs; whether the path
// names a described font is checked later, in ReadDescribedSdfFonts.
bool ReadWeights(EntryReader& reader, DescribedSdfFont& font)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("weights"))
        return true;
    const rapidjson::Value& weights = entry["weights"];
    if (!weights.IsObject())
        return reader.Fail("weights", "must be an object of weights (\"700\") to SDF font paths");
    for (auto member = weights.MemberBegin(); member != weights.MemberEnd(); ++member)
    {
        // Built with the length, so that a zero character inside the key is seen and refused by
        // the digit test.
        const std::string_view key(member->name.GetString(), member->name.GetStringLength());
        int32_t weight = -1;
        // At most three digits reach stoi, so it can neither throw nor overflow; any other key
        // leaves weight at -1, which the next test refuses.
        if (!key.empty() && key.size() <= 3 && key.find_first_not_of("0123456789") == std::string_view::npos)
            weight = std::stoi(std::string(key));
        // "700" passes, "750" fails as 750 % 100 is 50, and "1000" has four digits and stays at
        // -1.
        if (weight < 0 || weight > 900 || weight % 100 != 0 || !member->value.IsString() ||
            member->value.GetStringLength() == 0)
            return reader.Fail("weights",
                               "\"" + PrintableDescriptionText(std::string(key.substr(0, 16))) +
                                   "\" must be a weight 0 to 900 in hundreds naming an SDF font's path");
        font.weights.emplace_back(weight, member->value.GetString());
    }
    return true;
}

bool ReadSdfFont(EntryReader& reader, DescribedSdfFont& font)
{
    return reader.Keys({"path", "family", "style", "pointSize", "spread", "ranges", "charactersFrom",
                        "fallbacks", "weights"}) &&
           reader.Text("path", font.path, true) && reader.Text("family", font.family, true) &&
           reader.Text("style", font.style, false) &&
           WholeNumber(reader, "pointSize", 8, 256, font.pointSize) &&
           WholeNumber(reader, "spread", 1, 32, font.spread) && ReadRanges(reader, font) &&
           reader.Texts("charactersFrom", font.charactersFrom, kDescriptionMaxSdfFontSources) &&
           reader.Texts("fallbacks", font.fallbacks, kDescriptionMaxFontFallbacks) &&
           ReadWeights(reader, font);
}
} // namespace

bool ReadDescribedSdfFonts(const rapidjson::Value& fonts, const std::vector<std::string>& usedPaths,
                           std::vector<DescribedSdfFont>& out, std::string& error)
{
    if (!fonts.IsArray() || fonts.Size() > kDescriptionMaxSdfFonts)
    {
        error = "sdfFonts: must be an array of at most " + std::to_string(kDescriptionMaxSdfFonts) + " fonts";
        return false;
    }
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    std::set<std::string> fontPaths;
    for (rapidjson::SizeType i = 0; i < fonts.Size(); ++i)
    {
        EntryReader reader(fonts[i], "sdfFonts[" + std::to_string(i) + "]", error);
        DescribedSdfFont font;
        font.where = reader.Where();
        if (!ReadSdfFont(reader, font))
            return false;
        if (!IsContainedRelativePath(font.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        for (const std::string& file : font.charactersFrom)
            if (!IsContainedRelativePath(file, false))
                return reader.Fail("charactersFrom",
                                   "\"" + PrintableDescriptionText(file) +
                                       "\" must be a relative path inside the description's folder");
        // One SDF font takes three paths: its own, the atlas's and the material's. All are
        // reserved, so a later font cannot take the path of an earlier one's atlas.
        for (const std::string& taken :
             {font.path, font.path + kSdfFontAtlasSuffix, font.path + kSdfFontMaterialSuffix})
            if (!paths.insert(taken).second)
                return reader.Fail("path",
                                   "\"" + PrintableDescriptionText(taken) +
                                       "\" names a resource, an asset or another listed object already");
        // Only the font's own path is added, so a fallback or weight cannot name an atlas or a
        // material.
        fontPaths.insert(font.path);
        out.push_back(std::move(font));
    }
    for (const DescribedSdfFont& font : out)
    {
        // Fallbacks and weights follow one rule, so they are gathered into one list: each must
        // name a described SDF font other than this one.
        std::vector<std::string> named = font.fallbacks;
        for (const auto& weight : font.weights)
            named.push_back(weight.second);
        for (const std::string& other : named)
            if (fontPaths.count(other) == 0 || other == font.path)
            {
                error = font.where + ": \"" + PrintableDescriptionText(other) +
                        "\" is not the path of another described SDF font";
                return false;
            }
    }
    return true;
}
