#pragma once
// The checks the shader writer's JSON description readers share: the first failure kept as
// "<where>: <what>", and an object's keys against the allowed ones.

#include <rapidjson/document.h>

#include <cstring>
#include <initializer_list>
#include <string>

// Keeps the first failure in error; always false.
inline bool DescriptionFail(std::string& error, const std::string& where, const std::string& what)
{
    if (error.empty())
        error = where + ": " + what;
    return false;
}

// False (with the failure) unless value is an object whose every key is allowed.
inline bool DescriptionKeys(std::string& error, const rapidjson::Value& object, const std::string& where,
                            std::initializer_list<const char*> allowed)
{
    if (!object.IsObject())
        return DescriptionFail(error, where, "must be an object");
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || std::strcmp(key, it->name.GetString()) == 0;
        if (!known)
            return DescriptionFail(error, where, std::string("unknown key \"") + it->name.GetString() + "\"");
    }
    return true;
}
