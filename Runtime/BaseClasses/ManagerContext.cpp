#include "Runtime/BaseClasses/ManagerContext.h"

#include <cstdio>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* const kExpectedClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "DurezAnalyticsManager",
    "DurezConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "StreamingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// The managers the first step needs before anything else can start, in load order.
const int32_t kFirstManagers[] = {kManagerPlayerSettings,  kManagerInputManager,
                                  kManagerBuildSettings,   kManagerGraphicsSettings,
                                  kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager};

constexpr char kFirstLoadFailure[] =
    "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, "
    "or built with mismatching\r\neditor and platform support versions.";
constexpr char kPreloadDataMissing[] = "PreloadData is missing. It should always be there.";
constexpr char kPreloadAssetsFailed[] = "PlayerInitEngineGraphics: Loading game manager assets failed";

Object* g_Managers[kManagerCount] = {};
const RuntimeTypeRecord* g_ExpectedTypes[kManagerCount] = {};

bool IsValidIndex(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < kManagerCount;
}

bool CheckIndex(int32_t index)
{
    if (IsValidIndex(index))
        return true;
    ErrorStringMsg("Game manager index %d is outside the manager context (0-%zu)", index, kManagerCount - 1);
    return false;
}

// The object with local identifier localIdentifier in the file, loaded on demand; null without one.
Object* ResolveFileObject(const char* path, int64_t localIdentifier)
{
    const GameManagerServices* services = GetGameManagerServices();
    if (services == nullptr || services->getInstanceIDFromPathAndPathID == nullptr || path == nullptr)
        return nullptr;
    return ObjectFromInstanceID(services->getInstanceIDFromPathAndPathID(path, localIdentifier));
}

void FormatFirstLoadFailure(core::string& error, int32_t index)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), kFirstLoadFailure, kExpectedClassNames[index], index);
    error.assign(buffer);
}

bool LoadFirstManager(int32_t index, const char* path)
{
    Object* manager = ResolveFileObject(path, index + 1);
    const RuntimeTypeRecord* expected = g_ExpectedTypes[index];
    // A manager of the wrong class must not stay in the slot: accessors cast it to the expected class.
    if (manager == nullptr || expected == nullptr || !manager->IsDerivedFrom(expected) ||
        (manager->IsDerivedFrom(GameManager::GetClassRuntimeType()) &&
         static_cast<const GameManager*>(manager)->HasLoadError()))
    {
        g_Managers[index] = nullptr;
        return false;
    }
    g_Managers[index] = manager;
    return true;
}

void LoadRemainingManager(int32_t index, const char* path)
{
    Object* manager = ResolveFileObject(path, index + 1);
    if (manager != nullptr && !manager->IsDerivedFrom(g_ExpectedTypes[index]))
    {
        ErrorStringMsg("Game manager %s (internal index #%i) has the class %s; it is not used",
                       kExpectedClassNames[index], index, manager->GetClassName());
        manager = nullptr;
    }
    g_Managers[index] = manager;
}

bool LoadPreloadData(core::string& error, const char* preloadDataPath)
{
    Object* preload = ResolveFileObject(preloadDataPath, 1);
    const RuntimeTypeRecord* preloadType = FindRuntimeTypeByName("PreloadData");
    if (preload == nullptr || preloadType == nullptr || !preload->IsDerivedFrom(preloadType))
    {
        error.assign(kPreloadDataMissing);
        return false;
    }
    const GameManagerServices* services = GetGameManagerServices();
    dynamic_array<int32_t> assets(kMemTempAlloc);
    if (services->collectPreloadDataAssets != nullptr &&
        services->collectPreloadDataAssets(*preload, assets) && !assets.empty() &&
        services->loadObjectsThreaded != nullptr)
        services->loadObjectsThreaded(assets.data(), assets.size());
    if (services->loadFileCompletely == nullptr || services->loadFileCompletely(preloadDataPath) == 1)
    {
        error.assign(kPreloadAssetsFailed);
        return false;
    }
    return true;
}
} // namespace

Object* GetManagerFromContext(int32_t index)
{
    return CheckIndex(index) ? g_Managers[index] : nullptr;
}

Object* GetManagerPtrFromContext(int32_t index)
{
    return GetManagerFromContext(index);
}

bool HasManagerInContext(int32_t index)
{
    return GetManagerFromContext(index) != nullptr;
}

void SetManagerInContext(int32_t index, Object* manager)
{
    if (CheckIndex(index))
        g_Managers[index] = manager;
}

void GameManagerRemoveFromContext(const Object* manager)
{
    for (Object*& slot : g_Managers)
    {
        if (slot == manager)
            slot = nullptr;
    }
}

void ClearManagerContext()
{
    for (Object*& slot : g_Managers)
        slot = nullptr;
}

const char* GetManagerExpectedClassName(int32_t index)
{
    return IsValidIndex(index) ? kExpectedClassNames[index] : nullptr;
}

const RuntimeTypeRecord* GetManagerExpectedType(int32_t index)
{
    return IsValidIndex(index) ? g_ExpectedTypes[index] : nullptr;
}

void InitializeManagerExpectedTypes()
{
    for (size_t i = 0; i < kManagerCount; ++i)
        g_ExpectedTypes[i] = FindRuntimeTypeByName(kExpectedClassNames[i], kFindTypeNameExact);
}

bool LoadFirstGlobalManagers(core::string& error, const char* globalManagersPath)
{
    error.clear();
    for (int32_t index : kFirstManagers)
    {
        if (!LoadFirstManager(index, globalManagersPath))
        {
            FormatFirstLoadFailure(error, index);
            return false;
        }
    }
    return true;
}

bool LoadRemainingGlobalManagers(core::string& error, const char* globalManagersPath,
                                 const char* preloadDataPath, uint32_t indexMask)
{
    error.clear();
    for (int32_t index = 0; index < static_cast<int32_t>(kGlobalManagerCount); ++index)
    {
        if ((indexMask & (1u << index)) != 0 && g_ExpectedTypes[index] != nullptr)
            LoadRemainingManager(index, globalManagersPath);
    }
    return LoadPreloadData(error, preloadDataPath);
}
