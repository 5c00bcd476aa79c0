/*
 * Chooses one device profile from a fixed table and answers model and generation questions from
 * that table. The host's profile is picked from the boot configuration on first use and kept in an
 * atomic pointer until it is set or reset. The pointer refers to static entries, so nothing is
 * freed and returned references stay valid after a change.
 */
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"

#include <atomic>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfig.h"

namespace
{
constexpr DeviceProfile kProfiles[] = {
    {DeviceProfileKind::kPhone, "phone", 37, "iPhone8", "iPhone10,1", 750, 1334},
    {DeviceProfileKind::kTablet, "tablet", 35, "iPadPro2Gen", "iPad7,1", 2048, 2732},
    {DeviceProfileKind::kInsetPhone, "inset-phone", 39, "iPhoneX", "iPhone10,3", 1125, 2436},
};

std::atomic<const DeviceProfile*> g_HostProfile{nullptr};

const DeviceProfile& ProfileFromBootConfig()
{
    const char* name = BootConfigGetValue(GetBootConfigData(), kDeviceProfileOption, 0);
    // An unset or empty option picks the phone silently; an unknown name picks it too, but with a
    // warning.
    if (name == nullptr || name[0] == '\0')
        return kProfiles[0];
    if (const DeviceProfile* profile = FindDeviceProfile(name))
        return *profile;
    WarningStringMsg("%s: '%s' is not a device profile (phone, tablet, inset-phone); running as the phone",
                     kDeviceProfileOption, name);
    return kProfiles[0];
}
} // namespace

const DeviceProfile& GetDeviceProfile(DeviceProfileKind kind)
{
    for (const DeviceProfile& profile : kProfiles)
        if (profile.kind == kind)
            return profile;
    return kProfiles[0];
}

const DeviceProfile* FindDeviceProfile(const char* settingName)
{
    if (settingName == nullptr)
        return nullptr;
    for (const DeviceProfile& profile : kProfiles)
        if (std::strcmp(profile.settingName, settingName) == 0)
            return &profile;
    return nullptr;
}

const DeviceProfile& GetHostDeviceProfile()
{
    if (const DeviceProfile* profile = g_HostProfile.load(std::memory_order_acquire))
        return *profile;
    const DeviceProfile* chosen = &ProfileFromBootConfig();
    // A failed exchange puts the pointer already stored into expected, which is why that can be
    // returned directly.
    const DeviceProfile* expected = nullptr;
    // A racing first use settles on whichever store came first; both read the same boot value.
    if (!g_HostProfile.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel))
        return *expected;
    return *chosen;
}

void SetHostDeviceProfile(DeviceProfileKind kind)
{
    g_HostProfile.store(&GetDeviceProfile(kind), std::memory_order_release);
}

void ResetHostDeviceProfile()
{
    // Null makes the next GetHostDeviceProfile read the boot configuration again.
    g_HostProfile.store(nullptr, std::memory_order_release);
}

const char* GetDeviceModel()
{
    return GetHostDeviceProfile().model;
}

const char* DeviceGenerationName(int32_t generation)
{
    // 37 gives "iPhone8", while a value outside the table, such as 0, gives "Unknown".
    for (const DeviceProfile& profile : kProfiles)
        if (profile.generation == generation)
            return profile.generationName;
    return "Unknown";
}
