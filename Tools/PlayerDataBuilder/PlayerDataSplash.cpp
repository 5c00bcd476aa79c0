#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// The description's "splash" read and checked (no engine object is made here: the fuzz target of
// the description reader links this file alone).

namespace
{
std::string At(const char* member)
{
    return std::string("splash.") + member;
}

bool ReadBool(const rapidjson::Value& value, const char* member, bool& out, std::string& error)
{
    if (!value.HasMember(member))
        return true;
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
    if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || v.GetDouble() < low || v.GetDouble() > high)
    {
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
    int32_t index = 0;
    std::string listed;
    for (const char* name : names)
    {
        if (v.IsString() && std::strcmp(v.GetString(), name) == 0)
        {
            out = index;
            return true;
        }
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
        if (!v[i].IsNumber() || !(v[i].GetDouble() >= 0.0 && v[i].GetDouble() <= 1.0))
        {
            error = At(member) + ": must be four numbers from 0 to 1 (r, g, b, a)";
            return false;
        }
        out[i] = float(v[i].GetDouble());
    }
    return true;
}

} // namespace

bool ReadDescribedSplash(const rapidjson::Value& value, DescribedSplash& out, std::string& error)
{
    if (!value.IsObject())
    {
        error = "splash: must be an object";
        return false;
    }
    static const char* const kKeys[] = {"show",      "showLogo",  "backgroundColor", "overlayOpacity",
                                        "animation", "logoStyle", "backgroundZoom",  "logoZoom"};
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        bool known = false;
        for (const char* key : kKeys)
            known = known || std::strcmp(it->name.GetString(), key) == 0;
        if (!known)
        {
            error = "splash: has an unknown key \"" + std::string(it->name.GetString()) + "\"";
            return false;
        }
    }
    out = DescribedSplash();
    out.given = true;
    constexpr float kMaxZoom = 100.0f;
    return ReadBool(value, "show", out.show, error) && ReadBool(value, "showLogo", out.showLogo, error) &&
           ReadColor(value, "backgroundColor", out.backgroundColor, error) &&
           ReadFloat(value, "overlayOpacity", 0.0f, 1.0f, out.overlayOpacity, error) &&
           ReadChoice(value, "animation", {"static", "dolly", "custom"}, out.animation, error) &&
           ReadChoice(value, "logoStyle", {"darkOnLight", "lightOnDark"}, out.logoStyle, error) &&
           ReadFloat(value, "backgroundZoom", 0.0f, kMaxZoom, out.backgroundZoom, error) &&
           ReadFloat(value, "logoZoom", 0.0f, kMaxZoom, out.logoZoom, error);
}
