// player-data-builder [--archive MODE] [--loose] [--type-trees | --no-type-trees] [--text-asset PATH=FILE]...
//                     [--no-glsl-check] DESCRIPTION OUTPUT
//
// A description with scripts brings up the managed runtime (the sample scripts of Managed/Samples are
// linked in); --no-type-trees (or the description's "typeTrees": false) leaves the type trees out.
// Every GLSL ES program of the described shaders is compiled by the GLSL validator first
// (Tools/ShaderWriter/GlslProgramCheck.h): one that does not compile fails the build, naming the
// file, the stage and the line; --no-glsl-check stores them unchecked.
//
// Writes a player data folder from a JSON description (PlayerDataDescription.h): boot.config, the
// global managers and their assets file, the first scene level0, sharedassets0.assets,
// resources.assets and, with --archive stored|lz4|lzma, the player data archive data.durez3d that
// holds the serialized files (then those are not written loose, unless --loose is given). The folder
// is OUTPUT joined with the description's "dataFolder" ("Data" by default), and must resolve inside
// OUTPUT (a symbolic link there that leads elsewhere is refused).
//
// The description is checked whole, and every file is built in memory, before anything is written:
// a bad description writes nothing. Files of the data folder that this run does not write but an
// earlier run may have (data.durez3d without --archive, loose files with it) are removed, so the
// player never reads a stale one. The description's "info" (the application's Info keys) is written as
// info.json into the folder that holds the data folder (the bundle). Each file is written beside its
// final name and renamed into place.
// One line per file written or removed goes to standard output; a failure is one line on standard
// error. Exit status: 0 written, 1 bad description or a file could not be built or written, 64 bad
// usage.
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/ManagedFinalizers.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataSdfFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

const char kTool[] = "player-data-builder";

const char kUsage[] =
    "usage: player-data-builder [--archive none|stored|lz4|lzma] [--loose] [--type-trees | --no-type-trees]\n"
    "                           [--text-asset PATH=FILE]... [--save-password-file FILE | --save-password-env NAME]\n"
    "                           [--no-glsl-check] DESCRIPTION OUTPUT\n"
    "       player-data-builder --help\n";

const char kHelp[] =
    "Writes a player data folder (OUTPUT/<dataFolder>, \"Data\" by default) from the JSON description:\n"
    "boot.config, globalgamemanagers, globalgamemanagers.assets, level0, sharedassets0.assets (and\n"
    "level1, sharedassets1.assets, ... for each further scene of \"scenes\") and\n"
    "resources.assets.\n"
    "\n"
    "Options:\n"
    "  --archive MODE  also pack the serialized files into data.durez3d: none (the default), stored,\n"
    "                  lz4 or lzma; the packed files are then not written loose\n"
    "  --loose         with --archive, write the loose files as well\n"
    "  --text-asset PATH=FILE\n"
    "                  also store FILE's bytes as a text asset of resources.assets, loaded by\n"
    "                  Resources.Load at PATH (repeatable)\n"
    "  --save-password-file FILE, --save-password-env NAME\n"
    "                  encrypt the game's saves: the save kit's defaults object gets the AES encryption\n"
    "                  and the password read from FILE (its first line) or from the environment\n"
    "                  variable NAME; the password is never printed\n"
    "  --type-trees, --no-type-trees\n"
    "                  whether the serialized files carry type trees (default: the description's\n"
    "                  \"typeTrees\", else yes)\n"
    "  --no-glsl-check store the shaders' GLSL ES programs without compiling them with glslangValidator\n"
    "                  first (by default one that does not compile fails the build, naming the file,\n"
    "                  the stage and the line)\n"
    "  --help          print this text and exit\n"
    "\n"
    "Exit status:\n"
    "  0   the data folder was written\n"
    "  1   the description is bad (nothing is written), or a file could not be built or written\n"
    "  64  bad usage\n";

enum class TypeTreeChoice
{
    kAsDescribed,
    kWith,
    kWithout,
};

struct Options
{
    std::string description;
    std::string output;
    PlayerDataArchiveMode archive = PlayerDataArchiveMode::kNone;
    bool loose = false;
    TypeTreeChoice typeTrees = TypeTreeChoice::kAsDescribed;
    // "--text-asset PATH=FILE", in given order: the resource path and the file to read.
    std::vector<std::pair<std::string, std::string>> textAssets;
    // Where the save password comes from: a file or an environment variable (at most one).
    std::string savePasswordFile;
    std::string savePasswordVariable;
    bool checkGlsl = true;
    bool help = false;
    std::string error;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        std::string mode;
        bool hasMode = false;
        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--loose")
            options.loose = true;
        else if (argument == "--type-trees")
            options.typeTrees = TypeTreeChoice::kWith;
        else if (argument == "--no-type-trees")
            options.typeTrees = TypeTreeChoice::kWithout;
        else if (argument == "--no-glsl-check")
            options.checkGlsl = false;
        else if (argument == "--archive")
        {
            if (i + 1 >= argc)
            {
                options.error = "\"--archive\" needs a mode (none, stored, lz4 or lzma)";
                break;
            }
            mode = argv[++i];
            hasMode = true;
        }
        else if (argument == "--text-asset")
        {
            const size_t equals = i + 1 < argc ? std::string(argv[i + 1]).find('=') : std::string::npos;
            if (equals == std::string::npos || equals == 0)
            {
                options.error = "\"--text-asset\" needs PATH=FILE (a resource path and the file it holds)";
                break;
            }
            const std::string value = argv[++i];
            options.textAssets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
        else if (argument == "--save-password-file" || argument == "--save-password-env")
        {
            const bool file = argument == "--save-password-file";
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                options.error = "\"" + argument + "\" needs " + (file ? "a FILE" : "a variable NAME");
                break;
            }
            if (!options.savePasswordFile.empty() || !options.savePasswordVariable.empty())
            {
                options.error = "give the save password once, from a file or from the environment";
                break;
            }
            (file ? options.savePasswordFile : options.savePasswordVariable) = argv[++i];
        }
        else if (argument.compare(0, 10, "--archive=") == 0)
        {
            mode = argument.substr(10);
            hasMode = true;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            options.error = "unknown option '" + argument + "'";
            break;
        }
        else
            positional.push_back(argument);
        if (hasMode && !ParsePlayerDataArchiveMode(mode, options.archive))
        {
            options.error = "unknown archive mode '" + mode + "' (none, stored, lz4 or lzma)";
            break;
        }
    }
    if (options.error.empty() && !options.help)
    {
        if (positional.size() != 2)
            options.error = "give a DESCRIPTION and an OUTPUT folder";
        else
        {
            options.description = positional[0];
            options.output = positional[1];
        }
    }
    return options;
}

void Fail(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
}

// A file's bytes (the description, a text asset's file), read only up to the size cap.
bool ReadDescription(const std::string& path, std::string& text)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        Fail("cannot read '" + path + "': " + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        Fail("cannot read '" + path + "': not a regular file");
        return false;
    }
    if (uint64_t(info.st_size) > kDescriptionMaxFileSize)
    {
        Fail("'" + path + "': the description is larger than " + std::to_string(kDescriptionMaxFileSize) +
             " bytes");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof())
    {
        Fail("cannot read '" + path + "'");
        return false;
    }
    text = bytes.str();
    return true;
}

// mkdir -p; false (reported) when a component cannot be made or is not a folder.
bool MakeFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at)
    {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string prefix = path.substr(0, at);
        struct stat info;
        if (stat(prefix.c_str(), &info) == 0)
        {
            if (!S_ISDIR(info.st_mode))
            {
                Fail("cannot make the folder '" + path + "': '" + prefix + "' is not a folder");
                return false;
            }
            continue;
        }
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
        {
            Fail("cannot make the folder '" + prefix + "': " + std::strerror(errno));
            return false;
        }
    }
    return true;
}

// The description's folder is contained by its text; a symbolic link already in the output folder
// could still lead elsewhere, so the made folder must resolve inside the resolved output folder.
bool ResolvesInside(const std::string& folder, const std::string& output)
{
    char* resolvedFolder = realpath(folder.c_str(), nullptr);
    char* resolvedOutput = realpath(output.c_str(), nullptr);
    bool inside = false;
    if (resolvedFolder != nullptr && resolvedOutput != nullptr)
    {
        const std::string f = resolvedFolder;
        const std::string o = resolvedOutput;
        inside = f == o || (f.compare(0, o.size(), o) == 0 && (o == "/" || f[o.size()] == '/'));
    }
    std::free(resolvedFolder);
    std::free(resolvedOutput);
    if (!inside)
        Fail("the data folder '" + folder + "' resolves outside the output folder '" + output + "'");
    return inside;
}

// The output folder (made when missing), then the data folder inside it one component at a time,
// each checked to resolve inside the output folder before anything is made below it.
bool MakeDataFolder(const std::string& output, const std::string& dataFolder)
{
    if (!MakeFolders(output))
        return false;
    if (dataFolder == ".")
        return true;
    std::string prefix = output;
    size_t start = 0;
    while (start < dataFolder.size())
    {
        size_t end = dataFolder.find('/', start);
        if (end == std::string::npos)
            end = dataFolder.size();
        prefix += "/" + dataFolder.substr(start, end - start);
        if (!MakeFolders(prefix) || !ResolvesInside(prefix, output))
            return false;
        start = end + 1;
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".writing";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        Fail("cannot write '" + path + "': " + std::strerror(errno));
        return false;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        Fail("cannot write '" + path + "': " + std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The description's Info keys as one JSON object, in the order given.
std::vector<uint8_t> InfoFileBytes(const PlayerDataDescription& description)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, text] : description.info)
    {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()), true);
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
    }
    writer.EndObject();
    std::vector<uint8_t> bytes(buffer.GetString(), buffer.GetString() + buffer.GetSize());
    bytes.push_back('\n');
    return bytes;
}

// info.json goes into the bundle: the folder that holds the data folder.
bool WriteInfoFile(const PlayerDataDescription& description, const std::string& output)
{
    if (!description.infoGiven)
        return true;
    const size_t slash = description.dataFolder.rfind('/');
    const std::string bundle =
        slash == std::string::npos ? output : output + "/" + description.dataFolder.substr(0, slash);
    const std::string path = bundle + "/" + kDescriptionInfoFileName;
    const std::vector<uint8_t> bytes = InfoFileBytes(description);
    if (!WriteWhole(path, bytes))
        return false;
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}

bool IsWritten(const PlayerDataFile& file, const Options& options)
{
    return !file.serialized || options.archive == PlayerDataArchiveMode::kNone || options.loose;
}

// Removes a file an earlier run may have left that this run does not write.
bool RemoveStale(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return true;
    if (std::remove(path.c_str()) != 0)
    {
        Fail("cannot remove the stale '" + path + "': " + std::strerror(errno));
        return false;
    }
    std::printf("removed %s\n", path.c_str());
    return true;
}

// The save password from its file (the first line, without its line end) or its environment
// variable; false (logged, the password itself never) when there is none.
bool ReadSavePassword(const Options& options, std::string& password)
{
    if (!options.savePasswordVariable.empty())
    {
        const char* value = std::getenv(options.savePasswordVariable.c_str());
        if (value == nullptr || *value == '\0')
        {
            Fail("--save-password-env: the environment variable " + options.savePasswordVariable +
                 " is not set or empty");
            return false;
        }
        password = value;
        return true;
    }
    std::string text;
    if (!ReadDescription(options.savePasswordFile, text))
        return false;
    password = text.substr(0, text.find_first_of("\r\n"));
    if (password.empty())
    {
        Fail("--save-password-file: '" + options.savePasswordFile + "' holds no password on its first line");
        return false;
    }
    return true;
}

// The folder inside the data folder that holds the description's plain data files (the player's
// Application.streamingAssetsPath).
constexpr char kDataFilesFolder[] = "StreamingAssets";

// The description's plain data files, read from `folder` (the description's own) and added to the
// build's files in listed order, written as they are into kDataFilesFolder; a name one of the build's own files has is
// refused (false with the error printed under `context`).
bool AddDataFiles(const PlayerDataDescription& description, const std::string& folder, const std::string& context,
                  PlayerDataBuild& build)
{
    for (const DescribedTextAssetFile& file : description.dataFiles)
    {
        const std::string name = std::string(kDataFilesFolder) + "/" + file.path;
        const bool taken = std::any_of(build.files.begin(), build.files.end(),
                                       [&](const PlayerDataFile& other) { return other.name == name; });
        if (taken)
        {
            Fail(context + ": " + file.where + ".path: '" + file.path + "' is a file the builder writes itself");
            return false;
        }
        std::string text;
        if (!ReadDescription(folder + "/" + file.file, text))
            return false;
        build.files.push_back(PlayerDataFile{std::string(kDataFilesFolder) + "/" + file.path,
                                             std::vector<uint8_t>(text.begin(), text.end()), false});
    }
    return true;
}

// The text assets a description lists, read from their files in `folder` (the description's own)
// and added in listed order; false with the error printed under `context`.
bool AddTextAssetFiles(PlayerDataDescription& description, const std::vector<DescribedTextAssetFile>& files,
                       const std::string& folder, const std::string& context)
{
    for (const DescribedTextAssetFile& file : files)
    {
        DescribedTextAsset asset{file.path, std::string()};
        if (!ReadDescription(folder + "/" + file.file, asset.bytes))
            return false;
        std::string error;
        if (!AddDescribedTextAsset(description, std::move(asset), error))
        {
            Fail(context + ": " + file.where + ": " + error);
            return false;
        }
    }
    return true;
}

int Run(const Options& options)
{
    std::string text;
    if (!ReadDescription(options.description, text))
        return kExitFailed;
    PlayerDataDescription description;
    std::string error;
    if (!ParsePlayerDataDescription(text, description, error))
    {
        Fail(options.description + ": " + error);
        return kExitFailed;
    }
    // The descriptions it includes give their resources and assets; their own includes, scenes and
    // settings are not taken.
    const std::string::size_type slash = options.description.rfind('/');
    const std::string base = slash == std::string::npos ? std::string() : options.description.substr(0, slash + 1);
    for (const std::string& include : description.includes)
    {
        const std::string path = base + include;
        std::string includedText;
        if (!ReadDescription(path, includedText))
            return kExitFailed;
        PlayerDataDescription included;
        if (!ParsePlayerDataDescription(includedText, included, error))
        {
            Fail(path + " (included by " + options.description + "): " + error);
            return kExitFailed;
        }
        if (!included.includes.empty())
        {
            Fail(path + " (included by " + options.description + "): an included description includes no other");
            return kExitFailed;
        }
        // Its files are named relative to its own folder.
        const std::string::size_type includedSlash = path.rfind('/');
        const std::string includedFolder = includedSlash == std::string::npos ? "." : path.substr(0, includedSlash);
        if (!LoadDescribedTextureFiles(included.textures, includedFolder, error) ||
            !LoadDescribedAudioClipFiles(included.audioClips, includedFolder, error))
        {
            Fail(path + " (included by " + options.description + "): " + error);
            return kExitFailed;
        }
        if (!AddTextAssetFiles(description, included.textAssetFiles, includedFolder,
                               path + " (included by " + options.description + ")"))
            return kExitFailed;
        if (!MergeIncludedDescription(description, included, includedFolder, error))
        {
            Fail(options.description + ": " + error);
            return kExitFailed;
        }
    }
    // Always-included shaders may be the included descriptions' own; each must be described now.
    for (size_t i = 0; i < description.alwaysIncludedShaders.size(); ++i)
    {
        const std::string& path = description.alwaysIncludedShaders[i];
        if (std::none_of(description.shaders.begin(), description.shaders.end(),
                         [&](const DescribedShader& shader) { return shader.path == path; }))
        {
            Fail(options.description + ": graphicsSettings.alwaysIncludedShaders[" + std::to_string(i) + "]: \"" +
                 path + "\" is not a described shader");
            return kExitFailed;
        }
    }
    {
        // Texture and shader files are named relative to the description's folder.
        const std::string folder = slash == std::string::npos ? "." : options.description.substr(0, slash);
        description.baseFolder = folder;
        description.checkGlsl = options.checkGlsl;
        if (!LoadDescribedTextureFiles(description.textures, folder, error) ||
            !LoadDescribedAudioClipFiles(description.audioClips, folder, error))
        {
            Fail(options.description + ": " + error);
            return kExitFailed;
        }
        // The SDF fonts join the description as atlases, materials and font assets.
        std::vector<std::string> warnings;
        const bool madeFonts = AddDescribedSdfFonts(description, warnings, error);
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "%s: warning: %s\n", kTool, warning.c_str());
        if (!madeFonts)
        {
            Fail(options.description + ": " + error);
            return kExitFailed;
        }
    }
    if (options.typeTrees != TypeTreeChoice::kAsDescribed)
        description.typeTrees = options.typeTrees == TypeTreeChoice::kWith;
    if (!AddTextAssetFiles(description, description.textAssetFiles,
                           slash == std::string::npos ? "." : options.description.substr(0, slash),
                           options.description))
        return kExitFailed;
    for (const auto& [path, file] : options.textAssets)
    {
        DescribedTextAsset asset{path, std::string()};
        if (!ReadDescription(file, asset.bytes))
            return kExitFailed;
        if (!AddDescribedTextAsset(description, std::move(asset), error))
        {
            Fail("--text-asset: " + error);
            return kExitFailed;
        }
    }
    if (!options.savePasswordFile.empty() || !options.savePasswordVariable.empty())
    {
        std::string password;
        if (!ReadSavePassword(options, password))
            return kExitFailed;
        if (!SetDescribedSavePassword(description, password, error))
        {
            Fail(options.description + ": " + error);
            return kExitFailed;
        }
    }
    AddDescribedSaveReferenceManagers(description);
    PlayerDataBuild build;
    {
        PlayerDataEngine engine(nullptr, DescriptionHasScripts(description)
                                             ? PlayerDataScripting::kStartRuntime
                                             : PlayerDataScripting::kNone);
        if (!engine.IsReady())
        {
            Fail("the engine classes could not be registered, or the managed runtime could not start");
            return kExitFailed;
        }
        if (!BuildPlayerData(description, options.archive, build, error))
        {
            Fail(options.description + ": " + error);
            return kExitFailed;
        }
    }
    if (!AddDataFiles(description, slash == std::string::npos ? "." : options.description.substr(0, slash),
                      options.description, build))
        return kExitFailed;
    const std::string folder =
        description.dataFolder == "." ? options.output : options.output + "/" + description.dataFolder;
    if (!MakeDataFolder(options.output, description.dataFolder))
        return kExitFailed;
    for (const PlayerDataFile& file : build.files)
    {
        const std::string path = folder + "/" + file.name;
        if (!IsWritten(file, options))
        {
            if (!RemoveStale(path))
                return kExitFailed;
            continue;
        }
        // Files below the data folder (a scene's GI data) get their folders first.
        const size_t slash = file.name.rfind('/');
        if (slash != std::string::npos && !MakeDataFolder(folder, file.name.substr(0, slash)))
            return kExitFailed;
        if (!WriteWhole(path, file.bytes))
            return kExitFailed;
        std::printf("wrote %s (%zu bytes)\n", path.c_str(), file.bytes.size());
    }
    if (options.archive == PlayerDataArchiveMode::kNone &&
        !RemoveStale(folder + "/" + kPlayerDataArchiveFileName))
        return kExitFailed;
    const bool streams = std::any_of(build.files.begin(), build.files.end(), [](const PlayerDataFile& file) {
        return file.name == kPlayerDataStreamedResourcesName;
    });
    if (!streams && !RemoveStale(folder + "/" + kPlayerDataStreamedResourcesName))
        return kExitFailed;
    const bool sounds = std::any_of(build.files.begin(), build.files.end(), [](const PlayerDataFile& file) {
        return file.name == kPlayerDataAudioResourceName;
    });
    if (!sounds && !RemoveStale(folder + "/" + kPlayerDataAudioResourceName))
        return kExitFailed;
    // Scenes past this build's list that an earlier, longer list wrote.
    for (std::size_t i = 1 + description.moreScenes.size(); i < kDescriptionMaxScenes; ++i)
        if (!RemoveStale(folder + "/" + PlayerDataLevelName(i)) ||
            !RemoveStale(folder + "/" + PlayerDataSharedAssetsName(i)))
            return kExitFailed;
    if (!WriteInfoFile(description, options.output))
        return kExitFailed;
    for (const std::string& note : build.notes)
        std::printf("note: %s\n", note.c_str());
    return kExitWritten;
}
} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    if (options.help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitWritten;
    }
    if (!options.error.empty())
    {
        std::fprintf(stderr, "%s: %s\n%sTry '%s --help'.\n", kTool, options.error.c_str(), kUsage, kTool);
        return kExitUsage;
    }
    MemoryManagerAttachThread(0x100000);
    const int status = Run(options);
    std::fflush(stdout);
    // The scripts' native memory that only their finalizers release (curves) goes before the exit.
    RunAllManagedFinalizersAtExit();
    MemoryManagerDetachThread();
    return status;
}
