#pragma once
// LoadSceneOperation: loads one scene file (with its shared-assets file and what the shared
// assets' preload data lists) on "DurezPreload", integrates the loaded assets on the main thread
// within the frame budget and then activates the scene by its load mode: destroying the previous
// scenes' objects for a single load, awaking the scene's objects in their awake groups and
// reporting completion one update after the integration finished.
//
// The scene record, the scene manager's stack and the engine's unload and clean-up sequences live
// above this unit: they are reached through LoadSceneServices, a table the scene manager installs.
// Without a table the operation loads and awakes the scene objects and skips those steps.
//
// Ownership: the operation holds one reference to its scene record (released through the table)
// and owns its awake queue; objects in the awake queue are not registered until activation, and
// the operation deletes them if it is destroyed before it activated.
//
// Threads: as LoadOperation: Perform on the loading thread, all else on the main thread.

#include <cstdint>

#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class DurezScene;
class LoadSceneOperation;

// What the scene manager and the engine sequences supply. Every entry may be null (skipped).
struct LoadSceneServices
{
    void (*releaseScene)(DurezScene* scene) = nullptr;
    // The open serialized file at path is tagged with the scene's handle (loading thread; the
    // persistent manager's main mutex may be held); unloading the scene releases its tagged files.
    void (*markSceneFile)(DurezScene* scene, const char* path) = nullptr;
    // Pushed on the completed-load stack before activation; completed after it.
    void (*sceneLoadStarted)(DurezScene* scene) = nullptr;
    void (*completeSceneLoad)(DurezScene* scene, SceneLoadMode mode) = nullptr;
    // Takes the level managers out of the awake queue; installs them as game managers when asked.
    void (*registerSceneLevelManagers)(DurezScene* scene, AwakeFromLoadQueue& queue,
                                       bool installAsManagers) = nullptr;
    // Appends the objects of the hierarchies in the DontDestroyOnLoad scene.
    void (*collectDontDestroyOnLoadObjects)(dynamic_array<Object*>& output) = nullptr;
    // Destroys the scene objects that are neither persistent nor kept, releases idle scenes.
    void (*unloadSceneObjects)() = nullptr;
    void (*cleanupAfterSceneLoad)() = nullptr;
    // Platform notification that a scene is being activated, and the input reset after unload.
    void (*sceneActivating)() = nullptr;
    void (*resetInput)() = nullptr;
    // "OnLevelWasLoaded" with the build index to every active game object.
    void (*sendLevelWasLoaded)(int32_t buildIndex) = nullptr;
    // The scene-load-timing callback array: build index, four durations (ms), scene name.
    void (*reportSceneLoadTimings)(int32_t buildIndex, float loadingMs, float mainThreadMs,
                                   float integrationMs, float totalMs, const char* sceneName) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallLoadSceneServices(const LoadSceneServices* services);
const LoadSceneServices* GetLoadSceneServices();

class LoadSceneOperation : public LoadOperation
{
public:
    explicit LoadSceneOperation(MemLabelId label = kMemFile);
    ~LoadSceneOperation() override;

    // The scene record the operation holds a reference to (given by its creator).
    void SetScene(DurezScene* scene) { m_Scene = scene; }
    DurezScene* GetScene() const { return m_Scene; }
    void SetScenePath(const char* path) { m_ScenePath.assign(path); }
    const core::string& GetScenePath() const { return m_ScenePath; }
    void SetSharedAssetsPath(const char* path) { m_SharedAssetsPath.assign(path); }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetBuildIndex(int32_t buildIndex) { m_BuildIndex = buildIndex; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    void SetLoadMode(SceneLoadMode mode) { m_LoadMode = mode; }
    SceneLoadMode GetLoadMode() const { return m_LoadMode; }
    void SetMustCompleteNextFrame(bool value) { m_MustCompleteNow = value; }

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNow; }
    void ReportTimings(float loadingMs, float mainThreadIntegrationMs, float integrationMs,
                       float totalMs) override;

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    // Activation by load mode.
    void IntegrateMainThread() override;

    const AwakeFromLoadQueue& GetAwakeQueue() const { return m_AwakeQueue; }

private:
    void LoadPreloadAssets(dynamic_array<int32_t>& preload);
    void ActivateLoadedScene();
    void AwakeSceneObjects();

    DurezScene* m_Scene = nullptr;
    core::string m_ScenePath;
    core::string m_SharedAssetsPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_SceneHandle = 0;
    int32_t m_BuildIndex = -1;
    SceneLoadMode m_LoadMode = SceneLoadMode::kSingle;
    bool m_AllowSceneActivation = true;
    bool m_ActivationDelayed = false;
    bool m_MustCompleteNow = false;
    bool m_Activated = false;
};

// Creates a scene load (file label) for the paths and queues it with the preload manager; the
// caller keeps the returned reference.
LoadSceneOperation* CreateLoadSceneOperation(const char* scenePath, const char* sharedAssetsPath,
                                             int32_t buildIndex, SceneLoadMode mode);
