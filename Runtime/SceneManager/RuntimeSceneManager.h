#pragma once
// RuntimeSceneManager: the scenes of the running player. It keeps the scene records (DurezScene),
// the active scene, the scenes whose load is pending, the stack of scenes being activated and the
// special "DontDestroyOnLoad" scene. It turns a scene request (name or build index) into a scene
// record and a LoadSceneOperation queued with the preload manager, completes the load when the
// operation activates, and unloads, merges or abandons scenes.
//
// Seams filled here: the transform's TransformSceneServices (scene root lists) and the load
// operation's LoadSceneServices (scene records, level managers, DontDestroyOnLoad objects); both
// are installed by CreateRuntimeSceneManager and taken down by DestroyRuntimeSceneManager (which
// leaves only the scene release in the load table, for operations that outlive the manager). The
// unload and clean-up steps of a single load are the engine sequences' UnloadSceneObjects and
// CleanupAfterSceneLoad.
//
// Ownership: a DurezScene is reference counted; the scenes array and the loading array each hold
// one reference per scene they list, a load operation holds one. The DontDestroyOnLoad scene is
// embedded in the manager and never in the scenes array.
//
// Threads: main thread only, except the scene reference counts, which are atomic because load
// operations on "DurezPreload" hold scene references.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

class AwakeFromLoadQueue;
class GameObject;
class LoadSceneOperation;
class Object;
class Transform;

// The four per-scene level managers, in game-manager slot order (slots 23 to 26).
inline constexpr size_t kSceneLevelManagerCount = 4;
inline constexpr int32_t kSceneLevelManagerFirstSlot = 23;
inline constexpr const char* kSceneLevelManagerClassNames[kSceneLevelManagerCount] = {
    "OcclusionCullingSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};

inline constexpr char kDontDestroyOnLoadSceneName[] = "DontDestroyOnLoad";

enum class SceneLoadingState : int32_t
{
    kNotLoaded = 0,
    kLoading = 1,
    kLoaded = 2,
    kUnloading = 3,
};

class DurezScene : public ThreadSharedObject<DurezScene, SharedObjectDeleteReleaseOp<DurezScene>>
{
public:
    DurezScene(MemLabelId label, int32_t handle, const char* path, const char* sharedAssetsPath,
               const GUID& guid, int32_t buildIndex);
    virtual ~DurezScene();
    // Called by the release step before destruction.
    virtual void OnRelease() {}

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    // The path's last component without its extension.
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadingState GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(SceneLoadingState state) { m_LoadingState = state; }
    bool IsLoaded() const { return m_LoadingState == SceneLoadingState::kLoaded; }

    // Instance IDs of the level managers (0: none), by index into kSceneLevelManagerClassNames.
    int32_t GetLevelManager(size_t index) const
    {
        return index < kSceneLevelManagerCount ? m_LevelManagers[index] : 0;
    }
    void SetLevelManager(size_t index, int32_t instanceID)
    {
        if (index < kSceneLevelManagerCount)
            m_LevelManagers[index] = instanceID;
    }
    void ClearLevelManagers();

    // The root list. Adding unlinks the transform from any list first; removing an unlinked
    // transform does nothing.
    void AddRootTransform(Transform& transform);
    static void RemoveRootTransform(Transform& transform);
    size_t GetRootCount() const;
    // Appends the roots in list order.
    void GetRoots(dynamic_array<Transform*>& output) const;
    // Moves every root of the source to the end of this list; the source is left empty.
    void SpliceRootsFrom(DurezScene& source);

private:
    friend class RuntimeSceneManager;

    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    GUID m_GUID;
    int32_t m_BuildIndex;
    SceneLoadingState m_LoadingState = SceneLoadingState::kNotLoaded;
    int32_t m_LevelManagers[kSceneLevelManagerCount] = {0, 0, 0, 0};
    // Sentinel of the circular root list: linked roots always have both links set.
    TransformSceneRootLink m_Roots;
};

// What ResolveSceneLoadInfo found for a request.
struct SceneLoadInfo
{
    core::string scenePath;
    core::string assetPath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
    bool found = false;
};

class RuntimeSceneManager
{
public:
    explicit RuntimeSceneManager(MemLabelId label = kMemSceneManager);
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // The scene of the scenes array with that handle, else the DontDestroyOnLoad scene when the
    // handle is its own, else null.
    virtual DurezScene* GetSceneByHandle(int32_t handle);
    // Moves the roots of source into destination, then unloads source.
    virtual bool MergeScenes(DurezScene* source, DurezScene* destination);

    // The active scene, else the top of the completed-load stack, else null.
    DurezScene* GetActiveScene() const;
    DurezScene* GetSceneStackTop() const;
    size_t GetSceneCount() const { return m_Scenes.size(); }
    DurezScene* GetSceneAt(size_t index) const { return index < m_Scenes.size() ? m_Scenes[index] : nullptr; }
    size_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }
    DurezScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoadScene; }

    // Looks a scene up by name (buildIndex -1: asset bundles first, then the build settings by
    // name or path) or by build index.
    SceneLoadInfo ResolveSceneLoadInfo(const char* name, int32_t buildIndex) const;
    // Resolves and loads (mode 0, or 1 when additive); null with an error logged when the scene
    // is unknown. The caller owns one reference to the result.
    LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, bool additive,
                                                    bool mustCompleteNextFrame);
    // Creates the scene record (handed out through outScene, owned by the scenes array) and queues
    // its load. The caller owns one reference to the result.
    LoadSceneOperation* LoadSceneAsync(const char* scenePath, const char* assetPath,
                                       const char* sharedAssetsPath, const GUID& guid, int32_t buildIndex,
                                       SceneLoadMode mode, bool mustCompleteNextFrame,
                                       DurezScene** outScene = nullptr);
    // LoadSceneAsync, then completes every queued operation now. Called from a completion callback
    // it completes at the next update (the preload manager's re-entrance rule).
    void LoadScene(const char* scenePath, const char* assetPath, const char* sharedAssetsPath,
                   const GUID& guid, int32_t buildIndex, SceneLoadMode mode, bool mustCompleteNextFrame,
                   DurezScene** outScene = nullptr);

    bool CreateEmptySceneAndSetActive();
    bool SetActiveScene(DurezScene* scene);
    // DontDestroyOnLoad: a root game object (or a component's root game object) moves into the
    // DontDestroyOnLoad scene; anything else warns and answers false.
    bool MoveToDontDestroyOnLoad(Object* object);

    bool CanUnloadScene(DurezScene* scene) const;
    bool UnloadSceneInternal(DurezScene* scene);
    // Destroys the scene's roots and level managers and leaves it in state 0.
    void UnloadSceneContents(DurezScene* scene);
    // The engine's UnloadSceneObjects step: every scene not loading leaves the array.
    void UnloadAllScenes();
    // Player quit: the scenes whose load is pending are dropped.
    void AbandonLoadingScenes();

    // Load operation activation steps.
    void SceneLoadStarted(DurezScene* scene);
    void CompleteSceneLoad(DurezScene* scene, SceneLoadMode mode);
    // Takes the scene's level managers from the awake queue's first group and creates the missing
    // ones (classes not registered are skipped); installs them as game managers when asked.
    void RegisterSceneLevelManagers(DurezScene* scene, AwakeFromLoadQueue& queue, bool installAsManagers);

    // The hierarchies (game objects, their components and children) of the DontDestroyOnLoad scene.
    void CollectDontDestroyOnLoadObjects(dynamic_array<Object*>& output) const;

    // The handle the managed "GetActiveScene" answers with: the active scene's, else 0.
    int32_t GetActiveSceneHandle() const;

private:
    bool IsInScenes(const DurezScene* scene) const;
    void InstallLevelManagers(DurezScene& scene);
    void DestroyLevelManagers(DurezScene& scene);
    void DestroyRoots(DurezScene& scene);
    void RemoveFromStack(DurezScene* scene);
    static void RemoveFrom(dynamic_array<DurezScene*>& array, DurezScene* scene, bool release);

    MemLabelId m_Label;
    dynamic_array<DurezScene*> m_Scenes;
    dynamic_array<DurezScene*> m_LoadingScenes;
    DurezScene* m_ActiveScene = nullptr;
    dynamic_array<DurezScene*> m_CompletedLoadStack;
    // Held by the manager; its reference never drops to zero while the manager lives.
    DurezScene* m_DontDestroyOnLoadScene;
};

// One instance, created at runtime start-up (installs both seams) and destroyed at clean-up.
RuntimeSceneManager* CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();
// Null before creation and after destruction.
RuntimeSceneManager* GetSceneManagerPtr();
// The instance; creates it on first use.
RuntimeSceneManager& GetSceneManager();

// "OnLevelWasLoaded" (int parameter: the build index).
extern MessageIdentifier kLevelWasLoadedMessage;

// Sends "OnLevelWasLoaded" with the build index to every active game object.
void SendLevelWasLoaded(int32_t buildIndex);
// The managed "SceneManager.GetActiveScene" answer.
int32_t SceneManagerGetActiveSceneHandle();
