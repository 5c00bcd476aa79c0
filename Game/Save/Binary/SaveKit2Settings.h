#pragma once

// SaveKit2Settings: one operation of the tagged binary save kit, described whole: where the target
// lives (SaveKit2Location), which file, preference key or address it is (a SaveKit2Path parsed from
// an identifier), which tag inside it, how the tag's data is encrypted, what a web transfer sends,
// and the mesh options and buffer size. New settings copy SaveKit2Defaults, which the scene component
// SaveKit2GlobalSettings may overwrite when it starts; the identifier may then override single
// fields through parameters after a '?' ("save.dat?tag=score&encrypt=true"). Parse errors are logged
// and never stop the operation; a failed parameter leaves its field as it was.
//
// The default encryption and web passwords are build settings (SAVEKIT2_ENCRYPTION_PASSWORD and
// SAVEKIT2_WEB_PASSWORD), never texts in code; the AES salt is a setting with a default chosen once.
// The engine is reached through the JSON kit's services (platform, persistent data path,
// preferences, resources). Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class SaveKit2Location : std::int32_t
{
    kPlayerPrefs = 0,
    kFile = 1,
    kResources = 2,
    kMemory = 3,
};

enum class SaveKit2PathKind : std::int32_t
{
    kFile = 0,
    kFolder = 1,
    kWeb = 2,
};

// How a file target is written: through a memory buffer, or through a temporary file beside it.
enum class SaveKit2WriteMode : std::int32_t
{
    kMemoryBuffer = 0,
    kTemporaryFile = 1,
};

enum class SaveKit2EncryptionType : std::int32_t
{
    kAes = 0,
    kXor = 1,
};

inline constexpr std::size_t kSaveKit2SaltSize = 15;
inline constexpr std::size_t kSaveKit2MeshOptionCount = 7;
using SaveKit2Salt = std::array<std::uint8_t, kSaveKit2SaltSize>;

// Fixed texts of the kit.
inline constexpr const char* kSaveKit2Separator = "/";
inline constexpr const char* kSaveKit2TemporarySuffix = ".tmp";
inline constexpr const char* kSaveKit2ResourcesExtension = ".bytes";
inline constexpr const char* kSaveKit2ImageExtension = ".png";
inline constexpr std::int32_t kSaveKit2WebPlayerPlatform = 17;

struct SaveKit2Path
{
    std::string identifier;
    std::string baseFolder;
    std::string directory;
    std::string name;
    std::string extension;
    std::string tag;
    std::string relativePath;
    std::string fullPath;
    SaveKit2PathKind kind = SaveKit2PathKind::kFile;
    bool absolute = false;

    bool HasTag() const { return !tag.empty(); }
    std::string FolderPath() const;
    std::string ResourcesPath() const;
    bool IsFile() const { return kind == SaveKit2PathKind::kFile; }
    bool IsFolder() const { return kind == SaveKit2PathKind::kFolder; }
    bool IsWeb() const { return kind == SaveKit2PathKind::kWeb; }
    std::string PathFor(SaveKit2Location location) const;
    // The identifier as messages show it: without its parameters, which can carry passwords.
    std::string Loggable() const { return identifier.substr(0, identifier.find('?')); }
};

// The defaults every new settings object starts from (static; SaveKit2GlobalSettings overwrites them).
struct SaveKit2Defaults
{
    static SaveKit2Location location;
    static SaveKit2WriteMode writeMode;
    static std::string windowsFolder;
    static std::string macFolder;
    static bool encrypt;
    static std::string encryptionPassword;
    static SaveKit2EncryptionType encryptionType;
    static std::string webUsername;
    static std::string webPassword;
    static std::string webFilename;
    static std::int32_t bufferSize;
    static SaveKit2Salt salt;

    // Puts every default back to its built-in value (tests, and a new run of the kit's start-up).
    static void Restore();
};

class SaveKit2Settings
{
public:
    SaveKit2Path path;
    SaveKit2Location location = SaveKit2Location::kFile;
    SaveKit2WriteMode writeMode = SaveKit2WriteMode::kMemoryBuffer;
    bool encrypt = false;
    std::string encryptionPassword;
    SaveKit2EncryptionType encryptionType = SaveKit2EncryptionType::kAes;
    std::string webUsername;
    std::string webPassword;
    std::string webFilename;
    std::array<bool, kSaveKit2MeshOptionCount> meshOptions{true, true, true, true, true, true, true};
    std::uint8_t meshOptionCount = kSaveKit2MeshOptionCount;
    bool append = false;
    std::int32_t bufferSize = 4098;

    // Defaults only; the path stays empty.
    SaveKit2Settings();
    // Defaults, then the identifier parsed with its parameters applied.
    explicit SaveKit2Settings(const std::string& identifier);
    explicit SaveKit2Settings(const char* identifier) : SaveKit2Settings(std::string(identifier)) {}
    // Defaults, then the location (in-memory readers and writers).
    explicit SaveKit2Settings(SaveKit2Location location);

    const std::string& Tag() const { return path.tag; }
    void SetTag(const std::string& tag) { path.tag = tag; }

    // A copy whose fields equal these, but bufferSize, which comes from the defaults.
    SaveKit2Settings Copy() const;
    // A copy with `identifier` parsed into it; the copy's tag is the default tag of the parse.
    SaveKit2Settings CopyAndReparse(const std::string& identifier) const;
    // Parses `identifier` into these settings, parameters applied.
    void Parse(const std::string& identifier);

    bool HasImageExtension() const;
    // meshOptionCount, then the seven flags (one byte each).
    std::vector<std::uint8_t> PackMeshOptions() const;
    void UnpackMeshOptions(const std::vector<std::uint8_t>& bytes);

    // PlayerPrefs on the web player platform, else the defaults' location.
    static SaveKit2Location DefaultLocation();
    // The Windows or Mac folder of the defaults where the platform uses one, else the persistent
    // data path (read once and kept).
    static std::string DefaultFolder();
    // Forgets the kept persistent data path (tests that move the folders).
    static void ForgetDefaultFolder();
};

// The scene component that overwrites the defaults when it starts.
struct SaveKit2GlobalSettings
{
    SaveKit2Location location = SaveKit2Location::kFile;
    SaveKit2WriteMode writeMode = SaveKit2WriteMode::kMemoryBuffer;
    std::string windowsFolder;
    std::string macFolder;
    bool encrypt = false;
    std::string encryptionPassword;
    SaveKit2EncryptionType encryptionType = SaveKit2EncryptionType::kAes;
    std::string webUsername;
    std::string webPassword;
    std::int32_t bufferSize = 4098;
    SaveKit2Salt salt;

    // Fields as the defaults hold them now (a component made in a scene).
    SaveKit2GlobalSettings();
    // Copies the fields into SaveKit2Defaults; the location becomes PlayerPrefs on the web player.
    void Start() const;
};
