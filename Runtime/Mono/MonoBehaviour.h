#pragma once
// MonoBehaviour: the native engine object behind every game script. A Behaviour whose behaviour
// lives in a managed class: it references its MonoScript (m_Script), shares the class's script cache
// and method table (MonoScriptCache.h), owns the managed script instance through its wrapper record
// (the instance is the wrapper; no other wrapper is ever made for it) and turns engine events into
// calls of the script's methods: Awake, OnEnable, Start, Update, FixedUpdate, LateUpdate,
// OnDisable, OnDestroy, OnRenderObject, OnRenderImage and the rest. It also carries its running
// coroutines (Coroutine.h).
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
// Threads: main thread only; nothing is locked except the object table while m_Script is resolved
// for a name.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class MonoBehaviour;
struct DelayedCallRecord;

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

// The IMGUI module's per-behaviour state, created on the first OnGUI dispatch. The contents beyond
// the initial values are the module's.
struct MonoBehaviourGUIState
{
    int32_t words[5] = {0, 0, 0, 0, 0};
    int32_t ids[2] = {-1, -1};
    uint8_t flag = 0;
    dynamic_array<int32_t> data{kMemDynamicArray};
};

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
    // The IMGUI module's dispatch (a, b, c are its values); 0 when nothing was called.
    int32_t DoGUI(int32_t a, int32_t b, int32_t c);

    // ---- Fields ----
    const PPtr<MonoScript>& GetScriptPPtr() const { return m_Script; }
    void SetScriptPPtrInternal(PPtr<MonoScript> script) { m_Script = script; }
    const core::string& GetOwnName() const { return m_Name; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    void SetScriptCacheInternal(MonoScriptCache* cache) { m_ScriptCache = cache; }
    const ScriptingMethodPtr* GetMethods() const { return m_Methods; }
    void SetMethodsInternal(const ScriptingMethodPtr* methods) { m_Methods = methods; }
    // The method table's entry, or null (no table, or an index past the cache's table).
    // A fixed entry: a bound table always holds all of them (checked when it is bound).
    ScriptingMethodPtr GetMethod(ScriptMethodSlot slot) const
    {
        return m_Methods != nullptr ? m_Methods[static_cast<int32_t>(slot)] : nullptr;
    }
    ScriptingMethodPtr GetMethodAt(int32_t index) const
    {
        if (m_Methods == nullptr || index < 0 ||
            static_cast<size_t>(index) >= m_ScriptCache->m_Methods.size())
            return nullptr;
        return m_Methods[index];
    }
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

    static bool RegisterMonoBehaviourClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();

protected:
    // AddToManager / RemoveFromManager of the script lifecycle.
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    ScriptingObjectPtr GetInstanceFromHandle() const;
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
// The audio module's custom filter; null while the audio module is absent.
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
