#pragma once
// Conversion of boot-configuration values (BootConfig.h) to booleans and
// integers, and the typed start-up options built on them: an option names a
// store, a key and a default; reading it converts the key's value at a position
// when the key is present and returns the default otherwise. A key given
// without value reads as true for a boolean option and as the default for an
// integer one. A value that does not convert logs a warning naming the key and
// its value, and reads as the default.
//
// Threads: the conversions are pure; options read the store, which is read-only
// once the engine runs.

#include <cstddef>

struct BootConfigData;

// Null, empty, "true", "yes", "1", "on" (any ASCII case) give true; "false",
// "no", "0", "off" give false; anything else gives the default.
bool BootValueToBool(const char* text, bool defaultValue);
// The decimal number the text begins with (leading whitespace and a sign
// allowed, trailing text ignored: "12abc" gives 12). Null, no leading number or
// a number outside int give the default.
int BootValueToInt(const char* text, int defaultValue);

class BootConfigBoolOption
{
public:
    BootConfigBoolOption(BootConfigData& data, const char* key, bool defaultValue)
        : m_Data(data), m_Key(key), m_Default(defaultValue)
    {
    }
    bool Get(size_t index = 0) const;
    bool operator()() const { return Get(); }

private:
    BootConfigData& m_Data;
    const char* m_Key;
    bool m_Default;
};

class BootConfigIntOption
{
public:
    BootConfigIntOption(BootConfigData& data, const char* key, int defaultValue)
        : m_Data(data), m_Key(key), m_Default(defaultValue)
    {
    }
    int Get(size_t index = 0) const;
    int operator()() const { return Get(); }

private:
    BootConfigData& m_Data;
    const char* m_Key;
    int m_Default;
};
