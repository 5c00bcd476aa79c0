#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"

namespace
{
std::string StoreKey(const core::string& key)
{
    return PlayerPrefsStoreKey(key.data(), key.size());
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
    GetStandardUserDefaults().Set(StoreKey(key),
                                  UserDefaultsValue::String(std::string(value.data(), value.size())));
    return true;
}

int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().Get(StoreKey(key), value) || !IsUserDefaultsIntegerType(value.type))
        return defaultValue;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.integer)));
}

float PlayerPrefsGetFloat(const core::string& key, float defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().Get(StoreKey(key), value) ||
        (value.type != UserDefaultsType::kFloat && value.type != UserDefaultsType::kDouble))
        return defaultValue;
    return static_cast<float>(value.real);
}

core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue)
{
    UserDefaultsValue value;
    if (!GetStandardUserDefaults().Get(StoreKey(key), value) || value.type != UserDefaultsType::kString)
        return defaultValue;
    return core::string(value.text.data(), value.text.size());
}

bool PlayerPrefsHasKey(const core::string& key)
{
    return GetStandardUserDefaults().HasKey(StoreKey(key));
}

void PlayerPrefsDeleteKey(const core::string& key)
{
    GetStandardUserDefaults().Remove(StoreKey(key));
}

void PlayerPrefsDeleteAll()
{
    UserDefaults& store = GetStandardUserDefaults();
    for (const std::string& key : store.Keys())
        store.Remove(key);
}

bool PlayerPrefsSynchronize()
{
    return GetStandardUserDefaults().Synchronize();
}
