/*
 * Resolves identifiers such as `saves/slot1.dat?tag=hp&encrypt=true` into a path and option
 * values, on top of process-wide defaults. A new settings object first copies those defaults;
 * `Parse` then replaces its path and changes just the options that the parameters name. Bad
 * parameters are logged and skipped, so parsing carries on with the values already in place.
 * `SaveKit2GlobalSettings` works on the defaults themselves: it takes a snapshot when built, and
 * `Start` publishes it for settings built later. The default folder comes from an override or from
 * the platform service, whose answer is remembered until it is forgotten.
 */
#include "Game/Save/Binary/SaveKit2Settings.h"

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Type.h"
#include "Game/Save/Json/SaveKit3Settings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#ifndef SAVEKIT2_ENCRYPTION_PASSWORD
#error "SAVEKIT2_ENCRYPTION_PASSWORD is a build setting"
#endif
#ifndef SAVEKIT2_WEB_PASSWORD
#error "SAVEKIT2_WEB_PASSWORD is a build setting"
#endif

namespace
{
// Chosen once and kept: data encrypted with the default salt decrypts only with these bytes.
constexpr SaveKit2Salt kDefaultSalt = {0x5b, 0x91, 0x3e, 0xc7, 0x08, 0x6d, 0xf2, 0x44,
                                       0xa9, 0x17, 0xd0, 0x62, 0x8e, 0x35, 0xbc};
constexpr const char* kDefaultWebUsername = "player";
constexpr const char* kDefaultWebFilename = "save.dat";
constexpr const char* kTrueText = "true";
constexpr const char* kFalseText = "false";

// The platform service's folder, filled on first need. The optional keeps "not asked yet" apart
// from an empty path that the service returned.
std::optional<std::string> g_DefaultFolder;

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because `std::tolower` is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Lets `Parse` recognise absolute and folder identifiers; the path helpers below cut at '/' alone.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The directory part, the file name without extension and the extension (dot included, case kept).
std::string DirectoryPart(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // For "/save.dat" the cut would leave an empty string, which stands for "no directory"; the
    // root is returned instead.
    if (slash == 0)
        return std::string("/");
    return path.substr(0, slash);
}

// A path that ends in '/' gives an empty name, since `substr` at the string's length is valid.
std::string FileNamePart(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionPart(const std::string& path)
{
    // Searching the file name alone keeps a dot in a folder from counting: "v1.2/save" has no
    // extension.
    std::string file = FileNamePart(path);
    std::size_t dot = file.find_last_of('.');
    // A trailing dot, as in "save.", counts as no extension.
    if (dot == std::string::npos || dot + 1 == file.size())
        return std::string();
    return file.substr(dot);
}

// Cuts at the last dot, the same one `ExtensionPart` starts from: "a.tar.gz" gives "a.tar" here
// and ".gz" there.
std::string NameWithoutExtension(const std::string& path)
{
    std::string file = FileNamePart(path);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Matches the scheme alone, in either case, with at least one character after the colon.
bool IsWebAddress(const std::string& path)
{
    // The length test comes first and also covers the indexing below: `letters(4)` needs 6
    // characters before `path[4]` is read, `letters(5)` needs 7 before `path[5]`.
    auto letters = [&](std::size_t count)
    { return path.size() >= count + 2 && Lower(path.substr(0, 4)) == "http"; };
    if (letters(4) && path[4] == ':')
        return true;
    return letters(5) && (path[4] == 's' || path[4] == 'S') && path[5] == ':';
}

// Cuts at each character found in `separators` and keeps empty pieces, so the result has at least
// one element and "tag=&encrypt=true" still yields its keys and values in pairs.
std::vector<std::string> Split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text)
    {
        if (separators.find(c) != std::string::npos)
        {
            parts.push_back(current);
            current.clear();
        }
        else
            current.push_back(c);
    }
    parts.push_back(current);
    return parts;
}

// What a parameter sets, apart from how it is spelled: several keys can lead to one field.
enum class ParameterField
{
    kTag,
    kEncrypt,
    kEncryptionType,
    kLocation,
    kEncryptionPassword,
    kWebUsername,
    kWebPassword,
    kWebFilename,
    kMeshNormals,
    kMeshUv,
    kMeshUv2,
    kMeshTangents,
    // A key that is accepted without effect, so it is not logged as unknown.
    kIgnored,
};

// `key` must be lower case, because the parsed key is lowered before the comparison.
struct ParameterKey
{
    const char* key;
    ParameterField field;
};

// Fixed tables, searched in place: nothing is allocated to parse an identifier's parameters.
constexpr ParameterKey kParameterKeys[] = {
    {"tag", ParameterField::kTag},
    {"encrypt", ParameterField::kEncrypt},
    {"encryptiontype", ParameterField::kEncryptionType},
    {"encryption", ParameterField::kEncryptionType},
    {"location", ParameterField::kLocation},
    {"password", ParameterField::kEncryptionPassword},
    {"encryptionpassword", ParameterField::kEncryptionPassword},
    {"webusername", ParameterField::kWebUsername},
    {"username", ParameterField::kWebUsername},
    {"webpassword", ParameterField::kWebPassword},
    {"webpass", ParameterField::kWebPassword},
    {"webfilename", ParameterField::kWebFilename},
    {"filename", ParameterField::kWebFilename},
    {"webfile", ParameterField::kWebFilename},
    {"savenormals", ParameterField::kMeshNormals},
    {"saveuv", ParameterField::kMeshUv},
    {"saveuv2", ParameterField::kMeshUv2},
    {"savetangents", ParameterField::kMeshTangents},
    {"nocache", ParameterField::kIgnored},
};

// Location names are compared as written, unlike keys, so each accepted spelling has its own
// entry; "FILE" matches none.
struct LocationName
{
    const char* name;
    SaveKit2Location location;
};

constexpr LocationName kLocationNames[] = {
    {"PlayerPrefs", SaveKit2Location::kPlayerPrefs},
    {"playerPrefs", SaveKit2Location::kPlayerPrefs},
    {"playerprefs", SaveKit2Location::kPlayerPrefs},
    {"Resources", SaveKit2Location::kResources},
    {"resources", SaveKit2Location::kResources},
    {"File", SaveKit2Location::kFile},
    {"file", SaveKit2Location::kFile},
    {"Memory", SaveKit2Location::kMemory},
    {"memory", SaveKit2Location::kMemory},
};

// Writes `field` only for an exact "true" or "false"; "True" is logged and the option keeps its
// earlier value.
bool ParseBool(const std::string& key, const std::string& value, bool& field)
{
    if (value == kTrueText || value == kFalseText)
    {
        field = value == kTrueText;
        return true;
    }
    SaveKit2LogError("the parameter '" + key + "' must be 'true' or 'false', not '" + value + "'");
    return false;
}

// The tag goes into `path`, which `Parse` is still building and assigns at its end; the other
// fields go straight into `settings`. A value that is not understood is logged and leaves its
// option unchanged.
void ApplyParameter(SaveKit2Settings& settings, SaveKit2Path& path, const std::string& rawKey,
                    const std::string& value)
{
    std::string key = Lower(rawKey);
    const ParameterKey* found = nullptr;
    for (const ParameterKey& entry : kParameterKeys)
        if (key == entry.key)
            found = &entry;
    if (found == nullptr)
    {
        SaveKit2LogError("the identifier has an unknown parameter '" + key + "'");
        return;
    }
    switch (found->field)
    {
        case ParameterField::kTag:
            path.tag = value;
            break;
        case ParameterField::kEncrypt:
            ParseBool(key, value, settings.encrypt);
            break;
        case ParameterField::kEncryptionType:
            if (value == "aes" || value == "0")
                settings.encryptionType = SaveKit2EncryptionType::kAes;
            else if (value == "xor" || value == "1")
                settings.encryptionType = SaveKit2EncryptionType::kXor;
            else
                SaveKit2LogError("the parameter '" + key + "' must be 'aes' or 'xor'");
            break;
        case ParameterField::kLocation:
        {
            const LocationName* location = nullptr;
            for (const LocationName& entry : kLocationNames)
                if (value == entry.name)
                    location = &entry;
            if (location == nullptr)
                SaveKit2LogError("the parameter '" + key + "' names no location: '" + value + "'");
            else
                settings.location = location->location;
            break;
        }
        case ParameterField::kEncryptionPassword:
            settings.encryptionPassword = value;
            break;
        case ParameterField::kWebUsername:
            settings.webUsername = value;
            break;
        case ParameterField::kWebPassword:
            settings.webPassword = value;
            break;
        case ParameterField::kWebFilename:
            settings.webFilename = value;
            break;
        case ParameterField::kMeshNormals:
            // The index is the flag's place in the packed form too: `meshOptions[k]` is stored in
            // byte k + 1, so renumbering these would change how packed options are read.
            ParseBool(key, value, settings.meshOptions[0]);
            break;
        case ParameterField::kMeshUv:
            ParseBool(key, value, settings.meshOptions[1]);
            break;
        case ParameterField::kMeshUv2:
            ParseBool(key, value, settings.meshOptions[2]);
            break;
        case ParameterField::kMeshTangents:
            ParseBool(key, value, settings.meshOptions[3]);
            break;
        case ParameterField::kIgnored:
            break;
    }
}

std::int32_t Platform()
{
    return GetSaveKit3Services().Platform();
}
} // namespace

// These starting values are repeated in `Restore`; a change here must be made there as well.
SaveKit2Location SaveKit2Defaults::location = SaveKit2Location::kFile;
SaveKit2WriteMode SaveKit2Defaults::writeMode = SaveKit2WriteMode::kMemoryBuffer;
std::string SaveKit2Defaults::windowsFolder;
std::string SaveKit2Defaults::macFolder;
bool SaveKit2Defaults::encrypt = false;
std::string SaveKit2Defaults::encryptionPassword = SAVEKIT2_ENCRYPTION_PASSWORD;
SaveKit2EncryptionType SaveKit2Defaults::encryptionType = SaveKit2EncryptionType::kAes;
std::string SaveKit2Defaults::webUsername = kDefaultWebUsername;
std::string SaveKit2Defaults::webPassword = SAVEKIT2_WEB_PASSWORD;
std::string SaveKit2Defaults::webFilename = kDefaultWebFilename;
std::int32_t SaveKit2Defaults::bufferSize = 4098;
SaveKit2Salt SaveKit2Defaults::salt = kDefaultSalt;

// Resets the defaults only. Settings already built keep their copies, and the remembered platform
// folder stays until `ForgetDefaultFolder`.
void SaveKit2Defaults::Restore()
{
    location = SaveKit2Location::kFile;
    writeMode = SaveKit2WriteMode::kMemoryBuffer;
    windowsFolder.clear();
    macFolder.clear();
    encrypt = false;
    encryptionPassword = SAVEKIT2_ENCRYPTION_PASSWORD;
    encryptionType = SaveKit2EncryptionType::kAes;
    webUsername = kDefaultWebUsername;
    webPassword = SAVEKIT2_WEB_PASSWORD;
    webFilename = kDefaultWebFilename;
    bufferSize = 4098;
    salt = kDefaultSalt;
}

std::string SaveKit2Path::FolderPath() const
{
    // An absolute identifier's directory is already complete, and its `baseFolder` is empty.
    if (absolute)
        return directory;
    if (directory.empty())
        return baseFolder;
    return baseFolder + kSaveKit2Separator + directory;
}

// The path without extension or leading slashes: directory "/icons" and name "sword" give
// "icons/sword".
std::string SaveKit2Path::ResourcesPath() const
{
    if (directory.empty())
        return name;
    std::string joined = directory + kSaveKit2Separator + name;
    std::size_t start = joined.find_first_not_of('/');
    // Nothing but slashes means there is no name to look up, so the result is empty.
    return start == std::string::npos ? std::string() : joined.substr(start);
}

// A web address is returned whatever the location. Otherwise a file gets the full path and
// PlayerPrefs the path without the base folder; other locations get an empty string.
std::string SaveKit2Path::PathFor(SaveKit2Location location) const
{
    if (kind == SaveKit2PathKind::kWeb || location == SaveKit2Location::kFile)
        return fullPath;
    if (location == SaveKit2Location::kPlayerPrefs)
        return relativePath;
    return std::string();
}

SaveKit2Settings::SaveKit2Settings()
{
    // Kept ahead of the first read of the defaults, so that anything initialisation changes in
    // them is seen by the copies below.
    SaveKit2EnsureInitialised();
    // Goes through `DefaultLocation` so that the web player's rule holds even if `Start` never
    // ran.
    location = DefaultLocation();
    writeMode = SaveKit2Defaults::writeMode;
    encrypt = SaveKit2Defaults::encrypt;
    encryptionPassword = SaveKit2Defaults::encryptionPassword;
    encryptionType = SaveKit2Defaults::encryptionType;
    webUsername = SaveKit2Defaults::webUsername;
    webPassword = SaveKit2Defaults::webPassword;
    webFilename = SaveKit2Defaults::webFilename;
    bufferSize = SaveKit2Defaults::bufferSize;
}

// The delegated constructor fills in the defaults first, so options the identifier does not name
// keep them.
SaveKit2Settings::SaveKit2Settings(const std::string& identifier) : SaveKit2Settings()
{
    Parse(identifier);
}

SaveKit2Settings::SaveKit2Settings(SaveKit2Location givenLocation) : SaveKit2Settings()
{
    location = givenLocation;
}

// Copies everything, path included, except `bufferSize`, which is taken afresh from the current
// defaults.
SaveKit2Settings SaveKit2Settings::Copy() const
{
    SaveKit2Settings copy = *this;
    copy.bufferSize = SaveKit2Defaults::bufferSize;
    return copy;
}

// Options and tag carry over unless the new identifier names them: after "a.dat?tag=x", reparsing
// with "b.dat" still has the tag "x".
SaveKit2Settings SaveKit2Settings::CopyAndReparse(const std::string& identifier) const
{
    SaveKit2Settings copy = Copy();
    copy.Parse(identifier);
    return copy;
}

// Builds the new path in a local and assigns it last. Options set by an earlier parse are not
// reset first.
void SaveKit2Settings::Parse(const std::string& identifier)
{
    SaveKit2Path parsed;
    std::string folder = DefaultFolder();
    parsed.baseFolder = folder;
    parsed.relativePath = folder;
    parsed.fullPath = folder;
    parsed.kind = SaveKit2PathKind::kFolder;
    parsed.tag = path.tag;
    // An empty identifier stands for the default folder itself; leaving here also makes
    // `identifier[0]` below valid.
    if (identifier.empty())
    {
        path = parsed;
        return;
    }
    // Absolute means a leading separator or a drive form such as "C:/"; the size test guards the
    // reads of characters 1 and 2.
    parsed.absolute = IsSeparator(identifier[0]) ||
                      (identifier.size() >= 3 && identifier[1] == ':' && IsSeparator(identifier[2]));
    parsed.identifier = identifier;
    parsed.baseFolder = parsed.absolute ? std::string() : folder;

    std::vector<std::string> parts = Split(identifier, "?");
    const std::string& target = parts[0];
    // The web test comes first, so an address ending in '/' is still a web path. The empty check
    // protects `back()` for an identifier like "?tag=x", which becomes a file with no name.
    if (IsWebAddress(target))
        parsed.kind = SaveKit2PathKind::kWeb;
    else if (!target.empty() && IsSeparator(target.back()))
        parsed.kind = SaveKit2PathKind::kFolder;
    else
        parsed.kind = SaveKit2PathKind::kFile;

    parsed.directory = DirectoryPart(target);
    parsed.name = parsed.kind == SaveKit2PathKind::kFolder ? std::string() : NameWithoutExtension(target);
    parsed.extension = ExtensionPart(target);
    // With the base folder "/data", "saves/slot1.dat" becomes "/data/saves/slot1.dat", while
    // `relativePath` below stays "saves/slot1.dat". Absolute and web targets are used as given.
    if (!parsed.absolute && parsed.kind != SaveKit2PathKind::kWeb)
    {
        parsed.fullPath = parsed.baseFolder + kSaveKit2Separator;
        if (!parsed.directory.empty())
            parsed.fullPath += parsed.directory + kSaveKit2Separator;
        parsed.fullPath += parsed.name + parsed.extension;
    }
    else
        parsed.fullPath = target;
    parsed.relativePath = parsed.directory.empty()
                              ? parsed.name + parsed.extension
                              : parsed.directory + kSaveKit2Separator + parsed.name + parsed.extension;

    if (parts.size() == 2)
    {
        // Keys and values alternate after this split, so a value cannot itself contain '=' or '&'.
        std::vector<std::string> pieces = Split(parts[1], "=&");
        if (pieces.size() % 2 != 0)
            SaveKit2LogError("the parameters of '" + identifier + "' end in a key without a value");
        // The bound drops an unpaired last key: "tag=x&encrypt" gives three pieces, of which the
        // tag is applied and "encrypt" is not.
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
            ApplyParameter(*this, parsed, pieces[i], pieces[i + 1]);
    }
    else if (parts.size() > 2)
        SaveKit2LogError("the identifier '" + identifier + "' has more than one '?': no parameters applied");
    path = parsed;
}

bool SaveKit2Settings::HasImageExtension() const
{
    std::string extension = Lower(path.extension);
    return extension == kSaveKit2ImageExtension || extension == ".jpg" || extension == ".jpeg" ||
           extension == kSaveKit2ResourcesExtension;
}

// One count byte, then a 0 or 1 for each flag in index order; `UnpackMeshOptions` reads this
// layout.
std::vector<std::uint8_t> SaveKit2Settings::PackMeshOptions() const
{
    std::vector<std::uint8_t> packed;
    packed.push_back(meshOptionCount);
    for (bool option : meshOptions)
        packed.push_back(option ? 1 : 0);
    return packed;
}

void SaveKit2Settings::UnpackMeshOptions(const std::vector<std::uint8_t>& bytes)
{
    // Byte 0 is the count the packed form starts with; flag k is byte k where that byte exists.
    if (bytes.size() < 4)
        return;
    // Shorter input sets just the flags it has: 4 bytes give 3, so `meshOptions[3]` keeps its
    // value.
    std::size_t last = std::min<std::size_t>(bytes.size() - 1, kSaveKit2MeshOptionCount);
    if (bytes.size() > kSaveKit2MeshOptionCount + 1)
    {
        SaveKit2LogError("mesh options of " + std::to_string(bytes.size()) +
                         " bytes: the last option is kept");
        last = kSaveKit2MeshOptionCount - 1;
    }
    // Starts at 1 to step over the count byte; any non-zero byte turns its flag on.
    for (std::size_t i = 1; i <= last; ++i)
        meshOptions[i - 1] = bytes[i] != 0;
}

// On the web player this overrides whatever location the defaults hold.
SaveKit2Location SaveKit2Settings::DefaultLocation()
{
    return Platform() == kSaveKit2WebPlayerPlatform ? SaveKit2Location::kPlayerPrefs
                                                    : SaveKit2Defaults::location;
}

// The overrides are tested on each call, ahead of the remembered folder, so changing one takes
// effect at the next `Parse`.
std::string SaveKit2Settings::DefaultFolder()
{
    std::int32_t platform = Platform();
    if (!SaveKit2Defaults::windowsFolder.empty() && (platform == 2 || platform == 7))
        return SaveKit2Defaults::windowsFolder;
    if (!SaveKit2Defaults::macFolder.empty() && (platform == 1 || platform == 0))
        return SaveKit2Defaults::macFolder;
    if (!g_DefaultFolder)
        g_DefaultFolder = GetSaveKit3Services().PersistentDataPath();
    return *g_DefaultFolder;
}

// The next call that finds no override asks the service again; paths already parsed keep the old
// folder.
void SaveKit2Settings::ForgetDefaultFolder()
{
    g_DefaultFolder.reset();
}

// Takes the current defaults as starting values, except `bufferSize`, which begins at 4098
// whatever the default holds.
SaveKit2GlobalSettings::SaveKit2GlobalSettings()
    : location(SaveKit2Defaults::location), writeMode(SaveKit2Defaults::writeMode),
      windowsFolder(SaveKit2Defaults::windowsFolder), macFolder(SaveKit2Defaults::macFolder),
      encrypt(SaveKit2Defaults::encrypt), encryptionPassword(SaveKit2Defaults::encryptionPassword),
      encryptionType(SaveKit2Defaults::encryptionType), webUsername(SaveKit2Defaults::webUsername),
      webPassword(SaveKit2Defaults::webPassword), bufferSize(4098), salt(SaveKit2Defaults::salt)
{
}

// Overwrites the defaults with these fields, so it must run before the settings that should see
// them are built. `webFilename` and the remembered folder are left as they are.
void SaveKit2GlobalSettings::Start() const
{
    SaveKit2Defaults::location =
        Platform() == kSaveKit2WebPlayerPlatform ? SaveKit2Location::kPlayerPrefs : location;
    SaveKit2Defaults::writeMode = writeMode;
    SaveKit2Defaults::windowsFolder = windowsFolder;
    SaveKit2Defaults::macFolder = macFolder;
    SaveKit2Defaults::encrypt = encrypt;
    SaveKit2Defaults::encryptionPassword = encryptionPassword;
    SaveKit2Defaults::encryptionType = encryptionType;
    SaveKit2Defaults::webUsername = webUsername;
    SaveKit2Defaults::webPassword = webPassword;
    SaveKit2Defaults::bufferSize = bufferSize;
    SaveKit2Defaults::salt = salt;
}
