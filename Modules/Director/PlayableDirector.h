#pragma once
// PlayableDirector (persistent class 320): the scene component that plays a playable asset (an asset
// whose managed class derives from RazezAraruz.Playables.PlayableAsset). It owns one playable graph,
// asks the asset's managed side for the graph's root playable ("Internal_CreatePlayable"), binds the
// graph's outputs to scene objects through its binding table (keyed by each output's reference object),
// keeps the exposed references the graph's scripts resolve by PropertyName, and offers play, pause,
// stop, evaluate and time control with a wrap mode (hold, loop, none) and a time update mode. While
// enabled on an active game object in play mode it sits in the late behaviour manager, whose pass stops
// it once a root in wrap mode none is done. Play, pause and stop are told to the managed wrapper
// ("SendOnPlayableDirectorPlay", "...Pause", "...Stop").
//
// Stored form (version 3), after the behaviour's fields: "m_PlayableAsset", "m_InitialState",
// "m_WrapMode", "m_DirectorUpdateMode", "m_InitialTime" (double), "m_SceneBindings" (pairs "key",
// "value", aligned), "m_ExposedReferences" ("m_References": pairs of a name and an object, aligned;
// kept sorted by the name's identifier; the name is stored as its characters and described as that
// string). Other forms, type-checked reads only: a name kept as its identifier alone ("first" a
// "string" holding an int "id") gives that identifier and an empty name; version 1 kept the wrap
// mode as "m_ExtrapolationMode"; versions up to 2 kept "m_SceneReferences" (an asset and its scene
// objects), which become bindings (asset -> first scene object) when the director wakes, for assets
// that resolve and have no binding yet.
//
// Ownership: the graph is the director's; outputs, playables and their targets live in it. The
// director keeps the managed wrapper alive only through its own engine object.
//
// Threads: main thread only; the graph is advanced by the director manager.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/Core/PlayableTypes.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Animator;
struct MessageData;
class Playable;
class PlayableGraph;

inline constexpr int32_t kPlayableDirectorClassID = 320;

inline constexpr const char* kDirectorNullPlayableError =
    "PlayableAsset returned a null Playable on Instantiate";
inline constexpr const char* kDirectorCreateMethodMissingError = "Could not find Create Playable method";
inline constexpr const char* kDirectorDurationMethodMissingError =
    "Could not find GetPlayableAssetDuration method";
// The graph's name: the game object's name and this suffix.
inline constexpr const char* kDirectorGraphNameFormat = "%s.PlayableDirector";
// The script output made for a graph without outputs.
inline constexpr const char* kDirectorRootOutputName = "root";

enum class DirectorWrapMode : int32_t
{
    kHold = 0,
    kLoop = 1,
    kNone = 2,
};

enum class DirectorPlayState : int32_t
{
    kPaused = 0,
    kPlaying = 1,
};

// One binding: the object an output names (its reference object) and the scene object it plays into.
struct DirectorGenericBinding
{
    PPtr<Object> key;
    PPtr<Object> value;

    static const char* GetTypeString() { return "DirectorGenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key, "key");
        transfer.Transfer(value, "value");
    }
};

// The older form of a binding (versions up to 2).
struct DirectorSceneReferences
{
    PPtr<Object> asset;
    dynamic_array<PPtr<GameObject>> sceneReferences{kMemDirector};

    static const char* GetTypeString() { return "DirectorSceneReferences"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(asset, "asset");
        transfer.Transfer(sceneReferences, "sceneReferences");
    }
};

// An exposed reference: the name (kept for writing), its identifier (the CRC-32 of the name, 0 for the
// empty name) and the object.
struct ExposedReferenceEntry
{
    core::string name;
    uint32_t id = 0;
    PPtr<Object> object;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ExposedReferenceTable
{
    dynamic_array<ExposedReferenceEntry> m_References{kMemDirector};

    static const char* GetTypeString() { return "ExposedReferenceTable"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Sorts by identifier (stable, so equal identifiers keep their stored order).
    void Sort();
    // The entry of the identifier (binary search), or null.
    const ExposedReferenceEntry* Find(uint32_t id) const;
    // Sets or adds the entry of the name, keeping the order.
    void Set(const char* name, PPtr<Object> object);
};

// The identifier of an exposed reference's name (the PropertyName of the scripts).
uint32_t DirectorPropertyNameId(const char* name);

class PlayableDirector final : public Behaviour
{
    DECLARE_OBJECT_CLASS(PlayableDirector, Behaviour)
    DECLARE_OBJECT_TRANSFER(PlayableDirector)
public:
    PlayableDirector(MemLabelId label, ObjectCreationMode mode);
    ~PlayableDirector() override;

    static bool RegisterPlayableDirectorClass();
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Deactivate(DeactivationMode deactivationMode) override;
    void MainThreadCleanup() override;
    // The wrap check, run by the late behaviour manager.
    void LateUpdate() override { CheckWrapDone(); }

    void Play();
    void Pause();
    void Stop();
    void Evaluate();
    void SetTime(double time);
    virtual double GetTime() const;
    // The slot after GetTime: no caller in the engine yet.
    virtual int32_t GetDirectorKind() const { return 3; }
    double GetDuration() const;
    void CheckWrapDone();

    void RebuildGraph();
    void DestroyGraph();
    void BindOutputs();

    // Key null: nothing; an existing key gets the value (0 for null), else the pair is appended.
    void SetGenericBinding(Object* key, Object* value);
    // The bound object's instance ID, 0 for a null or unbound key.
    int32_t GetGenericBinding(const Object* key) const;
    // The object's instance ID of the identifier, and whether the identifier exists.
    int32_t GetReferenceValue(uint32_t id, bool& found) const;
    void SetReferenceValue(const char* name, Object* object);

    PPtr<Object> GetPlayableAsset() const { return m_PlayableAsset; }
    void SetPlayableAsset(Object* asset) { m_PlayableAsset = PPtr<Object>(asset); }
    DirectorWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(DirectorWrapMode mode) { m_WrapMode = mode; }
    DirectorUpdateMode GetUpdateMode() const { return m_DirectorUpdateMode; }
    void SetUpdateMode(DirectorUpdateMode mode) { m_DirectorUpdateMode = mode; }
    DirectorPlayState GetInitialState() const { return m_InitialState; }
    void SetInitialState(DirectorPlayState state) { m_InitialState = state; }
    double GetInitialTime() const { return m_InitialTime; }
    void SetInitialTime(double time) { m_InitialTime = time; }
    DirectorPlayState GetPlayState() const { return m_PlayState; }
    HPlayableGraph GetGraphHandle() const { return m_Graph; }
    HPlayable GetRootHandle() const { return m_Root; }
    PlayableGraph* GetGraph() const;
    Playable* GetRoot() const;
    const dynamic_array<DirectorGenericBinding>& GetBindings() const { return m_SceneBindings; }
    const ExposedReferenceTable& GetExposedReferences() const { return m_ExposedReferences; }
    // The animators the outputs were bound to by the last BindOutputs (each once), while they live.
    dynamic_array<PPtr<Animator>> GetBoundAnimators() const;
    // The older scene references read from a file, waiting to become bindings at the wake.
    const dynamic_array<DirectorSceneReferences>& GetPendingSceneReferences() const
    {
        return m_PendingSceneReferences;
    }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    static void OnDidDeleteMotion(Object* receiver, int32_t messageID, MessageData& data);
    void ApplyOldSceneReferences();
    // Asks the asset for the root; the root's handle, or the null handle (logged).
    HPlayable CreateRootPlayable(PlayableGraph& graph, double& duration);
    void Notify(int which);
    void KeepTimeAndStopGraph();

    PPtr<Object> m_PlayableAsset;
    DirectorPlayState m_InitialState = DirectorPlayState::kPlaying;
    DirectorWrapMode m_WrapMode = DirectorWrapMode::kHold;
    DirectorUpdateMode m_DirectorUpdateMode = DirectorUpdateMode::kGameTime;
    double m_InitialTime = 0.0;
    dynamic_array<DirectorGenericBinding> m_SceneBindings{kMemDirector};
    double m_Time = 0.0;
    DirectorPlayState m_PlayState = DirectorPlayState::kPlaying;
    HPlayableGraph m_Graph = NullPlayableHandle<PlayableGraph>();
    HPlayable m_Root = NullPlayableHandle<Playable>();
    ExposedReferenceTable m_ExposedReferences;
    // Linked with the user list of every animator an output was bound to: a change of an animator's
    // motions reaches the director as "OnDidDeleteMotion" (the graph is destroyed), and a destroyed
    // animator unlinks itself. Cleared when the graph is rebuilt or destroyed.
    UserList m_BoundAnimators{this, kMemDirector};
    dynamic_array<DirectorSceneReferences> m_PendingSceneReferences{kMemDirector};
    BehaviourListNode m_LateUpdateNode{this};
};
