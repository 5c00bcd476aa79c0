// The description's render textures: read and checked, then made.
#include "Tools/PlayerDataBuilder/PlayerDataRenderTextures.h"

#include <set>

#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// An absent member is no error and leaves `out` at the default the caller gave it. IsInt64 refuses
// 256.0 and "256" alike. The bounds have to fit in 32 bits, as the value is narrowed after the
// check. The entry must be a JSON object, which rapidjson's HasMember requires.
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
} // namespace

bool ReadDescribedRenderTextures(const rapidjson::Value& textures, const std::vector<std::string>& usedPaths,
                                 std::vector<DescribedRenderTexture>& out, std::string& error)
{
    if (!textures.IsArray() || textures.Size() > kDescriptionMaxRenderTextures)
    {
        error = "renderTextures: must be an array of at most " +
                std::to_string(kDescriptionMaxRenderTextures) + " textures";
        return false;
    }
    // Seeding the set with the used paths lets one insert below detect both a clash with another
    // asset and a repeat within this list.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < textures.Size(); ++i)
    {
        EntryReader reader(textures[i], "renderTextures[" + std::to_string(i) + "]", error);
        DescribedRenderTexture texture;
        texture.where = reader.Where();
        if (!reader.Keys({"path", "name", "width", "height", "cube", "depth"}) ||
            !reader.Text("path", texture.path, true) ||
            !WholeNumber(reader, "width", 1, 4096, texture.width) ||
            !WholeNumber(reader, "height", 1, 4096, texture.height) || !reader.Bool("cube", texture.cube) ||
            !WholeNumber(reader, "depth", 0, 24, texture.depth))
            return false;
        // WholeNumber has only limited the range to 0..24, so a value such as 8 gets this far and
        // is refused here.
        if (texture.depth != 0 && texture.depth != 16 && texture.depth != 24)
            return reader.Fail("depth", "must be 0, 16 or 24");
        // Defaults take part in the comparison: a cube with a width of 512 and no height fails,
        // because the height is still 256.
        if (texture.cube && texture.width != texture.height)
            return reader.Fail("height", "must equal the width for a cube map");
        // Sets the default before the optional "name" is read. "ui/minimap" gives "minimap";
        // without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole path.
        texture.name = texture.path.substr(texture.path.rfind('/') + 1);
        if (!reader.Text("name", texture.name, false))
            return false;
        if (!IsContainedRelativePath(texture.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(texture.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(texture.path) +
                                           "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(texture));
    }
    return true;
}

// Path IDs run on in list order: three textures from 100 get 100, 101 and 102. The counter is a
// copy, so the caller has to move its own past them. If one cannot be made, the earlier ones stay
// made and listed.
bool MakeDescribedRenderTextures(const std::vector<DescribedRenderTexture>& textures,
                                 const MakeFileObject& make, int64_t nextPathID,
                                 std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    for (const DescribedRenderTexture& described : textures)
    {
        const int64_t pathID = nextPathID++;
        auto* texture = static_cast<RenderTexture*>(make(RenderTexture::GetClassRuntimeType(), pathID));
        if (texture == nullptr)
        {
            error = described.where + ": the render texture could not be made";
            return false;
        }
        texture->SetName(described.name.c_str());
        RenderTextureDescriptor desc;
        desc.width = described.width;
        desc.height = described.height;
        desc.dimension = described.cube ? kTexDimCube : kTexDim2D;
        // Anything other than 0 or 16 becomes 24 bits, which relies on the reader having admitted
        // only those three depths.
        desc.depthFormat = described.depth == 0    ? kDepthFormatNone
                           : described.depth == 16 ? kDepthFormat16
                                                   : kDepthFormat24;
        desc.flags = 0;
        texture->SetDescriptor(desc);
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
