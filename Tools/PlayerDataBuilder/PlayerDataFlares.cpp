// The description's flares read and checked (making them is PlayerDataFlareAssets.cpp), apart so
// that the description reader links without the engine's camera area.
#include "Tools/PlayerDataBuilder/PlayerDataFlares.h"

#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Parses the "flares" array into DescribedFlare values and stops at the first bad entry.
// ReadDescribedFlares gives each entry its own EntryReader, which carries the entry's place and
// the shared error string; ReadFlare takes the entry's fields and hands its elements to
// ReadElement through ReadList. Path shape and uniqueness are checked last, once the entry is
// read, against the paths of the earlier ones. Entries accepted before a failure stay in out.
constexpr float kMaxMagnitude = 1e9f;

// Leaves out untouched when the member is absent, so the caller's starting value is the default. A
// number written as 3.0 is refused, since rapidjson stores it as a double and IsInt64 is then
// false.
bool WholeNumber(EntryReader& reader, const char* member, int64_t low, int64_t high, int64_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsInt64() || entry[member].GetInt64() < low || entry[member].GetInt64() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = entry[member].GetInt64();
    return true;
}

bool ReadElement(EntryReader& reader, DescribedFlareElement& element)
{
    // Read into 64 bits and narrowed after the range check; starting from the element's own index
    // keeps its default when the member is absent.
    int64_t image = element.imageIndex;
    if (!reader.Keys({"m_ImageIndex", "m_Position", "m_Size", "m_Color", "m_UseLightColor", "m_Rotate",
                      "m_Zoom", "m_Fade"}) ||
        !WholeNumber(reader, "m_ImageIndex", 0, 65535, image) ||
        !reader.Number("m_Position", element.position, -kMaxMagnitude, kMaxMagnitude) ||
        !reader.Number("m_Size", element.size, -kMaxMagnitude, kMaxMagnitude) ||
        !reader.Numbers<4>("m_Color", element.color, -kMaxMagnitude, kMaxMagnitude) ||
        !reader.Bool("m_UseLightColor", element.useLightColor) || !reader.Bool("m_Rotate", element.rotate) ||
        !reader.Bool("m_Zoom", element.zoom) || !reader.Bool("m_Fade", element.fade))
        return false;
    element.imageIndex = uint32_t(image);
    return true;
}

bool ReadFlare(EntryReader& reader, const std::set<std::string>& textures, DescribedFlare& flare)
{
    int64_t layout = 0;
    if (!reader.Keys({"path", "name", "m_FlareTexture", "m_TextureLayout", "m_UseFog", "m_Elements"}) ||
        !reader.Text("path", flare.path, true) || !reader.Text("m_FlareTexture", flare.texturePath, false) ||
        !WholeNumber(reader, "m_TextureLayout", 0, kDescriptionMaxFlareLayout, layout) ||
        !reader.Bool("m_UseFog", flare.useFog))
        return false;
    flare.textureLayout = int32_t(layout);
    // The default name is the path's last part, set before "name" is read so that a given one
    // replaces it: "flares/sun" gives "sun". Without a slash rfind returns npos, and npos + 1 is
    // 0, so the whole path is used.
    flare.name = flare.path.substr(flare.path.rfind('/') + 1);
    if (!reader.Text("name", flare.name, false))
        return false;
    if (!flare.texturePath.empty() && textures.count(flare.texturePath) == 0)
        return reader.Fail("m_FlareTexture", "\"" + PrintableDescriptionText(flare.texturePath) +
                                                 "\" is not the path of a described texture");
    // Presence is kept apart from content, since an empty list and an absent one make different
    // flares.
    flare.hasElements = reader.Entry().HasMember("m_Elements");
    return ReadList(reader, "m_Elements", kDescriptionMaxFlareElements, flare.elements, &ReadElement);
}
} // namespace

bool ReadDescribedFlares(const rapidjson::Value& flares, const std::vector<std::string>& usedPaths,
                         const std::vector<std::string>& texturePaths, std::vector<DescribedFlare>& out,
                         std::string& error)
{
    if (!flares.IsArray() || flares.Size() > kDescriptionMaxFlares)
    {
        error = "flares: must be an array of at most " + std::to_string(kDescriptionMaxFlares) + " flares";
        return false;
    }
    // Seeded with the paths already taken, then grown by each flare, so one insert finds both
    // kinds of clash.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    const std::set<std::string> textures(texturePaths.begin(), texturePaths.end());
    for (rapidjson::SizeType i = 0; i < flares.Size(); ++i)
    {
        EntryReader reader(flares[i], "flares[" + std::to_string(i) + "]", error);
        DescribedFlare flare;
        flare.where = reader.Where();
        if (!ReadFlare(reader, textures, flare))
            return false;
        if (!IsContainedRelativePath(flare.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(flare.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(flare.path) +
                                           "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(flare));
    }
    return true;
}
