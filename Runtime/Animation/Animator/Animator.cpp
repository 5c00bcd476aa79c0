/*
 * Ties an animator component to playable graphs and to the scene it animates. InitializeAnimator
 * builds the avatar records, a graph with an output, a controller playable, the binding set and
 * the playables' memory in that order, because each stage reads what the one before left;
 * ClearAnimator takes them down. The stages meet in m_BindingConstant, which UpdateBindingConstant
 * renews whenever the bindings change. Evaluated or default values then reach the scene through
 * WriteTransformChannels and WritePropertyChannels. Messages, output changes and renderer events
 * lead back into the same clear and rebuild steps, which do nothing while kAnimatorWritingOutput
 * is set.
 */
#include "Runtime/Animation/Animator/Animator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/AnimatorSkinning.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"
#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(Animator, kAnimatorClassID, "", kObjectClassNone)

namespace
{
constexpr const char* kOwnOutputName = "AnimatorOuput";

// SetVisible calls this when the animator comes into view. It is null until InitializeClass
// installs a function and again after CleanupClass, so the caller has to test it.
Animator::ImmediateUpdate g_ImmediateUpdate = nullptr;

// The cast rests on the reported output kind alone, without a check of the class, so a playable
// that reports kAnimation must be an AnimationPlayable. Null gives null.
AnimationPlayable* AsAnimationPlayable(Playable* playable)
{
    return playable != nullptr && playable->GetOutputKind() == PlayableOutputKind::kAnimation
               ? static_cast<AnimationPlayable*>(playable)
               : nullptr;
}

// The animation node a source feeds the animator through: script playables forwarding the port are
// looked through.
AnimationPlayable* EffectiveSource(Playable* source, int32_t port)
{
    if (source == nullptr)
        return nullptr;
    if (AnimationPlayable* animation = AsAnimationPlayable(source))
        return animation;
    // A negative port counts as port 0, so -1 and 0 look through the same input. Entries of
    // m_BoundOutputs are clamped when they are added, but OnOutputSourceChanged passes the
    // output's port as it is.
    return GetEffectiveInput(*source, port < 0 ? 0 : port);
}

// Visits a node before its inputs, depth first, and looks through forwarding script playables. No
// record of visited nodes is kept: a node wired to two parents is visited twice, so a visitor must
// bear repeats, and the inputs must not form a cycle. The visitor is a plain function pointer, so
// a lambda passed here cannot capture; whatever it needs comes in through the constant.
void ForEachAnimationNode(AnimationPlayable& node,
                          void (*visit)(AnimationPlayable&, const AnimatorBindingConstant&),
                          const AnimatorBindingConstant& constant)
{
    visit(node, constant);
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = GetEffectiveInput(node, i))
            ForEachAnimationNode(*input, visit, constant);
}

// The seam holds plain function pointers, so this function and its neighbours turn such calls into
// member calls on the animator passed in.
void AddOutputThroughSeam(Animator& animator, AnimationPlayableOutput& output)
{
    animator.AddBoundOutput(output);
}
// Passing the address of a reference means that the null form of RemoveBoundOutput, which looks
// for an entry with a stale handle, is not reached from here.
void RemoveOutputThroughSeam(Animator& animator, AnimationPlayableOutput& output)
{
    animator.RemoveBoundOutput(&output);
}
AnimatorUpdateMode UpdateModeThroughSeam(const Animator& animator)
{
    return animator.GetUpdateMode();
}
void SourceChangedThroughSeam(Animator& animator, AnimationPlayableOutput& output)
{
    animator.OnOutputSourceChanged(output);
}

// Gives null both for a managed object without a native one and for a native object of another
// class, so script code handing over the wrong object does not end in a bad cast.
Animator* AnimatorFromManaged(ScriptingObjectPtr object)
{
    Object* native = NativePtrFromManagedObject(object);
    return native != nullptr && native->IsDerivedFrom(Animator::GetClassRuntimeType())
               ? static_cast<Animator*>(native)
               : nullptr;
}
ScriptingObjectPtr ManagedFromAnimator(Animator& animator)
{
    return ManagedObjectForNative(&animator);
}

// The functions are matched to the seam's fields by position, so their order must follow the
// declaration of AnimatorOutputSeam. The object has static storage because the seam keeps its
// address, which CleanupClass later compares.
const AnimatorOutputSeam g_AnimatorSeam{
    &AddOutputThroughSeam, &RemoveOutputThroughSeam, &UpdateModeThroughSeam, &SourceChangedThroughSeam,
    &AnimatorPrepareStage, &AnimatorWriteStage,      &AnimatorFromManaged,   &ManagedFromAnimator};

// Adapts RegisterAnimatorClass, which is called here without a module name, to the plain function
// that the registration macro takes.
bool RegisterAnimatorEngineClass()
{
    return Animator::RegisterAnimatorClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Animator", kEngineClassOrderBehaviours + 24, &RegisterAnimatorEngineClass);

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BindingAllocator(kMemAnimation), m_Users(this, kMemAnimation),
      m_ControllerUsers(this, kMemAnimation), m_AvatarUsers(this, kMemAnimation)
{
    // Version 1 stands for a constant without bindings, the same number UpdateBindingConstant
    // gives when m_Bindings is null.
    m_BindingConstant.m_BindingVersion = 1;
}

Animator::~Animator()
{
    // The main-thread clean-up released everything it made; this covers an object never woken.
    DestroyAvatarData();
    // These releases hand memory back to m_BindingAllocator, which is itself a member, so they
    // must stay in the destructor's body, which runs before the members are destroyed.
    DestroyPlaybackData();
    ReleaseWrittenProperties();
    ReleaseSceneDefaults();
    ReleaseFrameOutputs();
    delete m_Bindings;
}

// Pushes position, rotation and scale channels into the scene. Each entry of m_WrittenValues joins
// a channel index in the value array to a transform index in the binding cache, so the two
// containers must be filled and cleared together, as BindWrittenValues and ClearBindings do.
void Animator::WriteTransformChannels(const vovoraz::ValueArray& values, bool skipRootMotion)
{
    // Set only when the caller asks to skip root motion and the bindings have generic root motion
    // on; in other cases it stays null and no transform is held back.
    const Transform* motionRoot =
        skipRootMotion && m_BindingConstant.m_RootMotion ? GetAvatarRoot() : nullptr;
    for (const AnimatorWrittenValue& written : m_WrittenValues)
    {
        Transform* transform = written.m_TransformIndex < m_BindingCache.m_Transforms.size()
                                   ? m_BindingCache.m_Transforms[written.m_TransformIndex].m_Transform
                                   : nullptr;
        if (transform == nullptr)
            continue;
        // The root's position and rotation are left to root motion, while its scale is still
        // written. A null motionRoot matches nothing here, since null transforms were skipped just
        // above.
        if (transform == motionRoot && written.m_Type != kWrittenScale)
            continue;
        // The index is checked against the array actually passed in: with a position count of 3,
        // indices 0 to 2 are written and 3 is ignored.
        if (written.m_Type == kWrittenPosition && written.m_Index < values.m_PositionCount)
        {
            const vovoraz::float3& v = values.m_PositionValues.Get()[written.m_Index];
            transform->SetLocalPosition(Vector3f(v.x, v.y, v.z));
        }
        else if (written.m_Type == kWrittenRotation && written.m_Index < values.m_QuaternionCount)
        {
            const vovoraz::float4& q = values.m_QuaternionValues.Get()[written.m_Index];
            transform->SetLocalRotation(Quaternionf(q.x, q.y, q.z, q.w));
        }
        else if (written.m_Type == kWrittenScale && written.m_Index < values.m_ScaleCount)
        {
            const vovoraz::float3& v = values.m_ScaleValues.Get()[written.m_Index];
            transform->SetLocalScale(Vector3f(v.x, v.y, v.z));
        }
    }
}

// Writes float and integer channels to the bound properties and tells each changed object once per
// run of its properties, not once per value. With changed properties of objects A, A, B, A the
// notices go out as A, B, A. When integers is false, only the float channels are written.
void Animator::WritePropertyChannels(const vovoraz::ValueArray& values, bool integers)
{
    // The object changed last, told when the run of its properties ends.
    Object* pending = nullptr;
    for (const AnimatorWrittenProperty& written : m_WrittenProperties)
    {
        const BoundProperty& bound = written.m_Binding;
        // An entry whose target was destroyed stays in the list with an empty binding, put there
        // by OnWrittenTargetEvent, and is passed over here.
        if (bound.valueType == BoundValueType::kNone || bound.targetObject == nullptr)
            continue;
        bool changed = false;
        if (written.m_Type == vovoraz::kFloatParameterType)
        {
            if (written.m_Index >= values.m_FloatCount)
                continue;
            changed = SetFloatValue(bound, values.m_FloatValues.Get()[written.m_Index]);
        }
        else
        {
            if (!integers || written.m_Index >= values.m_IntCount)
                continue;
            const int32_t value = values.m_IntValues.Get()[written.m_Index];
            // An integer channel carries either an object reference, set as it is, or a number,
            // which goes through the float setter and so is exact only up to 24 bits of magnitude.
            changed = written.m_ObjectReference ? SetObjectReference(bound, value)
                                                : SetFloatValue(bound, float(value));
        }
        if (!changed)
            continue;
        if (pending != nullptr && pending != bound.targetObject)
            NotifyBoundTarget(*pending);
        // Only a changed property moves the run on. If A changed, B did not and A changed again,
        // the two changes of A still share one notice.
        pending = bound.targetObject;
    }
    if (pending != nullptr)
        NotifyBoundTarget(*pending);
}

// Registered on each target's event list by BindWrittenProperties, with the animator as user data.
// It clears the entry's binding when the target goes away, so that no later write or release
// touches the dead object.
void Animator::OnWrittenTargetEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    if (kind != kObjectEventWillDestroy || userData == nullptr || sender == nullptr)
        return;
    auto& animator = *static_cast<Animator*>(userData);
    // Entries are blanked rather than erased, and the list keeps its length. Both pointers are
    // compared because the curve inside a binding carries a target of its own.
    for (AnimatorWrittenProperty& written : animator.m_WrittenProperties)
        if (written.m_Binding.targetObject == sender ||
            static_cast<Object*>(written.m_Binding.curve.targetObject) == sender)
            written.m_Binding = BoundProperty{};
}

// Unhooks the animator from its targets before the list that names them is lost; otherwise a
// target could later call back into an animator that is gone. The callback is added once per
// object but removed once per property, so the removal must accept a callback that is already off
// the list.
void Animator::ReleaseWrittenProperties()
{
    for (const AnimatorWrittenProperty& written : m_WrittenProperties)
        if (Object* target = written.m_Binding.targetObject)
            CallbackListRemove(target->GetEventList(), &OnWrittenTargetEvent, this);
    m_WrittenProperties.clear();
}

bool Animator::RegisterAnimatorClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Animator::InitializeClass;
    extras.cleanup = &Animator::CleanupClass;
    return RegisterClass(moduleName, extras);
}

// Hooks the class into the engine: messages, the output seam, the immediate update, the module
// part, event dispatch and the domain callback. CleanupClass takes back what is installed here
// apart from the message callbacks, so a new hook of that kind needs its counterpart there.
void Animator::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const RuntimeTypeRecord* type = GetClassRuntimeType();
    const auto reg =
        [&](const MessageIdentifier& message, MessageCallback callback, const RuntimeTypeRecord* arg)
    {
        // A message that still carries the not-numbered id is left out, so its callback is not
        // registered.
        if (message.messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(handler, type, message, callback, arg);
    };
    reg(kDidModifyAnimatorControllerMessage, &OnDidModifyAnimatorController, nullptr);
    reg(kDidModifyOverrideClipMessage, &OnDidModifyOverrideClip, nullptr);
    reg(kDidModifyMotionMessage, &OnDidModifyMotion, nullptr);
    // Changing and deleting a motion share one handler, because both make the collected clips and
    // bindings out of date.
    reg(kDidDeleteMotionMessage, &OnDidModifyMotion, nullptr);
    reg(kDidModifyAvatarMessage, &OnDidModifyAvatar, nullptr);
    reg(kDidAddComponent, &OnDidAddComponent, Component::GetClassRuntimeType());
    SetAnimatorOutputSeam(&g_AnimatorSeam);
    g_ImmediateUpdate = &UpdateAnimatorImmediately;
    // The animator's part of the animation module: bone mapping, the pose fence, the skinning job.
    InstallAnimatorModulePart();
    // Events the animator's clips pass reach the game object's scripts.
    InstallAnimationEventDispatch();
    // A new script domain: every animator binds its scripts' properties afresh.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith(&Animator::RebindAllAnimators);
}

void Animator::CleanupClass()
{
    // The seam is withdrawn only if it is still this one, so a seam that other code has installed
    // since stays in place.
    if (&GetAnimatorOutputSeam() == &g_AnimatorSeam)
        SetAnimatorOutputSeam(nullptr);
    g_ImmediateUpdate = nullptr;
    RemoveAnimatorModulePart();
    RemoveAnimationEventDispatch();
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&Animator::RebindAllAnimators);
}

// Replaces the function InitializeClass installed; null turns the immediate update off, since
// SetVisible tests for it.
void Animator::SetImmediateUpdate(ImmediateUpdate update)
{
    g_ImmediateUpdate = update;
}

// ---- Stored form ----

template <class TransferFunction>
void Animator::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_AvatarReference, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A transfer that only remaps object references is done after the two references above; the
    // plain values hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // The enums travel as 32-bit integers, so the stored width does not hang on the enum types and
    // a value read can be checked before it becomes an enum.
    int32_t culling = int32_t(m_CullingMode);
    int32_t update = int32_t(m_UpdateMode);
    transfer.Transfer(culling, "m_CullingMode");
    transfer.Transfer(update, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending");
    // The Align calls are part of the stored layout, as is the order of the fields. Moving either
    // makes existing data read wrongly unless the version is raised and the old layout handled.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Out-of-range values from stored bytes fall back to the defaults.
        m_CullingMode =
            culling >= 0 && culling <= 2 ? AnimatorCullingMode(culling) : AnimatorCullingMode::kAlwaysAnimate;
        // A stored 2 is kept, while 3 or -1 becomes kNormal.
        m_UpdateMode = update >= 0 && update <= 2 ? AnimatorUpdateMode(update) : AnimatorUpdateMode::kNormal;
    }
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version has to be declared before the check against version 2 below can tell older data
    // apart.
    transfer.SetVersion(kAnimatorVersion);
    TransferFields(transfer);
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // Older data stored the physics choice as a bool.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Runs after TransferFields, so for data of version 2 or less the bool has the last
            // word over whatever that call left in m_UpdateMode.
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? AnimatorUpdateMode::kAnimatePhysics : AnimatorUpdateMode::kNormal;
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(Animator)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = AnimatorCullingMode::kAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = AnimatorUpdateMode::kNormal;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

// ---- Lifecycle ----

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The false form writes no default values and keeps an existing controller playable. On an
    // inactive game object it builds nothing, because InitializeAnimator returns early.
    Rebind(false);
}

// Fills in whatever is missing when the animator is enabled. A controller playable may be gone
// because ClearAnimator destroyed it on disable, or still here because
// m_KeepAnimatorControllerStateOnDisable was set.
void Animator::RegisterWithManagers()
{
    if (!m_Graph.IsValid())
        CreateAnimatorGraph();
    if (m_OwnController == nullptr)
        CreateControllerPlayable();
    // CreateControllerPlayable can start the graph itself, but it is not called when the
    // controller was kept, so the graph is started here as well.
    if (IsPlaying())
        if (PlayableGraph* graph = GetOwnGraph())
            graph->Play();
}

// The graph is stopped, not destroyed, so that RegisterWithManagers can start the same one again.
void Animator::UnregisterFromManagers()
{
    if (PlayableGraph* graph = GetOwnGraph())
        graph->Stop();
}

void Animator::Deactivate(DeactivationMode deactivationMode)
{
    Super::Deactivate(deactivationMode);
    m_PropertyBlockRenderers.clear();
    ClearAnimator();
    UntrackRenderers();
}

void Animator::MainThreadCleanup()
{
    // Comes first because it waits for the pose jobs and frees what they read before the graph is
    // taken apart.
    ClearAnimator();
    ClearBindingCache(m_BindingCache);
    if (m_Graph.IsValid())
    {
        // ClearAnimator may have kept the controller playable, so it is destroyed explicitly. The
        // output loses its source before the graph that owns both goes away.
        DestroyControllerPlayable();
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(nullptr);
        DestroyOwnGraph();
    }
    UntrackRenderers();
    UserListClear(m_Users);
    UserListClear(m_ControllerUsers);
    UserListClear(m_AvatarUsers);
    // Outputs of other graphs forget this animator.
    dynamic_array<AnimatorBoundOutput> outputs(m_BoundOutputs);
    // Walks a copy, because an output letting go of its target can come back through
    // RemoveBoundOutput and shrink m_BoundOutputs in the middle of the loop.
    for (const AnimatorBoundOutput& entry : outputs)
        if (PlayableOutput* output = entry.m_Output.Resolve())
            output->OnReferenceDestroyed(this);
    m_BoundOutputs.clear();
    m_ControllerPlayables.clear();
    Super::MainThreadCleanup();
}

// The output belongs to the graph, so its handle is reset together with the graph's;
// CreateAnimatorGraph then sees an invalid handle and can build anew.
void Animator::DestroyOwnGraph()
{
    PlayableGraph::Destroy(m_Graph);
    m_Graph = NullPlayableHandle<PlayableGraph>();
    m_OwnOutput = NullPlayableHandle<PlayableOutput>();
}

// ---- Initialisation ----

void Animator::Rebind(bool writeDefaultValues)
{
    // Default values have to be written first: the ClearAnimator call inside InitializeAnimator
    // frees the scene defaults and the lists that say where they go. Destroying the controller
    // playable as well makes the animator start over with a new one instead of going on from its
    // present state.
    if (writeDefaultValues)
    {
        WriteDefaultValues();
        DestroyControllerPlayable();
    }
    // InitializeAnimator makes the same test, but returning here also leaves the tracked renderers
    // alone while output is being written.
    if ((m_Flags & kAnimatorWritingOutput) != 0)
        return;
    InitializeAnimator();
    InitializeVisibilityCulling();
}

// Avatar records alone are not enough: GetAvatarConstant can build them without bindings, and the
// animator then still counts as not initialised.
bool Animator::IsInitialized() const
{
    return m_AvatarData.m_IsSet && m_Bindings != nullptr;
}

// Tries to build once and reports the outcome. It can still be false afterwards, for instance on
// an inactive game object, so callers must use the result.
bool Animator::EnsureInitialized()
{
    if (!IsInitialized())
        InitializeAnimator();
    return IsInitialized();
}

// Does a full rebuild from a cleared state. It returns without building when output is being
// written or the object is inactive, and with nothing but the cleared state when the avatar
// records cannot be made.
void Animator::InitializeAnimator()
{
    if ((m_Flags & kAnimatorWritingOutput) != 0)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    ClearAnimator();
    if (!InitializeAvatarData())
        return;
    // The graph must exist before a controller playable can be created in it, the playables must
    // exist before SetupBindings collects their clips, and memory is allocated last because its
    // layout comes from the binding constant.
    CreateAnimatorGraph();
    CreateControllerPlayable();
    SetupBindings();
    AllocatePlayableMemory();
}

// Frees the avatar records and bindings but leaves the graph object alive for a later rebuild. It
// does nothing while output is being written, so callers cannot take for granted that the animator
// is cleared afterwards.
void Animator::ClearAnimator()
{
    if ((m_Flags & kAnimatorWritingOutput) != 0)
        return;
    InvokeObjectEvent(this, kObjectEventAnimator);
    // No reader of the pose may still run when it is freed.
    SyncFence(m_JobFence);
    // Forgetting the cached root makes the next GetAvatarRoot search again, since a new avatar may
    // fit another transform.
    m_AvatarRootID = 0;
    DestroyAvatarData();
    ClearBindings();
    // Only an animator that is off the manager's list stops its graph and, unless asked to keep
    // its state, loses its controller playable. An enabled one keeps both across a rebuild.
    if (!IsAddedToManager() && m_Graph.IsValid())
    {
        if (PlayableGraph* graph = GetOwnGraph())
            graph->Stop();
        if (!m_KeepAnimatorControllerStateOnDisable)
            DestroyControllerPlayable();
    }
    UserListClear(m_AvatarUsers);
}

// Finds the transform that bindings start from and caches its instance ID rather than a pointer.
// If the transform has been destroyed since, the lookup fails and the search runs again instead of
// returning a dangling pointer.
Transform* Animator::GetAvatarRoot()
{
    if (m_AvatarRootID != 0)
    {
        Object* cached = InstanceIDMapFind(m_AvatarRootID);
        if (cached != nullptr && cached->Is<Transform>())
            return static_cast<Transform*>(cached);
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        m_AvatarRootID = 0;
        return nullptr;
    }
    Transform* root = static_cast<Transform*>(GameObjectGetTransform(*gameObject));
    // With a skeleton, the transform below the animator that fits it best, when any does.
    const Avatar* avatar = GetAvatar();
    const vovoraz::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (root != nullptr && constant != nullptr && !constant->m_AvatarSkeleton.IsNull())
        if (Transform* best = FindBestAvatarRoot(*root, *constant->m_AvatarSkeleton, m_HasTransformHierarchy))
            root = best;
    // An ID of 0 means that nothing is cached, so a failed search is repeated on the next call.
    m_AvatarRootID = root != nullptr ? root->GetInstanceID() : 0;
    return root;
}

// Builds the avatar records either from the avatar's constant or, when there is none, from an
// empty one made here. It returns false with the records released when a part cannot be made, or
// when there is neither a constant nor a hierarchy to bind against.
bool Animator::InitializeAvatarData()
{
    DestroyAvatarData();
    Avatar* avatar = GetAvatar();
    const vovoraz::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    // The avatar tells the animator when its constant changes.
    UserListClear(m_AvatarUsers);
    if (avatar != nullptr)
        UserListLink(m_AvatarUsers, avatar->GetUsers());
    // Tells who frees the constant: one taken from the avatar is left to the avatar, one made
    // below is destroyed in ReleaseAvatarParts.
    bool owns = false;
    if (constant == nullptr)
    {
        // Generic animation without an avatar: only a hierarchy to bind against makes sense.
        if (!m_HasTransformHierarchy)
            return false;
        vovoraz::Skeleton skeleton;
        vovoraz::SkeletonPose pose;
        constant = vovoraz::CreateAvatarConstant(skeleton, pose, nullptr, m_BindingAllocator);
        if (constant == nullptr)
            return false;
        owns = true;
    }
    // The constant and its ownership are recorded before the other parts are created, so that the
    // DestroyAvatarData call on failure also frees a constant made here.
    m_AvatarData.m_Constant = constant;
    m_AvatarData.m_OwnsConstant = owns;
    m_AvatarData.m_Input = vovoraz::CreateAvatarInput(m_BindingAllocator);
    m_AvatarData.m_Memory = vovoraz::CreateAvatarMemory(m_BindingAllocator);
    m_AvatarData.m_Workspace = vovoraz::CreateAvatarWorkspace(*constant, m_BindingAllocator);
    m_AvatarData.m_Output =
        vovoraz::CreateAvatarOutput(*constant, m_HasTransformHierarchy, m_BindingAllocator);
    if (m_AvatarData.m_Input == nullptr || m_AvatarData.m_Memory == nullptr ||
        m_AvatarData.m_Workspace == nullptr || m_AvatarData.m_Output == nullptr)
    {
        DestroyAvatarData();
        return false;
    }
    m_AvatarData.m_IsSet = true;
    Transform* root = GetAvatarRoot();
    // Without a hierarchy the skeleton is bound to the root through the transforms it keeps visible.
    if (!m_HasTransformHierarchy && root != nullptr && !constant->m_AvatarSkeleton.IsNull() &&
        constant->m_AvatarSkeleton->m_NodeCount != 0)
        m_ExposedTransforms = CreateOptimizedTransformBindings(*root, *constant, m_BindingAllocator);
    // With one, a human's skeleton pose is written back to the transforms naming its nodes.
    if (m_HasTransformHierarchy && root != nullptr && vovoraz::AvatarConstantIsHumanoid(*constant))
        m_HumanTransforms = CreateAvatarTransformBindings(*root, *constant, m_BindingAllocator);
    return true;
}

// Rebuilds the access list from the exposed transforms, one entry for each. A missing transform
// still gets an empty entry, so entry i keeps matching exposed transform i.
void Animator::RefreshExposedTransformAccess()
{
    m_ExposedAccess.clear();
    if (m_ExposedTransforms == nullptr)
        return;
    for (int32_t i = 0; i < m_ExposedTransforms->exposedCount; ++i)
    {
        Transform* transform = m_ExposedTransforms->exposedTransforms[i].transform;
        m_ExposedAccess.push_back(transform != nullptr ? TransformGetTransformAccess(*transform)
                                                       : TransformAccess{});
    }
}

// Does the same for the human skeleton: the position in the list is the node index, so a node
// without a transform gets an empty entry rather than being dropped.
void Animator::RefreshHumanTransformAccess()
{
    m_HumanAccess.clear();
    if (m_HumanTransforms == nullptr)
        return;
    for (int32_t i = 0; i < m_HumanTransforms->nodeCount; ++i)
    {
        Transform* transform = m_HumanTransforms->nodeTransforms[i];
        m_HumanAccess.push_back(transform != nullptr ? TransformGetTransformAccess(*transform)
                                                     : TransformAccess{});
    }
}

// Creates the two skinning poses on first use and only for an animator without a transform
// hierarchy. False means there is no skeleton to skin or a pose could not be made. A pose that did
// succeed is kept, and the next call tries only for the missing one.
bool Animator::EnsureSkinningPoses()
{
    const vovoraz::AvatarConstant* constant = m_AvatarData.m_Constant;
    if (m_HasTransformHierarchy || constant == nullptr || constant->m_AvatarSkeleton.IsNull() ||
        constant->m_AvatarSkeleton->m_NodeCount == 0)
        return false;
    if (m_SkinningLocal == nullptr)
        m_SkinningLocal = vovoraz::CreateAffinePose(*constant->m_AvatarSkeleton, m_BindingAllocator);
    if (m_SkinningGlobal == nullptr)
        m_SkinningGlobal = vovoraz::CreateAffinePose(*constant->m_AvatarSkeleton, m_BindingAllocator);
    return m_SkinningLocal != nullptr && m_SkinningGlobal != nullptr;
}

namespace
{
// The avatar records of one avatar data, and the constant when the animator made it.
void ReleaseAvatarParts(AnimatorAvatarData& data, vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    // A constant borrowed from an avatar must not be destroyed here. The cast drops const only for
    // one the animator made itself.
    if (data.m_OwnsConstant && data.m_Constant != nullptr)
        vovoraz::DestroyAvatarConstant(const_cast<vovoraz::AvatarConstant*>(data.m_Constant), allocator);
    vovoraz::DestroyAvatarInput(data.m_Input, allocator);
    if (data.m_Output != nullptr)
        vovoraz::DestroyAvatarOutput(data.m_Output, allocator);
    vovoraz::DestroyAvatarMemory(data.m_Memory, allocator);
    vovoraz::DestroyAvatarWorkspace(data.m_Workspace, allocator);
    // Blanking the record keeps a second release from freeing the same parts again.
    data = AnimatorAvatarData{};
}
} // namespace

void Animator::DestroyAvatarData()
{
    // Skinning jobs read the poses below until their fence is met.
    SyncFence(m_JobFence);
    vovoraz::DestroyAffinePose(m_SkinningLocal, m_BindingAllocator);
    vovoraz::DestroyAffinePose(m_SkinningGlobal, m_BindingAllocator);
    m_SkinningLocal = m_SkinningGlobal = nullptr;
    DestroyAvatarTransformBindings(m_ExposedTransforms, m_BindingAllocator);
    m_ExposedTransforms = nullptr;
    // The access entries were made from the transforms in the bindings just destroyed, so they are
    // dropped with them.
    m_ExposedAccess.clear();
    DestroyAvatarTransformBindings(m_HumanTransforms, m_BindingAllocator);
    m_HumanTransforms = nullptr;
    m_HumanAccess.clear();
    ReleaseAvatarParts(m_AvatarData, m_BindingAllocator);
}

// Playback has its own avatar parts, binding set and controller memory, apart from the live ones
// that DestroyAvatarData and ClearBindings free. The record is blanked at the end, so a repeated
// call finds nothing to release.
void Animator::DestroyPlaybackData()
{
    AnimatorPlaybackData& data = m_PlaybackData;
    ReleaseAvatarParts(data.m_AvatarData, m_BindingAllocator);
    if (data.m_Bindings != nullptr)
        vovoraz::DestroyAnimationSetBindings(data.m_Bindings, m_BindingAllocator);
    if (data.m_ControllerMemory != nullptr)
        vovoraz::DestroyControllerMemory(data.m_ControllerMemory, m_BindingAllocator);
    data = AnimatorPlaybackData{};
}

// Builds the avatar records on demand but no bindings. The result is still null when
// InitializeAvatarData fails.
const vovoraz::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_AvatarData.m_IsSet)
        InitializeAvatarData();
    return m_AvatarData.m_Constant;
}

// Sets the avatar that takes precedence over the stored reference. Everything made from the old
// avatar is cleared before the pointer changes; nothing is rebuilt here, that is left to the next
// EnsureInitialized or Rebind.
void Animator::SetAvatar(Avatar* avatar)
{
    if (avatar == m_Avatar)
        return;
    ClearAnimator();
    m_Avatar = avatar;
}

// Compares instance IDs, with 0 for null, so the old reference need not be resolved. The stored
// avatar takes effect only while no avatar set through SetAvatar hides it, as GetAvatar shows.
void Animator::SetStoredAvatar(Avatar* avatar)
{
    if (m_AvatarReference.GetInstanceID() == (avatar != nullptr ? avatar->GetInstanceID() : 0))
        return;
    ClearAnimator();
    m_AvatarReference = avatar;
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar != nullptr ? m_Avatar : m_AvatarReference.Get();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Get();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = controller;
    ClearAnimator();
    // While the animator is enabled, ClearAnimator leaves the controller playable alone, and
    // CreateControllerPlayable makes none as long as one exists. Without this step the rebind
    // would go on with the old controller.
    DestroyControllerPlayable();
    // A disabled animator stops here; RegisterWithManagers creates the new controller playable
    // when it is enabled.
    if (IsAddedToManager())
        Rebind(false);
}

void Animator::SetCullingMode(AnimatorCullingMode mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    // The new mode decides whether renderers are tracked at all, so the tracking is set up again
    // from scratch.
    InitializeVisibilityCulling();
}

// One mode drives two separate settings of the graph: unscaled time changes its clock and physics
// changes its stage. Without a graph only the field is stored, and CreateAnimatorGraph applies it
// later.
void Animator::SetUpdateMode(AnimatorUpdateMode mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    if (PlayableGraph* graph = GetOwnGraph())
        graph->SetTimeUpdateMode(mode == AnimatorUpdateMode::kUnscaledTime
                                     ? DirectorUpdateMode::kUnscaledGameTime
                                     : DirectorUpdateMode::kGameTime);
    UpdateGraphStage();
}

// ---- The own graph ----

AnimationPlayableOutput* Animator::GetOwnOutput() const
{
    return static_cast<AnimationPlayableOutput*>(m_OwnOutput.Resolve());
}

// Only kAnimatePhysics moves evaluation to the fixed update; normal and unscaled time both
// evaluate at the animation stage.
void Animator::UpdateGraphStage()
{
    if (PlayableGraph* graph = GetOwnGraph())
        graph->SetEvaluationStage(m_UpdateMode == AnimatorUpdateMode::kAnimatePhysics
                                      ? DirectorStage::kFixedUpdate
                                      : DirectorStage::kAnimationBegin);
}

// Makes the animator's own graph with an output targeting this animator; does nothing if a valid
// one exists. If the output cannot be made, the graph stays without one.
void Animator::CreateAnimatorGraph()
{
    if (m_Graph.IsValid())
        return;
    core::string name(GetName());
    name += ".Animator";
    m_Graph = PlayableGraph::Create(name.c_str());
    PlayableGraph* graph = GetOwnGraph();
    if (graph == nullptr)
        return;
    AnimationPlayableOutput* output = CreateAnimationOutput(*graph, kOwnOutputName);
    if (output == nullptr)
        return;
    m_OwnOutput = output->GetHandle();
    output->SetTarget(this);
    if (m_OwnController != nullptr)
        output->SetSourcePlayable(m_OwnController);
    graph->SetTimeUpdateMode(m_UpdateMode == AnimatorUpdateMode::kUnscaledTime
                                 ? DirectorUpdateMode::kUnscaledGameTime
                                 : DirectorUpdateMode::kGameTime);
    UpdateGraphStage();
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // Other controllers' playables that have become invalid are rebuilt here. The animator's own
    // controller is left out because CreateControllerPlayable takes care of it.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetController() != controller && !playable->IsValid())
            playable->Rebuild();
}

// Creates the playable only when a controller is assigned, none exists yet and the graph is there,
// so repeated calls are harmless. It does not create the graph, hence CreateAnimatorGraph has to
// run first.
void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = GetOwnGraph();
    if (controller != nullptr && m_OwnController == nullptr && graph != nullptr)
    {
        AnimatorControllerPlayable* playable = CreateAnimatorControllerPlayable(*graph, controller);
        if (playable != nullptr)
        {
            m_OwnController = playable;
            playable->SetBehaviourAnimator(this);
            if (AnimationPlayableOutput* output = GetOwnOutput())
                output->SetSourcePlayable(playable);
            // The list is emptied before linking, so messages come only from what the new playable
            // uses and not from a controller used before.
            UserListClear(m_ControllerUsers);
            playable->LinkControllerUsers(m_ControllerUsers);
        }
    }
    // Stands outside the creation branch, so a graph that was stopped starts again even when the
    // controller playable was kept.
    if (IsAddedToManager() && IsPlaying() && graph != nullptr)
        graph->Play();
}

void Animator::DestroyControllerPlayable()
{
    if (m_OwnController == nullptr)
        return;
    AnimatorControllerPlayable* playable = m_OwnController;
    if (PlayableGraph* graph = GetOwnGraph())
    {
        // The output is disconnected before the subgraph is destroyed, so it is not left pointing
        // at a destroyed source. With no graph there is nothing to destroy and only the pointer
        // below is dropped.
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(nullptr);
        graph->DestroySubgraph(playable->GetHandle());
    }
    m_OwnController = nullptr;
    UserListClear(m_ControllerUsers);
    // Rebuilds m_ControllerPlayables, which holds raw pointers and may still name the playable
    // just destroyed.
    CollectControllerPlayables();
}

// ---- Bindings ----

void Animator::ClearBindings()
{
    m_Clips.clear();
    m_WrittenValues.clear();
    m_SkeletonValues.clear();
    ReleaseWrittenProperties();
    ReleaseSceneDefaults();
    ClearBindingCache(m_BindingCache);
    m_BindingCache.m_Transforms.clear();
    delete m_Bindings;
    m_Bindings = nullptr;
    // The nodes' memory was laid out for the binding set just deleted, so every node reachable
    // from a bound output gives it back.
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(entry.m_Source.Resolve(), entry.m_SourcePort))
            ForEachAnimationNode(
                *source,
                [](AnimationPlayable& node, const AnimatorBindingConstant&) { node.DeallocateMemory(); },
                m_BindingConstant);
    // With m_Bindings null this leaves an empty constant. It is needed here because the old
    // constant still points into the deleted set and at the freed scene defaults.
    UpdateBindingConstant();
}

// Collects the clips of the bound outputs, builds one binding set from them and resolves it
// against the scene or the skeleton. The callers run ClearBindings first and
// AllocatePlayableMemory afterwards, so that the nodes match the new set.
void Animator::SetupBindings()
{
    m_Clips.clear();
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(entry.m_Source.Resolve(), entry.m_SourcePort))
            source->CollectClips(m_Clips);
    // The default-values clip goes into a copy, so it adds its channels to the binding set while
    // m_Clips lists only the clips the playables gave.
    dynamic_array<AnimationClip*> clips(m_Clips);
    if (AnimationClip* defaults = GetDefaultValuesClip(m_BindingCache))
        clips.push_back(defaults);
    auto* bindings = new AnimationSetBindingConstant();
    if (!bindings->Build(clips.data(), clips.size()))
    {
        // The failed set is dropped. As the callers cleared the previous one, the constant comes
        // out empty and the animator stays uninitialised.
        delete bindings;
        UpdateBindingConstant();
        return;
    }
    delete m_Bindings;
    m_Bindings = bindings;
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(entry.m_Source.Resolve(), entry.m_SourcePort))
            source->LinkControllerUsers(m_ControllerUsers);
    // Has to come before UpdateBindingConstant, which makes the scene defaults captured here the
    // defaults of the constant.
    BindWrittenValues();
    UpdateBindingConstant();
}

// Until UpdateBindingConstant runs again, m_BindingConstant may still hold a pointer to the array
// freed here, so that call has to follow before the constant is used.
void Animator::ReleaseSceneDefaults()
{
    if (m_SceneDefaults != nullptr)
        vovoraz::DestroyValueArray(m_SceneDefaults, m_BindingAllocator);
    m_SceneDefaults = nullptr;
}

// Resolves the float and integer channels to properties of components or objects. The map gives
// the transform for each path hash; a channel whose path or property cannot be resolved is skipped
// and so is never written.
void Animator::BindWrittenProperties(const TransformBindingEntry* map, size_t count)
{
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    if (registry == nullptr)
        return;
    for (size_t i = 0; i < m_Bindings->GetValueCount(); ++i)
    {
        const AnimationSetBindingValue& value = m_Bindings->GetValue(i);
        if (value.m_Type != vovoraz::kFloatParameterType && value.m_Type != vovoraz::kIntParameterType)
            continue;
        const TransformBindingEntry* found =
            std::find_if(map, map + count,
                         [&](const TransformBindingEntry& entry) { return entry.pathHash == value.m_Path; });
        if (found == map + count || found->transform == nullptr ||
            found->transform->GetGameObjectPtr() == nullptr)
            continue;
        // Restates the channel as the key the binding registry looks up; all fields together name
        // the property on the target object.
        GenericBinding binding;
        binding.path = value.m_Path;
        binding.attribute = value.m_Attribute;
        binding.script.SetInstanceID(value.m_Script);
        binding.typeID = value.m_TypeID;
        binding.customType = value.m_CustomType;
        binding.isPPtrCurve = value.m_ObjectReference ? 1 : 0;
        binding.isDiscreteCurve = value.m_Discrete ? 1 : 0;
        AnimatorWrittenProperty written;
        written.m_Type = value.m_Type;
        written.m_Index = value.m_Index;
        written.m_ObjectReference = value.m_ObjectReference;
        GameObject& target = *found->transform->GetGameObjectPtr();
        const bool bound = value.m_ObjectReference
                               ? BindObjectReference(*registry, binding, target, written.m_Binding)
                               : BindValue(*registry, binding, target, written.m_Binding);
        if (!bound || written.m_Binding.targetObject == nullptr)
            continue;
        ObjectEventList& events = written.m_Binding.targetObject->GetEventList();
        // One callback per object is enough, however many of its properties are animated, because
        // OnWrittenTargetEvent clears all entries of the sender.
        if (!CallbackListContains(events, &OnWrittenTargetEvent, this))
            CallbackListAdd(events, &OnWrittenTargetEvent, this);
        m_WrittenProperties.push_back(written);
    }
}

// Resolves the binding set against the scene and takes a snapshot of its present values as
// defaults. Both are done in one pass over the same lists, before any animation is written, since
// a later snapshot would record animated values. An animator without a hierarchy goes to
// BindSkeletonValues instead.
void Animator::BindWrittenValues()
{
    m_WrittenValues.clear();
    ReleaseWrittenProperties();
    ReleaseSceneDefaults();
    m_SkeletonValues.clear();
    Transform* root = GetAvatarRoot();
    if (m_Bindings != nullptr && root != nullptr && !m_HasTransformHierarchy)
    {
        BindSkeletonValues();
        return;
    }
    if (m_Bindings == nullptr || root == nullptr || !m_HasTransformHierarchy)
        return;
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    GenerateTransformBindingMap(*root, 0xFFFFFFFFu, map, nullptr, false);
    for (size_t i = 0; i < m_Bindings->GetValueCount(); ++i)
    {
        const AnimationSetBindingValue& value = m_Bindings->GetValue(i);
        if (value.m_Type != kWrittenPosition && value.m_Type != kWrittenRotation &&
            value.m_Type != kWrittenScale)
            continue;
        // The first transform of the path in the map's order.
        auto found =
            std::find_if(map.begin(), map.end(),
                         [&](const TransformBindingEntry& entry) { return entry.pathHash == value.m_Path; });
        if (found == map.end() || found->transform == nullptr)
            continue;
        // Channels of one transform share a cache entry. With A and B cached at 0 and 1, a channel
        // of B gets index 1; one of C keeps index 2, equals the size, and C is appended at exactly
        // that place.
        size_t index = m_BindingCache.m_Transforms.size();
        for (size_t t = 0; t < m_BindingCache.m_Transforms.size(); ++t)
            if (m_BindingCache.m_Transforms[t].m_Transform == found->transform)
                index = t;
        if (index == m_BindingCache.m_Transforms.size())
            AddBoundTransform(m_BindingCache, *found->transform);
        m_WrittenValues.push_back(AnimatorWrittenValue{value.m_Type, value.m_Index, index});
    }
    BindWrittenProperties(map.data(), map.size());
    // The scene's values become the defaults of the bound channels.
    const AnimatorBindingConstant& set = m_Bindings->Get();
    if (set.m_Values == nullptr)
        return;
    m_SceneDefaults = vovoraz::CreateValueArray(*set.m_Values, m_BindingAllocator);
    if (m_SceneDefaults == nullptr)
        return;
    // The set's own defaults go in first and the scene's values overwrite those of bound channels,
    // so a channel that found no target keeps the set's default.
    if (set.m_DefaultValues != nullptr)
        vovoraz::ValueArrayCopy(*set.m_DefaultValues, *m_SceneDefaults);
    for (const AnimatorWrittenValue& written : m_WrittenValues)
    {
        Transform* transform = m_BindingCache.m_Transforms[written.m_TransformIndex].m_Transform;
        if (transform == nullptr)
            continue;
        vovoraz::ValueArray& values = *m_SceneDefaults;
        if (written.m_Type == kWrittenPosition && written.m_Index < values.m_PositionCount)
        {
            const Vector3f v = transform->GetLocalPosition();
            vovoraz::float3& out = values.m_PositionValues.Get()[written.m_Index];
            out.x = v.x, out.y = v.y, out.z = v.z;
        }
        else if (written.m_Type == kWrittenRotation && written.m_Index < values.m_QuaternionCount)
        {
            const Quaternionf q = transform->GetLocalRotation();
            vovoraz::float4& out = values.m_QuaternionValues.Get()[written.m_Index];
            out.x = q.x, out.y = q.y, out.z = q.z, out.w = q.w;
        }
        else if (written.m_Type == kWrittenScale && written.m_Index < values.m_ScaleCount)
        {
            const Vector3f v = transform->GetLocalScale();
            vovoraz::float3& out = values.m_ScaleValues.Get()[written.m_Index];
            out.x = v.x, out.y = v.y, out.z = v.z;
        }
    }
    // The properties' current values too: what a clip that leaves them alone keeps.
    vovoraz::ValueArray& values = *m_SceneDefaults;
    // Properties that are numbers are read as floats and rounded to the nearest integer, halves
    // upwards: 2.4 gives 2, 2.5 gives 3 and -2.5 gives -2. References are copied without
    // conversion.
    for (const AnimatorWrittenProperty& written : m_WrittenProperties)
    {
        if (written.m_Type == vovoraz::kFloatParameterType && written.m_Index < values.m_FloatCount)
            values.m_FloatValues.Get()[written.m_Index] = GetFloatValue(written.m_Binding);
        else if (written.m_Type == vovoraz::kIntParameterType && written.m_Index < values.m_IntCount)
            values.m_IntValues.Get()[written.m_Index] =
                written.m_ObjectReference ? GetObjectReference(written.m_Binding)
                                          : int32_t(std::floor(GetFloatValue(written.m_Binding) + 0.5f));
    }
}

// Counterpart of BindWrittenValues for an animator without a hierarchy: channels are tied to node
// numbers instead of transforms, and the defaults come from the avatar's pose instead of the
// scene. It only appends to m_SkeletonValues, relying on its caller to have emptied the list and
// released the old defaults.
void Animator::BindSkeletonValues()
{
    // Without a hierarchy a transform curve animates the skeleton node its path names (the root node is
    // the animator's own transform, which the avatar root places); a path naming no node binds nothing.
    const vovoraz::AvatarConstant* constant = m_AvatarData.m_Constant;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() ||
        constant->m_AvatarSkeleton->m_NodeCount == 0)
        return;
    const vovoraz::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    for (size_t i = 0; i < m_Bindings->GetValueCount(); ++i)
    {
        const AnimationSetBindingValue& value = m_Bindings->GetValue(i);
        if (value.m_Type != kWrittenPosition && value.m_Type != kWrittenRotation &&
            value.m_Type != kWrittenScale)
            continue;
        const int32_t node = vovoraz::SkeletonFindNode(skeleton, value.m_Path);
        // Leaves out node 0, the root, together with a negative result, so the conversion to
        // unsigned below is given positive numbers only.
        if (node <= 0)
            continue;
        m_SkeletonValues.push_back(AnimatorSkeletonValue{value.m_Type, value.m_Index, uint32_t(node)});
    }
    // A channel the playing clip leaves alone keeps the node's default pose.
    const AnimatorBindingConstant& set = m_Bindings->Get();
    if (set.m_Values == nullptr || m_SkeletonValues.empty() || constant->m_AvatarSkeletonPose.IsNull())
        return;
    m_SceneDefaults = vovoraz::CreateValueArray(*set.m_Values, m_BindingAllocator);
    if (m_SceneDefaults == nullptr)
        return;
    if (set.m_DefaultValues != nullptr)
        vovoraz::ValueArrayCopy(*set.m_DefaultValues, *m_SceneDefaults);
    const vovoraz::SkeletonPose& pose = *constant->m_AvatarSkeletonPose;
    vovoraz::ValueArray& values = *m_SceneDefaults;
    for (const AnimatorSkeletonValue& bound : m_SkeletonValues)
    {
        // The pose may cover fewer nodes than the skeleton; a node beyond it keeps the default
        // copied from the set.
        if (bound.m_Node >= pose.m_Count)
            continue;
        const vovoraz::xform& x = pose.m_Poses[bound.m_Node];
        if (bound.m_Type == kWrittenPosition && bound.m_Index < values.m_PositionCount)
            values.m_PositionValues.Get()[bound.m_Index] = x.t;
        else if (bound.m_Type == kWrittenRotation && bound.m_Index < values.m_QuaternionCount)
            values.m_QuaternionValues.Get()[bound.m_Index] = x.q;
        else if (bound.m_Type == kWrittenScale && bound.m_Index < values.m_ScaleCount)
            values.m_ScaleValues.Get()[bound.m_Index] = x.s;
    }
}

void Animator::ReleaseFrameOutputs()
{
    vovoraz::DestroyAnimationNodeOutput(m_FrameOutputs.m_Result, m_BindingAllocator);
    vovoraz::DestroyAnimationNodeOutput(m_FrameOutputs.m_Scratch, m_BindingAllocator);
    m_FrameOutputs = AnimatorFrameOutputs{};
}

// Creates the node outputs on first use after each change of bindings. Null means that there are
// no bindings or an output could not be made. The returned record belongs to the animator and its
// contents last only until the next UpdateBindingConstant. A scratch output made earlier stays in
// it even when withScratch is false.
const AnimatorFrameOutputs* Animator::EnsureFrameOutputs(bool withScratch)
{
    const vovoraz::ValueArrayConstant* values = m_BindingConstant.m_Values;
    if (values == nullptr)
        return nullptr;
    const bool motion = m_BindingConstant.Motion();
    const bool human = m_BindingConstant.m_IsHuman;
    const bool skip = m_BindingConstant.m_SkipSecondHumanPose;
    if (m_FrameOutputs.m_Result == nullptr)
    {
        m_FrameOutputs.m_Result =
            vovoraz::CreateAnimationNodeOutput(*values, motion, human, skip, m_BindingAllocator);
        if (m_FrameOutputs.m_Result == nullptr)
        {
            ReleaseFrameOutputs();
            return nullptr;
        }
    }
    if (withScratch && m_FrameOutputs.m_Scratch == nullptr)
    {
        m_FrameOutputs.m_Scratch =
            vovoraz::CreateAnimationNodeOutput(*values, motion, human, skip, m_BindingAllocator);
        if (m_FrameOutputs.m_Scratch == nullptr)
        {
            // If the scratch output fails, the result output is given up too, so the caller never
            // works with half of what it asked for.
            ReleaseFrameOutputs();
            return nullptr;
        }
    }
    return &m_FrameOutputs;
}

// Derives the constant the playables work from out of the binding set, the scene defaults, the
// avatar and the root motion setting. It has to run after a change to any of these, because the
// constant holds copies and pointers, not live views.
void Animator::UpdateBindingConstant()
{
    // The frame outputs were made for the bindings being replaced.
    ReleaseFrameOutputs();
    // A changed number tells a new constant from the one before. A counter at 0 or -1 restarts at
    // 2, which keeps clear of 0 and of 1, the number of the empty constant; otherwise it goes up
    // by one, such as from 2 to 3.
    if (m_BindingVersion == 0 || m_BindingVersion == -1)
        m_BindingVersion = 2;
    else
        ++m_BindingVersion;
    if (m_Bindings == nullptr)
    {
        m_BindingConstant = AnimatorBindingConstant{};
        m_BindingConstant.m_BindingVersion = 1;
        return;
    }
    m_BindingConstant = m_Bindings->Get();
    m_BindingConstant.m_BindingVersion = uint32_t(m_BindingVersion);
    // The scene's values replace the set's defaults when a snapshot was taken; otherwise the set's
    // own stay in force.
    if (m_SceneDefaults != nullptr)
        m_BindingConstant.m_DefaultValues = m_SceneDefaults;
    m_BindingConstant.m_Avatar = m_AvatarData.m_Constant;
    // An index of -1 means that the set has no such root channel; one of the three is enough to
    // count as root motion curves.
    m_BindingConstant.m_HasRootMotionCurves = m_BindingConstant.m_RootPositionIndex != -1 ||
                                              m_BindingConstant.m_RootRotationIndex != -1 ||
                                              m_BindingConstant.m_RootScaleIndex != -1;
    m_BindingConstant.m_IsHuman =
        m_AvatarData.m_Constant != nullptr && vovoraz::AvatarConstantIsHumanoid(*m_AvatarData.m_Constant);
    // Generic root motion is computed while it is applied.
    m_BindingConstant.m_RootMotion = m_ApplyRootMotion && !m_BindingConstant.m_IsHuman;
}

void Animator::SetApplyRootMotion(bool value)
{
    if (m_ApplyRootMotion == value)
        return;
    m_ApplyRootMotion = value;
    // Without bindings, or while output is being written, only the field is stored; the next
    // UpdateBindingConstant picks it up.
    if (m_Bindings == nullptr || (m_Flags & kAnimatorWritingOutput) != 0)
        return;
    UpdateBindingConstant();
    // The nodes' memory was made from the constant just replaced, so it is made again from the new
    // one.
    AllocatePlayableMemory();
}

// Gives every node below the bound outputs memory that fits the present binding constant, so it
// must follow UpdateBindingConstant.
void Animator::AllocatePlayableMemory()
{
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
    {
        AnimationPlayable* source = EffectiveSource(entry.m_Source.Resolve(), entry.m_SourcePort);
        if (source == nullptr)
            continue;
        ForEachAnimationNode(
            *source,
            [](AnimationPlayable& node, const AnimatorBindingConstant& constant)
            {
                // Freeing first lets this run on nodes that already hold memory, including a node
                // reached twice through two parents. Clearing the flag marks the subtree as up to
                // date.
                node.DeallocateMemory();
                node.DoAllocateMemory(constant);
                node.SetSubtreeNeedsRebind(false);
            },
            m_BindingConstant);
    }
    // Computed afresh from all controller playables, so the flag also falls back to false once the
    // last one with behaviours is gone.
    m_HasStateMachineBehaviours = false;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_HasStateMachineBehaviours = m_HasStateMachineBehaviours || playable->HasStateMachineBehaviours();
}

void Animator::WriteDefaultValues()
{
    // Without bindings there are no lists saying where the values go. For that reason callers run
    // this before ClearBindings, not after it.
    if (m_Bindings == nullptr || !m_AvatarData.m_IsSet)
        return;
    // The bound transforms and properties take back the values the scene had when they were bound.
    if (m_SceneDefaults != nullptr)
    {
        WriteTransformChannels(*m_SceneDefaults);
        WritePropertyChannels(*m_SceneDefaults, true);
    }
    WriteBoundValues(m_BindingCache);
}

// ---- Bound outputs ----

void Animator::AddBoundOutput(AnimationPlayableOutput& output)
{
    const HPlayableOutput handle = output.GetHandle();
    // An output is known by its handle, so adding the same one again changes nothing and does not
    // disturb the bindings.
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (entry.m_Output == handle)
            return;
    AnimatorBoundOutput entry;
    entry.m_Output = handle;
    Playable* source = output.GetSourcePlayable();
    entry.m_Source = source != nullptr ? source->GetHandle() : NullPlayableHandle<Playable>();
    // A port of -1 is stored as 0.
    entry.m_SourcePort = std::max(output.GetSourceOutputPort(), 0);
    // An output fed by the animator's own controller goes to the front, so loops over the bound
    // outputs meet it before the others.
    if (source != nullptr && source == m_OwnController)
        m_BoundOutputs.insert(m_BoundOutputs.begin(), entry);
    else
        m_BoundOutputs.push_back(entry);
    // The present bindings know nothing of the new output's clips. Clearing them makes
    // IsInitialized false, and the next EnsureInitialized builds a set that includes them.
    ClearBindings();
    UpdateOutputsActivity();
    CollectControllerPlayables();
}

// With an output given, its entry is removed; with null, the first entry whose handle is no longer
// valid. One call removes at most one entry, and without a match nothing changes.
void Animator::RemoveBoundOutput(AnimationPlayableOutput* output)
{
    size_t index = m_BoundOutputs.size();
    for (size_t i = 0; i < m_BoundOutputs.size(); ++i)
    {
        const HPlayableOutput& handle = m_BoundOutputs[i].m_Output;
        if (output != nullptr ? handle.Resolve() == output : !handle.IsValid())
        {
            index = i;
            break;
        }
    }
    if (index == m_BoundOutputs.size())
        return;
    // When the output that leaves carried the animator's own controller, the playable is only
    // forgotten, not destroyed here, and its user links are dropped with it.
    if (output != nullptr && m_OwnController != nullptr && output->GetSourcePlayableRaw() == m_OwnController)
    {
        m_OwnController = nullptr;
        UserListClear(m_ControllerUsers);
    }
    m_BoundOutputs.erase(m_BoundOutputs.begin() + index);
    CollectControllerPlayables();
}

void Animator::OnOutputSourceChanged(AnimationPlayableOutput& output)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    Playable* source = output.GetSourcePlayable();
    if (source == nullptr)
        return;
    AnimationPlayable* effective = EffectiveSource(source, output.GetSourceOutputPort());
    if (effective == nullptr)
        return;
    if (effective->HasInputsChanged() && IsInitialized())
    {
        // Defaults are written while the old bindings still exist. A property that the new inputs
        // no longer animate would otherwise be left at its last animated value.
        WriteDefaultValues();
        ClearBindings();
        SetupBindings();
        AllocatePlayableMemory();
    }
    if (IsInitialized())
        UpdateBindingConstant();
    CollectControllerPlayables();
}

// Rebuilds the list of controller playables below the bound outputs, and the largest layer count
// among them: two controllers with 2 and 5 layers give 5, none gives 0.
void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    dynamic_array<AnimationPlayable*> found(kMemTempAlloc);
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(entry.m_Source.Resolve(), entry.m_SourcePort))
            source->CollectControllerPlayables(found);
    m_MaxLayerCount = 0;
    for (AnimationPlayable* playable : found)
    {
        // The cast has no check, so CollectControllerPlayables on a node must add nothing but
        // controller playables.
        auto* controller = static_cast<AnimatorControllerPlayable*>(playable);
        m_ControllerPlayables.push_back(controller);
        m_MaxLayerCount = std::max(m_MaxLayerCount, controller->GetLayerCount());
    }
}

// ---- Visibility culling ----

void Animator::UntrackRenderers()
{
    // Renderers are remembered by instance ID, so one that has been destroyed is simply not found
    // and is skipped.
    for (int32_t id : m_TrackedRenderers)
        if (Object* renderer = InstanceIDMapFind(id))
            CallbackListRemove(renderer->GetEventList(), &Animator::OnRendererEvent, this);
    m_TrackedRenderers.clear();
}

// Finds the renderers at and below the animator, listens to their visibility events and works out
// the starting visibility from them. An inactive object returns before anything changes.
void Animator::InitializeVisibilityCulling()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    // Old callbacks come off before the walk, which would otherwise register a second one on every
    // renderer it finds again.
    UntrackRenderers();
    // An animator that always animates needs no renderer events: it counts as visible and nothing
    // is tracked.
    if (m_CullingMode == AnimatorCullingMode::kAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    bool visible = false;
    dynamic_array<Transform*> stack(kMemTempAlloc);
    if (Transform* root = static_cast<Transform*>(GameObjectGetTransform(*gameObject)))
        stack.push_back(root);
    // Depth-first: each transform, then its children in order.
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (Renderer* renderer = static_cast<Renderer*>(
                GameObjectQueryComponent(transform->GetGameObject(), Renderer::GetClassRuntimeType())))
        {
            m_TrackedRenderers.push_back(renderer->GetInstanceID());
            CallbackListAdd(renderer->GetEventList(), &Animator::OnRendererEvent, this);
            visible = visible || (renderer->IsInScene() && renderer->IsVisible());
        }
        // Children are pushed last to first because the stack reverses them: for A, B, C the order
        // pushed is C, B, A, so A is popped first.
        for (size_t i = transform->GetChildrenCount(); i > 0; --i)
            stack.push_back(transform->GetChild(i - 1));
    }
    m_Visible = visible;
}

void Animator::OnRendererEvent(void* userData, Object* sender, ObjectEventKind kind)
{
    auto* animator = static_cast<Animator*>(userData);
    switch (kind)
    {
        case kObjectEventBecameVisible:
            animator->SetVisible(true);
            break;
        case kObjectEventBecameInvisible:
        {
            // The animator stays visible as long as one other tracked renderer is in the scene and
            // visible. The sender is left out whatever it reports, since it is the one that has
            // just gone out of view.
            bool any = false;
            for (int32_t id : animator->m_TrackedRenderers)
            {
                Object* object = InstanceIDMapFind(id);
                auto* renderer = object != nullptr && object->IsDerivedFrom(Renderer::GetClassRuntimeType())
                                     ? static_cast<Renderer*>(object)
                                     : nullptr;
                any = any || (renderer != nullptr && renderer != sender && renderer->IsInScene() &&
                              renderer->IsVisible());
            }
            animator->SetVisible(any);
            break;
        }
        case kObjectEventWillDestroy:
        {
            dynamic_array<int32_t>& list = animator->m_TrackedRenderers;
            const int32_t id = sender != nullptr ? sender->GetInstanceID() : 0;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == id)
                {
                    // The last entry fills the gap, which changes the order of the list; nothing
                    // here depends on that order. The loop stops at once because its size has
                    // changed.
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
            break;
        }
        default:
            break;
    }
}

// Records the visibility and, when an enabled animator comes into view, brings its pose up to date
// at once instead of leaving it stale until the next regular update.
void Animator::SetVisible(bool visible)
{
    // Must be worked out before m_Visible is overwritten, as only the change from hidden to
    // visible calls for an update.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!IsAddedToManager())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // With a delta time of zero no time is passing, so no immediate update is made.
    // EnsureInitialized comes before the avatar memory is read because it may be what creates it.
    if (becameVisible && time != nullptr && time->GetDeltaTime() != 0.0f && EnsureInitialized() &&
        g_ImmediateUpdate != nullptr)
    {
        vovoraz::AvatarMemory* memory = m_AvatarData.m_Memory;
        // Reads m_FirstEval before the lines below set it to true; in the other order prepare
        // would be true whenever avatar memory exists.
        const bool prepare = m_CullingMode == AnimatorCullingMode::kCullCompletely ||
                             (memory != nullptr && memory->m_FirstEval);
        if (memory != nullptr)
        {
            memory->m_FirstEval = true;
            memory->m_SkeletonPoseOutputReady = false;
        }
        g_ImmediateUpdate(*this, prepare);
    }
    UpdateOutputsActivity();
}

// Sources are paused only when the animator is hidden and culls completely; in the other culling
// modes they keep playing out of view. Any pending delay is cleared in both cases.
void Animator::UpdateOutputsActivity()
{
    const bool pause = !m_Visible && m_CullingMode == AnimatorCullingMode::kCullCompletely;
    for (const AnimatorBoundOutput& entry : m_BoundOutputs)
        if (Playable* source = entry.m_Source.Resolve())
        {
            source->SetDelay(0.0);
            if (pause)
                source->Pause();
            else
                source->Play();
        }
}

// ---- Messages ----

void Animator::OnDidModifyAnimatorController(Object* receiver, int32_t, MessageData&)
{
    auto& animator = *static_cast<Animator*>(receiver);
    animator.ClearAnimator();
    // Called explicitly because ClearAnimator keeps the playable of an enabled animator, and that
    // playable was made from the controller's old content.
    animator.DestroyControllerPlayable();
    RuntimeAnimatorController* controller = animator.GetRuntimeAnimatorController();
    // Playables of other controllers are torn down only when their controller no longer has a
    // constant. The list was collected anew just above if the animator had a controller playable
    // of its own.
    for (AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
        if (playable->GetController() != controller && playable->GetController() != nullptr &&
            playable->GetController()->GetControllerConstant(false) == nullptr)
            playable->OnDestroy();
}

void Animator::OnDidModifyOverrideClip(Object* receiver, int32_t, MessageData&)
{
    auto& animator = *static_cast<Animator*>(receiver);
    // The playables are rebuilt before the bindings because SetupBindings collects its clips from
    // them. The avatar records and the graph do not depend on the clips and stay as they are.
    for (AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
        playable->Rebuild();
    animator.ClearBindings();
    animator.SetupBindings();
    animator.AllocatePlayableMemory();
}

void Animator::OnDidModifyMotion(Object* receiver, int32_t, MessageData&)
{
    auto& animator = *static_cast<Animator*>(receiver);
    animator.ClearAnimator();
    MessageData data;
    // Whoever uses this animator hears of a deleted motion in both cases, whether the motion was
    // changed or removed.
    UserListSendMessage(animator.m_Users, kDidDeleteMotionMessage, data);
}

void Animator::OnDidModifyAvatar(Object* receiver, int32_t, MessageData&)
{
    auto& animator = *static_cast<Animator*>(receiver);
    // Reset here as well, because ClearAnimator returns before doing so while output is being
    // written.
    animator.m_AvatarRootID = 0;
    animator.ClearAnimator();
}

void Animator::OnDidAddComponent(Object* receiver, int32_t, MessageData& data)
{
    Object* added = data.GetObject();
    // Only a new renderer matters for culling. The whole hierarchy is scanned again, which
    // registers for its events and includes it in the visibility.
    if (added != nullptr && added->IsDerivedFrom(Renderer::GetClassRuntimeType()))
        static_cast<Animator*>(receiver)->InitializeVisibilityCulling();
}

void Animator::LinkUser(UserList& users)
{
    // Linking the same list twice would deliver its messages twice. An entry with a peer index of
    // -1 does not count as a link.
    for (size_t i = 0; i < m_Users.size(); ++i)
        if (m_Users[i].peer == &users && m_Users[i].peerIndex != -1)
            return;
    UserListLink(m_Users, users);
}

void Animator::RebindAllAnimators()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindAllObjectsOfType(GetClassRuntimeType(), animators, ObjectSortMode::kByInstanceID);
    for (Object* object : animators)
    {
        auto& animator = *static_cast<Animator*>(object);
        // The flag is set only around the rebind, so code that runs inside it can tell this rebind
        // from others. The false form keeps existing controller playables and writes no defaults.
        animator.SetFlag(kAnimatorEngineRebind, true);
        animator.Rebind(false);
        animator.SetFlag(kAnimatorEngineRebind, false);
    }
}

Animator* GetAnimatorOf(GameObject& gameObject)
{
    return static_cast<Animator*>(GameObjectQueryComponent(gameObject, Animator::GetClassRuntimeType()));
}
