/*
 * Answers questions about the device and its folders, language, fonts, screen and identifiers out
 * of one process-wide cache guarded by a mutex. A cached getter takes the lock, works out its
 * answer if none is kept, and returns the kept value; strings come back as pointers into the
 * cache. Some answers build on others: the model string gives the generation, which gives the
 * screen density and stylus support, the language picks the font lists, and the library path
 * locates the vendor identifier's file. A getter that needs another one calls it before taking the
 * lock, since the mutex is not recursive. ResetDeviceSettingsCache forgets everything, and string
 * pointers handed out earlier must not be used after it.
 */
#include "Classes/DeviceSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include "PlatformDependent/iPhonePlayer/BoundedFile.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr char kVendorIdFileName[] = "vendor-id";
// 32 hexadecimal digits and 4 hyphens, without the terminating null.
constexpr size_t kUuidTextLength = 36;

// An empty optional, a null font pointer or a generation of 0 means the answer is not known yet.
struct Cache
{
    std::mutex mutex;
    std::optional<std::string> bundle, documents, library, caches, language, model, deviceName, systemVersion,
        vendor;
    // Both font pointers refer to the constant tables below, so nothing here is owned or freed.
    const char* const* fonts = nullptr;
    const char* const* platformFonts = nullptr;
    int32_t generation = 0;
    // Optional because 0 is itself an answer, given for a generation without a known density.
    std::optional<float> dpi;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

// The answer kept in `slot`, computed by `make` the first time (under the cache's lock).
template <typename Make>
const char* Once(std::optional<std::string>& slot, Make make)
{
    // An empty string counts as an answer and is not asked for again. The bundle path and the
    // language, which may become known later, do not go through here for that reason.
    if (!slot)
        slot = make();
    return slot->c_str();
}

std::string UserDataFolder()
{
    LocalFileSystemLinux local;
    return std::string(local.GetUserDataFolder().c_str());
}

// The size check covers the whole text, so a file holding a UUID and a newline, 37 bytes, is
// refused.
bool IsUuidText(const std::string& text)
{
    uuid_t parsed;
    return text.size() == kUuidTextLength && uuid_parse(text.c_str(), parsed) == 0;
}

// Writes the identifier to a temporary file beside `path`, syncs it and renames it over `path`.
bool WriteVendorId(const std::string& path, const std::string& text)
{
    // Being in the same folder puts both names on one file system, which rename needs. The
    // replacement is atomic, so a reader finds either the old file or the complete new one.
    const std::string temporary = path + ".tmp";
    // Truncation clears whatever an interrupted earlier attempt left behind; the mode lets only
    // the owner read or write the identifier.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The sync comes before the rename so that the final name
    // is not given to data that has yet to reach the disk.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Reads the stored identifier or makes and stores a new one. Without a library folder the result
// is empty, and no file is touched.
std::string MakeVendorId(const std::string& library)
{
    if (library.empty())
        return std::string();
    // The result is ignored because the folder usually exists already. Only the last level is
    // created; if that fails, the write below fails and is reported there.
    mkdir(library.c_str(), 0700);
    const std::string path = library + "/" + kVendorIdFileName;
    std::string stored;
    std::string error;
    const BoundedFileResult read = ReadBoundedRegularFile(path, kUuidTextLength + 1, stored, error);
    if (read == BoundedFileResult::kRead && IsUuidText(stored))
        return stored;
    // A missing file is the normal first run and passes quietly. Any other unusable file is
    // reported and then replaced.
    if (read != BoundedFileResult::kMissing)
        WarningStringMsg("'%s' does not hold a vendor identifier (%s): a new one is made", path.c_str(),
                         read == BoundedFileResult::kRead ? "not a UUID" : error.c_str());
    uuid_t id;
    uuid_generate_random(id);
    char text[kUuidTextLength + 1];
    uuid_unparse_upper(id, text);
    // A failed write still returns the new identifier, which the cache keeps for this process; the
    // next process will not find it and will make another.
    if (!WriteVendorId(path, text))
        WarningStringMsg("the vendor identifier could not be kept in '%s'", path.c_str());
    return text;
}

// These short lists have exactly four entries and no null at the end, so a reader must stop by
// count, unlike with the platform lists below.
const char* const kKoreanFirst[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
const char* const kChineseFirst[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
const char* const kJapaneseFirst[4] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"};

// The whole platform list: the language's four families first, then the system's other families,
// ending with a null entry.
#define VANTOREL_PLATFORM_FALLBACK_TAIL                                                                      \
    ".Sukhumvit Set UI", "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew",       \
        "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro",           \
        "Kailasa", ".PhoneFallback", ".LastResort", nullptr
const char* const kKoreanPlatform[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC",
                                       "Heiti SC", VANTOREL_PLATFORM_FALLBACK_TAIL};
const char* const kChinesePlatform[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN",
                                        "Apple SD Gothic Neo", VANTOREL_PLATFORM_FALLBACK_TAIL};
const char* const kJapanesePlatform[] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC",
                                         "Apple SD Gothic Neo", VANTOREL_PLATFORM_FALLBACK_TAIL};
#undef VANTOREL_PLATFORM_FALLBACK_TAIL
// Four leading families, 14 shared ones and the null entry.
static_assert(sizeof(kJapanesePlatform) / sizeof(kJapanesePlatform[0]) == 19);

// `prefix` is the length of text already matched, comma included: "iPad4,7" with 6 gives 7. Text
// without digits there gives 0.
int AfterComma(const char* model, size_t prefix)
{
    return std::atoi(model + prefix);
}

bool Starts(const char* model, const char* prefix)
{
    return std::strncmp(model, prefix, std::strlen(prefix)) == 0;
}
} // namespace

const char* GetBundlePath()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Kept once known: asked before the start-up named it, it is asked again.
    if (!cache.bundle || cache.bundle->empty())
        cache.bundle = GetApplicationBundlePath();
    return cache.bundle->c_str();
}

const char* GetDocumentsPath()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.documents, [] { return UserDataFolder(); });
}

const char* GetLibraryPath()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.library,
                []
                {
                    const std::string data = UserDataFolder();
                    // An unknown data folder stays empty and does not turn into "/Library" at the
                    // root of the file system.
                    return data.empty() ? data : data + "/Library";
                });
}

const char* GetCachesPath()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.caches,
                []
                {
                    LocalFileSystemLinux local;
                    return std::string(local.GetCachesFolder().c_str());
                });
}

// False also when no exclusion function is registered, so a caller cannot tell that from a refusal
// by the function.
bool SetNoBackupFlag(const char* path, bool flag)
{
    const BackupExclusionFunction exclude = GetBackupExclusionFunction();
    if (path == nullptr || exclude == nullptr)
        return false;
    return exclude(path, flag);
}

// Cuts the encoding and modifier and turns underscores into hyphens: "en_US.UTF-8" becomes "en-US"
// and "de_DE@euro" becomes "de-DE". The "C" and "POSIX" locales name no language and give an empty
// tag.
std::string LanguageTagFromLocale(const char* locale)
{
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        return std::string();
    std::string tag;
    for (const char* c = locale; *c != '\0' && *c != '.' && *c != '@'; ++c)
        tag += *c == '_' ? '-' : *c;
    return tag;
}

const char* GetPreferredLanguage()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // An empty tag is not kept as final, so LANG is read again on the next call. Callers get null,
    // never an empty string.
    if (!cache.language || cache.language->empty())
        cache.language = LanguageTagFromLocale(std::getenv("LANG"));
    return cache.language->empty() ? nullptr : cache.language->c_str();
}

// Only the first two letters decide, so "zh-Hans" and "zh-Hant" share one list. Null and every
// other language get the Japanese order.
const char* const* FallbackFontNamesForLanguage(const char* language)
{
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        return kKoreanFirst;
    if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        return kChineseFirst;
    return kJapaneseFirst;
}

const char* const* GetFallbackFontNames()
{
    // Must come before the lock below, because GetPreferredLanguage takes the same mutex.
    const char* language = GetPreferredLanguage();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The list chosen first stays until a reset, even if the language becomes known or changes
    // afterwards.
    if (cache.fonts == nullptr)
        cache.fonts = FallbackFontNamesForLanguage(language);
    return cache.fonts;
}

const char* const* PlatformFallbackFontNamesForLanguage(const char* language)
{
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        return kKoreanPlatform;
    if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        return kChinesePlatform;
    return kJapanesePlatform;
}

const char* const* GetPlatformFallbackFontNames()
{
    // Asked before locking, as in GetFallbackFontNames.
    const char* language = GetPreferredLanguage();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.platformFonts == nullptr)
        cache.platformFonts = PlatformFallbackFontNamesForLanguage(language);
    return cache.platformFonts;
}

const char* GetDeviceModelString()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.model,
                []
                {
                    const char* model = GetDeviceModel();
                    return std::string(model != nullptr ? model : "");
                });
}

// Exact models are tried first, then the family names, so "iPhone12,1" falls through to 10001.
// Null or a name outside these families gives 0.
int32_t DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    struct Prefix
    {
        const char* prefix;
        int32_t code;
    };
    // An entry ending in a comma covers every model of that number; the others name one variant.
    // No entry is the beginning of another, so their order does not matter.
    static const Prefix kPlain[] = {
        {"iPhone3,", 8},    {"iPhone4,", 11},   {"iPhone6,", 18},   {"iPhone7,2", 21},  {"iPhone7,1", 22},
        {"iPhone8,1", 25},  {"iPhone8,2", 26},  {"iPhone8,4", 29},  {"iPhone9,1", 31},  {"iPhone9,3", 31},
        {"iPhone9,2", 32},  {"iPhone9,4", 32},  {"iPhone10,1", 37}, {"iPhone10,4", 37}, {"iPhone10,2", 38},
        {"iPhone10,5", 38}, {"iPhone10,3", 39}, {"iPhone10,6", 39}, {"iPhone11,8", 42}, {"iPhone11,2", 40},
        {"iPhone11,4", 41}, {"iPhone11,6", 41},
    };
    // "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
    if (Starts(model, "iPhone5,"))
        return AfterComma(model, 8) > 2 ? 17 : 13;
    for (const Prefix& entry : kPlain)
    {
        if (Starts(model, entry.prefix))
            return entry.code;
    }
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (Starts(model, "iPod5,"))
        return 14;
    if (Starts(model, "iPod7,"))
        return 33;
    if (Starts(model, "iPad2,"))
        return AfterComma(model, 6) > 4 ? 15 : 10;
    if (Starts(model, "iPad3,"))
        return AfterComma(model, 6) > 3 ? 16 : 12;
    if (Starts(model, "iPad4,"))
    {
        const int n = AfterComma(model, 6);
        // "iPad4,2" gives 19, "iPad4,5" gives 20 and "iPad4,7" gives 23.
        return n > 6 ? 23 : n >= 4 ? 20 : 19;
    }
    if (Starts(model, "iPad5,"))
    {
        const int n = AfterComma(model, 6);
        return n == 1 || n == 2 ? 28 : 24;
    }
    if (Starts(model, "iPad6,"))
    {
        const int n = AfterComma(model, 6);
        // "iPad6,8" gives 27, "iPad6,4" gives 30, and the remaining variants, such as "iPad6,11",
        // give 34.
        return n == 7 || n == 8 ? 27 : n == 3 || n == 4 ? 30 : 34;
    }
    if (Starts(model, "iPad7,"))
    {
        const int n = AfterComma(model, 6);
        return n == 1 || n == 2 ? 35 : 36;
    }
    // The family checks must stay last: placed earlier, they would catch every model handled
    // above.
    if (Starts(model, "iPhone"))
        return 10001;
    if (Starts(model, "iPad"))
        return 10002;
    if (Starts(model, "iPod"))
        return 10003;
    return 0;
}

int32_t DurezDeviceGeneration()
{
    const char* model = GetDeviceModelString();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Since 0 also marks an unrecognised model, such a model is looked up again on each call, with
    // the same result while the model string is kept.
    if (cache.generation == 0)
        cache.generation = DeviceGenerationFromModel(model);
    return cache.generation;
}

bool DeviceSupportsStylus()
{
    const int32_t generation = DurezDeviceGeneration();
    // These codes come from "iPad6,7" and "iPad6,8" (27), "iPad6,3" and "iPad6,4" (30) and all
    // "iPad7," models (35 and 36). An unlisted iPad, 10002, counts as having no stylus.
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

// The family codes get a density too: 264 for an unlisted iPad, 326 for an unlisted iPhone or
// iPod. As an example, "iPhone10,3" has generation 39 and so 458.
float ScreenDPIForGeneration(int32_t generation)
{
    switch (generation)
    {
        case 3:
        case 15:
            return 163;
        case 10:
            return 132;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 10002:
            return 264;
        case 22: case 26: case 32: case 38:
            return 401;
        case 39: case 40: case 41:
            return 458;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
        case 29: case 31: case 33: case 37: case 42: case 10001: case 10003:
            return 326;
        default:
            return 0;
    }
}

float GetScreenDPI()
{
    const int32_t generation = DurezDeviceGeneration();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.dpi)
        cache.dpi = ScreenDPIForGeneration(generation);
    return *cache.dpi;
}

bool IsWideColorDisplay()
{
    return false;
}

const char* GetDeviceName()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.deviceName,
                []
                {
                    char name[256] = {};
                    // The last byte is held back from the call and stays zero, so the name is
                    // terminated even if it was cut to fit. A failure gives an empty name, which
                    // is then kept.
                    if (gethostname(name, sizeof(name) - 1) != 0)
                        return std::string();
                    return std::string(name);
                });
}

const char* GetSystemName()
{
    return "iOS";
}

const char* GetSystemVersion()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return Once(cache.systemVersion, [] { return GetOperatingSystemText(); });
}

const char* GetVendorIdentifier()
{
    // Fetched before locking because GetLibraryPath locks too, and copied so the text no longer
    // depends on the cache.
    const std::string library = GetLibraryPath();
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The file is read or written under the lock, so two threads asking at once cannot make two
    // different identifiers.
    return Once(cache.vendor, [&] { return MakeVendorId(library); });
}

const char* DeviceAdvertisingIdentifier()
{
    return nullptr; // no advertising manager on this host
}

bool IsAdvertisingTrackingEnabled()
{
    return false;
}

void ResetDeviceSettingsCache()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.bundle.reset();
    cache.documents.reset();
    cache.library.reset();
    cache.caches.reset();
    cache.language.reset();
    cache.model.reset();
    cache.deviceName.reset();
    cache.systemVersion.reset();
    // The next request reads the vendor file again, so the identifier stays the same if it was
    // stored.
    cache.vendor.reset();
    cache.fonts = nullptr;
    cache.platformFonts = nullptr;
    cache.generation = 0;
    cache.dpi.reset();
}
