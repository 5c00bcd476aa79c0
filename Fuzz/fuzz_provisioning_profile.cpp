// The provisioning profile's reading on arbitrary bytes: the install mode is one of the four a profile
// can give, and the property-list reader refuses or accepts without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "PlatformDependent/iPhonePlayer/Information/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const InstallMode mode = InstallModeFromProfile(text);
    if (mode != InstallMode::kStore && mode != InstallMode::kDevelopment && mode != InstallMode::kAdHoc &&
        mode != InstallMode::kEnterprise)
        std::abort();
    PropertyListValue root;
    std::string error;
    ParsePropertyList(text, root, error);
    return 0;
}
