/*
 * Turns the parsed "splash" value into a DescribedSplash, checking the members on the way and
 * stopping at the first fault with a message that names the member. ReadDescribedSplash is the one
 * function visible outside: it refuses unknown keys, resets the result to its defaults and then
 * runs the small readers as one chain. A top-level reader succeeds and leaves its output alone
 * when its member is absent, so the struct's defaults stand for whatever is not given. Logos and
 * backgrounds are matched by path against the sprites and textures passed in, so those lists must
 * be filled before the call.
 */
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// The description's "splash" read and checked (no engine object is made here: the fuzz target of
// the description reader links this file alone).

namespace
{
// A member name of the description as a message shows it (a name may hold any byte, NUL too).
std::string KeyShown(const rapidjson::Value& name)
{
    // Built from pointer and length, so a NUL inside the name does not cut the shown text short.
    return PrintableDescriptionText(std::string_view(name.GetString(), name.GetStringLength()));
}

std::string At(const char* member)
{
    return std::string("splash.") + member;
}

bool ReadBool(const rapidjson::Value& value, const char* member, bool& out, std::string& error)
{
    // An absent member is no error: `out` keeps what the caller put there. The test also has to
    // precede value[member], since RapidJSON asserts on a missing name.
    if (!value.HasMember(member))
        return true;
    // Strict about the kind: 0, 1 or "true" in quotes is refused.
    if (!value[member].IsBool())
    {
        error = At(member) + ": must be true or false";
        return false;
    }
    out = value[member].GetBool();
    return true;
}

// A finite number from low to high.
bool ReadFloat(const rapidjson::Value& value, const char* member, float low, float high, float& out,
               std::string& error)
{
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& v = value[member];
    // IsNumber comes first because GetDouble is valid only on a number. The finite test is needed
    // for NaN, which would slip past both comparisons. Both ends of the range are accepted.
    if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || v.GetDouble() < low || v.GetDouble() > high)
    {
        // std::to_string writes six decimals, so a zoom limit reads "from 0.000000 to 100.000000".
        error = At(member) + ": must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = float(v.GetDouble());
    return true;
}

// One of the names, stored as its position in the list.
bool ReadChoice(const rapidjson::Value& value, const char* member, std::initializer_list<const char*> names,
                int32_t& out, std::string& error)
{
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& v = value[member];
    // The position is the stored value, so the order of the caller's list matters. With
    // {"darkOnLight", "lightOnDark"}, the text "lightOnDark" fails at 0, matches at 1 and stores
    // 1.
    int32_t index = 0;
    std::string listed;
    for (const char* name : names)
    {
        if (v.IsString() && std::strcmp(v.GetString(), name) == 0)
        {
            out = index;
            return true;
        }
        // The list for the message grows during the search and is complete only when nothing
        // matched, e.g. "logoBelow", "allSequential".
        listed += (listed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        ++index;
    }
    error = At(member) + ": must be one of " + listed;
    return false;
}

bool ReadColor(const rapidjson::Value& value, const char* member, std::array<float, 4>& out,
               std::string& error)
{
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& v = value[member];
    if (!v.IsArray() || v.Size() != 4)
    {
        error = At(member) + ": must be four numbers from 0 to 1 (r, g, b, a)";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        // Written as a negated "inside" test so that NaN, which fails each comparison, is refused
        // without a separate finite test.
        if (!v[i].IsNumber() || !(v[i].GetDouble() >= 0.0 && v[i].GetDouble() <= 1.0))
        {
            error = At(member) + ": must be four numbers from 0 to 1 (r, g, b, a)";
            return false;
        }
        // Channels are stored as they pass: [0.5, 0.5, 2, 1] fails at the third with the first two
        // already written, so `out` means nothing after a false return.
        out[i] = float(v[i].GetDouble());
    }
    return true;
}

// [x, y, width, height] inside the unit square, with a width and a height above 0.
bool ReadUvs(const rapidjson::Value& value, const char* member, std::array<float, 4>& out, std::string& error)
{
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& v = value[member];
    const std::string message =
        At(member) + ": must be [x, y, width, height] inside 0 .. 1 with a width and a height above 0";
    if (!v.IsArray() || v.Size() != 4)
    {
        error = message;
        return false;
    }
    // Held apart as doubles until the whole rectangle has passed, so a refused one leaves `out`
    // unchanged.
    std::array<double, 4> uv{};
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!v[i].IsNumber() || !std::isfinite(v[i].GetDouble()))
        {
            error = message;
            return false;
        }
        uv[i] = v[i].GetDouble();
    }
    // The far edges are tested as sums: [0.5, 0, 0.5, 1] ends at exactly 1 and passes, while
    // [0.75, 0, 0.5, 1] ends at 1.25 and fails.
    if (!(uv[0] >= 0.0 && uv[1] >= 0.0 && uv[2] > 0.0 && uv[3] > 0.0 && uv[0] + uv[2] <= 1.0 &&
          uv[1] + uv[3] <= 1.0))
    {
        error = message;
        return false;
    }
    for (size_t i = 0; i < 4; ++i)
        out[i] = float(uv[i]);
    return true;
}

// A described 2D texture's path.
bool ReadBackground(const rapidjson::Value& value, const char* member,
                    const std::vector<DescribedTexture>& textures, std::string& out, std::string& error)
{
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& v = value[member];
    // An empty path is refused because DescribedSplash uses the empty string for "no image";
    // leaving the key out is the way to ask for none.
    if (!v.IsString() || v.GetStringLength() == 0)
    {
        error = At(member) + ": must be the path of a described texture";
        return false;
    }
    for (const DescribedTexture& texture : textures)
    {
        if (texture.path != v.GetString())
            continue;
        // The first texture with this path settles the result: one of another kind ends the search
        // with its own message instead of counting as not found.
        if (texture.kind != DescribedTextureKind::k2D)
        {
            error = At(member) + ": the texture '" + PrintableDescriptionText(texture.path) +
                    "' is not a 2D texture";
            return false;
        }
        out = texture.path;
        return true;
    }
    error = At(member) + ": no texture '" + KeyShown(v) + "' is described";
    return false;
}

// One entry of "logos". `where` is the entry's full label, such as "splash.logos[2]", and it
// starts each message, so the user can tell which entry is meant.
bool ReadLogo(const rapidjson::Value& v, const std::string& where,
              const std::vector<DescribedSprite>& sprites, DescribedSplashLogo& out, std::string& error)
{
    if (!v.IsObject())
    {
        error = where + ": must be an object with a \"sprite\" and a \"duration\"";
        return false;
    }
    // Without this pass a misspelt "duration" would go unnoticed and the logo would silently take
    // the default time.
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
    {
        if (std::strcmp(it->name.GetString(), "sprite") != 0 &&
            std::strcmp(it->name.GetString(), "duration") != 0)
        {
            error = where + ": has an unknown key \"" + KeyShown(it->name) + "\"";
            return false;
        }
    }
    // The sprite is required, unlike the keys of the splash itself, which may all be left out.
    if (!v.HasMember("sprite") || !v["sprite"].IsString() || v["sprite"].GetStringLength() == 0)
    {
        error = where + ".sprite: must be the path of a described sprite";
        return false;
    }
    out.sprite = v["sprite"].GetString();
    bool described = false;
    for (const DescribedSprite& sprite : sprites)
        described = described || sprite.path == out.sprite;
    if (!described)
    {
        error = where + ".sprite: no sprite '" + PrintableDescriptionText(out.sprite) + "' is described";
        return false;
    }
    // Without a duration the entry keeps the 2 seconds of DescribedSplashLogo. Both 0 and 600 are
    // accepted.
    if (v.HasMember("duration"))
    {
        const rapidjson::Value& d = v["duration"];
        if (!d.IsNumber() || !std::isfinite(d.GetDouble()) || d.GetDouble() < 0.0 ||
            d.GetDouble() > kDescriptionMaxSplashLogoSeconds)
        {
            error = where + ".duration: must be a number of seconds from 0 to " +
                    std::to_string(int(kDescriptionMaxSplashLogoSeconds));
            return false;
        }
        out.duration = float(d.GetDouble());
    }
    return true;
}

bool ReadLogos(const rapidjson::Value& value, const std::vector<DescribedSprite>& sprites,
               std::vector<DescribedSplashLogo>& out, std::string& error)
{
    if (!value.HasMember("logos"))
        return true;
    const rapidjson::Value& v = value["logos"];
    // The kind is tested before Size, which is valid only on an array. 64 logos pass, 65 do not,
    // and an empty list is fine.
    if (!v.IsArray() || v.Size() > kDescriptionMaxSplashLogos)
    {
        error = At("logos") + ": must be a list of at most " + std::to_string(kDescriptionMaxSplashLogos) +
                " logos";
        return false;
    }
    // Creates entries that already hold their defaults; each is then filled at the same index,
    // which keeps the order of the description.
    out.resize(v.Size());
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
    {
        if (!ReadLogo(v[i], At("logos") + "[" + std::to_string(i) + "]", sprites, out[i], error))
            return false;
    }
    return true;
}

} // namespace

// A value that is no object or has an unknown key leaves `out` untouched. A fault found later
// leaves it partly filled, so a caller must not use it after false.
bool ReadDescribedSplash(const rapidjson::Value& value, const std::vector<DescribedTexture>& textures,
                         const std::vector<DescribedSprite>& sprites, DescribedSplash& out,
                         std::string& error)
{
    if (!value.IsObject())
    {
        error = "splash: must be an object";
        return false;
    }
    // Has to name every key read below: one missing here would be refused as unknown before its
    // reader ran.
    static const char* const kKeys[] = {"show",
                                        "showLogo",
                                        "backgroundColor",
                                        "overlayOpacity",
                                        "animation",
                                        "logoStyle",
                                        "backgroundZoom",
                                        "logoZoom",
                                        "drawMode",
                                        "logos",
                                        "backgroundLandscape",
                                        "backgroundLandscapeUvs",
                                        "backgroundPortrait",
                                        "backgroundPortraitUvs"};
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        bool known = false;
        for (const char* key : kKeys)
            known = known || std::strcmp(it->name.GetString(), key) == 0;
        if (!known)
        {
            error = "splash: has an unknown key \"" + KeyShown(it->name) + "\"";
            return false;
        }
    }
    // The readers skip absent members, so without this reset values from an earlier use of `out`
    // would survive.
    out = DescribedSplash();
    // Set for an empty object too: "splash": {} turns the splash on with all its defaults.
    out.given = true;
    constexpr float kMaxZoom = 100.0f;
    // ReadChoice writes an int32_t, so the enum passes through a local. It starts from the
    // default, which is what remains when "drawMode" is absent.
    int32_t drawMode = int32_t(out.drawMode);
    // The && chain stops at the first reader that fails, so a later one cannot overwrite its
    // message.
    const bool read =
        ReadBool(value, "show", out.show, error) && ReadBool(value, "showLogo", out.showLogo, error) &&
        ReadColor(value, "backgroundColor", out.backgroundColor, error) &&
        ReadFloat(value, "overlayOpacity", 0.0f, 1.0f, out.overlayOpacity, error) &&
        ReadChoice(value, "animation", {"static", "dolly", "custom"}, out.animation, error) &&
        ReadChoice(value, "logoStyle", {"darkOnLight", "lightOnDark"}, out.logoStyle, error) &&
        ReadFloat(value, "backgroundZoom", 0.0f, kMaxZoom, out.backgroundZoom, error) &&
        ReadFloat(value, "logoZoom", 0.0f, kMaxZoom, out.logoZoom, error) &&
        ReadChoice(value, "drawMode", {"logoBelow", "allSequential"}, drawMode, error) &&
        ReadLogos(value, sprites, out.logos, error) &&
        ReadBackground(value, "backgroundLandscape", textures, out.backgroundLandscape, error) &&
        ReadUvs(value, "backgroundLandscapeUvs", out.backgroundLandscapeUvs, error) &&
        ReadBackground(value, "backgroundPortrait", textures, out.backgroundPortrait, error) &&
        ReadUvs(value, "backgroundPortraitUvs", out.backgroundPortraitUvs, error);
    // The cast relies on the two names in the list above standing in the order of the enum:
    // "logoBelow" 0, "allSequential" 1.
    out.drawMode = DescribedSplashDrawMode(drawMode);
    return read;
}
