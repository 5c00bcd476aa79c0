#pragma once
// The boot options of a file system served over HTTP, declared at static initialisation in this
// order so that a "boot.config" may carry them: "http-filesystem-enable" (a yes/no value, false),
// "http-filesystem-prefix", "http-filesystem-apikey" and "http-filesystem-pubkey" (texts, empty). No
// HTTP file system is built here, so nothing acts on them: reading one gives the value the boot
// configuration holds (a yes/no value that does not convert warns and reads false, as the other
// boolean boot options do).
//
// Threads: read-only once the engine runs, like the boot configuration.

#include <cstddef>

#include "Runtime/Utilities/BootValues.h"

inline constexpr const char* kHttpFileSystemEnableOption = "http-filesystem-enable";
inline constexpr const char* kHttpFileSystemPrefixOption = "http-filesystem-prefix";
inline constexpr const char* kHttpFileSystemApiKeyOption = "http-filesystem-apikey";
inline constexpr const char* kHttpFileSystemPubKeyOption = "http-filesystem-pubkey";

// A text option: the key's value at the position, else the default.
class BootConfigTextOption
{
public:
    BootConfigTextOption(BootConfigData& data, const char* key, const char* defaultValue)
        : m_Data(data), m_Key(key), m_Default(defaultValue)
    {
    }
    const char* Get(size_t index = 0) const;
    const char* GetKey() const { return m_Key; }

private:
    BootConfigData& m_Data;
    const char* m_Key;
    const char* m_Default;
};

struct HttpFileSystemOptions
{
    BootConfigBoolOption enable;
    BootConfigTextOption prefix;
    BootConfigTextOption apiKey;
    BootConfigTextOption pubKey;
};
const HttpFileSystemOptions& GetHttpFileSystemOptions();
