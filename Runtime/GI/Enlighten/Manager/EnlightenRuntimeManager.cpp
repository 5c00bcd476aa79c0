#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_ProcessorCount(processorCount > 0 ? processorCount : ::GetProcessorCount())
{
    if (m_ProcessorCount < 1)
        m_ProcessorCount = 1;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    ClearAllGI();
    FreeWithLabel(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
}

void EnlightenRuntimeManager::InvalidateEnvironment()
{
    for (uint32_t& word : m_EnvironmentHash.u32)
        word = 0xFFFFFFFFu;
}

void EnlightenRuntimeManager::Update()
{
    if (m_Suspended)
        return;
}

void EnlightenRuntimeManager::ClearAllGI()
{
    m_DataStore.UnloadUnusedSystems();
    m_DataStore.UnloadUnusedProbeSets();
    // With nothing wanted every system and probe set leaves and its data is unloaded.
    Hash128SortedSet none;
    m_DataStore.UnloadSystemsNotIn(none);
    m_DataStore.UnloadProbeSetsNotIn(none);
    m_PendingMaterialSystems.clear();
    m_ReadyMaterialSystems.clear();
    m_EnvironmentHash = Hash128{};
}

core::string EnlightenRuntimeManager::GetSceneGIPath(int32_t sceneHandle)
{
    DurezScene* scene = GetSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return core::string();
    if (scene->GetBuildIndex() != -1)
        return GetBuildSettings().GetLevelFileName(scene->GetBuildIndex());
    return scene->GetPath();
}

core::string EnlightenRuntimeManager::GetGIFolderForScene(const core::string& scenePath)
{
    const core::string giFolder = AppendPathName(DeleteLastPathNameComponent(scenePath), core::string("GI"));
    return AppendPathName(giFolder, DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}
