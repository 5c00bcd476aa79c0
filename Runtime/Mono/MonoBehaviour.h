#pragma once
// MonoBehaviour: the native engine object behind every game script. A Behaviour whose behaviour
// lives in a managed class: it references its MonoScript (m_Script), shares the class's script cache
// and method table (MonoScriptCache.h), owns the managed script instance through its wrapper record
// (the instance is the wrapper; no other wrapper is ever made for it) and turns engine events into
// calls of the script's methods: Awake, OnEnable, Start, Update, FixedUpdate, LateUpdate,
// OnDisable, OnDestroy, OnRenderObject, OnRenderImage and the rest. It also carries its running
// coroutines (Coroutine.h). The script cache, the script asset and the coroutine records are only
// named here: the units that reach into them include MonoScriptCache.h, MonoScript.h and Coroutine.h.
//
// A MonoBehaviour without a game object is the native side of a scriptable object (script kind 1 or
// 2): it gets Awake, OnEnable, OnDisable and OnDestroy without any scene.
//
// "Alive" below means the script instance's m_CachedPtr still points at this object: a script that
// destroyed its own object inside a callback ends every sequence of callbacks at that point.
//
// Stored form (class 114): the Behaviour fields, "m_Script" (PPtr<MonoScript>), "m_Name" (string,
// aligned to 4), then the script instance's serialized fields (managed serialization) when an
// instance exists.
//
// Ownership: the behaviour holds one counted reference on its script cache (released at clean-up or
// on rebinding) and the strong handle of its wrapper record on the instance. The list nodes are its
// own; the managers own only their heads.
//
// Threads: main thread only, except SetUpProduced (below), which the persistent manager also runs
// on the loading thread; nothing is locked except the object table while m_Script is resolved for a
// name.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Mono/CoroutineList.h"
#include "Runtime/Mono/MonoScriptTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class GameObject;
class MonoBehaviour;
class MonoScript;
struct DelayedCallRecord;
struct MonoBehaviourGUIState;
struct MonoScriptCache;

inline constexpr int32_t kMonoBehaviourClassID = 114;
// The animation module's binding ID for script behaviours ("m_Enabled").
inline constexpr int32_t kMonoBehaviourBindingID = 24;

// Membership in a list of behaviours outside the behaviour managers (the IMGUI module's OnGUI list,
// the render manager's OnRenderObject list): previous, next, owner. Unlinked: both links null.
struct MonoBehaviourListNode
{
    MonoBehaviourListNode* previous = nullptr;
    MonoBehaviourListNode* next = nullptr;
    MonoBehaviour* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    // Unlinks from whatever list holds it; an unlinked node is left alone.
    void Unlink();
};

// A circular list of such nodes with a sentinel head; an empty list links to itself.
class MonoBehaviourList
{
public:
    MonoBehaviourList()
    {
        m_Root.previous = &m_Root;
        m_Root.next = &m_Root;
    }
    ~MonoBehaviourList();
    MonoBehaviourList(const MonoBehaviourList&) = delete;
    MonoBehaviourList& operator=(const MonoBehaviourList&) = delete;

    bool IsEmpty() const { return m_Root.next == &m_Root; }
    // The first node, null when the list is empty.
    MonoBehaviourListNode* Front() { return IsEmpty() ? nullptr : m_Root.next; }
    // Appends the node (unlinking it first when it is in a list).
    void PushBack(MonoBehaviourListNode& node);
    const MonoBehaviourListNode* Root() const { return &m_Root; }

private:
    MonoBehaviourListNode m_Root;
};

// The render manager's list of behaviours with OnRenderObject; it exists for the process.
MonoBehaviourList& GetRenderObjectBehaviourList();
// Calls OnRenderObject of every listed behaviour, in list order (the render manager's step). A
// behaviour that leaves the list during its call is simply unlinked.
void RenderObjectBehaviours();

class MonoBehaviour final : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_TRANSFER(MonoBehaviour)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    // Frees the GUI state; the name goes with the object.
    ~MonoBehaviour() override;

    // ---- Object and Behaviour operations ----
    // Unlinks every list node, releases the audio filter (when the module exists) and the script
    // cache reference; then the Behaviour clean-up.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Calls the script's Reset by name when there is an instance and the player is not playing.
    void Reset() override;
    bool IsScriptedBehaviour() const override { return true; }
    bool SkipsAutomaticWrapper() const override { return true; }
    // The game object's name, else m_Name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // The destroy callbacks (OnDisable/OnDisableINTERNAL for scriptable objects, then OnDestroy),
    // only for an awoken behaviour; a second request while they run is refused (logged).
    void WillDestroyComponent() override;
    // Stops every coroutine, then leaves the managers.
    void Deactivate(DeactivationMode deactivationMode) override;
    // The script messages the script implements (message mask bits).
    uint32_t GetMessageMask() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // One OnGUI pass through the IMGUI module for the current event of the display; true when the
    // event ended used. False, with nothing called, without an instance, an OnGUI method or the module.
    bool DoGUI(bool useLayout, int32_t skinMode, int32_t displayIndex);

    // ---- Fields ----
    const PPtr<MonoScript>& GetScriptPPtr() const { return m_Script; }
    const core::string& GetOwnName() const { return m_Name; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const ScriptingMethodPtr* GetMethods() const { return m_Methods; }
    // The method table's entry, or null (no table, or an index past the cache's table).
    // A fixed entry: a bound table always holds all of them (checked when it is bound).
    ScriptingMethodPtr GetMethod(ScriptMethodSlot slot) const
    {
        return m_Methods != nullptr ? m_Methods[static_cast<int32_t>(slot)] : nullptr;
    }
    ScriptingMethodPtr GetMethodAt(int32_t index) const;
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }
    BehaviourListNode& GetUpdateNode() { return m_UpdateNode; }
    BehaviourListNode& GetFixedUpdateNode() { return m_FixedUpdateNode; }
    BehaviourListNode& GetLateUpdateNode() { return m_LateUpdateNode; }
    MonoBehaviourListNode& GetGUINode() { return m_GUINode; }
    MonoBehaviourListNode& GetRenderObjectNode() { return m_RenderObjectNode; }
    MonoBehaviourGUIState* GetGUIStateIfCreated() const { return m_GUIState; }
    MonoBehaviourGUIState* GetOrCreateGUIState();
    int32_t GetGUITargetMask() const { return m_GUITargetMask; }
    void SetGUITargetMask(int32_t mask) { m_GUITargetMask = mask; }
    bool GetDidAwake() const { return m_DidAwake != 0; }
    void SetDidAwake(bool value) { m_DidAwake = value ? 1 : 0; }
    bool GetDidStart() const { return m_DidStart != 0; }
    void SetDidStart(bool value) { m_DidStart = value ? 1 : 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool value) { m_UseGUILayout = value ? 1 : 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }
    void* GetAudioCustomFilterIfCreated() const { return m_AudioCustomFilter; }
    // The audio module's filter for this behaviour (made through MonoBehaviourGetAudioCustomFilter).
    void SetAudioCustomFilter(void* filter) { m_AudioCustomFilter = filter; }

    // The managed script instance: the wrapper record's object (null when none). A strong record
    // keeps the instance itself: one load.
    ScriptingObjectPtr GetInstance() const
    {
        const ScriptingObjectReference& reference = GetScriptingReference();
        if (reference.kind == kScriptingHandleStrong)
            return static_cast<ScriptingObjectPtr>(reference.wrapper);
        return GetInstanceFromHandle();
    }
    // The script instance exists and its m_CachedPtr still points here.
    bool IsInstanceAlive() const;

    // ---- Script binding (MonoBehaviourScriptBinding.cpp) ----
    // How the behaviour gets its script: setting m_Script or a script class, acquiring the shared
    // script cache, creating (or binding a given) managed script instance and reporting scripts
    // that are missing or broken. The five transfers call these: a read sets the script first, so
    // the instance exists before its fields arrive.
    //
    // States: no script (no cache, no instance) -> bound (cache and instance). Rebinding releases
    // the previous instance link and cache first. A broken class leaves a cache of negative kind,
    // no method table and no instance, so every callback is skipped. Warnings are logged only
    // while the player is playing (IsPlaying), with the behaviour as context.

    // The same script again only re-checks for a missing script; otherwise m_Script becomes the
    // script when it may be assigned (else 0) and the behaviour is rebuilt for its class. instance
    // (may be null) is bound instead of constructing a new one.
    void SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance);
    // Null class: the missing-script check. Else the class's script asset
    // (FindMonoScriptForInstantiation) through SetScript, or the class itself without an asset.
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    // The source's resolved script, else its class.
    void CopyScriptFrom(const MonoBehaviour& source);
    // Whether the script may be put on the behaviour: scriptable-object scripts never go on a game
    // object and a scriptable object never becomes a script behaviour.
    bool CanAssignScript(PPtr<MonoScript> script) const;
    void CheckMissingScript() const;
    // The script asset's full class name (m_Script resolved without loading, under the object-table
    // lock), else the script class's "Namespace.Name", else "".
    core::string GetScriptFullClassName() const;
    // The persistent manager's script step for a produced behaviour (installed at class
    // initialisation): m_Script becomes the script ID and the behaviour is rebuilt for the script's
    // class (none without a script object), so its instance exists before its fields are read.
    // Main thread, and the loading thread (attached to the runtime) for a behaviour produced
    // there: the class then comes from the script's stored names and the shared cache is taken
    // under the map's lock (AcquireAndRetainScriptCache).
    static void SetUpProduced(Object& behaviour, int32_t scriptInstanceID, Object* script);

    static bool RegisterMonoBehaviourClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();

protected:
    // AddToManager / RemoveFromManager of the script lifecycle.
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    ScriptingObjectPtr GetInstanceFromHandle() const;

    // Leaves the managers around the rebuild when the behaviour is in them.
    void SetScriptClassAndRebuild(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReleaseMonoInstance();
    void AcquireScriptCache(ScriptingClassPtr klass, MonoScript* script);
    // The class's shared cache with the behaviour's own reference (AcquireAndRetainScriptCache, so
    // any thread may call it); nothing when the behaviour has one.
    void AcquireCacheForClass(ScriptingClassPtr klass, int32_t executionOrder);
    // The method table of the behaviour's cache and its instance: the given one bound, else a new
    // one constructed. A cache of a negative kind or without a table leaves the behaviour without
    // both.
    void BindInstanceForCache(ScriptingObjectPtr instance);
    // The script side of adding components (GameObjectUtility's AddComponentScriptServices),
    // installed at class initialisation and removed at clean-up.
    static void InstallAddComponentServices();
    static void RemoveAddComponentServices();

    friend void MonoBehaviourAddToManagers(MonoBehaviour& behaviour);
    friend void MonoBehaviourRemoveFromManagers(MonoBehaviour& behaviour);

    // What every update call reads comes first, next to the object's own fields, so a manager pass
    // touches one cache line of each behaviour.
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_IsDestroying = 0;
    const ScriptingMethodPtr* m_Methods = nullptr;
    MonoScriptCache* m_ScriptCache = nullptr;
    PPtr<MonoScript> m_Script;
    core::string m_Name;
    CoroutineList m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    MonoBehaviourListNode m_GUINode{nullptr, nullptr, this};
    MonoBehaviourListNode m_RenderObjectNode{nullptr, nullptr, this};
    MonoBehaviourGUIState* m_GUIState = nullptr;
    int32_t m_GUITargetMask = 1;
    void* m_AudioCustomFilter = nullptr;
};

// ---- Lifecycle operations ----

// entry 0 Update, 1 LateUpdate, 2 FixedUpdate of the method table.
void MonoBehaviourCallUpdateMethod(MonoBehaviour& behaviour, ScriptMethodSlot slot);
// Runs Main, then Start (either may be a coroutine) once per behaviour.
void MonoBehaviourStartIfNeeded(MonoBehaviour& behaviour);
// The delayed-call function that runs Start; answers true.
bool MonoBehaviourDelayedStart(Object* behaviour, void* userData);
void MonoBehaviourCallAwake(MonoBehaviour& behaviour);
// Joins / leaves the behaviour managers and lists the method table asks for.
void MonoBehaviourAddToManagers(MonoBehaviour& behaviour);
void MonoBehaviourRemoveFromManagers(MonoBehaviour& behaviour);
// The camera's image-filter step: without a camera module nothing is added.
void MonoBehaviourAddImageEffect(MonoBehaviour& behaviour);
ScriptingObjectPtr MonoBehaviourRenderImageFilter(MonoBehaviour& behaviour, Object* source,
                                                  Object* destination);
void MonoBehaviourRenderObject(MonoBehaviour& behaviour);
// The kit unit of the behaviour's audio custom filter, the filter made first (by the audio module)
// when the script has OnAudioFilterRead and the game object is active; null without an audio
// module. The existing form never makes one.
void* MonoBehaviourGetAudioCustomFilter(MonoBehaviour& behaviour);
void* MonoBehaviourGetExistingAudioCustomFilter(MonoBehaviour& behaviour);
void MonoBehaviourSetAudioFilterBypass(MonoBehaviour& behaviour, bool bypass);
MonoBehaviourGUIState* MonoBehaviourGetGUIState(MonoBehaviour& behaviour);
bool MonoBehaviourGetUseGUILayout(const MonoBehaviour& behaviour);
void MonoBehaviourSetUseGUILayout(MonoBehaviour& behaviour, bool value);
// The script cache's class, or null.
ScriptingClassPtr MonoBehaviourGetScriptClass(const MonoBehaviour& behaviour);
// The script cache's kind, kNotInitialized without a cache.
ScriptKind MonoBehaviourGetScriptKind(const MonoBehaviour& behaviour);
// The script cache's execution order, 0 without a cache.
int32_t MonoBehaviourGetExecutionOrder(const MonoBehaviour& behaviour);
// The MonoScript's class name (m_Script resolved without loading), else the script class's name,
// else "".
core::string MonoBehaviourGetScriptClassName(const MonoBehaviour& behaviour);
bool IsObjectMonoBehaviour(const Object* object);
// The unloading and shutdown step before scriptable objects are destroyed: OnDisable and
// OnDisableINTERNAL for kinds 1 and 2. Answers whether the native object is still alive.
bool MonoBehaviourCallScriptableObjectDisable(MonoBehaviour& behaviour);
// Whether the behaviour is a scriptable object kept without the game-object test: script kind 1 or 2.
bool MonoBehaviourIsScriptableObjectKind(const MonoBehaviour& behaviour);

// Calls a method without arguments on the script instance; an escaping exception is logged with the
// behaviour as context. True when the call ran without an exception.
bool MonoBehaviourInvokeLogged(MonoBehaviour& behaviour, ScriptingMethodPtr method);

// Registers MonoBehaviour (after Behaviour). The engine class list runs it from this area's record.
bool RegisterMonoBehaviourEngineClass();

// A script behaviour of the class, without a script asset, added to the game object and brought up
// as an added component is: produced, attached (disabled first when asked), bound to the class,
// reset and awoken. madeID (may be null) receives the new behaviour's instance ID as soon as it
// exists, so a caller that destroys what it made has it even when a later step fails. Null when a
// step fails or the behaviour was destroyed while it was bound or woke.
MonoBehaviour* AddScriptBehaviourOfClass(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true,
                                         int32_t* madeID = nullptr);
// The object's two reset steps, then (awake) AwakeFromLoad with kAwakeAfterAddOrClone.
void ResetAndAwakeFromScript(Object& object, bool awake);
// The System.Type array of the class's require-component attributes (the attribute helper's
// GetRequiredComponents; a single attribute's answer keeps its empty entries), or null: none, a
// null class, or an exception (logged).
ScriptingArrayPtr GetScriptRequiredComponents(ScriptingClassPtr klass);
