#pragma once

// SaveKit3Settings: where a JSON save target lives (file, preference entry, memory, resource), its
// path, its encryption, base folder, format and buffer size. A plain value owned by whoever built it;
// the kit's operations copy settings they change and never change the settings passed to them.
//
// Settings "with defaults" copy `DefaultSettings()`, which the game's data supplies through the
// services (a defaults object in the resources; the password of the encrypted container is a build
// setting written there by the data builder, never a text in code). When the services have no
// defaults, one error is logged and the built-in file defaults are used (a plain JSON file in the
// persistent data folder), so saving still works.
//
// The kit reaches the engine through `SaveKit3Services` (data folders, platform, preferences,
// resources, defaults) and reaches the file system through `SaveKit3FileSystem` (SaveKit3Files.h),
// both seams that higher floors and tests replace. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

enum class SaveKit3Location : std::int32_t
{
    kFile = 0,
    kPlayerPrefs = 1,
    kMemory = 2,
    kResources = 3,
};

enum class SaveKit3EncryptionType : std::int32_t
{
    kNone = 0,
    kAes = 1,
};

enum class SaveKit3Directory : std::int32_t
{
    kPersistentDataPath = 0,
    kDataPath = 1,
};

enum class SaveKit3Format : std::int32_t
{
    kJson = 0,
};

enum class SaveKit3TextEncoding : std::int32_t
{
    kUtf8 = 0,
};

enum class SaveKit3ReferenceMode : std::int32_t
{
    kByRef = 0,
    kByValue = 1,
    kByRefAndValue = 2,
};

class SaveKit3Settings
{
public:
    SaveKit3Location location = SaveKit3Location::kFile;
    std::string path;
    SaveKit3EncryptionType encryptionType = SaveKit3EncryptionType::kNone;
    std::string encryptionPassword;
    SaveKit3Directory directory = SaveKit3Directory::kPersistentDataPath;
    SaveKit3Format format = SaveKit3Format::kJson;
    std::int32_t bufferSize = 0;
    SaveKit3TextEncoding encoding = SaveKit3TextEncoding::kUtf8;
    bool loadAllEntries = false;
    bool memberDiscoveryFlag = false;
    SaveKit3ReferenceMode memberReferenceMode = SaveKit3ReferenceMode::kByRef;
    SaveKit3ReferenceMode referenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    std::vector<std::string> assemblyNames;

    // Copies the defaults.
    SaveKit3Settings();
    // Copies the defaults only when asked to; otherwise every field keeps its zero value.
    explicit SaveKit3Settings(bool applyDefaults);
    explicit SaveKit3Settings(const std::string& path);
    // A literal path must not pick the flag form.
    explicit SaveKit3Settings(const char* path) : SaveKit3Settings(std::string(path)) {}
    // Copies `other` when given (a null `other` copies nothing, not even the defaults), then sets the path.
    SaveKit3Settings(const std::string& path, const SaveKit3Settings* other);
    SaveKit3Settings(SaveKit3EncryptionType encryptionType, const std::string& password);
    SaveKit3Settings(const std::string& path, SaveKit3EncryptionType encryptionType, const std::string& password);
    SaveKit3Settings(const std::string& path, SaveKit3EncryptionType encryptionType, const std::string& password,
                     const SaveKit3Settings* other);

    // Every field but `referenceMode`, which stays as the target has it.
    void CopyInto(SaveKit3Settings& target) const;
    SaveKit3Settings Clone() const;

    // `location`, except that on the web player platform a file counts as a preference entry.
    SaveKit3Location EffectiveLocation() const;
    // The file's full path, the preference key or the resource path (the rules of each location);
    // raises kNotImplemented for an unknown base folder and kArgument for a resource path without
    // the resource extension.
    std::string FullPath() const;

    static bool IsAbsolute(const std::string& path);
    // The shared defaults (loaded on first need through the services).
    static const SaveKit3Settings& DefaultSettings();
    // Forgets the loaded defaults, so the next use asks the services again (tests, `SaveKit3::Init`).
    static void ResetDefaultSettings();
    // Grows each time the defaults are loaded (after a reset): what is derived from them is kept
    // while this stays the same.
    static std::uint64_t DefaultSettingsGeneration();
    // The built-in file defaults used when the data has none.
    static SaveKit3Settings BuiltInDefaults();
};

// Fixed texts of the kit.
inline constexpr const char* kSaveKit3TemporarySuffix = ".tmp";
inline constexpr const char* kSaveKit3BackupSuffix = ".bac";
inline constexpr const char* kSaveKit3PathSeparator = "/";
inline constexpr const char* kSaveKit3ResourceExtension = ".bytes";
inline constexpr const char* kSaveKit3TimestampPrefix = "timestamp_";
inline constexpr std::int32_t kSaveKit3WebPlayerPlatform = 17;
// The address prefix of a local file, and the audio extensions LoadAudio refuses on the desktop
// players (platforms 1 and 2) and on the handheld ones (8, 11 and 20): the audio module's check of a
// stream's extension (CheckStreamExtension) accepts no MPEG stream on any platform.
inline constexpr const char* kSaveKit3LocalFilePrefix = "file://";
inline constexpr const char* kSaveKit3DesktopUndecodedAudioExtension = ".mp3";
inline constexpr const char* kSaveKit3HandheldUndecodedAudioExtension = ".mp3";

class SaveKit3PreferenceStore
{
public:
    virtual ~SaveKit3PreferenceStore() = default;
    virtual bool HasKey(const std::string& key) = 0;
    virtual std::string GetString(const std::string& key) = 0; // the empty text when absent
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual bool Save() = 0;
};

// What the kit asks of the engine. The default answers: the engine's data folders, the phone
// player's platform, the player's preferences (the typed user-defaults store), no resources and no
// defaults object.
namespace RazezAraruz
{
struct AudioClip;
}

// What the download of an audio clip gave (LoadAudio of both save kits).
struct SaveKit3AudioDownload
{
    // False when this player cannot download audio (no web or audio module).
    bool available = false;
    // The download's error text; empty when it succeeded.
    std::string error;
    // The clip made of the downloaded bytes; null when the audio module made none.
    RazezAraruz::AudioClip* clip = nullptr;
};

class SaveKit3Services
{
public:
    virtual ~SaveKit3Services() = default;
    virtual std::string PersistentDataPath();
    virtual std::string DataPath();
    virtual std::int32_t Platform();
    virtual SaveKit3PreferenceStore& Preferences();
    // The bytes of the resource text asset at `path`; false when there is none.
    virtual bool LoadTextAsset(const std::string& path, std::vector<std::uint8_t>& bytes);
    virtual bool ResourceExists(const std::string& path);
    // The settings of the defaults object; false (after logging why) when it is missing.
    virtual bool LoadDefaults(SaveKit3Settings& defaults);
    // Downloads the clip at `url` (a local file's address), blocking until the download is done or
    // given up. The built-in services have no download: unavailable.
    virtual SaveKit3AudioDownload DownloadAudioClip(const std::string& url);
};

SaveKit3Services& GetSaveKit3Services();
// Installs services (null restores the built-in ones); the caller keeps ownership.
void SetSaveKit3Services(SaveKit3Services* services);
