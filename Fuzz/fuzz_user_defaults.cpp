// The preferences store's reader on arbitrary bytes: it refuses or accepts without crashing, and a store
// it accepts is written back to bytes it reads as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, UserDefaultsValue> values;
    std::string error;
    if (!UserDefaults::Parse(reinterpret_cast<const char*>(data), size, values, error))
        return 0;
    UserDefaults store;
    for (const auto& [key, value] : values)
        store.Set(key, value);
    const std::string written = store.Serialize();
    std::map<std::string, UserDefaultsValue> again;
    if (!UserDefaults::Parse(written.data(), written.size(), again, error) || again.size() != values.size())
        std::abort();
    for (const auto& [key, value] : values)
    {
        const auto found = again.find(key);
        if (found == again.end() || !(found->second == value))
            std::abort();
    }
    return 0;
}
