#pragma once
// RuntimeInitializeOnLoadManager: the global game manager (context slot 16) that carries the static
// managed methods to run when the game starts, before or after its first scene is loaded. The stored
// tables name each method (assembly, namespace, class, method); four order lists of indices into the
// method records say what runs, in which order. Methods are looked up by name through the scripting
// layer and invoked statically without arguments; a managed exception is logged by the invocation
// and the next entry runs.
//
// The stored indices are outside input: an order-list index, a class index or a name index outside
// its array is logged as an error and that entry is skipped. Unknown classes and methods are skipped
// silently (a build may strip them).
//
// Main thread only (scene-load integration and the will-awake step run there).

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kRuntimeInitializeOnLoadManagerClassID = 300;

// The scene load modes, as the scene manager passes them (the managed single load passes 0, the
// managed additive load 1, the player's first scene 2).
enum class SceneLoadMode : int32_t
{
    kSingle = 0,
    kAdditive = 1,
    kFirstScene = 2,
    kSingleWithoutActivation = 3,
    kWithoutActivation = 4,
    kAdditiveAwake = 5,
};

// Which pair of order lists ExecuteInitializeOnLoad runs.
enum class InitializeOnLoadTime : int32_t
{
    kAfterSceneLoad = 0,
    kBeforeSceneLoad = 1,
};

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    core::string m_ClassName;
    int32_t m_NumOfMethods = 0; // carried, not consulted
    int32_t m_MethodIndex = 0;  // carried, not consulted
    bool m_IsDurezClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeMethodInfo
{
    int32_t m_ClassIndex = 0;
    core::string m_MethodName;
    int32_t m_OrderNumber = 0; // carried, not consulted

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)
public:
    using IndexList = dynamic_array<int32_t>;

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override = default;

    static bool RegisterRuntimeInitializeOnLoadManagerClass(const char* moduleName = "Core");

    // Before: the Durez list, then the user list; after: the same for the after lists.
    void ExecuteInitializeOnLoad(InitializeOnLoadTime time);
    // Runs one list (a copy of it, so a method may not disturb the walk).
    void ExecuteInitializeOnLoadList(const IndexList& list);

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<RuntimeInitializeClassInfo> m_ClassInfos;
    dynamic_array<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    IndexList m_BeforeDurezMethodExecutionOrders;
    IndexList m_AfterDurezMethodExecutionOrders;
    IndexList m_BeforeMethodExecutionOrders;
    IndexList m_AfterMethodExecutionOrders;

private:
    void ExecuteEntry(int32_t methodIndex);
};

// The manager in context slot 16, or null when the slot is empty or holds another class.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The will-awake step of a scene load: for the first scene (mode 2) and loads without activation
// (mode 4) runs the before lists of the manager in the context; other modes do nothing.
void InitializeOnLoadSceneCallback(SceneLoadMode mode);
// The end of a scene load's main-thread integration: the after lists, for modes 2 and 4 only.
void InitializeOnLoadAfterSceneLoad(SceneLoadMode mode);

// Engine start-up: registers the will-awake step of every scene load (kGlobalCallbackWillAwakeScene)
// so that InitializeOnLoadSceneCallback runs with the load's mode. Registered at most once; false
// (logged) when the array is full. The unregistration undoes it (nothing when not registered).
bool RegisterInitializeOnLoadSceneCallback();
void UnregisterInitializeOnLoadSceneCallback();
bool IsInitializeOnLoadSceneCallbackRegistered();
