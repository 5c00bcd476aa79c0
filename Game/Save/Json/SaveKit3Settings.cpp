/*
 * Resolves where a save goes and with which options, from defaults that are loaded lazily and
 * shared. Constructors that take defaults call DefaultSettings, which on first use, or after a
 * reset, asks the installed services and falls back to built-in file values when they have none.
 * CopyInto is the one path by which the options move between settings objects, so the constructors
 * and Clone depend on it. FullPath then combines location, base folder and path, and again asks
 * the services for the platform and folders. Installing other services resets the defaults, so
 * values from the earlier services are not kept.
 */
#include "Game/Save/Json/SaveKit3Settings.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

#include <memory>

namespace
{
constexpr std::int32_t kPhonePlayerPlatform = 8;
constexpr std::int32_t kBuiltInBufferSize = 2048;
constexpr const char* kBuiltInPath = "SaveFile.json";

// The player's preferences: the application's typed user-defaults store, where the kit's entries
// are strings (Base64 of the stored bytes, and the time stamps' tick counts). Save writes the store's
// file atomically.
class UserDefaultsPreferenceStore final : public SaveKit3PreferenceStore
{
public:
    bool HasKey(const std::string& key) override { return PlayerPrefsHasKey(Key(key)); }
    std::string GetString(const std::string& key) override
    {
        // The text is rebuilt from pointer and length, because the store's string type differs
        // from the interface's; a missing key gives the empty default passed here.
        const core::string value = PlayerPrefsGetString(Key(key), core::string());
        return std::string(value.data(), value.size());
    }
    bool SetString(const std::string& key, const std::string& value) override
    {
        return PlayerPrefsSetString(Key(key), core::string(value.data(), value.size()));
    }
    void DeleteKey(const std::string& key) override { PlayerPrefsDeleteKey(Key(key)); }
    bool Save() override { return PlayerPrefsSynchronize(); }

private:
    static core::string Key(const std::string& key) { return core::string(key.data(), key.size()); }
};

// Not owned. While this is null, GetSaveKit3Services hands out its built-in instance.
SaveKit3Services* g_Services = nullptr;

struct DefaultsState
{
    bool loaded = false;
    // Must be built with false: the default constructor would ask DefaultSettings for values while
    // this very state is still being made.
    SaveKit3Settings settings{false};
};

// Counts the loads of the defaults for the whole process (the state above is remade with the
// runtime's statics), so what is worked out from them can tell when they changed.
std::uint64_t s_DefaultsGeneration = 0;

RuntimeStatic<DefaultsState> s_Defaults(kMemSerialization, "SaveKit3", "DefaultSettings");
RuntimeStatic<UserDefaultsPreferenceStore> s_Preferences(kMemSerialization, "SaveKit3", "Preferences");

DefaultsState& Defaults()
{
    return *s_Defaults;
}
} // namespace

std::string SaveKit3Services::PersistentDataPath()
{
    return GetPersistentDataPath().c_str();
}

std::string SaveKit3Services::DataPath()
{
    return GetDataPath().c_str();
}

std::int32_t SaveKit3Services::Platform()
{
    return kPhonePlayerPlatform;
}

SaveKit3PreferenceStore& SaveKit3Services::Preferences()
{
    return *s_Preferences;
}

bool SaveKit3Services::LoadTextAsset(const std::string&, std::vector<std::uint8_t>& bytes)
{
    // Emptied even on failure, so a caller that reuses its buffer does not keep the bytes of an
    // earlier load.
    bytes.clear();
    return false;
}

bool SaveKit3Services::ResourceExists(const std::string&)
{
    return false;
}

bool SaveKit3Services::LoadDefaults(SaveKit3Settings&)
{
    ErrorString("JSON save: the save defaults object is missing from the resources");
    return false;
}

SaveKit3AudioDownload SaveKit3Services::DownloadAudioClip(const std::string&)
{
    return SaveKit3AudioDownload();
}

SaveKit3Services& GetSaveKit3Services()
{
    static SaveKit3Services builtIn;
    return g_Services != nullptr ? *g_Services : builtIn;
}

void SetSaveKit3Services(SaveKit3Services* services)
{
    g_Services = services;
    // The loaded defaults came from the previous services; the next use loads them from the new
    // ones.
    SaveKit3Settings::ResetDefaultSettings();
}

SaveKit3Settings SaveKit3Settings::BuiltInDefaults()
{
    // Starts from the plain field values. Asking for defaults here would go back into
    // DefaultSettings, which calls this function as its fallback.
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kFile;
    settings.path = kBuiltInPath;
    settings.directory = SaveKit3Directory::kPersistentDataPath;
    settings.bufferSize = kBuiltInBufferSize;
    return settings;
}

// Returns a reference to the shared state, so its contents change when a load follows a reset. A
// caller that needs a stable value must copy it.
const SaveKit3Settings& SaveKit3Settings::DefaultSettings()
{
    DefaultsState& state = Defaults();
    if (!state.loaded)
    {
        // Set before the load, so a service that builds settings with defaults inside LoadDefaults
        // gets the current contents instead of recursing without end.
        state.loaded = true;
        ++s_DefaultsGeneration;
        // Loaded into a local, so whatever a failing service has partly filled in never reaches
        // the shared state.
        SaveKit3Settings loaded(false);
        if (GetSaveKit3Services().LoadDefaults(loaded))
            state.settings = loaded;
        else
        {
            ErrorString("JSON save: no save defaults; saves use a plain file in the persistent data folder");
            state.settings = BuiltInDefaults();
        }
        // Applied after both branches, so it overrides any reference mode the services supplied.
        state.settings.referenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    }
    return state.settings;
}

void SaveKit3Settings::ResetDefaultSettings()
{
    // Only the flag is cleared: the old values and the generation count stay until the next
    // DefaultSettings call replaces them.
    Defaults().loaded = false;
}

std::uint64_t SaveKit3Settings::DefaultSettingsGeneration()
{
    // Loads first, so a pending reset is already counted. After the first load the result is 1;
    // after a reset, the next call reloads and returns 2.
    DefaultSettings();
    return s_DefaultsGeneration;
}

SaveKit3Settings::SaveKit3Settings() : SaveKit3Settings(true) {}

SaveKit3Settings::SaveKit3Settings(bool applyDefaults)
{
    // This is where the first settings object with defaults triggers the load.
    if (applyDefaults)
        DefaultSettings().CopyInto(*this);
}

SaveKit3Settings::SaveKit3Settings(const std::string& path) : SaveKit3Settings(true)
{
    this->path = path;
}

SaveKit3Settings::SaveKit3Settings(const std::string& path, const SaveKit3Settings* other) : SaveKit3Settings(false)
{
    // With a null source the fields keep their initial values, for example a buffer size of 0, and
    // not the shared defaults.
    if (other != nullptr)
        other->CopyInto(*this);
    // Set after the copy, which would otherwise overwrite it with the source's path.
    this->path = path;
}

SaveKit3Settings::SaveKit3Settings(SaveKit3EncryptionType encryptionType, const std::string& password)
    : SaveKit3Settings(true)
{
    this->encryptionType = encryptionType;
    encryptionPassword = password;
}

SaveKit3Settings::SaveKit3Settings(const std::string& path, SaveKit3EncryptionType encryptionType,
                                   const std::string& password)
    : SaveKit3Settings(path)
{
    this->encryptionType = encryptionType;
    encryptionPassword = password;
}

SaveKit3Settings::SaveKit3Settings(const std::string& path, SaveKit3EncryptionType encryptionType,
                                   const std::string& password, const SaveKit3Settings* other)
    : SaveKit3Settings(path, other)
{
    this->encryptionType = encryptionType;
    encryptionPassword = password;
}

// A new field must be added to this list, or the constructors and Clone will silently leave it at
// its initial value.
void SaveKit3Settings::CopyInto(SaveKit3Settings& target) const
{
    target.location = location;
    target.format = format;
    target.path = path;
    target.encryptionType = encryptionType;
    target.encryptionPassword = encryptionPassword;
    target.directory = directory;
    target.bufferSize = bufferSize;
    target.encoding = encoding;
    target.loadAllEntries = loadAllEntries;
    target.memberDiscoveryFlag = memberDiscoveryFlag;
    target.memberReferenceMode = memberReferenceMode;
    target.assemblyNames = assemblyNames;
}

SaveKit3Settings SaveKit3Settings::Clone() const
{
    // Every field the defaults would set is copied over, so they need not be loaded.
    SaveKit3Settings copy(false);
    CopyInto(copy);
    return copy;
}

SaveKit3Location SaveKit3Settings::EffectiveLocation() const
{
    // The platform is asked on every call and the stored location stays unchanged, so the result
    // follows the installed services.
    if (location == SaveKit3Location::kFile && GetSaveKit3Services().Platform() == kSaveKit3WebPlayerPlatform)
        return SaveKit3Location::kPlayerPrefs;
    return location;
}

bool SaveKit3Settings::IsAbsolute(const std::string& path)
{
    // True for "/saves/a.json" and for "C:/a.json", where the second character is a colon; false
    // for "a.json" and for an empty path. The size checks guard the indexing.
    return (!path.empty() && path[0] == '/') || (path.size() > 1 && path[1] == ':');
}

std::string SaveKit3Settings::FullPath() const
{
    // Tested before the location, so an absolute path is returned untouched whatever the location
    // is.
    if (IsAbsolute(path))
        return path;
    SaveKit3Location effective = EffectiveLocation();
    if (effective == SaveKit3Location::kFile)
    {
        std::string folder;
        if (directory == SaveKit3Directory::kDataPath)
            folder = GetSaveKit3Services().DataPath();
        else if (directory == SaveKit3Directory::kPersistentDataPath)
            folder = GetSaveKit3Services().PersistentDataPath();
        else
            SaveKit3Raise(SaveKit3ErrorKind::kNotImplemented,
                          "The base folder " + std::to_string(static_cast<std::int32_t>(directory)) +
                              " is not known to the save kit.");
        // A folder the platform could not give must not turn the path into one under the root.
        if (folder.empty())
            SaveKit3Raise(SaveKit3ErrorKind::kIO, "The save folder for '" + path + "' is not available.");
        // With folder "/data" and path "SaveFile.json" this gives "/data/SaveFile.json".
        return folder + kSaveKit3PathSeparator + path;
    }
    if (effective == SaveKit3Location::kResources)
    {
        std::string result;
        const std::string extension = kSaveKit3ResourceExtension;
        bool removed = false;
        for (std::size_t i = 0; i < path.size();)
        {
            // For "Icons/a.bytes" the characters are copied one by one up to index 7, where the
            // six-character extension matches and is skipped, which leaves "Icons/a".
            if (path.compare(i, extension.size(), extension) == 0)
            {
                removed = true;
                i += extension.size();
            }
            else
                result += path[i++];
        }
        if (!removed)
            SaveKit3Raise(SaveKit3ErrorKind::kArgument, "The resource path '" + path + "' must end with the " +
                                                            std::string(extension) + " extension.");
        return result;
    }
    // Preference entries and memory targets use the path itself as their key, with no folder
    // added.
    return path;
}
