/*
 * Reads and writes preferences directly in the standard user defaults, passing each caller's key
 * through the "@" replacement first. The setters build a replaced string for the store, while the
 * getters, the presence check and the single delete use WithStoreKey, which copies only if there
 * is something to replace. A getter fetches the value together with its stored kind and falls back
 * to the caller's default when the lookup fails or the kind does not fit.
 */
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"

#include <string_view>

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"

namespace
{
std::string StoreKey(const core::string& key)
{
    return PlayerPrefsStoreKey(key.data(), key.size());
}

// Calls use with the store's key: the key's own bytes when it has no "@" (no copy), else the
// replaced copy.
template <class Use>
auto WithStoreKey(const core::string& key, Use use)
{
    const std::string_view view(key.data(), key.size());
    if (view.find('@') == std::string_view::npos)
        return use(view);
    const std::string replaced = StoreKey(key);
    // The view points into a local string, so use must finish with it before returning and must
    // not hand back anything that refers to it.
    return use(std::string_view(replaced));
}
} // namespace

std::string PlayerPrefsStoreKey(const char* key, size_t length)
{
    std::string result(key, length);
    for (char& c : result)
        if (c == '@')
            c = '_';
    return result;
}

bool PlayerPrefsSetInt(const core::string& key, int32_t value)
{
    // The 64-bit code is one of the integer kinds PlayerPrefsGetInt accepts, so the value is found
    // again.
    GetStandardUserDefaults().Set(StoreKey(key),
                                  UserDefaultsValue::Integer(value, UserDefaultsType::kLongLong));
    return true;
}

bool PlayerPrefsSetFloat(const core::string& key, float value)
{
    GetStandardUserDefaults().Set(StoreKey(key), UserDefaultsValue::Float(value));
    return true;
}

bool PlayerPrefsSetString(const core::string& key, const core::string& value)
{
    // Built from pointer and size, so a zero byte inside the text does not end it.
    GetStandardUserDefaults().Set(StoreKey(key),
                                  UserDefaultsValue::String(std::string(value.data(), value.size())));
    return true;
}

int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue)
{
    // Has no value until a lookup succeeds; the || below tests it only after GetNumber has
    // returned true.
    UserDefaultsType type;
    int64_t integer = 0;
    double real = 0.0;
    if (!WithStoreKey(key, [&](std::string_view k)
                      { return GetStandardUserDefaults().GetNumber(k, type, integer, real); }) ||
        !IsUserDefaultsIntegerType(type))
        return defaultValue;
    // The unsigned steps keep the low 32 bits: 4294967303 gives 7 and 4294967295 gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(integer)));
}

float PlayerPrefsGetFloat(const core::string& key, float defaultValue)
{
    UserDefaultsType type;
    int64_t integer = 0;
    double real = 0.0;
    if (!WithStoreKey(key, [&](std::string_view k)
                      { return GetStandardUserDefaults().GetNumber(k, type, integer, real); }) ||
        (type != UserDefaultsType::kFloat && type != UserDefaultsType::kDouble))
        return defaultValue;
    // A stored double is narrowed here and may lose precision.
    return static_cast<float>(real);
}

core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue)
{
    UserDefaultsValue value;
    if (!WithStoreKey(key, [&](std::string_view k) { return GetStandardUserDefaults().Get(k, value); }) ||
        value.type != UserDefaultsType::kString)
        return defaultValue;
    return core::string(value.text.data(), value.text.size());
}

bool PlayerPrefsHasKey(const core::string& key)
{
    return WithStoreKey(key, [](std::string_view k) { return GetStandardUserDefaults().HasKey(k); });
}

void PlayerPrefsDeleteKey(const core::string& key)
{
    WithStoreKey(key, [](std::string_view k) { GetStandardUserDefaults().Remove(k); });
}

void PlayerPrefsDeleteAll()
{
    UserDefaults& store = GetStandardUserDefaults();
    // These are the store's own keys, so they are removed as they stand, without the "@"
    // replacement.
    for (const std::string& key : store.Keys())
        store.Remove(key);
}

bool PlayerPrefsSynchronize()
{
    return GetStandardUserDefaults().Synchronize();
}
