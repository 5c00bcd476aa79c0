/*
 * Answers questions about the running application and its device from files in the bundle folder,
 * Linux calls, the device profile and function pointers installed by the application layer. Until
 * SetApplicationBundlePath gives a folder, the bundle getters can only return empty strings or the
 * store mode. Remembered answers live in one InformationCache and are filled on first request
 * while its mutex is held. That mutex is not recursive, so the file-reading helpers that run under
 * it take no lock, and functions built on other getters leave the locking to them.
 */
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include "PlatformDependent/iPhonePlayer/BoundedFile.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PropertyList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// The cached answers, all under one mutex.
struct InformationCache
{
    std::mutex mutex;
    std::string bundlePath;
    // kNotComputed marks a mode that still has to be worked out, so a computed result must never
    // be stored as that value.
    InstallMode installMode = InstallMode::kNotComputed;
    std::string identifier;
    std::string version;
    // 0 means not known yet, here and in physicalMemoryMB, so a failed system call is tried again
    // on the next request.
    int32_t versionNumber = 0;
    int32_t physicalMemoryMB = 0;
    // Holds function pointers, not their results. A new bundle path leaves them in place, along
    // with the version number and the memory size.
    ApplicationLayerDeviceAnswers layer;
};

// A runtime static: the engine's release walk frees it (and with it the bundle path).
RuntimeStatic<InformationCache> g_Cache(kMemUtility, "Platform", "InformationCache");

InformationCache& Cache()
{
    return *g_Cache;
}

// Reads a regular file of at most limit bytes; false (out empty) when there is none, and when it
// is no regular file, too large or unreadable (those logged).
bool ReadBundleFile(const std::string& path, size_t limit, std::string& out)
{
    std::string error;
    const BoundedFileResult result = ReadBoundedRegularFile(path, limit, out, error);
    if (result == BoundedFileResult::kRead)
        return true;
    // A missing file is an ordinary case, since a bundle may have no profile, so it returns false
    // without a log line.
    if (result != BoundedFileResult::kMissing)
        ErrorStringMsg("'%s' is not read: %s", path.c_str(), error.c_str());
    return false;
}

// One Info key of the bundle's info.json; "" when absent, not a string, or the file does not read.
std::string InfoValue(const std::string& bundle, const char* key)
{
    if (bundle.empty())
        return std::string();
    // Nothing of the file is kept: every call reads and parses it again, under the lock the caller
    // already holds.
    const std::string path = bundle + "/" + kInfoFileName;
    std::string bytes;
    if (!ReadBundleFile(path, kMaxInfoFileSize, bytes))
        return std::string();
    rapidjson::Document document;
    // The iterative parser does not recurse, so deeply nested input cannot exhaust the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
    if (document.HasParseError() || !document.IsObject())
    {
        ErrorStringMsg("'%s' is not a JSON object: its Info keys are not read", path.c_str());
        return std::string();
    }
    // HasMember has to come first, because operator[] asserts when the member is absent.
    if (!document.HasMember(key) || !document[key].IsString())
        return std::string();
    const rapidjson::Value& value = document[key];
    // The explicit length keeps a string that contains a zero character whole.
    return std::string(value.GetString(), value.GetStringLength());
}

// Called by dl_iterate_phdr once per loaded object. Entries without a name are skipped, which on
// glibc includes the main program. Returning 0 continues the walk; any other value would end it.
int ImageCallback(struct dl_phdr_info* info, size_t, void* data)
{
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        names->emplace_back(info->dlpi_name);
    return 0;
}
} // namespace

void SetApplicationBundlePath(const std::string& path)
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Swapped with fresh strings, so the old buffers go (an empty path holds no memory).
    std::string(path).swap(cache.bundlePath);
    // These three answers came from the old bundle. They are dropped under the same lock that
    // changes the path, so no thread can see the new path with an old answer.
    cache.installMode = InstallMode::kNotComputed;
    std::string().swap(cache.identifier);
    std::string().swap(cache.version);
}

std::string GetApplicationBundlePath()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.bundlePath;
}

// Classifies by elimination: provisioning for all devices means enterprise, no device list means
// store, and a device list means development or ad hoc depending on get-task-allow. Whatever
// cannot be read also ends as store.
InstallMode InstallModeFromProfile(std::string_view profile)
{
    const size_t start = profile.find("<plist");
    if (start == std::string_view::npos)
        return InstallMode::kStore;
    const size_t end = profile.find("</plist>", start);
    if (end == std::string_view::npos)
        return InstallMode::kStore;
    // The range stops where the closing tag begins, so the tag is added back. In
    // "xx<plist>A</plist>yy" start is 2 and end is 10, which cuts out "<plist>A".
    std::string text(profile.substr(start, end - start));
    text += "</plist>";
    PropertyListValue root;
    std::string error;
    // The parser's reason is dropped here, so a malformed profile gives the store mode without a
    // log line.
    if (!ParsePropertyList(text, root, error))
        return InstallMode::kStore;
    // Tested before the device list, so a profile that has both is still enterprise.
    if (const PropertyListValue* all = root.Find("ProvisionsAllDevices"); all != nullptr && all->IsTrue())
        return InstallMode::kEnterprise;
    const PropertyListValue* devices = root.Find("ProvisionedDevices");
    // An empty array counts the same as no list.
    if (devices == nullptr || devices->kind != PropertyListValue::Kind::kArray || devices->items.empty())
        return InstallMode::kStore;
    const PropertyListValue* entitlements = root.Find("Entitlements");
    const PropertyListValue* allow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
    return allow != nullptr && allow->IsTrue() ? InstallMode::kDevelopment : InstallMode::kAdHoc;
}

InstallMode GetInstallMode()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.installMode != InstallMode::kNotComputed)
        return cache.installMode;
    // Stored before the profile is tried, so a missing or unreadable one is remembered as store
    // and not read again until the bundle path is set anew.
    cache.installMode = InstallMode::kStore;
    std::string profile;
    if (!cache.bundlePath.empty() &&
        ReadBundleFile(cache.bundlePath + "/" + kProvisioningProfileName, kMaxPropertyListSize, profile))
        cache.installMode = InstallModeFromProfile(profile);
    return cache.installMode;
}

const char* InstallModeText(InstallMode mode)
{
    switch (mode)
    {
        case InstallMode::kStore:
            return "store";
        case InstallMode::kDevelopment:
            return "dev_release";
        case InstallMode::kAdHoc:
            return "adhoc";
        case InstallMode::kEnterprise:
            return "enterprise";
        case InstallMode::kEditor:
            return "editor";
        default:
            return "";
    }
}

std::string GetInstallerName()
{
    // No lock is taken here: GetInstallMode locks the same mutex, and locking it twice on one
    // thread would deadlock.
    return GetInstallMode() == InstallMode::kStore ? "Apple Store" : "";
}

std::string GetApplicationIdentifier()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.identifier.empty())
        cache.identifier = InfoValue(cache.bundlePath, "CFBundleIdentifier");
    return cache.identifier;
}

std::string GetApplicationVersion()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.version.empty())
    {
        cache.version = InfoValue(cache.bundlePath, "CFBundleShortVersionString");
        // An empty short version falls through to the build version as well as an absent one. If
        // both are empty, the next call reads the file again.
        if (cache.version.empty())
            cache.version = InfoValue(cache.bundlePath, "CFBundleVersion");
    }
    return cache.version;
}

std::string GetLaunchStoryboardName()
{
    // This name is not cached. The lock is needed because the bundle path is read.
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return InfoValue(cache.bundlePath, "UILaunchStoryboardName");
}

// Reads up to three dot-separated numbers and stops at the first character that fits neither a
// digit nor the dot. "5.15.0-91" gives 5, 15 and 0, so 51500; a text that starts with no digit
// gives 0.
int32_t OperatingSystemVersionNumber(std::string_view version)
{
    int32_t parts[3] = {0, 0, 0};
    size_t position = 0;
    for (int part = 0; part < 3; ++part)
    {
        int64_t value = 0;
        size_t digits = 0;
        // Nine digits at most keep the value within int32_t. A longer run leaves a digit where the
        // dot should be, which ends the parse.
        while (position < version.size() && version[position] >= '0' && version[position] <= '9' &&
               digits < 9)
        {
            value = value * 10 + (version[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0)
            break;
        // Minor and patch each have two decimal places in the result, so they are capped at 99 to
        // keep from spilling into the next part: "6.1.150" gives 60199, not 60250.
        parts[part] = static_cast<int32_t>(value > 99 && part > 0 ? 99 : value);
        if (position >= version.size() || version[position] != '.')
            break;
        ++position;
    }
    // Computed in 64 bits, because a nine-digit major times 10000 does not fit in 32; the result
    // is then clamped.
    const int64_t number = int64_t(parts[0]) * 10000 + parts[1] * 100 + parts[2];
    return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

int32_t GetOperatingSystemVersionNumber()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.versionNumber == 0)
    {
        struct utsname name
        {
        };
        if (::uname(&name) == 0)
            cache.versionNumber = OperatingSystemVersionNumber(name.release);
    }
    return cache.versionNumber;
}

std::string GetOperatingSystemText()
{
    struct utsname name
    {
    };
    if (::uname(&name) != 0)
        return std::string();
    return std::string(name.sysname) + " " + name.release;
}

bool IsIPhone()
{
    // Compares the first six characters only, so "iPhone14,2" matches and "iPad13,1" does not.
    return std::strncmp(GetDeviceModel(), "iPhone", 6) == 0;
}

int32_t GetPhysicalMemoryMB()
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.physicalMemoryMB == 0)
    {
        struct sysinfo info
        {
        };
        if (::sysinfo(&info) == 0)
        {
            // totalram counts units of mem_unit bytes, so it is widened before multiplying. For
            // example, 2097152 units of 4096 bytes are 8 GiB, which the shift turns into 8192.
            const uint64_t bytes = uint64_t(info.totalram) * info.mem_unit;
            const uint64_t megabytes = bytes >> 20;
            cache.physicalMemoryMB = megabytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(megabytes);
        }
    }
    return cache.physicalMemoryMB;
}

int32_t GraphicsMemoryEstimateMB(int32_t physicalMemoryMB)
{
    if (physicalMemoryMB <= 0)
        return 0;
    // Rounded up to a power of two in 64 bits, so the largest counts cannot overflow.
    uint64_t m = static_cast<uint64_t>(physicalMemoryMB) - 1;
    // The shifts copy the highest set bit into every lower one, and adding 1 then gives the power
    // of two. For 3000, 2999 becomes 4095, then 4096, and the result is 1024. Subtracting 1 first
    // keeps an exact power such as 4096 from doubling.
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    // Inputs of 1 and 2 give 0 by integer division. The largest input gives 2^31 / 4, which fits
    // the return type.
    return static_cast<int32_t>((m + 1) / 4);
}

int32_t GetGraphicsMemoryEstimateMB()
{
    return GraphicsMemoryEstimateMB(GetPhysicalMemoryMB());
}

double GetUptimeSeconds()
{
    struct timespec now
    {
    };
    // CLOCK_BOOTTIME also counts time spent suspended, unlike CLOCK_MONOTONIC on Linux.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0.0;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string GetExecutablePath()
{
    char executable[PATH_MAX + 1] = {};
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", executable, PATH_MAX);
    return length > 0 ? std::string(executable, static_cast<size_t>(length)) : std::string();
}

std::vector<std::string> GetLoadedImageNames()
{
    std::vector<std::string> names;
    ::dl_iterate_phdr(&ImageCallback, &names);
    // The callback drops only unnamed entries; this pass also removes the executable if it is
    // listed under its full path. Without a path to compare, the list is returned as collected.
    const std::string self = GetExecutablePath();
    if (self.empty())
        return names;
    std::vector<std::string> others;
    for (std::string& name : names)
        if (name != self)
            others.push_back(std::move(name));
    return others;
}

bool IsARKitLoaded()
{
    // Walks the loaded objects afresh on each call, so a library loaded later is noticed. The
    // match is case-sensitive and covers the whole path.
    for (const std::string& name : GetLoadedImageNames())
        if (name.find("ARKit") != std::string::npos)
            return true;
    return false;
}

std::string GetProcessorArchitectureName()
{
    struct utsname names
    {
    };
    if (::uname(&names) != 0 || names.machine[0] == '\0')
        return "UNKNOWN";
    return names.machine;
}

int32_t GetProcessorFrequency()
{
    return 0;
}

void SetApplicationLayerDeviceAnswers(const ApplicationLayerDeviceAnswers& answers)
{
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.layer = answers;
}

namespace
{
// The installed answers, copied under the lock (they are called without it).
ApplicationLayerDeviceAnswers LayerAnswers()
{
    // Copying first lets an installed function call back into this code without deadlocking on the
    // mutex.
    InformationCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.layer;
}
} // namespace

std::string GetDeviceUniqueIdentifier()
{
    const ApplicationLayerDeviceAnswers layer = LayerAnswers();
    // A missing function and a null answer both end as an empty string.
    const char* identifier = layer.vendorIdentifier != nullptr ? layer.vendorIdentifier() : nullptr;
    return identifier != nullptr ? std::string(identifier) : std::string();
}

bool IsGyroscopeAvailable()
{
    const ApplicationLayerDeviceAnswers layer = LayerAnswers();
    return layer.gyroscopeAvailable != nullptr && layer.gyroscopeAvailable();
}

bool GetPlatformDeviceName(std::string& name)
{
    const ApplicationLayerDeviceAnswers layer = LayerAnswers();
    const char* answer = layer.deviceName != nullptr ? layer.deviceName() : nullptr;
    if (answer == nullptr || answer[0] == 0)
        return false;
    name = answer;
    return true;
}
