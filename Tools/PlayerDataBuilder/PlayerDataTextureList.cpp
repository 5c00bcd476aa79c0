/*
 * Turns the JSON "textures" array into DescribedTexture records and then ties them to their image
 * files. ReadDescribedTextures passes each element to ReadEntry, whose small field readers leave a
 * value untouched when its key is absent and write an error with its place when it is malformed;
 * the first error ends the read. A texture with a "gradient" has its pixels painted while it is
 * read and so has no file. LoadDescribedTextureFiles runs on the finished list, before the
 * textures are made, to set and check the file path of those without pixels.
 */
#include "Tools/PlayerDataBuilder/DescriptionText.h"
#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sys/stat.h>

#include "Runtime/Graphics/Cubemap.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/TextureTool/TextureTool.h"

// The description's "textures" read and checked (no engine object is made here).
namespace
{
// Passes the length along, so a text with a zero byte inside reaches the printing function whole.
std::string Shown(const char* text, size_t length)
{
    return PrintableDescriptionText(std::string_view(text, length));
}

std::string At(const std::string& where, const char* member)
{
    return where + "." + member;
}

// An absent key succeeds and leaves `out` as it was, so the caller sets the default beforehand or
// tests for the key itself. Both bounds are allowed values.
bool ReadInt(const rapidjson::Value& entry, const char* member, const std::string& where, int low, int high,
             int& out, std::string& error)
{
    if (!entry.HasMember(member))
        return true;
    const rapidjson::Value& value = entry[member];
    // IsInt is tested first because GetInt is valid only for an integer value. A number written
    // with a fraction is refused, even 2.0, which RapidJSON parses as a double.
    if (!value.IsInt() || value.GetInt() < low || value.GetInt() > high)
    {
        error = At(where, member) + ": must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    out = value.GetInt();
    return true;
}

// Takes JSON true and false but not 0 and 1; an absent key keeps the default already in `out`.
bool ReadBool(const rapidjson::Value& entry, const char* member, const std::string& where, bool& out,
              std::string& error)
{
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsBool())
    {
        error = At(where, member) + ": must be true or false";
        return false;
    }
    out = entry[member].GetBool();
    return true;
}

// Refuses an empty text, so when this succeeds on a field that started empty, an empty field means
// the key was absent. ReadEntry relies on that for "path", "file" and "name".
bool ReadText(const rapidjson::Value& entry, const char* member, const std::string& where, std::string& out,
              std::string& error)
{
    if (!entry.HasMember(member))
        return true;
    const rapidjson::Value& value = entry[member];
    // The length comes from RapidJSON and not from strlen, so memchr can find a zero byte inside
    // the text. Such a byte would cut the path short where it is later passed on as a C string.
    if (!value.IsString() || value.GetStringLength() == 0 || value.GetStringLength() > 1024 ||
        std::memchr(value.GetString(), 0, value.GetStringLength()) != nullptr)
    {
        error = At(where, member) + ": must be a text of 1 to 1024 bytes";
        return false;
    }
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

// The match is exact, case included, and `kind` keeps its value when nothing matches.
bool ReadKind(const std::string& text, DescribedTextureKind& kind)
{
    static const std::pair<const char*, DescribedTextureKind> kKinds[] = {
        {"2D", DescribedTextureKind::k2D},
        {"Cube", DescribedTextureKind::kCube},
        {"2DArray", DescribedTextureKind::k2DArray},
        {"3D", DescribedTextureKind::k3D},
        {"CubeArray", DescribedTextureKind::kCubeArray},
    };
    for (const auto& [name, value] : kKinds)
        if (text == name)
        {
            kind = value;
            return true;
        }
    return false;
}

// A colour of four numbers from 0 to 1.
bool ReadColor(const rapidjson::Value& entry, const char* member, const std::string& where, float* out,
               std::string& error)
{
    // An absent colour is an error here, unlike in the readers above, so a gradient must give all
    // three of its colours.
    const rapidjson::Value* value = entry.HasMember(member) ? &entry[member] : nullptr;
    bool shaped = value != nullptr && value->IsArray() && value->Size() == 4;
    // The loop ends at the first bad channel. Channels before it have already been written to
    // `out`, so the colour must not be used after a failure.
    for (rapidjson::SizeType i = 0; shaped && i < 4; ++i)
    {
        const rapidjson::Value& channel = (*value)[i];
        shaped = channel.IsNumber() && channel.GetDouble() >= 0.0 && channel.GetDouble() <= 1.0;
        if (shaped)
            out[i] = float(channel.GetDouble());
    }
    if (!shaped)
        error = At(where, member) + ": must be [r, g, b, a], each a number from 0 to 1";
    return shaped;
}

// "gradient": the painted cube map's face size and its three colours; nothing else.
bool ReadGradient(const rapidjson::Value& entry, const std::string& where, DescribedCubeGradient& gradient,
                  std::string& error)
{
    static const char* const kKeys[] = {"size", "top", "horizon", "bottom"};
    if (!entry.IsObject())
    {
        error = where + ": must be an object of \"size\", \"top\", \"horizon\" and \"bottom\"";
        return false;
    }
    // Unknown keys are refused so that a misspelled one is reported and not quietly passed over.
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&](const char* key) { return std::strcmp(key, member->name.GetString()) == 0; }))
        {
            error = where + ": has an unknown key \"" +
                    Shown(member->name.GetString(), member->name.GetStringLength()) + "\"";
            return false;
        }
    // ReadInt treats an absent key as success, so a required one has to be tested before it.
    if (!entry.HasMember("size"))
    {
        error = At(where, "size") + ": is required";
        return false;
    }
    return ReadInt(entry, "size", where, kDescriptionCubeGradientMinSize, kDescriptionCubeGradientMaxSize,
                   gradient.size, error) &&
           ReadColor(entry, "top", where, gradient.top, error) &&
           ReadColor(entry, "horizon", where, gradient.horizon, error) &&
           ReadColor(entry, "bottom", where, gradient.bottom, error);
}

// Fills one texture and checks it by itself; whether its path is already taken is checked by the
// caller. On failure the texture may be partly filled and is thrown away.
bool ReadEntry(const rapidjson::Value& entry, const std::string& where, DescribedTexture& texture,
               std::string& error)
{
    static const char* const kKeys[] = {"path",   "name",   "file",       "kind",     "format",
                                        "width",  "height", "slices",     "mips",     "readable",
                                        "filter", "wrap",   "colorSpace", "streamed", "gradient"};
    if (!entry.IsObject())
    {
        error = where + ": must be an object";
        return false;
    }
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&](const char* key) { return std::strcmp(key, member->name.GetString()) == 0; }))
        {
            error = where + ": has an unknown key \"" +
                    Shown(member->name.GetString(), member->name.GetStringLength()) + "\"";
            return false;
        }
    // Used when the entry has no "kind".
    std::string kind = "2D";
    texture.where = where;
    // Numbers that are absent keep the defaults of DescribedTexture. For the format that matters
    // later: LoadImage takes a negative one to mean that none was given, while a given one is at
    // least 1.
    if (!ReadText(entry, "path", where, texture.path, error) ||
        !ReadText(entry, "name", where, texture.name, error) ||
        !ReadText(entry, "file", where, texture.file, error) ||
        !ReadText(entry, "kind", where, kind, error) ||
        !ReadInt(entry, "format", where, 1, 200, texture.format, error) ||
        !ReadInt(entry, "width", where, 1, texturetool::kMaxSide, texture.rawWidth, error) ||
        !ReadInt(entry, "height", where, 1, texturetool::kMaxSide, texture.rawHeight, error) ||
        !ReadInt(entry, "slices", where, 1, 2048, texture.slices, error) ||
        !ReadBool(entry, "mips", where, texture.mips, error) ||
        !ReadBool(entry, "readable", where, texture.readable, error) ||
        !ReadInt(entry, "filter", where, 0, 2, texture.filter, error) ||
        !ReadInt(entry, "wrap", where, 0, 3, texture.wrap, error) ||
        !ReadInt(entry, "colorSpace", where, 0, 1, texture.colorSpace, error) ||
        !ReadBool(entry, "streamed", where, texture.streamed, error))
        return false;
    const bool painted = entry.HasMember("gradient");
    // The comparison refuses both wrong cases. With neither source, the file is empty and !painted
    // is true, so the sides are equal; with both, the two sides are false and equal again. Exactly
    // one source makes them differ.
    if (texture.path.empty() || texture.file.empty() == !painted)
    {
        error = where + ": needs a \"path\" and either a \"file\" or a \"gradient\"";
        return false;
    }
    // The file is checked only for an unpainted texture, as a painted one has an empty file at
    // this point.
    if (!IsContainedRelativePath(texture.path, false) ||
        (!painted && !IsContainedRelativePath(texture.file, false)))
    {
        error = where +
                ": \"path\" and \"file\" must be relative paths of plain components (no \"..\", \".\", "
                "empty component, backslash or leading \"/\")";
        return false;
    }
    if (!ReadKind(kind, texture.kind))
    {
        error = At(where, "kind") + ": must be \"2D\", \"Cube\", \"2DArray\", \"3D\" or \"CubeArray\"";
        return false;
    }
    if (painted)
    {
        // The builder paints RGBA32 faces of the given size: nothing else describes the image.
        for (const char* member : {"format", "width", "height", "slices"})
            if (entry.HasMember(member))
            {
                error = At(where, member) + ": is not given with a \"gradient\"";
                return false;
            }
        // Because the kind defaults to "2D", a gradient entry has to state "kind": "Cube" itself.
        if (texture.kind != DescribedTextureKind::kCube)
        {
            error = At(where, "gradient") + ": paints a cube map only (\"kind\": \"Cube\")";
            return false;
        }
        DescribedCubeGradient gradient;
        if (!ReadGradient(entry["gradient"], At(where, "gradient"), gradient, error))
            return false;
        // These fields describe the painted image the way LoadImage checks it and Make2D wants a
        // cubemap: six faces side by side. A face size of 64 gives 384 x 64 pixels, 98304 bytes at
        // 4 bytes each.
        texture.format = int(kTexFormatRGBA32);
        texture.rawWidth = gradient.size * kCubemapFaceCount;
        texture.rawHeight = gradient.size;
        // ReadGradient has already held the size to the painter's own limits, so the painter does
        // not return its empty result here.
        texture.pixels = MakeCubeGradientPixels(gradient);
    }
    // "sky/day" gives "day"; a path without a '/' is used whole, since npos + 1 wraps to 0.
    if (texture.name.empty())
        texture.name = texture.path.substr(texture.path.rfind('/') + 1);
    return true;
}

} // namespace

// Appends to `out` in the order of the array. After a failure `out` still holds the textures read
// before the bad one.
bool ReadDescribedTextures(const rapidjson::Value& value, const std::vector<std::string>& usedPaths,
                           std::vector<DescribedTexture>& out, std::string& error)
{
    if (!value.IsArray())
    {
        error = "textures: must be an array of textures";
        return false;
    }
    if (value.Size() > kDescriptionMaxTextures)
    {
        error = "textures: holds more than " + std::to_string(kDescriptionMaxTextures) + " textures";
        return false;
    }
    // Starts from the paths taken elsewhere and grows with each texture, so one insert below finds
    // a clash with either.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        DescribedTexture texture;
        if (!ReadEntry(value[i], "textures[" + std::to_string(i) + "]", texture, error))
            return false;
        if (!paths.insert(texture.path).second)
        {
            error = texture.where + ".path: \"" + Shown(texture.path.data(), texture.path.size()) +
                    "\" names a resource, an asset or a texture already";
            return false;
        }
        out.push_back(std::move(texture));
    }
    return true;
}

// Checks that the files exist but does not open them; LoadImage reads them later through
// resolvedFile, so this has to run before the textures are made.
bool LoadDescribedTextureFiles(std::vector<DescribedTexture>& textures, const std::string& folder,
                               std::string& error)
{
    for (DescribedTexture& texture : textures)
    {
        // Textures that were painted, or whose file was resolved before, are left alone, so a
        // second call on the same list does no harm.
        if (!texture.resolvedFile.empty() || !texture.pixels.empty())
            continue;
        // An empty folder becomes "."; joined as it is, it would turn "a.png" into "/a.png", a
        // path from the root.
        texture.resolvedFile = (folder.empty() ? std::string(".") : folder) + "/" + texture.file;
        struct stat info;
        // The order matters: `info` is filled only when stat succeeds. The second test refuses
        // folders and other things that are not regular files.
        if (stat(texture.resolvedFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            error = texture.where + ".file: \"" + Shown(texture.file.data(), texture.file.size()) +
                    "\" is not a regular file beside the description";
            return false;
        }
    }
    return true;
}
