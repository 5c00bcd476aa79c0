#pragma once
// Animator: the behaviour that animates its game object's hierarchy from a controller. It owns a
// playable graph of its own, "<object name>.Animator", whose animation output "AnimatorOuput" plays
// the controller through an AnimatorControllerPlayable, and it keeps the list of every animation
// output (of its own graph or of others) that targets it: the own output always first. Its frame
// work is driven by the director's stages through those outputs, not by the behaviour managers.
//
// Initialized means: the avatar data is set (an avatar constant, its input, memory and workspace)
// and the bindings the playables evaluate against exist. The avatar is the one set by code, else the
// stored "m_Avatar" object; the animator joins its user list, so a changed or destroyed avatar clears
// it. An animator with a transform hierarchy but no avatar gets an empty avatar constant of its own;
// one without either never initializes.
//
// Stored form (version 3): the behaviour's, "m_Avatar" (PPtr<Avatar>), "m_Controller"
// (PPtr<RuntimeAnimatorController>), "m_CullingMode" and "m_UpdateMode" (int), "m_ApplyRootMotion"
// and "m_LinearVelocityBlending" (bool), align, "m_HasTransformHierarchy",
// "m_AllowConstantClipSamplingOptimization" and "m_KeepAnimatorControllerStateOnDisable" (bool),
// align. Data of version 2 or lower carries "m_AnimatePhysics" instead of the update mode.
//
// Ownership: the animator owns its graph (and through it the controller playable), the avatar data
// it made and the bindings record. The avatar holder (SetAvatar) and the controller belong to others
// and must outlive their use or be replaced first.
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Animation/Bindings/AnimatorBindingCache.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Director/PlayableHandles.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class Avatar;
struct AvatarTransformBindings;
class AnimationSetBindingConstant;
class AnimatorControllerPlayable;
class PlayableGraph;
class Renderer;
struct TransformBindingEntry;
class RuntimeAnimatorController;
namespace vovoraz
{
struct ValueArray;
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct AnimationNodeOutput;
struct AffinePose;
struct ControllerMemory;
} // namespace vovoraz
struct AnimationSetBindings;

inline constexpr int32_t kAnimatorVersion = 3;

enum class AnimatorCullingMode : int32_t
{
    kAlwaysAnimate = 0,
    kCullUpdateTransforms = 1,
    kCullCompletely = 2,
};

// The flag word's values.
enum AnimatorFlags : uint32_t
{
    kAnimatorApplyingRootMotion = 2,
    kAnimatorInIKPass = 4,
    kAnimatorFiringEvents = 8,
    kAnimatorWritingOutput = 16, // Rebind, InitializeAnimator and ClearAnimator do nothing
    kAnimatorEngineRebind = 64,
};

struct AnimatorBoundOutput
{
    HPlayableOutput m_Output = NullPlayableHandle<PlayableOutput>();
    HPlayable m_Source = NullPlayableHandle<Playable>();
    int32_t m_SourcePort = 0; // 0 when negative
};

// What the animator made for its avatar: the constant (owned when it made it), the runtime records.
struct AnimatorAvatarData
{
    const vovoraz::AvatarConstant* m_Constant = nullptr;
    vovoraz::AvatarInput* m_Input = nullptr;
    vovoraz::AvatarOutput* m_Output = nullptr;
    vovoraz::AvatarMemory* m_Memory = nullptr;
    vovoraz::AvatarWorkspace* m_Workspace = nullptr;
    bool m_OwnsConstant = false;
    bool m_IsSet = false;
};

// A second avatar record with the set bindings and controller memory that go with it, as a recorded
// playback would keep them. Nothing in this system fills it (the animator never records or plays
// back); the animator frees what it holds when it goes: the avatar parts as for its own avatar data,
// then the binding record, then the controller memory.
struct AnimatorPlaybackData
{
    AnimatorAvatarData m_AvatarData;
    AnimationSetBindings* m_Bindings = nullptr;
    vovoraz::ControllerMemory* m_ControllerMemory = nullptr;
};

// A transform channel the write step sets: the value's kind and index among the evaluated values, and
// the bound transform (an index into the binding cache's transforms, emptied when it is destroyed).
enum AnimatorWrittenKind : uint32_t
{
    kWrittenPosition = 6,
    kWrittenRotation = 7,
    kWrittenScale = 8,
};
struct AnimatorWrittenValue
{
    uint32_t m_Type = kWrittenPosition;
    uint32_t m_Index = 0;
    size_t m_TransformIndex = 0;
};

// Without a transform hierarchy, a transform channel the write step sets on a skeleton node of the
// avatar's skeleton pose (the node the curve's path names; never the root node).
struct AnimatorSkeletonValue
{
    uint32_t m_Type = kWrittenPosition;
    uint32_t m_Index = 0;
    uint32_t m_Node = 0;
};

// A property channel the write step sets: a float value (type 1) or an int value (type 3, an
// enumeration or an object reference's instance ID) at its index among the evaluated values, and the
// property it was bound to on the game object its path names (cleared when that object is destroyed).
struct AnimatorWrittenProperty
{
    uint32_t m_Type = 1;
    uint32_t m_Index = 0;
    bool m_ObjectReference = false;
    BoundProperty m_Binding;
};

// The root motion of the last prepare step: where the avatar root ends (world space) and the step's
// change, reset to no motion at the start of every prepare step.
struct AnimatorRootMotion
{
    Vector3f m_RootPosition = Vector3f::zero();
    Quaternionf m_RootRotation = Quaternionf::identity();
    Vector3f m_DeltaPosition = Vector3f::zero();
    Quaternionf m_DeltaRotation = Quaternionf::identity();
    float m_GravityWeight = 0.0f;
};

// The node outputs the frame update evaluates an animator into: the result and a scratch (the root
// motion of one source, a second output before it is blended in). Made for the bindings of the moment
// on first use and kept until they change, so a frame allocates none; the scratch only once a frame
// needs it (an animator of one source at full weight without root motion never does).
struct AnimatorFrameOutputs
{
    vovoraz::AnimationNodeOutput* m_Result = nullptr;
    vovoraz::AnimationNodeOutput* m_Scratch = nullptr;
};

class Animator final : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animator, Behaviour)
    DECLARE_OBJECT_TRANSFER(Animator)
public:
    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    // Object and component operations.
    void Reset() override;
    // The behaviour's awake, then Rebind (false).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // Releases the property-block renderers, clears the animator, stops tracking renderers.
    void Deactivate(DeactivationMode deactivationMode) override;

    static bool RegisterAnimatorClass(const char* moduleName = "Animation");
    static void InitializeClass();
    static void CleanupClass();

    // Rebuilds the animator from its controller and avatar; with writeDefaultValues the default
    // values are written and the controller playable (its state) dropped first. Refused while the
    // output is being written.
    void Rebind(bool writeDefaultValues);
    bool IsInitialized() const;
    // Initializes when not initialized; the answer is IsInitialized.
    bool EnsureInitialized();
    void InitializeAnimator();
    void ClearAnimator();
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }

    // Stored fields.
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    // A new controller clears the animator and, when it is enabled and active, rebinds it.
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    AnimatorCullingMode GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(AnimatorCullingMode mode);
    AnimatorUpdateMode GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    // A change while bound rebuilds the binding constant and the playables' memory, which compute root
    // motion only while it is applied.
    void SetApplyRootMotion(bool value);
    AnimatorRootMotion& GetRootMotion() { return m_RootMotion; }
    const AnimatorRootMotion& GetRootMotion() const { return m_RootMotion; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value)
    {
        m_AllowConstantClipSamplingOptimization = value;
    }
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool value)
    {
        m_KeepAnimatorControllerStateOnDisable = value;
    }
    int32_t GetStoredAvatarInstanceID() const { return m_AvatarReference.GetInstanceID(); }

    // The avatar holder made by code (null: none), which wins over the stored reference; clears the
    // animator, which rebinds on next use.
    void SetAvatar(Avatar* avatar);
    // The stored avatar reference (what "m_Avatar" holds); clears the animator when it changes.
    void SetStoredAvatar(Avatar* avatar);
    // The avatar the animator uses: the one set by code, else the stored one when it resolves.
    Avatar* GetAvatar() const;
    // The avatar constant, initializing the avatar data first when it is not set.
    const vovoraz::AvatarConstant* GetAvatarConstant();
    const AnimatorAvatarData& GetAvatarData() const { return m_AvatarData; }
    // The playback record (empty in this system); tests fill it to show the animator frees it.
    AnimatorPlaybackData& GetPlaybackData() { return m_PlaybackData; }
    // The transform the avatar is rooted at: the animator's own (cached by instance ID).
    Transform* GetAvatarRoot();

    // Bound outputs (the AnimationPlayableOutput calls these through the seam).
    void AddBoundOutput(AnimationPlayableOutput& output);
    // Null matches an entry whose output handle is no longer valid.
    void RemoveBoundOutput(AnimationPlayableOutput* output);
    void OnOutputSourceChanged(AnimationPlayableOutput& output);
    const dynamic_array<AnimatorBoundOutput>& GetBoundOutputs() const { return m_BoundOutputs; }
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const
    {
        return m_ControllerPlayables;
    }
    int32_t GetMaxLayerCount() const { return m_MaxLayerCount; }
    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_OwnController; }
    PlayableGraph* GetOwnGraph() const { return m_Graph.Resolve(); }
    AnimationPlayableOutput* GetOwnOutput() const;

    // What the playables evaluate against (version 1 and empty without bindings).
    const AnimatorBindingConstant& GetBindingConstant() const { return m_BindingConstant; }
    AnimatorBindingCache& GetBindingCache() { return m_BindingCache; }
    // The transform channels the bound clips animate, found by path below the animator.
    const dynamic_array<AnimatorWrittenValue>& GetWrittenValues() const { return m_WrittenValues; }
    // Without a hierarchy: the transform channels the bound clips animate on skeleton nodes.
    const dynamic_array<AnimatorSkeletonValue>& GetSkeletonValues() const { return m_SkeletonValues; }
    // Sets every bound transform channel from the values (evaluated, or the scene defaults). With
    // skipRootMotion, the avatar root's position and rotation are left to the root motion while it is
    // applied (generic root motion moves the root, its curves do not set it).
    void WriteTransformChannels(const vovoraz::ValueArray& values, bool skipRootMotion = false);
    // The float, int and object-reference curves' properties, found by path and attribute below the
    // animator (a curve whose property does not exist is left out).
    const dynamic_array<AnimatorWrittenProperty>& GetWrittenProperties() const { return m_WrittenProperties; }
    // Sets the bound float properties from the values; with integers also the int and object-reference
    // ones. Every object whose stored value changed is told once, after its run of properties.
    void WritePropertyChannels(const vovoraz::ValueArray& values, bool integers);
    // What the frame's evaluation records come from (main thread only).
    vovoraz::memory::RuntimeBaseAllocator& GetEvaluationAllocator() { return m_BindingAllocator; }
    // The frame outputs for the current bindings (with a motion output when the bindings compute root
    // motion, human poses for a human avatar); null without value bindings or when memory is refused.
    // Main thread; they stay valid until the bindings change. The scratch is made when asked for, and
    // is null in the answer until then.
    const AnimatorFrameOutputs* EnsureFrameOutputs(bool withScratch);
    // The frame outputs as they stand (none made).
    const AnimatorFrameOutputs& GetFrameOutputs() const { return m_FrameOutputs; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }

    // Visibility culling.
    void InitializeVisibilityCulling();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    const dynamic_array<int32_t>& GetTrackedRenderers() const { return m_TrackedRenderers; }
    // Plays the source playables of the bound outputs, or pauses them while a completely culled
    // animator is invisible.
    void UpdateOutputsActivity();
    // The immediate update a renderer becoming visible asks for: prepare (when chosen), write, forced.
    using ImmediateUpdate = void (*)(Animator& animator, bool prepare);
    static void SetImmediateUpdate(ImmediateUpdate update);

    // Without a transform hierarchy, for an avatar with a skeleton: the skeleton's local and global
    // affine poses the write step leaves for skinning, made on first use (main thread) and freed with
    // the avatar data. Null otherwise.
    bool EnsureSkinningPoses();
    vovoraz::AffinePose* GetSkinningLocalPose() const { return m_SkinningLocal; }
    vovoraz::AffinePose* GetSkinningGlobalPose() const { return m_SkinningGlobal; }
    // Without a transform hierarchy: the transforms kept visible below the root (its children that
    // name a skeleton node), which the write step places from the skeleton pose; null otherwise.
    const AvatarTransformBindings* GetExposedTransforms() const { return m_ExposedTransforms; }
    // The exposed transforms' accesses, one an entry, as of the last refresh (main thread).
    void RefreshExposedTransformAccess();
    const dynamic_array<TransformAccess>& GetExposedTransformAccess() const { return m_ExposedAccess; }
    // With a hierarchy, for a human avatar: the transforms naming the avatar skeleton's nodes, which
    // the write step sets from the retargeted skeleton pose before the clips' own channels; null
    // otherwise. Their accesses, one a node, as of the last refresh (main thread).
    const AvatarTransformBindings* GetHumanTransforms() const { return m_HumanTransforms; }
    void RefreshHumanTransformAccess();
    const dynamic_array<TransformAccess>& GetHumanTransformAccess() const { return m_HumanAccess; }

    // The fence of the last job that reads the animator's pose (skinning): a reader schedules its job
    // after it and stores its own fence here; the animator waits on it before the pose changes or
    // goes away.
    JobFence& GetJobFence() { return m_JobFence; }

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlag(AnimatorFlags flag, bool on)
    {
        m_Flags = on ? (m_Flags | flag) : (m_Flags & ~uint32_t(flag));
    }
    UserList& GetUsers() { return m_Users; }
    // Links the users' list with the animator's (once: a list already linked stays as it is), so that
    // a change of the animator's motions reaches them as "OnDidDeleteMotion" and the link goes away
    // with whichever side goes first. The director binds itself this way.
    void LinkUser(UserList& users);

    // Engine-wide: every live animator rebinds (Rebind (false)) with the engine-rebind flag set.
    static void RebindAllAnimators();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);

    bool InitializeAvatarData();
    void DestroyAvatarData();
    void DestroyPlaybackData();
    void CreateAnimatorGraph();
    void CreateControllerPlayable();
    void DestroyControllerPlayable();
    void ClearBindings();
    void SetupBindings();
    void UpdateBindingConstant();
    void ReleaseFrameOutputs();
    void BindWrittenValues();
    void BindSkeletonValues();
    void ReleaseSceneDefaults();
    void AllocatePlayableMemory();
    void WriteDefaultValues();
    void CollectControllerPlayables();
    void UpdateGraphStage();
    void UntrackRenderers();
    void DestroyOwnGraph();

    static void OnRendererEvent(void* userData, Object* sender, ObjectEventKind kind);
    static void OnWrittenTargetEvent(void* userData, Object* sender, ObjectEventKind kind);
    void BindWrittenProperties(const TransformBindingEntry* map, size_t count);
    void ReleaseWrittenProperties();
    static void OnDidModifyAnimatorController(Object* receiver, int32_t, MessageData&);
    static void OnDidModifyOverrideClip(Object* receiver, int32_t, MessageData&);
    static void OnDidModifyMotion(Object* receiver, int32_t, MessageData&);
    static void OnDidModifyAvatar(Object* receiver, int32_t, MessageData&);
    static void OnDidAddComponent(Object* receiver, int32_t, MessageData&);

    AnimatorBindingCache m_BindingCache;
    AnimatorBindingConstant m_BindingConstant;
    dynamic_array<AnimatorBoundOutput> m_BoundOutputs{kMemAnimation};
    bool m_Visible = true;
    AnimatorCullingMode m_CullingMode = AnimatorCullingMode::kAlwaysAnimate;
    AnimatorUpdateMode m_UpdateMode = AnimatorUpdateMode::kNormal;
    uint32_t m_Flags = 0;
    PPtr<Avatar> m_AvatarReference;
    PPtr<RuntimeAnimatorController> m_Controller;
    Avatar* m_Avatar = nullptr;
    vovoraz::memory::HeapAllocator m_BindingAllocator;
    AnimatorAvatarData m_AvatarData;
    AnimatorPlaybackData m_PlaybackData;
    JobFence m_JobFence;
    // The bindings the playables evaluate against, over the clip list (null until bound).
    AnimationSetBindingConstant* m_Bindings = nullptr;
    dynamic_array<AnimatorWrittenValue> m_WrittenValues{kMemAnimation};
    dynamic_array<AnimatorSkeletonValue> m_SkeletonValues{kMemAnimation};
    AnimatorFrameOutputs m_FrameOutputs;
    vovoraz::AffinePose* m_SkinningLocal = nullptr;
    vovoraz::AffinePose* m_SkinningGlobal = nullptr;
    AvatarTransformBindings* m_ExposedTransforms = nullptr;
    dynamic_array<TransformAccess> m_ExposedAccess{kMemAnimation};
    AvatarTransformBindings* m_HumanTransforms = nullptr;
    dynamic_array<TransformAccess> m_HumanAccess{kMemAnimation};
    dynamic_array<AnimatorWrittenProperty> m_WrittenProperties{kMemAnimation};
    // The bound transforms' values when they were bound: what a clip leaves alone and what the
    // default-values write restores.
    vovoraz::ValueArray* m_SceneDefaults = nullptr;
    bool m_ApplyRootMotion = false;
    AnimatorRootMotion m_RootMotion;
    bool m_LinearVelocityBlending = false;
    bool m_KeepAnimatorControllerStateOnDisable = false;
    bool m_HasStateMachineBehaviours = false;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    dynamic_array<int32_t> m_TrackedRenderers{kMemAnimation};
    dynamic_array<int32_t> m_PropertyBlockRenderers{kMemAnimation};
    UserList m_Users;
    UserList m_ControllerUsers; // the controllers (and clips) the animator plays
    UserList m_AvatarUsers;     // the avatar the animator plays against
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_HasTransformHierarchy = true;
    dynamic_array<AnimationClip*> m_Clips{kMemAnimation};
    AnimatorControllerPlayable* m_OwnController = nullptr;
    int32_t m_BindingVersion = 1;
    HPlayableGraph m_Graph = NullPlayableHandle<PlayableGraph>();
    HPlayableOutput m_OwnOutput = NullPlayableHandle<PlayableOutput>();
    int32_t m_AvatarRootID = 0;
};

// The animator of the game object, null for none.
Animator* GetAnimatorOf(GameObject& gameObject);
