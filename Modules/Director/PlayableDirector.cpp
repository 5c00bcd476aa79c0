/*
 * Plays a script-backed asset for a game object by letting managed code build a playable graph,
 * which this component owns, times and binds to scene objects. Play and Evaluate build the graph
 * on demand through RebuildGraph, which calls the asset, configures the root playable and then
 * points the outputs at the objects stored as bindings. While a graph lives its root holds the
 * current time; m_Time and m_PlayState carry position and state across its destruction, so they
 * must be copied out before teardown when playback is to resume. The exposed reference table is
 * kept sorted by a hash of the name, and every path that adds or loads entries has to sort it
 * again before a lookup.
 */
#include "Modules/Director/PlayableDirector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Director/TexturePlayableOutput.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Utilities/Crc32.h"

IMPLEMENT_OBJECT_CLASS(PlayableDirector, kPlayableDirectorClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PlayableDirector)

namespace
{
// Stored with the data. Transfer tests for versions up to 1 and up to 2 to read older fields, so a
// format change needs a new number here and a matching branch there.
constexpr int16_t kPlayableDirectorVersion = 3;
constexpr int32_t kLateUpdateSortKey = -1;
// Includes the terminator, so snprintf keeps at most 511 bytes of the formatted name and cuts the
// rest.
constexpr size_t kGraphNameCapacity = 512;

// Passed to Notify as an int; there, a value other than the first two selects the stop callback.
enum Notification
{
    kNotifyPlay,
    kNotifyPause,
    kNotifyStop,
};

bool RegisterDirectorClasses()
{
    return PlayableDirector::RegisterPlayableDirectorClass();
}

// The managed object of a script-backed asset whose class derives from PlayableAsset, else null.
ScriptingObjectPtr PlayableAssetObject(Object* asset)
{
    if (asset == nullptr || !asset->Is<MonoBehaviour>())
        return nullptr;
    ScriptingClassPtr base = GetCoreScriptingClasses().playableAsset;
    ScriptingClassPtr klass = MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(asset));
    // The base class itself counts as well as its subclasses, and a null class on either side ends
    // the test before the subclass query runs.
    if (base == nullptr || klass == nullptr || (klass != base && !ScriptingClassIsSubclassOf(klass, base)))
        return nullptr;
    return ManagedObjectForNative(asset);
}

// "Internal_GetPlayableAssetDuration" of the asset; false when it is missing or raised.
bool CallAssetDuration(ScriptingObjectPtr asset, int32_t contextID, double& duration)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().playableAsset_Internal_GetPlayableAssetDuration;
    if (method == nullptr)
    {
        ErrorStringObject(contextID, "%s", kDirectorDurationMethodMissingError);
        return false;
    }
    // The managed side writes through a pointer to this local rather than to the caller's
    // variable, so a call that raises midway cannot leave a partial value in duration.
    double result = 0.0;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments, asset);
    ScriptingArgumentsAddIntPtr(invocation.arguments, &result);
    invocation.contextInstanceID = contextID;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    // Leaving duration untouched lets each caller choose its own fallback: CreateRootPlayable asks
    // the root playable, GetDuration returns 0.
    if (exception != nullptr)
        return false;
    duration = result;
    return true;
}

// The component of the type on a game object, or the object itself when it is one.
template <class T>
T* TargetOfClass(Object* value)
{
    if (value == nullptr)
        return nullptr;
    // The object itself is tried before its components, so a binding may name either the component
    // or the game object that carries it. Any other type gives null, which the callers treat as no
    // target.
    if (value->Is<T>())
        return static_cast<T*>(value);
    if (value->Is<GameObject>())
    {
        Component* component =
            GameObjectQueryComponent(*static_cast<GameObject*>(value), T::GetClassRuntimeType());
        return component != nullptr ? static_cast<T*>(component) : nullptr;
    }
    return nullptr;
}

// Compares ids alone, so entries with different names but the same hash are equal to the sort and
// the search.
bool EntryLess(const ExposedReferenceEntry& a, const ExposedReferenceEntry& b)
{
    return a.id < b.id;
}
} // namespace

REGISTER_ENGINE_CLASS("Director", kEngineClassOrderBehaviours + 32, &RegisterDirectorClasses);

// ---- Exposed references ----

uint32_t DirectorPropertyNameId(const char* name)
{
    // Null and empty names share the id 0, which is therefore also the id of an entry without a
    // name.
    if (name == nullptr || name[0] == '\0')
        return 0;
    return ComputeCrc32(name, std::strlen(name));
}

namespace
{
// A stored name that keeps only its identifier: "first" a "string" holding an int "id" (the
// scripts' property-name shape). Only the type-checked read meets it; this class writes the name.
struct StoredNameIdentifier
{
    // Starts at 0, the id of an empty name, so an entry whose stored form has no identifier ends
    // up the same as an unnamed one.
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
    }
};
} // namespace

// The id is never written; it is derived again from the name on each read, so the hash function
// must stay the same for code that looks entries up by id.
template <class TransferFunction>
void ExposedReferenceEntry::Transfer(TransferFunction& transfer)
{
    // The name is stored as its characters and described as the string it is, so a type-checked read
    // takes the fields after it where they are.
    transfer.Transfer(name, "first");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        id = DirectorPropertyNameId(name.c_str());
        if (name.empty())
        {
            // No characters stored: the identifier alone, when the stored form holds one.
            StoredNameIdentifier stored;
            transfer.Transfer(stored, "first");
            // The signed stored value is reinterpreted as unsigned with the same bits: a stored -1
            // becomes 4294967295.
            id = uint32_t(stored.id);
        }
    }
    transfer.Transfer(object, "second");
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsTypeCheckedRead())
        id = DirectorPropertyNameId(name.c_str());
}

// Reading ends with a sort because stored order is not guaranteed to follow the ids and Find does
// a binary search.
template <class TransferFunction>
void ExposedReferenceTable::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_References, "m_References", "map");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        Sort();
}

// The table is transferred from the objects that hold one (and from tools and tests) in other units.
INSTANTIATE_TRANSFER(ExposedReferenceEntry)
INSTANTIATE_TRANSFER(ExposedReferenceTable)

void ExposedReferenceTable::Sort()
{
    // Stability keeps duplicates in their stored order. Ids 5(A), 2(B), 5(C) become 2(B), 5(A),
    // 5(C), and both Find and Set then settle on A.
    std::stable_sort(m_References.begin(), m_References.end(), &EntryLess);
}

// Requires the table to be sorted. The returned pointer refers to the table's own storage, so do
// not hold it across a Set or a Transfer.
const ExposedReferenceEntry* ExposedReferenceTable::Find(uint32_t id) const
{
    ExposedReferenceEntry probe;
    probe.id = id;
    auto it = std::lower_bound(m_References.begin(), m_References.end(), probe, &EntryLess);
    // The search stops at the first id that is not smaller, which need not be a match: with ids 2,
    // 5 and 9, looking for 6 lands on 9 and the equality test rejects it.
    return it != m_References.end() && it->id == id ? &*it : nullptr;
}

// Replaces the object of an existing id or adds an entry. A null object is stored like any other,
// so it does not remove the entry.
void ExposedReferenceTable::Set(const char* name, PPtr<Object> object)
{
    const uint32_t id = DirectorPropertyNameId(name);
    for (ExposedReferenceEntry& entry : m_References)
        if (entry.id == id)
        {
            // Neither the id nor the name changes here, so the order still holds and no sort is
            // needed.
            entry.object = object;
            return;
        }
    ExposedReferenceEntry entry;
    entry.name = name != nullptr ? name : "";
    entry.id = id;
    entry.object = object;
    m_References.push_back(entry);
    Sort();
}

// ---- Class ----

bool PlayableDirector::RegisterPlayableDirectorClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &PlayableDirector::InitializeClass;
    extras.cleanup = &PlayableDirector::CleanupClass;
    return RegisterClass("Director", extras);
}

void PlayableDirector::InitializeClass()
{
    // Without a message number there is nothing to register under, and the class then does not
    // react to deleted motions.
    if (kDidDeleteMotionMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), kDidDeleteMotionMessage,
                                &PlayableDirector::OnDidDeleteMotion, nullptr);
}

void PlayableDirector::CleanupClass() {}

PlayableDirector::PlayableDirector(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

PlayableDirector::~PlayableDirector()
{
    // DestroyGraph returns early when the graph has already gone and does not clear the list in
    // that case, so the animator links are dropped here first.
    UserListClear(m_BoundAnimators);
    DestroyGraph();
}

void PlayableDirector::OnDidDeleteMotion(Object* receiver, int32_t, MessageData&)
{
    // Time and play state keep their last stored values, since nothing is copied from the root. A
    // later Play on an active object, or an Evaluate, builds a new graph.
    static_cast<PlayableDirector*>(receiver)->DestroyGraph();
}

template <class TransferFunction>
void PlayableDirector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kPlayableDirectorVersion);
    transfer.Transfer(m_PlayableAsset, "m_PlayableAsset");
    // The enumerations travel as 32-bit integers, which fixes their stored width and lets the read
    // path check the range before casting.
    int32_t initialState = static_cast<int32_t>(m_InitialState);
    int32_t wrapMode = static_cast<int32_t>(m_WrapMode);
    int32_t updateMode = static_cast<int32_t>(m_DirectorUpdateMode);
    transfer.Transfer(initialState, "m_InitialState");
    transfer.Transfer(wrapMode, "m_WrapMode");
    // Version 1 data names the wrap mode differently, so it is read into the same local and passes
    // through the same range check below.
    if constexpr (TransferFunction::IsTypeCheckedRead())
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(wrapMode, "m_ExtrapolationMode");
    transfer.Transfer(updateMode, "m_DirectorUpdateMode");
    transfer.Transfer(m_InitialTime, "m_InitialTime");
    transfer.Transfer(m_SceneBindings, "m_SceneBindings");
    transfer.Align();
    // The old references are only parked here; ApplyOldSceneReferences turns them into bindings
    // once the object awakes.
    if constexpr (TransferFunction::IsTypeCheckedRead())
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            transfer.Transfer(m_PendingSceneReferences, "m_SceneReferences");
            transfer.Align();
        }
    // Entries still waiting for conversion hold object references too. A remap that skipped them
    // would leave ids that later become wrong bindings.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        for (DirectorSceneReferences& entry : m_PendingSceneReferences)
            transfer.Transfer(entry, "m_SceneReferences");
    transfer.Transfer(m_ExposedReferences, "m_ExposedReferences");
    if constexpr (TransferFunction::IsReading())
    {
        // Values outside the enumerations read as their defaults.
        m_InitialState = initialState == 0 ? DirectorPlayState::kPaused : DirectorPlayState::kPlaying;
        // A stored 1 is cast as it is, while 3 or -1 becomes kHold.
        m_WrapMode = wrapMode >= 0 && wrapMode <= 2 ? static_cast<DirectorWrapMode>(wrapMode)
                                                    : DirectorWrapMode::kHold;
        m_DirectorUpdateMode = updateMode >= 0 && updateMode <= 3
                                   ? static_cast<DirectorUpdateMode>(updateMode)
                                   : DirectorUpdateMode::kGameTime;
    }
}

// Converts each parked entry into a generic binding from its asset to its first scene reference;
// further references of the entry are not used.
void PlayableDirector::ApplyOldSceneReferences()
{
    for (const DirectorSceneReferences& entry : m_PendingSceneReferences)
    {
        if (entry.sceneReferences.empty())
            continue;
        Object* asset = entry.asset.Get();
        // An asset that cannot be resolved gives no key, and its entry is lost when the list is
        // cleared below.
        if (asset == nullptr)
            continue;
        // A binding that already exists for the asset wins over the old data, and the check also
        // keeps two old entries for one asset from producing duplicates.
        const bool known = std::any_of(m_SceneBindings.begin(), m_SceneBindings.end(),
                                       [&](const DirectorGenericBinding& binding)
                                       { return binding.key.GetInstanceID() == asset->GetInstanceID(); });
        if (known)
            continue;
        DirectorGenericBinding binding;
        binding.key = PPtr<Object>(asset);
        // The reference is carried over by instance id without being resolved, so its object need
        // not be loaded yet.
        binding.value = PPtr<Object>::FromInstanceID(entry.sceneReferences[0].GetInstanceID());
        m_SceneBindings.push_back(binding);
    }
    // Clearing makes the conversion happen once: a later awake finds nothing to apply and cannot
    // bring back bindings changed since.
    m_PendingSceneReferences.clear();
}

void PlayableDirector::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ApplyOldSceneReferences();
    // A change made from code reaches a live graph at once; otherwise the wrap mode is applied
    // when the graph is built. The cast relies on both enumerations numbering their modes alike.
    if (mode == kAwakeFromCode)
        if (Playable* root = GetRoot(); root != nullptr && GetGraph() != nullptr)
            root->SetExtrapolation(static_cast<PlayableExtrapolation>(m_WrapMode));
    // An activation wakes the component again: the time and play state it kept through a deactivation
    // (or a Play while inactive) stay; only a load or an add starts from the initial ones.
    if (mode != kAwakeOnActivation)
    {
        // RegisterWithManagers decides from m_PlayState whether to start, so the state must be in
        // place before registration happens.
        m_Time = m_InitialTime;
        m_PlayState = m_InitialState;
    }
    Super::AwakeFromLoad(mode);
}

void PlayableDirector::CheckConsistency()
{
    Super::CheckConsistency();
    // Only an asset that resolves and proves unsuitable is dropped. One that does not resolve
    // keeps its reference, so an object that is merely missing is not forgotten.
    if (Object* asset = m_PlayableAsset.Get(); asset != nullptr && PlayableAssetObject(asset) == nullptr)
        m_PlayableAsset = PPtr<Object>();
}

// ---- Managers ----

void PlayableDirector::RegisterWithManagers()
{
    if (!IsPlaying())
        return;
    if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
        manager->AddBehaviour(m_LateUpdateNode, kLateUpdateSortKey);
    // The state may be the initial one or one kept through a disable or deactivation, so this both
    // starts and resumes playback.
    if (m_PlayState == DirectorPlayState::kPlaying)
        Play();
}

void PlayableDirector::UnregisterFromManagers()
{
    BaseBehaviourManagerRemoveBehaviour(m_LateUpdateNode);
    // Only a disabled component stops its graph here. When the object is deactivated with the
    // component still enabled, Deactivate saves the state and handles the graph.
    if (GetGraph() != nullptr && !GetEnabled())
        KeepTimeAndStopGraph();
}

// Needs a live graph, which the caller has checked. The graph survives, so enabling the component
// again continues with it, and no pause notification is sent.
void PlayableDirector::KeepTimeAndStopGraph()
{
    PlayableGraph* graph = GetGraph();
    if (Playable* root = GetRoot())
        m_Time = root->GetTime();
    // Must be read before the graph is stopped; afterwards it would report paused and playback
    // would not resume on enable.
    m_PlayState = graph->IsPlaying() ? DirectorPlayState::kPlaying : DirectorPlayState::kPaused;
    graph->Stop();
}

void PlayableDirector::Deactivate(DeactivationMode deactivationMode)
{
    // Either of the two low bits selects a full stop, which resets to the initial time and sends
    // the stop notification. A mode of 2 or 3 does so, while 0 or 4 takes the branch that
    // remembers where playback was.
    if ((static_cast<int32_t>(deactivationMode) & 3) != 0)
        Stop();
    else if (PlayableGraph* graph = GetGraph())
    {
        // Time and state are copied out before DestroyGraph, because the root that holds them goes
        // with the graph.
        if (Playable* root = GetRoot())
            m_Time = root->GetTime();
        m_PlayState = graph->IsPlaying() ? DirectorPlayState::kPlaying : DirectorPlayState::kPaused;
        DestroyGraph();
    }
    Super::Deactivate(deactivationMode);
}

void PlayableDirector::MainThreadCleanup()
{
    UserListClear(m_BoundAnimators);
    DestroyGraph();
    Super::MainThreadCleanup();
}

// ---- Graph ----

PlayableGraph* PlayableDirector::GetGraph() const
{
    // Resolved anew on each call, so a graph destroyed elsewhere shows up as null instead of a
    // dangling pointer. Callers must check the result.
    return m_Graph.Resolve();
}

Playable* PlayableDirector::GetRoot() const
{
    // The root handle is consulted only while the graph is alive, so a root is never returned
    // without its graph.
    return GetGraph() != nullptr ? m_Root.Resolve() : nullptr;
}

// Asks the asset's managed method for the root playable. A null handle means failure, and duration
// is written only on success.
HPlayable PlayableDirector::CreateRootPlayable(PlayableGraph& graph, double& duration)
{
    HPlayable root = NullPlayableHandle<Playable>();
    ScriptingObjectPtr asset = PlayableAssetObject(m_PlayableAsset.Get());
    if (asset == nullptr)
        return root;
    ScriptingMethodPtr method = GetCoreScriptingClasses().playableAsset_Internal_CreatePlayable;
    if (method == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "%s", kDirectorCreateMethodMissingError);
        return root;
    }
    HPlayableGraph graphHandle = graph.GetHandle();
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments, asset);
    ScriptingArgumentsAddStruct(invocation.arguments, &graphHandle);
    ScriptingArgumentsAddManagedObject(invocation.arguments, ManagedObjectForNative(GetGameObjectPtr()));
    // The managed method returns its result by writing the handle through this address, so root
    // has to stay in scope until the invocation ends.
    ScriptingArgumentsAddIntPtr(invocation.arguments, &root);
    invocation.contextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    // An exception counts as failure even if a handle was already written; RebuildGraph then
    // destroys the graph.
    if (exception != nullptr || !root.IsValid())
        return NullPlayableHandle<Playable>();
    // When the asset cannot report a duration, the one the root playable carries is used.
    if (!CallAssetDuration(asset, GetInstanceID(), duration))
        duration = root.Resolve()->GetDuration();
    return root;
}

void PlayableDirector::RebuildGraph()
{
    // Without an asset the method leaves before touching anything, so a graph that already exists
    // stays in place.
    if (m_PlayableAsset.Get() == nullptr)
        return;
    DestroyGraph();
    char name[kGraphNameCapacity];
    std::snprintf(name, sizeof(name), kDirectorGraphNameFormat,
                  GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "");
    m_Graph = PlayableGraph::Create(name);
    PlayableGraph* graph = GetGraph();
    if (graph == nullptr)
        return;
    graph->SetTimeUpdateMode(m_DirectorUpdateMode);
    // Set before the asset builds its playables, so managed code running inside CreateRootPlayable
    // already finds the resolver on the graph.
    graph->SetResolver(ManagedObjectForNative(this));
    double duration = std::numeric_limits<double>::infinity();
    const HPlayable root = CreateRootPlayable(*graph, duration);
    Playable* rootPlayable = root.Resolve();
    if (rootPlayable == nullptr)
    {
        // A failed build leaves both handles null, the same state as never having built, so the
        // next Play or Evaluate tries again.
        PlayableGraph::Destroy(m_Graph);
        m_Graph = NullPlayableHandle<PlayableGraph>();
        m_Root = NullPlayableHandle<Playable>();
        ErrorStringObject(GetInstanceID(), "%s", kDirectorNullPlayableError);
        return;
    }
    m_Root = root;
    // A fresh root continues from the remembered time, which is how a position set or saved while
    // no graph existed takes effect.
    rootPlayable->SetTime(m_Time);
    rootPlayable->SetExtrapolation(static_cast<PlayableExtrapolation>(m_WrapMode));
    rootPlayable->SetDuration(duration);
    BindOutputs();
    // An asset that created no outputs gets one script output fed by the root, so the graph still
    // has an output leading to its playables. It is added after BindOutputs and so receives no
    // binding.
    if (graph->GetFirstOutput() == nullptr)
        if (ScriptPlayableOutput* output = graph->CreateScriptOutput(kDirectorRootOutputName))
        {
            output->SetReferenceObject(m_PlayableAsset.GetInstanceID());
            output->SetSourcePlayable(rootPlayable);
        }
}

void PlayableDirector::BindOutputs()
{
    PlayableGraph* graph = GetGraph();
    if (graph == nullptr)
        return;
    // Links from an earlier binding are dropped first, so the list ends up holding only animators
    // targeted by the current outputs.
    UserListClear(m_BoundAnimators);
    for (PlayableOutput* output = graph->GetFirstOutput(); output != nullptr; output = output->m_ListNext)
    {
        Object* key = PPtr<Object>::FromInstanceID(output->GetReferenceObject()).Get();
        // An output without a live reference object has no key to look up, so its present target
        // is left alone.
        if (key == nullptr)
            continue;
        // A missing binding yields id 0 and hence a null value, which clears the target of
        // animation, audio and texture outputs.
        Object* value = PPtr<Object>::FromInstanceID(GetGenericBinding(key)).Get();
        switch (output->GetOutputKind())
        {
            case PlayableOutputKind::kAnimation:
            {
                Animator* animator = TargetOfClass<Animator>(value);
                static_cast<AnimationPlayableOutput*>(output)->SetTarget(animator);
                // The link puts the animator in m_BoundAnimators, from which GetBoundAnimators
                // later rebuilds the list.
                if (animator != nullptr)
                    animator->LinkUser(m_BoundAnimators);
                break;
            }
            case PlayableOutputKind::kAudio:
                static_cast<AudioPlayableOutput*>(output)->SetTarget(TargetOfClass<AudioSource>(value));
                break;
            case PlayableOutputKind::kTexture:
                // Textures are not components, so the value must be the render texture itself; a
                // game object is not searched.
                static_cast<TexturePlayableOutput*>(output)->SetTarget(
                    value != nullptr && value->Is<RenderTexture>() ? static_cast<RenderTexture*>(value)
                                                                   : nullptr);
                break;
            case PlayableOutputKind::kScript:
                // Unlike the other kinds, a script output keeps its user data when the value is
                // null.
                if (value != nullptr)
                    if (ScriptingObjectPtr managed = ManagedObjectForNative(value))
                        output->SetUserData(managed);
                break;
        }
    }
}

dynamic_array<PPtr<Animator>> PlayableDirector::GetBoundAnimators() const
{
    dynamic_array<PPtr<Animator>> animators(kMemDirector);
    // Walks the link list rather than the outputs. A peer index of -1 marks an entry without a
    // partner, and the owner's type is checked before the cast.
    for (size_t i = 0; i < m_BoundAnimators.size(); ++i)
        if (const UserList::Entry& entry = m_BoundAnimators[i]; entry.peerIndex != -1)
            if (Object* owner = static_cast<const UserList*>(entry.peer)->GetOwner())
                if (owner->Is<Animator>())
                    animators.push_back(PPtr<Animator>(static_cast<Animator*>(owner)));
    return animators;
}

// May be called repeatedly and leaves m_Time and m_PlayState alone, so callers save or reset those
// themselves.
void PlayableDirector::DestroyGraph()
{
    PlayableGraph* graph = GetGraph();
    if (graph == nullptr)
    {
        m_Graph = NullPlayableHandle<PlayableGraph>();
        m_Root = NullPlayableHandle<Playable>();
        return;
    }
    // Targets are detached while the outputs still exist, so the animators, audio sources and
    // textures are released before the graph goes.
    for (PlayableOutput* output = graph->GetFirstOutput(); output != nullptr; output = output->m_ListNext)
        switch (output->GetOutputKind())
        {
            case PlayableOutputKind::kAnimation:
                static_cast<AnimationPlayableOutput*>(output)->SetTarget(nullptr);
                break;
            case PlayableOutputKind::kAudio:
                static_cast<AudioPlayableOutput*>(output)->SetTarget(nullptr);
                break;
            case PlayableOutputKind::kTexture:
                static_cast<TexturePlayableOutput*>(output)->SetTarget(nullptr);
                break;
            case PlayableOutputKind::kScript:
                break;
        }
    UserListClear(m_BoundAnimators);
    PlayableGraph::Destroy(m_Graph);
    m_Graph = NullPlayableHandle<PlayableGraph>();
    m_Root = NullPlayableHandle<Playable>();
}

// ---- Control ----

void PlayableDirector::Notify(int which)
{
    if (GetScriptingManager() == nullptr)
        return;
    const DirectorScriptingClasses& classes = GetDirectorScriptingClasses();
    ScriptingMethodPtr method = which == kNotifyPlay    ? classes.playableDirector_SendOnPlayableDirectorPlay
                                : which == kNotifyPause ? classes.playableDirector_SendOnPlayableDirectorPause
                                                        : classes.playableDirector_SendOnPlayableDirectorStop;
    ScriptingObjectPtr wrapper = ManagedObjectForNative(this);
    // A missing callback or managed wrapper simply means that nobody is told; playback itself does
    // not depend on it.
    if (method == nullptr || wrapper == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, wrapper, method);
    invocation.contextInstanceID = GetInstanceID();
    // The exception is collected but not examined, so a handler that raises does not change how
    // the calling control method ends.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void PlayableDirector::Play()
{
    // With wrap mode kNone, a graph that has run to its end is stopped and destroyed first, so
    // this Play builds a new one from the initial time instead of continuing a finished one.
    CheckWrapDone();
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
    if (GetGraph() == nullptr && active)
        RebuildGraph();
    // On an inactive object or disabled component only the state below is recorded;
    // RegisterWithManagers acts on it later.
    if (PlayableGraph* graph = GetGraph(); graph != nullptr && active && GetEnabled())
    {
        m_PlayState = DirectorPlayState::kPlaying;
        // Read before the graph starts, so calling Play on a running graph sends no second
        // notification.
        const bool wasPlaying = graph->IsPlaying();
        graph->Play();
        if (!wasPlaying)
            Notify(kNotifyPlay);
    }
    m_PlayState = DirectorPlayState::kPlaying;
}

void PlayableDirector::Pause()
{
    PlayableGraph* graph = GetGraph();
    if (graph == nullptr)
        return;
    // Read before the stop, so pausing twice notifies once.
    const bool wasPlaying = graph->IsPlaying();
    graph->Stop();
    m_PlayState = DirectorPlayState::kPaused;
    // The graph is stopped but not destroyed, so its root still supplies the position that is
    // saved here.
    m_Time = GetTime();
    if (wasPlaying)
        Notify(kNotifyPause);
}

void PlayableDirector::Stop()
{
    // Taken before the graph is destroyed, so only a stop that really ended a graph is announced.
    // The notification comes last, when handlers already see the reset time.
    const bool hadGraph = GetGraph() != nullptr;
    m_PlayState = m_InitialState;
    m_Time = m_InitialTime;
    DestroyGraph();
    if (hadGraph)
        Notify(kNotifyStop);
}

void PlayableDirector::Evaluate()
{
    // Unlike Play, this does not ask whether the object is active, so a graph can be built just to
    // sample it.
    if (GetGraph() == nullptr)
        RebuildGraph();
    // Checked again because the rebuild can fail. The step of 0.0 evaluates the graph at its
    // current time without advancing it.
    if (GetGraph() != nullptr)
        GetDirectorManager()->EvaluateNow(m_Graph, 0.0);
}

void PlayableDirector::SetTime(double time)
{
    // Stored even when a root exists, so the value is also there for a graph built later. No range
    // is applied here.
    m_Time = time;
    if (Playable* root = GetRoot())
        root->SetTime(time);
}

double PlayableDirector::GetTime() const
{
    // The root advances with the graph while m_Time does not, so m_Time is only the answer when no
    // root exists.
    if (Playable* root = GetRoot())
        return root->GetTime();
    return m_Time;
}

// Asks the asset directly and so works without a graph; 0 stands for no suitable asset or a failed
// call.
double PlayableDirector::GetDuration() const
{
    ScriptingObjectPtr asset = PlayableAssetObject(m_PlayableAsset.Get());
    double duration = 0.0;
    if (asset == nullptr || !CallAssetDuration(asset, GetInstanceID(), duration))
        return 0.0;
    return duration;
}

void PlayableDirector::CheckWrapDone()
{
    if (m_WrapMode != DirectorWrapMode::kNone)
        return;
    PlayableGraph* graph = GetGraph();
    Playable* root = GetRoot();
    // The graph must still be playing, so one that was paused after finishing is kept with its
    // position.
    if (graph != nullptr && graph->IsPlaying() && root != nullptr && (root->GetFlags() & kPlayableDone) != 0)
        Stop();
}

// ---- Bindings ----

void PlayableDirector::SetGenericBinding(Object* key, Object* value)
{
    if (key == nullptr)
        return;
    // A null value is stored as id 0 and keeps the entry. The change is not pushed to a live
    // graph; outputs pick it up the next time BindOutputs runs.
    const int32_t valueID = value != nullptr ? value->GetInstanceID() : 0;
    for (DirectorGenericBinding& binding : m_SceneBindings)
        if (binding.key.GetInstanceID() == key->GetInstanceID())
        {
            binding.value = PPtr<Object>::FromInstanceID(valueID);
            return;
        }
    DirectorGenericBinding binding;
    binding.key = PPtr<Object>(key);
    binding.value = PPtr<Object>::FromInstanceID(valueID);
    m_SceneBindings.push_back(binding);
}

// Returns an instance id, where 0 means either no entry for the key or an entry bound to nothing.
int32_t PlayableDirector::GetGenericBinding(const Object* key) const
{
    if (key == nullptr)
        return 0;
    for (const DirectorGenericBinding& binding : m_SceneBindings)
        if (binding.key.GetInstanceID() == key->GetInstanceID())
            return binding.value.GetInstanceID();
    return 0;
}

int32_t PlayableDirector::GetReferenceValue(uint32_t id, bool& found) const
{
    const ExposedReferenceEntry* entry = m_ExposedReferences.Find(id);
    // Separates an unknown id from a reference deliberately set to null, since both return 0.
    found = entry != nullptr;
    return entry != nullptr ? entry->object.GetInstanceID() : 0;
}

void PlayableDirector::SetReferenceValue(const char* name, Object* object)
{
    m_ExposedReferences.Set(name, PPtr<Object>(object));
}
