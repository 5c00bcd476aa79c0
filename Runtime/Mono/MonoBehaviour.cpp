/*
 * Carries a script component through its life: joining the managers, Awake, OnEnable, Start, the
 * per-frame calls, OnDisable and OnDestroy, plus reading and writing its data.
 * RegisterWithManagers and UnregisterFromManagers place the behaviour's list nodes according to
 * which method slots its script fills. Start is run by whichever comes first, the delayed call or
 * a frame, GUI or render call, all through MonoBehaviourStartIfNeeded. Script code may destroy the
 * behaviour it runs on, so callers keep the managed instance on the stack and test that after a
 * call before going on. InitializeClass installs the hooks by which cloning, cameras and rendering
 * reach this code.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>
#include <new>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CloneObjectServices.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/ProducedScriptSetup.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "ScriptingRuntime/Invoke.h"

namespace
{
constexpr char kOnGUIStrippedMessage[] =
    "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
constexpr char kDestroyWhileDestroyingMessage[] =
    "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour";
// Start runs at the first delayed-call pass of the start-up, fixed or per-frame kind.
constexpr DelayedCallMode kDelayedStartMode =
    DelayedCallMode::kFixedStep | DelayedCallMode::kFrameRate | DelayedCallMode::kStartup;
constexpr float kDelayedStartDelay = -10.0f;

// A behaviour without a game object, such as a scriptable object, counts as not active.
bool IsActiveGameObject(const MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// Covers the two slots MonoBehaviourStartIfNeeded runs. Registration and unregistration both ask
// this, so a delayed call is queued and cancelled under the same condition.
bool HasStartMethod(const MonoBehaviour& behaviour)
{
    return behaviour.GetMethod(ScriptMethodSlot::kCoroutineStart) != nullptr ||
           behaviour.GetMethod(ScriptMethodSlot::kCoroutineMain) != nullptr;
}

bool IsScriptableObjectKind(ScriptKind kind)
{
    return kind == ScriptKind::kScriptableObject || kind == ScriptKind::kScriptableObjectLike;
}

// Invokes a method without arguments with the behaviour as the logged exception's context.
void InvokeWithContext(MonoBehaviour& behaviour, ScriptingMethodPtr method)
{
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, behaviour.GetInstance(), method);
    invocation.contextInstanceID = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

// Whether the native side of the script instance still exists. Read from the instance (kept alive
// by the caller's stack), never from the behaviour, which a callback may have destroyed.
bool Alive(ScriptingObjectPtr instance)
{
    return NativePtrFromManagedObject(instance) != nullptr;
}

// Calls the slot's method when it holds one; answers whether the behaviour is still alive.
bool CallSlotIfPresent(MonoBehaviour& behaviour, ScriptMethodSlot slot)
{
    // Fetched before the call, because afterwards the behaviour itself may be gone and must not be
    // read to find out. An empty slot simply reports the current state.
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (ScriptingMethodPtr method = behaviour.GetMethod(slot))
        MonoBehaviourCallMethod(behaviour, method);
    return Alive(instance);
}

// Cloning: a fresh copy gets the source's script (or class) and a new instance before its data is
// read.
Object* CloneGetScript(Object* behaviour)
{
    return behaviour != nullptr && behaviour->IsScriptedBehaviour()
               ? static_cast<MonoBehaviour*>(behaviour)->GetScriptPPtr().Get()
               : nullptr;
}
ScriptingClassPtr CloneGetClass(Object* behaviour)
{
    return behaviour != nullptr && behaviour->IsScriptedBehaviour()
               ? MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(behaviour))
               : nullptr;
}
void CloneBindCopy(Object* copy, Object* script, ScriptingClassPtr klass)
{
    if (copy == nullptr || !copy->IsScriptedBehaviour())
        return;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(copy);
    // The script asset decides when there is one. The class is the fallback for a source whose
    // script reference resolves to nothing or to some other kind of object.
    if (script != nullptr && script->Is<MonoScript>())
        behaviour.SetScript(PPtr<MonoScript>(static_cast<MonoScript*>(script)), nullptr);
    else
        behaviour.SetScriptClass(klass, nullptr);
}
const CloneObjectScriptServices kCloneScriptServices = {&CloneGetScript, &CloneGetClass, &CloneBindCopy};

MonoBehaviourList& RenderObjectList()
{
    static MonoBehaviourList list;
    return list;
}
// Takes the behaviour out of the camera image filters beside it (defined with the image-filter step).
void MonoBehaviourRemoveImageEffect(MonoBehaviour& behaviour);

// The camera's request to register again the filters of the behaviours on its game object.
void RegisterImageEffectsOnGameObject(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = GameObjectGetComponentAt(gameObject, i);
        if (component == nullptr || !component->Is<MonoBehaviour>())
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(*component);
        // Applies the conditions for a running behaviour, so a disabled or inactive one does not
        // get its filter back merely because the camera asked again.
        if (behaviour.IsAddedToManager() && behaviour.GetEnabled() && IsActiveGameObject(behaviour))
            MonoBehaviourAddImageEffect(behaviour);
    }
}
} // namespace

// ---- Lists ----

void MonoBehaviourListNode::Unlink()
{
    // A null next marks an unlinked node, so calling this twice or on a node that was not added
    // does nothing. PushBack and MonoBehaviourRemoveFromManagers count on that.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

MonoBehaviourList::~MonoBehaviourList()
{
    // Nodes belong to their behaviours and may outlive the list. Unlinking each one clears its
    // pointers, so none is left pointing at the dead root.
    while (!IsEmpty())
        m_Root.next->Unlink();
}

void MonoBehaviourList::PushBack(MonoBehaviourListNode& node)
{
    // A node already in a list is taken out first, so adding it again moves it to the end instead
    // of leaving its old neighbours linked to it.
    node.Unlink();
    node.previous = m_Root.previous;
    node.next = &m_Root;
    m_Root.previous->next = &node;
    m_Root.previous = &node;
}

MonoBehaviourList& GetRenderObjectBehaviourList()
{
    return RenderObjectList();
}

void RenderObjectBehaviours()
{
    // A cursor node keeps the walk's place, so a behaviour may leave (or destroy others) in its call.
    MonoBehaviourListNode cursor;
    MonoBehaviourList& list = RenderObjectList();
    MonoBehaviourListNode* node =
        list.Root()->next != list.Root() ? const_cast<MonoBehaviourListNode*>(list.Root()->next) : nullptr;
    while (node != nullptr)
    {
        // Put the cursor right after the node, then call it.
        cursor.previous = node;
        cursor.next = node->next;
        node->next->previous = &cursor;
        node->next = &cursor;
        MonoBehaviourRenderObject(*node->owner);
        // Read before the cursor is unlinked, since Unlink nulls its links. The node just called
        // is not touched again, as it may no longer exist.
        MonoBehaviourListNode* following = cursor.next;
        cursor.Unlink();
        node = following != list.Root() ? following : nullptr;
    }
}

// ---- Class ----

IMPLEMENT_OBJECT_CLASS(MonoBehaviour, kMonoBehaviourClassID, "", kObjectClassSealed)

MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Deletes the one thing the behaviour owns through plain new. Coroutines, list nodes, the audio
// filter and the script cache are let go earlier, in MainThreadCleanup.
MonoBehaviour::~MonoBehaviour()
{
    delete m_GUIState;
    m_GUIState = nullptr;
}

bool MonoBehaviour::RegisterMonoBehaviourClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &MonoBehaviour::InitializeClass;
    extras.cleanup = &MonoBehaviour::CleanupClass;
    return RegisterClass(moduleName, extras);
}

// Runs as the class's initialize hook, set in RegisterMonoBehaviourClass. A service or hook
// installed here needs its counterpart in CleanupClass, which takes them out in reverse order.
void MonoBehaviour::InitializeClass()
{
    RegisterDefaultMessageHandler(GetMessageHandler(), GetClassRuntimeType(),
                                  &MonoBehaviourHandleNotifyMessage, &MonoBehaviourCanHandleMessage);
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedField("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    CreateMonoBehaviourPropertyBinding();
    InstallCloneObjectScriptServices(&kCloneScriptServices);
    InstallProducedScriptSetup(&SetUpProduced);
    InstallAddComponentServices();
    SetImageFilterBehaviourRegistrar(&RegisterImageEffectsOnGameObject);
    SetRenderObjectListRunner(&RenderObjectBehaviours);
}

void MonoBehaviour::CleanupClass()
{
    SetRenderObjectListRunner(nullptr);
    SetImageFilterBehaviourRegistrar(nullptr);
    RemoveAddComponentServices();
    InstallProducedScriptSetup(nullptr);
    InstallCloneObjectScriptServices(nullptr);
    DestroyMonoBehaviourPropertyBinding();
}

bool RegisterMonoBehaviourEngineClass()
{
    return MonoBehaviour::RegisterMonoBehaviourClass("Core");
}
REGISTER_ENGINE_CLASS("MonoBehaviour", kEngineClassOrderBehaviours, &RegisterMonoBehaviourEngineClass);

// ---- Fields ----

MonoBehaviourGUIState* MonoBehaviour::GetOrCreateGUIState()
{
    // Created on first request, as many behaviours may not need one. The nothrow form yields null
    // when memory is short, so callers can receive null, and the next request tries again.
    if (m_GUIState == nullptr)
        m_GUIState = new (std::nothrow) MonoBehaviourGUIState();
    return m_GUIState;
}

ScriptingMethodPtr MonoBehaviour::GetMethodAt(int32_t index) const
{
    // The table is tested first because a set table implies a script cache to take the size from.
    // With 5 methods, indexes 0 to 4 are valid, and both -1 and 5 give null.
    if (m_Methods == nullptr || index < 0 || static_cast<size_t>(index) >= m_ScriptCache->m_Methods.size())
        return nullptr;
    return m_Methods[index];
}

ScriptingObjectPtr MonoBehaviour::GetInstanceFromHandle() const
{
    return GetGCHandleTarget(GetScriptingReference());
}

bool MonoBehaviour::IsInstanceAlive() const
{
    return NativePtrFromManagedObject(GetInstance()) != nullptr;
}

const char* MonoBehaviour::GetName() const
{
    // A component shares its game object's name. The behaviour's own m_Name answers just for one
    // without a game object.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        gameObject->SetName(name);
        return;
    }
    // A null name is stored as an empty one here; with a game object the pointer is passed on
    // unchanged.
    m_Name.assign(name != nullptr ? name : "");
}

uint32_t MonoBehaviour::GetMessageMask()
{
    return MonoBehaviourGetSupportedMessageMask(*this);
}

// ---- Object operations ----

void MonoBehaviour::MainThreadCleanup()
{
    // No record may keep pointing at a behaviour that goes away.
    MonoBehaviourStopAllCoroutines(*this);
    // The list nodes are members of this object, so they have to leave the lists before its memory
    // goes.
    MonoBehaviourRemoveFromManagers(*this);
    // The audio module lets the behaviour's custom filter and its unit go.
    if (m_AudioCustomFilter != nullptr)
        if (IAudio* audio = GetAudioModule())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
    // Without a method table the Behaviour clean-up's removal calls no script method.
    m_Methods = nullptr;
    // The method table was dropped just above, and in that order: GetMethodAt reads the cache's
    // size whenever the table is set.
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    Behaviour::MainThreadCleanup();
}

void MonoBehaviour::Reset()
{
    Behaviour::Reset();
    // The script's own Reset method is called outside play mode alone, and not before an instance
    // exists to call it on.
    if (GetInstance() != nullptr && !IsPlaying())
        MonoBehaviourCallMethodByName(*this, "Reset");
}

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Done before the instance test, so the game object's mask is brought up to date for a
    // behaviour without a script instance too.
    if (GameObject* gameObject = GetGameObjectPtr())
        GameObjectUpdateMessageMask(*gameObject);
    if (GetInstance() == nullptr)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const bool active = IsActiveGameObject(*this);
    if ((mode & 0x10) != 0 && active)
        if (ScriptingMethodPtr method = GetMethod(ScriptMethodSlot::kDidApplyAnimationProperties))
            InvokeWithContext(*this, method);
    // No Awake is called here for an enabled behaviour on an active game object:
    // RegisterWithManagers does that itself while m_DidAwake is 0.
    if (GetEnabled() && active)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    // What is left is disabled or inactive. A disabled behaviour on an active game object still
    // gets Awake. A scriptable object has no game object to be active, so its kind is asked
    // instead. Both answers are taken before the call, because MonoBehaviourCallAwake sets
    // m_DidAwake and would turn them false.
    const bool awakeNow = m_DidAwake == 0 && active;
    const bool scriptable = m_DidAwake == 0 && IsScriptableObjectKind(MonoBehaviourGetScriptKind(*this));
    if (awakeNow || scriptable)
    {
        ScriptingObjectPtr instance = GetInstance();
        MonoBehaviourCallAwake(*this);
        if (!Alive(instance))
            return;
    }
    // A scriptable object does not wait for a manager registration to be enabled, so its enable
    // call directly follows Awake, once, in the same load.
    if (scriptable && !CallSlotIfPresent(*this, ScriptMethodSlot::kEnable))
        return;
    Behaviour::AwakeFromLoad(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // The flag stays set once destruction has begun, so a destroy call made from the callbacks
    // below comes back here, is reported and goes no further.
    if (m_IsDestroying != 0)
    {
        ErrorString(kDestroyWhileDestroyingMessage);
        return;
    }
    m_IsDestroying = 1;
    // Script code that has not seen Awake gets no OnDisable or OnDestroy either.
    if (GetInstance() == nullptr || m_DidAwake == 0)
        return;
    // A component gets its disable calls from UnregisterFromManagers; a scriptable object gets
    // them here, ahead of the destroy call. Each call may end the instance, which stops the
    // sequence.
    if (IsScriptableObjectKind(MonoBehaviourGetScriptKind(*this)))
    {
        if (!CallSlotIfPresent(*this, ScriptMethodSlot::kDisable))
            return;
        if (!CallSlotIfPresent(*this, ScriptMethodSlot::kDisableInternal))
            return;
    }
    if (IsInstanceAlive())
        CallSlotIfPresent(*this, ScriptMethodSlot::kDestroy);
}

void MonoBehaviour::Deactivate(DeactivationMode deactivationMode)
{
    // Stopped before the base class proceeds, so no coroutine of this behaviour resumes on an
    // inactive game object.
    MonoBehaviourStopAllCoroutines(*this);
    Behaviour::Deactivate(deactivationMode);
}

void MonoBehaviour::Update()
{
    MonoBehaviourCallUpdateMethod(*this, ScriptMethodSlot::kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    MonoBehaviourCallUpdateMethod(*this, ScriptMethodSlot::kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    MonoBehaviourCallUpdateMethod(*this, ScriptMethodSlot::kLateUpdate);
}

bool MonoBehaviour::DoGUI(bool useLayout, int32_t skinMode, int32_t displayIndex)
{
    // Tested before Start, so a GUI pass does not start a behaviour that has no GUI method.
    if (GetInstance() == nullptr || GetMethod(ScriptMethodSlot::kGUI) == nullptr)
        return false;
    MonoBehaviourStartIfNeeded(*this);
    IIMGUI* module = GetIMGUIModule();
    // The IMGUI module is absent in this build: nothing dispatches OnGUI.
    if (module == nullptr || GetInstance() == nullptr)
        return false;
    return module->DoGUI(*this, displayIndex, useLayout, skinMode);
}

// ---- Managers ----

void MonoBehaviour::RegisterWithManagers()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Queued ahead of Awake, so a behaviour with no update method gets its Start as well. If an
    // update or render call starts it sooner, the did-start flag turns the delayed call into a
    // no-op.
    if (HasStartMethod(*this))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&MonoBehaviourDelayedStart, this, kDelayedStartDelay, nullptr, 0.0f, nullptr,
                               kDelayedStartMode);
    // The lists are joined before any script code runs. If Awake or OnEnable then destroys or
    // disables the behaviour, the tests below end the registration without adding a filter.
    MonoBehaviourAddToManagers(*this);
    if (m_DidAwake == 0)
    {
        MonoBehaviourCallAwake(*this);
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(ScriptMethodSlot::kEnable))
    {
        // Asked again at this point because Awake may have deactivated the game object. The tests
        // after it apply whether or not the method was called.
        if (IsActiveGameObject(*this))
            MonoBehaviourCallMethod(*this, onEnable);
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    MonoBehaviourAddImageEffect(*this);
    MonoBehaviourSetAudioFilterBypass(*this, false);
}

void MonoBehaviour::UnregisterFromManagers()
{
    // Out of the lists first, so no update or render pass reaches the behaviour while its disable
    // methods run.
    MonoBehaviourRemoveFromManagers(*this);
    MonoBehaviourRemoveImageEffect(*this);
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // A behaviour disabled before its Awake gets no disable call. False from CallSlotIfPresent
    // means the call destroyed the behaviour, so nothing of it may be touched after that.
    if (Alive(instance) && m_DidAwake != 0 && !CallSlotIfPresent(*this, ScriptMethodSlot::kDisable))
        return;
    if (Alive(instance) && m_DidAwake != 0 && !CallSlotIfPresent(*this, ScriptMethodSlot::kDisableInternal))
        return;
    if (!Alive(instance))
        return;
    // Cancelled by instance ID and function, the pair that identifies the call
    // RegisterWithManagers queued. Left in place, it could start a behaviour that has been
    // disabled.
    if (HasStartMethod(*this))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelDelayedCalls(GetInstanceID(), &MonoBehaviourDelayedStart);
    MonoBehaviourSetAudioFilterBypass(*this, true);
}

void MonoBehaviourAddToManagers(MonoBehaviour& behaviour)
{
    // Without a script cache the order is 0. It applies to the three update managers; the render
    // list keeps the order of registration.
    const int32_t order = behaviour.m_ScriptCache != nullptr ? behaviour.m_ScriptCache->m_ExecutionOrder : 0;
    // A node joins a list only when the script fills that slot, so scripts without an update
    // method cost nothing per frame.
    if (behaviour.GetMethod(ScriptMethodSlot::kUpdate) != nullptr)
        if (BehaviourManager* manager = GetBehaviourManagerPtr())
            manager->AddBehaviour(behaviour.m_UpdateNode, order);
    if (behaviour.GetMethod(ScriptMethodSlot::kFixedUpdate) != nullptr)
        if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
            manager->AddBehaviour(behaviour.m_FixedUpdateNode, order);
    if (behaviour.GetMethod(ScriptMethodSlot::kLateUpdate) != nullptr)
        if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
            manager->AddBehaviour(behaviour.m_LateUpdateNode, order);
    if (behaviour.GetMethod(ScriptMethodSlot::kRenderObject) != nullptr)
        RenderObjectList().PushBack(behaviour.m_RenderObjectNode);
    if (behaviour.GetMethod(ScriptMethodSlot::kGUI) != nullptr)
    {
        if (IIMGUI* module = GetIMGUIModule())
        {
            // The target mask is stored before the node is registered, so it is in place once the
            // module can see the behaviour.
            behaviour.m_GUITargetMask = module->GetGUITargetMask(behaviour);
            module->RegisterBehaviour(behaviour.m_GUINode);
        }
        else
            PrintConsole("%s", kOnGUIStrippedMessage);
    }
}

// Takes out all five nodes without asking which slots are filled. Both UnregisterFromManagers and
// MainThreadCleanup come here, so it must also work for a behaviour that has already left.
void MonoBehaviourRemoveFromManagers(MonoBehaviour& behaviour)
{
    BaseBehaviourManagerRemoveBehaviour(behaviour.m_UpdateNode);
    BaseBehaviourManagerRemoveBehaviour(behaviour.m_FixedUpdateNode);
    BaseBehaviourManagerRemoveBehaviour(behaviour.m_LateUpdateNode);
    behaviour.m_GUINode.Unlink();
    behaviour.m_RenderObjectNode.Unlink();
}

// ---- Lifecycle operations ----

void MonoBehaviourStartIfNeeded(MonoBehaviour& behaviour)
{
    if (behaviour.GetDidStart())
        return;
    // Set before the methods run, so a render or update call made from inside Start does not start
    // the behaviour a second time. It stays set even if Start throws.
    behaviour.SetDidStart(true);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // The main method goes before Start, and Start is skipped if main destroyed the behaviour.
    // Either may be a coroutine, hence the call that handles both kinds.
    if (ScriptingMethodPtr main = behaviour.GetMethod(ScriptMethodSlot::kCoroutineMain))
    {
        MonoBehaviourCallMethodOrCoroutine(behaviour, main, nullptr);
        if (!Alive(instance))
            return;
    }
    if (ScriptingMethodPtr start = behaviour.GetMethod(ScriptMethodSlot::kCoroutineStart))
        MonoBehaviourCallMethodOrCoroutine(behaviour, start, nullptr);
}

bool MonoBehaviourDelayedStart(Object* behaviour, void* userData)
{
    (void)userData;
    // The delayed call hands back a plain Object, so its kind is checked before the cast; null or
    // another kind is passed over.
    if (behaviour != nullptr && behaviour->IsScriptedBehaviour())
        MonoBehaviourStartIfNeeded(*static_cast<MonoBehaviour*>(behaviour));
    return true;
}

void MonoBehaviourCallUpdateMethod(MonoBehaviour& behaviour, ScriptMethodSlot slot)
{
    // The per-frame path of every script: a few loads and tests, then the runtime's call.
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    // Makes Start run ahead of the first update of any kind when the delayed call has not come
    // yet.
    if (!behaviour.GetDidStart()) [[unlikely]]
    {
        MonoBehaviourStartIfNeeded(behaviour);
        if (!Alive(instance))
            return;
    }
    // Otherwise no script code ran since the caller reached a live behaviour, whose instance's
    // m_CachedPtr still points at it (only destruction clears it).
    ScriptingMethodPtr method = behaviour.GetMethod(slot);
    // Looked up after Start, and checked because a direct call may name a slot the script leaves
    // empty.
    if (method == nullptr)
        return;
    // A behaviour registered with the managers is on an active game object (deactivation takes it
    // out first), so only a call from elsewhere needs the game object's own test.
    if (!behaviour.IsAddedToManager() && !IsActiveGameObject(behaviour))
        return;
    // The method's plain body when the instance is of the method's own class, else the invoker.
    ScriptingExceptionPtr exception = nullptr;
    scripting::RuntimeInvokeBody(method, instance, &exception);
    // The exception comes back to this function instead of being logged on the way, so it is
    // logged here with the behaviour's ID as context.
    if (exception != nullptr) [[unlikely]]
        LogManagedException(exception, behaviour.GetInstanceID());
}

void MonoBehaviourCallAwake(MonoBehaviour& behaviour)
{
    // Set first, so whatever Awake triggers sees the behaviour as awake and does not call Awake
    // again.
    behaviour.SetDidAwake(true);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // The internal method precedes the script's own Awake, and its destroying the behaviour ends
    // the sequence.
    if (!CallSlotIfPresent(behaviour, ScriptMethodSlot::kInternalAwake))
        return;
    ScriptingMethodPtr awake = behaviour.GetMethod(ScriptMethodSlot::kAwake);
    if (awake == nullptr)
        return;
    const bool completed = MonoBehaviourCallMethod(behaviour, awake);
    // An Awake that did not complete leaves the behaviour disabled, so updates do not run on a
    // half-prepared script. One that destroyed itself is left alone.
    if (!completed && Alive(instance))
        behaviour.SetEnabled(false);
}

namespace
{
// The camera's image-filter callback: the behaviour's OnRenderImage(source, destination).
void RenderImageFilterCallback(Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The cast holds because this callback is handed out solely in filters built around a
    // MonoBehaviour.
    MonoBehaviourRenderImageFilter(static_cast<MonoBehaviour&>(*component), source, destination);
}

bool MethodHasCoreAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    // A null attribute class, one the core classes do not provide, counts as the attribute being
    // absent.
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

// The camera's filter set beside a behaviour with an OnRenderImage method; null otherwise.
ImageFilterSet* ImageFilterSetBeside(MonoBehaviour& behaviour, ScriptingMethodPtr& method)
{
    // The method is handed back even when the result is null, so callers judge by the returned
    // set. Both adding and removing go through here and thereby agree on which behaviours have a
    // filter.
    method =
        behaviour.GetInstance() != nullptr ? behaviour.GetMethod(ScriptMethodSlot::kRenderImage) : nullptr;
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (method == nullptr || gameObject == nullptr)
        return nullptr;
    return FindImageFilterSet(*gameObject);
}

void MonoBehaviourRemoveImageEffect(MonoBehaviour& behaviour)
{
    ScriptingMethodPtr method = nullptr;
    // Names the filter by the same component and callback that MonoBehaviourAddImageEffect uses;
    // the attributes are not read again.
    if (ImageFilterSet* set = ImageFilterSetBeside(behaviour, method))
        RemoveImageFilter(*set, ImageFilter{&behaviour, &RenderImageFilterCallback});
}
} // namespace

void MonoBehaviourAddImageEffect(MonoBehaviour& behaviour)
{
    ScriptingMethodPtr method = nullptr;
    ImageFilterSet* set = ImageFilterSetBeside(behaviour, method);
    if (set == nullptr)
        return;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ImageFilter filter{&behaviour, &RenderImageFilterCallback};
    filter.transformsToLDR = MethodHasCoreAttribute(method, classes.imageEffectTransformsToLDR);
    // One mode is chosen, and opaque is asked first: a method carrying both the opaque and the
    // after-scale attribute runs as kAfterOpaque. The LDR flag is independent of the mode.
    if (MethodHasCoreAttribute(method, classes.imageEffectOpaque))
        filter.mode = ImageFilterMode::kAfterOpaque;
    else if (MethodHasCoreAttribute(method, classes.imageEffectAfterScale))
        filter.mode = ImageFilterMode::kAfterScale;
    else
        filter.mode = ImageFilterMode::kDefault;
    AddImageFilter(*set, filter);
}

ScriptingObjectPtr MonoBehaviourRenderImageFilter(MonoBehaviour& behaviour, Object* source,
                                                  Object* destination)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return nullptr;
    // An image may be rendered before the first update, so Start is made to run here too. The
    // method is fetched after it, once the behaviour is known to have survived.
    MonoBehaviourStartIfNeeded(behaviour);
    if (!Alive(instance))
        return nullptr;
    ScriptingMethodPtr method = behaviour.GetMethod(ScriptMethodSlot::kRenderImage);
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, instance, method);
    // Arguments are added in the script method's parameter order: source first, then destination.
    ScriptingArgumentsAddManagedObject(invocation.arguments, ManagedObjectForNative(source));
    ScriptingArgumentsAddManagedObject(invocation.arguments, ManagedObjectForNative(destination));
    invocation.contextInstanceID = behaviour.GetInstanceID();
    return ScriptingInvocationInvoke(invocation, nullptr);
}

void MonoBehaviourRenderObject(MonoBehaviour& behaviour)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    MonoBehaviourStartIfNeeded(behaviour);
    if (!Alive(instance))
        return;
    ScriptingMethodPtr method = behaviour.GetMethod(ScriptMethodSlot::kRenderObject);
    // Checked after Start, which may have deactivated the game object. An inactive behaviour can
    // thus be started here without its render method being called.
    if (method != nullptr && IsActiveGameObject(behaviour))
        InvokeWithContext(behaviour, method);
}

void* MonoBehaviourGetAudioCustomFilter(MonoBehaviour& behaviour)
{
    IAudio* audio = GetAudioModule();
    if (audio == nullptr)
        return nullptr;
    // A filter is created just for a script with an audio read method on an active game object.
    // One that already exists is used whatever the state, so UnregisterFromManagers can still
    // bypass it after the game object went inactive.
    if (behaviour.GetAudioCustomFilterIfCreated() == nullptr &&
        behaviour.GetMethod(ScriptMethodSlot::kAudioFilterRead) != nullptr &&
        behaviour.GetGameObjectPtr() != nullptr &&
        GameObjectIsActiveInHierarchy(*behaviour.GetGameObjectPtr()))
        behaviour.SetAudioCustomFilter(audio->CreateAudioCustomFilter(behaviour));
    void* filter = behaviour.GetAudioCustomFilterIfCreated();
    return filter != nullptr ? audio->GetOrCreateDSPFromCustomFilter(filter) : nullptr;
}

void* MonoBehaviourGetExistingAudioCustomFilter(MonoBehaviour& behaviour)
{
    // Unlike MonoBehaviourGetAudioCustomFilter this creates neither filter nor unit; null means
    // there is none so far or no audio module.
    IAudio* audio = GetAudioModule();
    void* filter = behaviour.GetAudioCustomFilterIfCreated();
    return audio != nullptr && filter != nullptr ? audio->GetDSPFromAudioCustomFilter(filter) : nullptr;
}

void MonoBehaviourSetAudioFilterBypass(MonoBehaviour& behaviour, bool bypass)
{
    // A unit is returned only when the audio module is present, so the module needs no test of its
    // own below. Asking for it may create the filter, which is how a newly enabled behaviour gets
    // one.
    if (void* dsp = MonoBehaviourGetAudioCustomFilter(behaviour))
        GetAudioModule()->SetBypassOnDSP(dsp, bypass);
}

MonoBehaviourGUIState* MonoBehaviourGetGUIState(MonoBehaviour& behaviour)
{
    // Can be null when the state could not be allocated.
    return behaviour.GetOrCreateGUIState();
}

bool MonoBehaviourGetUseGUILayout(const MonoBehaviour& behaviour)
{
    return behaviour.GetUseGUILayout();
}

void MonoBehaviourSetUseGUILayout(MonoBehaviour& behaviour, bool value)
{
    behaviour.SetUseGUILayout(value);
}

ScriptingClassPtr MonoBehaviourGetScriptClass(const MonoBehaviour& behaviour)
{
    return behaviour.GetScriptCache() != nullptr ? behaviour.GetScriptCache()->m_Class : nullptr;
}

ScriptKind MonoBehaviourGetScriptKind(const MonoBehaviour& behaviour)
{
    // Without a script cache the kind is kNotInitialized, which IsScriptableObjectKind rejects, so
    // a behaviour with no script follows the component paths.
    return behaviour.GetScriptCache() != nullptr ? behaviour.GetScriptCache()->m_ScriptKind
                                                 : ScriptKind::kNotInitialized;
}

int32_t MonoBehaviourGetExecutionOrder(const MonoBehaviour& behaviour)
{
    return behaviour.GetScriptCache() != nullptr ? behaviour.GetScriptCache()->m_ExecutionOrder : 0;
}

// Prefers the name held by the script asset. The bound class's name is the fallback when the asset
// is not loaded or is not a MonoScript, and with neither the result is empty.
core::string MonoBehaviourGetScriptClassName(const MonoBehaviour& behaviour)
{
    // Held across both the search and the copying of the name, so the object found stays in the
    // table while it is read.
    LockObjectTable();
    Object* object = InstanceIDMapFind(behaviour.GetScriptPPtr().GetInstanceID());
    core::string name;
    if (object != nullptr && object->Is<MonoScript>())
        name = static_cast<MonoScript*>(object)->GetScriptClassName();
    UnlockObjectTable();
    if (object == nullptr || !object->Is<MonoScript>())
        if (ScriptingClassPtr klass = MonoBehaviourGetScriptClass(behaviour))
            name.assign(ScriptingClassGetName(klass));
    return name;
}

bool IsObjectMonoBehaviour(const Object* object)
{
    // An object with instance ID 0 is refused before its type is asked.
    if (object == nullptr || object->GetInstanceID() == 0)
        return false;
    return object->Is<MonoBehaviour>();
}

bool MonoBehaviourIsScriptableObjectKind(const MonoBehaviour& behaviour)
{
    return IsScriptableObjectKind(MonoBehaviourGetScriptKind(behaviour));
}

// Answers whether the caller may go on using the behaviour. With no instance nothing was called,
// so the answer is true; a component is not called either and just has its state reported.
bool MonoBehaviourCallScriptableObjectDisable(MonoBehaviour& behaviour)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return true;
    if (MonoBehaviourIsScriptableObjectKind(behaviour))
    {
        // The internal disable follows only if the first call left the instance alive.
        if (CallSlotIfPresent(behaviour, ScriptMethodSlot::kDisable))
            CallSlotIfPresent(behaviour, ScriptMethodSlot::kDisableInternal);
    }
    return Alive(instance);
}

bool MonoBehaviourInvokeLogged(MonoBehaviour& behaviour, ScriptingMethodPtr method)
{
    return MonoBehaviourCallMethod(behaviour, method);
}

// ---- Transfers ----

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    // Base data goes first in every branch. The order of the transfers is the layout of the data,
    // so the reading and writing branches have to stay in step.
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Read into a copy, so m_Script still holds the old reference for the comparison below and
        // SetScript is the one to change it.
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        // Remapping visits references without loading data, so the script is set again just when
        // its reference really changed; an unchanged one keeps its instance and field values.
        if (transfer.IsReadingReferences() && script.GetInstanceID() != m_Script.GetInstanceID())
            SetScript(script, nullptr);
        if (ScriptingObjectPtr instance = GetInstance())
            TransferManagedObjectRemap(transfer, instance, MonoBehaviourGetScriptClass(*this), m_ScriptCache);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
        // Matches the Align after the name in the writing branch. Without it the script's fields
        // would be read from the wrong offset after a name whose length is not a multiple of the
        // alignment.
        transfer.Align();
        // The instance exists before its fields arrive.
        SetScript(script, nullptr);
        // No instance means the script could not be bound; its fields are then not read into
        // anything.
        if (ScriptingObjectPtr instance = GetInstance())
        {
            ScriptingClassPtr klass = MonoBehaviourGetScriptClass(*this);
            if constexpr (std::is_same_v<TransferFunction, JSONRead>)
            {
                // The script's fields by the JSON module's reading commands, renames looked up
                // under the script class's name.
                const char* typeName = transfer.GetCurrentTypeName();
                if (klass != nullptr)
                    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
                TransferManagedObjectWithKey(&transfer,
                                             MakeTransferKindKey(ManagedTransferKind::kJsonRead, false),
                                             instance, klass, m_ScriptCache);
                // The name belongs to the caller's level of the transfer, so it is put back once
                // the script's fields are done.
                transfer.SetCurrentTypeName(typeName);
            }
            else if constexpr (TransferFunction::IsTypeCheckedRead())
            {
                // A type-checked read works on the stored type description, so the frame is given
                // the script class's name before its fields are matched.
                if (klass != nullptr)
                    transfer.SetFrameTypeName(ScriptingClassGetName(klass));
                TransferManagedObjectSafeRead(transfer, instance, klass, m_ScriptCache);
            }
            else
                TransferManagedObjectStreamedRead(transfer, instance, klass, m_ScriptCache);
        }
    }
    else
    {
        // Same order as the reading branch: script, name, alignment, then the script's fields.
        // Without an instance the data ends after the alignment.
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        if (ScriptingObjectPtr instance = GetInstance())
        {
            // A type tree describes the fields, while the other two forms write their values. JSON
            // has its own branch because its script fields go through the keyed transfer, as they
            // do on reading.
            if constexpr (TransferFunction::IsBuildingTypeTree())
                TransferManagedObjectTypeTree(transfer, instance, MonoBehaviourGetScriptClass(*this),
                                              m_ScriptCache);
            else if constexpr (std::is_same_v<TransferFunction, JSONWrite>)
                TransferManagedObjectWithKey(&transfer,
                                             MakeTransferKindKey(ManagedTransferKind::kJsonWrite, false),
                                             instance, MonoBehaviourGetScriptClass(*this), m_ScriptCache);
            else
                TransferManagedObjectStreamedWrite(transfer, instance, MonoBehaviourGetScriptClass(*this),
                                                   m_ScriptCache);
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(MonoBehaviour)
