// The HTTP file system's boot options (see HttpFileSystemOptions.h).
#include "PlatformDependent/iPhonePlayer/FileSystems/HttpFileSystemOptions.h"

#include "Runtime/Utilities/BootConfig.h"

// The value is looked up at every call, not stored at construction. The default is returned both
// when the key is missing and when the lookup gives null for this index.
const char* BootConfigTextOption::Get(size_t index) const
{
    const char* value = BootConfigHasKey(m_Data, m_Key) ? BootConfigGetValue(m_Data, m_Key, index) : nullptr;
    return value != nullptr ? value : m_Default;
}

namespace
{
// Made at static initialisation, in declaration order.
const HttpFileSystemOptions g_Options{
    BootConfigBoolOption(GetBootConfigData(), kHttpFileSystemEnableOption, false),
    BootConfigTextOption(GetBootConfigData(), kHttpFileSystemPrefixOption, ""),
    BootConfigTextOption(GetBootConfigData(), kHttpFileSystemApiKeyOption, ""),
    BootConfigTextOption(GetBootConfigData(), kHttpFileSystemPubKeyOption, ""),
};
} // namespace

// The options are built during static initialisation, so initialisers in other source files can't
// rely on them being ready.
const HttpFileSystemOptions& GetHttpFileSystemOptions()
{
    return g_Options;
}
