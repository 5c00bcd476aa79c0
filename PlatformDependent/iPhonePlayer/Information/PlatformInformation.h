#pragma once
// PlatformInformation: who the application is and what the device is, as the platform answers it.
// On this host the application bundle is the folder that holds the data folder; its "info.json"
// holds the application's Info keys ("CFBundleIdentifier", "CFBundleShortVersionString",
// "CFBundleVersion", "UILaunchStoryboardName") and an "embedded.mobileprovision" beside it, when
// present, is the provisioning profile the install mode is read from. The device answers come from
// the device profile (DeviceProfile.h) and from Linux: uname, sysinfo(2), the dynamic loader's list
// of loaded objects.
//
// Caching: the install mode is computed once per process (after SetApplicationBundlePath, which
// forgets it); the identifier and the version are kept once known, an empty answer is asked again;
// the operating-system version number and the physical memory are kept when not 0.
//
// The cache is a runtime static: the engine's release walk (its shutdown) frees it with the bundle
// path.
//
// Threads: any. Every cached value is filled under one mutex (the main thread and the analytics
// worker both ask).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class InstallMode : int32_t
{
    kNotComputed = 0,
    kStore = 1,
    kDevelopment = 2,
    kAdHoc = 3,
    kEnterprise = 4,
    kEditor = 5,
};

inline constexpr char kInfoFileName[] = "info.json";
inline constexpr char kProvisioningProfileName[] = "embedded.mobileprovision";
// Larger info.json files are refused (logged) and read as empty.
inline constexpr size_t kMaxInfoFileSize = 1024u * 1024u;

// The bundle folder ("" until set: then there is no info.json and no profile). Forgets the cached
// answers that came from the bundle.
void SetApplicationBundlePath(const std::string& path);
std::string GetApplicationBundlePath();

// The install mode of a profile's bytes: the text from the first "<plist" up to the next "</plist>"
// with "</plist>" appended, read as a property list; no such text, a text that does not read, or one
// above 1 MiB is a store build.
InstallMode InstallModeFromProfile(std::string_view profile);
InstallMode GetInstallMode();
// "store", "dev_release", "adhoc", "enterprise", "editor"; "" for 0 and unknown values.
const char* InstallModeText(InstallMode mode);
// "Apple Store" for a store build, "" otherwise.
std::string GetInstallerName();

std::string GetApplicationIdentifier();
// "CFBundleShortVersionString", else "CFBundleVersion".
std::string GetApplicationVersion();
// The launch storyboard's name; empty when the key is absent.
std::string GetLaunchStoryboardName();

// "%d.%d.%d" read from the text, missing parts 0: major * 10000 + minor * 100 + patch.
int32_t OperatingSystemVersionNumber(std::string_view version);
// The host's version number (from uname's release), cached when not 0.
int32_t GetOperatingSystemVersionNumber();
// "<system name> <version>" (uname).
std::string GetOperatingSystemText();

// True when the device model begins with "iPhone".
bool IsIPhone();

// Physical memory in MiB (sysinfo), cached when not 0; 0 when unknown.
int32_t GetPhysicalMemoryMB();
// The memory rounded up to a power of two, divided by 4.
int32_t GraphicsMemoryEstimateMB(int32_t physicalMemoryMB);
int32_t GetGraphicsMemoryEstimateMB();

// Seconds since the device booted (CLOCK_BOOTTIME).
double GetUptimeSeconds();

// Every object the dynamic loader reports except the executable itself, in loader order.
std::vector<std::string> GetLoadedImageNames();
// The running executable's path ("" when the loader cannot say).
std::string GetExecutablePath();
// True when a loaded object's name contains "ARKit".
bool IsARKitLoaded();
// The name of the local machine architecture (uname's machine), or "UNKNOWN" when none is reported.
std::string GetProcessorArchitectureName();
// Unknown on this platform: always 0.
int32_t GetProcessorFrequency();

// The device answers the application layer gives (and caches): the vendor identifier's UUID text,
// whether its motion manager has a gyroscope, and the name the device's owner gave it. The layer
// installs them when it starts; until then (and for a null entry) the identifier is empty, there is
// no gyroscope and no name.
struct ApplicationLayerDeviceAnswers
{
    const char* (*vendorIdentifier)() = nullptr;
    bool (*gyroscopeAvailable)() = nullptr;
    const char* (*deviceName)() = nullptr;
};
void SetApplicationLayerDeviceAnswers(const ApplicationLayerDeviceAnswers& answers);
std::string GetDeviceUniqueIdentifier();
bool IsGyroscopeAvailable();
// The device's name; false (and the name untouched) when the layer gives none or an empty one.
bool GetPlatformDeviceName(std::string& name);
