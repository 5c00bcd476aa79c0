#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

IMPLEMENT_OBJECT_CLASS(BuildSettings, kBuildSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

namespace
{
constexpr int16_t kBuildSettingsVersion = 2;
constexpr char kAssetsPrefix[] = "Assets/";
constexpr char kSceneExtension[] = ".durez";

const char* const kHashByteNames[kHash128ByteCount] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
const char* const kGUIDWordNames[kGUIDWordCount] = {"data[0]", "data[1]", "data[2]", "data[3]"};

// A Hash128 as its stored form: sixteen "UInt8" fields in memory order.
struct Hash128Field
{
    Hash128& hash;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u32);
        for (size_t i = 0; i < kHash128ByteCount; ++i)
            transfer.Transfer(bytes[i], kHashByteNames[i]);
    }
};

struct GUIDField
{
    GUID& guid;
    static const char* GetTypeString() { return CommonString::kGUID; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < kGUIDWordCount; ++i)
            transfer.Transfer(guid.data[i], kGUIDWordNames[i]);
    }
};

int32_t ClassIDOf(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

uint64_t HashHalf(const Hash128& hash, size_t half)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u32) + half * 8;
    uint64_t value = 0;
    for (size_t i = 8; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

bool RuntimeClassHashLess(const RuntimeClassHash& a, const RuntimeClassHash& b)
{
    const int32_t idA = ClassIDOf(a.type);
    const int32_t idB = ClassIDOf(b.type);
    if (idA != idB)
        return idA < idB;
    const uint64_t firstA = HashHalf(a.hash, 0);
    const uint64_t firstB = HashHalf(b.hash, 0);
    if (firstA != firstB)
        return firstA < firstB;
    return HashHalf(a.hash, 1) < HashHalf(b.hash, 1);
}

// Equal byte length and equal under ASCII case-insensitive comparison.
bool EqualNoCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && (a.size() == 0 || StrNICmp(a.c_str(), b.c_str(), a.size()) == 0);
}
} // namespace

const char* RuntimeClassHash::GetTypeString()
{
    return CommonString::kPair;
}

template <class TransferFunction>
void RuntimeClassHash::Transfer(TransferFunction& transfer)
{
    int32_t classID = ClassIDOf(type);
    transfer.TransferWithTypeString(classID, CommonString::kFirst, "Type*");
    if constexpr (TransferFunction::IsReading())
    {
        // An ID no registered class has gets the registry's placeholder record.
        type = nullptr;
        if (classID != -1)
        {
            type = FindRuntimeTypeByID(classID);
            if (type == nullptr)
                type = GetOrCreateUnregisteredRuntimeType(classID);
        }
    }
    Hash128Field field{hash};
    transfer.Transfer(field, CommonString::kSecond);
}

const char* ScriptHash::GetTypeString()
{
    return CommonString::kPair;
}

template <class TransferFunction>
void ScriptHash::Transfer(TransferFunction& transfer)
{
    Hash128Field keyField{key};
    Hash128Field valueField{value};
    transfer.Transfer(keyField, CommonString::kFirst);
    transfer.Transfer(valueField, CommonString::kSecond);
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), scenes(label), preloadedPlugins(label), enabledVRDevices(label),
      buildTags(label), runtimeClassHashes(label), scriptHashes(label),
      m_Version(kBuildSettingsDefaultVersion), m_GraphicsAPIs(label), m_LevelFileNames(label)
{
}

bool BuildSettings::RegisterBuildSettingsClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildLevelFileNames();
}

void BuildSettings::RebuildLevelFileNames()
{
    m_LevelFileNames.resize(scenes.size());
    char buffer[32];
    for (size_t i = 0; i < m_LevelFileNames.size(); ++i)
    {
        std::snprintf(buffer, sizeof(buffer), "level%zu", i);
        m_LevelFileNames[i].assign(buffer);
    }
}

void BuildSettings::CheckVersion()
{
    m_IncompatibleVersion = !IsBuildSettingsVersionCompatible(m_Version);
    if (m_IncompatibleVersion)
        ErrorString(kIncompatibleBuildSettings);
}

void BuildSettings::SortRuntimeClassHashes()
{
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), &RuntimeClassHashLess);
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kBuildSettingsVersion);
    // No references: the remap pass has nothing to visit.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(scenes, "scenes");
        transfer.Transfer(preloadedPlugins, "preloadedPlugins");
        transfer.Transfer(enabledVRDevices, "enabledVRDevices");
        transfer.Transfer(buildTags, "buildTags");
        GUIDField guid{buildGUID};
        transfer.Transfer(guid, "buildGUID");
        transfer.Transfer(hasShadows, "hasShadows");
        transfer.Transfer(hasSoftShadows, "hasSoftShadows");
        transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
        transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(isDebugBuild, "isDebugBuild");
        transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
        transfer.Transfer(hasClusterRendering, "hasClusterRendering");
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            CheckVersion();

        transfer.TransferWithTypeString(runtimeClassHashes, "runtimeClassHashes", CommonString::kMap);
        transfer.TransferWithTypeString(scriptHashes, "scriptHashes", CommonString::kMap);
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
        transfer.Align();

        if constexpr (TransferFunction::IsReading())
            SortRuntimeClassHashes();
    }
}

core::string BuildSettings::GetLevelFileName(int32_t buildIndex) const
{
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= m_LevelFileNames.size())
        return core::string(kMemString);
    return m_LevelFileNames[static_cast<size_t>(buildIndex)];
}

int32_t BuildSettings::GetSceneBuildIndex(const core::string& name) const
{
    const bool isPath = name.find('/') != core::string::npos;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const core::string candidate =
            isPath ? scenes[i] : DeletePathNameExtension(GetLastPathNameComponent(scenes[i]));
        if (EqualNoCase(candidate, name))
            return static_cast<int32_t>(i);
    }
    if (!isPath)
        return -1;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        if (EqualNoCase(GetSceneRelativeName(scenes[i]), name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

const Hash128* BuildSettings::FindRuntimeClassHash(const RuntimeTypeRecord* type) const
{
    const int32_t id = ClassIDOf(type);
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), id,
                               [](const RuntimeClassHash& entry, int32_t key)
                               { return ClassIDOf(entry.type) < key; });
    if (it == runtimeClassHashes.end() || ClassIDOf(it->type) != id)
        return nullptr;
    return &it->hash;
}

BuildSettings* GetBuildSettingsPtr()
{
    Object* manager = GetManagerFromContext(kManagerBuildSettings);
    return manager != nullptr && manager->Is<BuildSettings>() ? static_cast<BuildSettings*>(manager)
                                                              : nullptr;
}

BuildSettings& GetBuildSettings()
{
    BuildSettings* manager = GetBuildSettingsPtr();
    AssertMsg(manager != nullptr, "The build settings are not loaded");
    return *manager;
}

core::string GetSceneRelativeName(const core::string& path)
{
    core::string name = DeletePathNameExtension(path);
    if (IsPathPrefix(name.c_str(), kAssetsPrefix))
        name = GetPathAfterFirstSeparator(name);
    return name;
}

core::string GetSceneAssetPath(const core::string& name)
{
    core::string path(name);
    if (!IsPathPrefix(path.c_str(), kAssetsPrefix))
        path.insert(0, kAssetsPrefix);
    const size_t extensionLength = sizeof(kSceneExtension) - 1;
    if (path.size() < extensionLength ||
        std::memcmp(path.data() + path.size() - extensionLength, kSceneExtension, extensionLength) != 0)
        path.append(kSceneExtension);
    return path;
}

void ConvertBackslashesToSlashes(core::string& path)
{
    for (size_t i = path.find('\\'); i != core::string::npos; i = path.find('\\', i + 1))
        path.replace(i, 1, "/", 1);
}

bool IsBuildSettingsVersionCompatible(const core::string& version)
{
    EngineVersion stored;
    EngineVersion oldest;
    ParseEngineVersion(stored, version);
    ParseEngineVersion(oldest, kBuildSettingsOldestVersion);
    return !EngineVersionLess(stored, oldest);
}
