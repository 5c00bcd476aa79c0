/*
 * Presents a base controller with some of its clips swapped for others. The constant, strings and
 * behaviours are forwarded to the base, while the effective clip list, the sorted original IDs and
 * the bindings are derived here and cached. The caches fill on demand and are dropped together by
 * ClearCache whenever the base or a linked clip reports a change. A user-list link to the base is
 * what delivers its messages, so it has to follow the base pointer.
 */
#include "Runtime/Animation/Assets/AnimatorOverrideController.h"

#include <algorithm>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The base or a clip changed: drop what was derived from them and tell this override's users.
void OnSourceChanged(Object* receiver, int32_t, MessageData&)
{
    // The caches go first, so a user that queries this controller in response to the message gets
    // fresh data.
    auto* controller = static_cast<AnimatorOverrideController*>(receiver);
    controller->ClearCache();
    NotifyControllerUsers(*controller, kDidModifyAnimatorControllerMessage);
}
} // namespace

REGISTER_ENGINE_CLASS("AnimatorOverrideController", kEngineClassOrderBehaviours + 22,
                      [] {
                          return AnimatorOverrideController::RegisterAnimatorOverrideControllerClass(
                              "Animation");
                      });

IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController, kAnimatorOverrideControllerClassID, "", kObjectClassNone)

PPtr<AnimationClip> AnimationClipOverride::GetEffectiveClip() const
{
    // The override is resolved, not just tested for an ID, so one whose clip cannot be found falls
    // back to the original.
    return m_OverrideClip.Get() != nullptr ? m_OverrideClip : m_OriginalClip;
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Overrides(label), m_BindingAllocator(label), m_BaseLink(this),
      m_OriginalClips(label), m_EffectiveClips(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    m_AnimationSetBindings = nullptr;
    m_BindingAllocator.Release();
}

bool AnimatorOverrideController::RegisterAnimatorOverrideControllerClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AnimatorOverrideController::InitializeClass;
    return RegisterClass(moduleName, extras);
}

void AnimatorOverrideController::InitializeClass()
{
    MessageHandler& messages = GetMessageHandler();
    // The base's change and a clip's change or deletion all invalidate the same caches, hence one
    // callback.
    for (const MessageIdentifier* message :
         {&kDidModifyAnimatorControllerMessage, &kDidModifyMotionMessage, &kDidDeleteMotionMessage})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(messages, GetClassRuntimeType(), *message, &OnSourceChanged, nullptr);
}

// Leaves the base's user list first, so the base cannot message an object that is being torn down.
void AnimatorOverrideController::MainThreadCleanup()
{
    UserListNodeClear(m_BaseLink);
    Super::MainThreadCleanup();
}

// Unlinking comes first and without condition, so a null base leaves no link to the former one.
void AnimatorOverrideController::LinkToBase()
{
    UserListNodeClear(m_BaseLink);
    if (RuntimeAnimatorController* base = m_Controller.Get())
        UserListNodeSetTarget(m_BaseLink, base->GetUsers());
}

// The link is made before users are told. A user that asks for the bindings during the
// notification gets them built on the spot, and the null test then avoids a second build.
void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    LinkToBase();
    NotifyControllerUsers(*this, kDidModifyAnimatorControllerMessage);
    if (m_AnimationSetBindings == nullptr)
        BuildBindings();
}

// Only drops the derived data; the bindings are built again at the next GetAnimationSetBindings.
// Users are not notified from here.
void AnimatorOverrideController::SetBaseController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    LinkToBase();
    ClearCache();
}

vovoraz::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool forEvaluation) const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    return base != nullptr ? base->GetControllerConstant(forEvaluation) : nullptr;
}

// Builds on first use, hence the cast in a const method. Without a usable base the result stays
// null and each call tries again, with the side effect on the overrides described at
// BuildBindings.
AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() const
{
    if (m_AnimationSetBindings == nullptr)
        const_cast<AnimatorOverrideController*>(this)->BuildBindings();
    return m_AnimationSetBindings;
}

// The result has one entry per base clip in the base's order, repeats included, because the
// constant refers to clips by index. Base clips A, B, A with B overridden by C give A, C, A. The
// reference stays owned by this object, and ClearCache empties the list behind it.
const AnimationClipReferences& AnimatorOverrideController::GetAnimationClipList() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    if (!m_EffectiveClips.empty() || base == nullptr)
        return m_EffectiveClips;
    // If the base is itself an override controller, these are its effective clips, so the
    // originals here must name those.
    for (const PPtr<AnimationClip>& clip : base->GetAnimationClipList())
    {
        const AnimationClipOverride* entry = nullptr;
        for (const AnimationClipOverride& candidate : m_Overrides.m_Clips)
        {
            // IDs are compared, so neither clip needs resolving for the match. With duplicate
            // entries for one original, the first wins.
            if (candidate.m_OriginalClip.GetInstanceID() == clip.GetInstanceID())
            {
                entry = &candidate;
                break;
            }
        }
        m_EffectiveClips.push_back(entry != nullptr ? entry->GetEffectiveClip() : clip);
    }
    return m_EffectiveClips;
}

const char* AnimatorOverrideController::StringFromID(uint32_t hash) const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    return base != nullptr ? base->StringFromID(hash) : "";
}

const StateMachineBehaviourReferences& AnimatorOverrideController::GetStateMachineBehaviours() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    // A reference must be returned even without a base, so the parent class supplies the fallback.
    return base != nullptr ? base->GetStateMachineBehaviours() : Super::GetStateMachineBehaviours();
}

const StateMachineBehaviourVectorDescription&
AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription()
                           : Super::GetStateMachineBehaviourVectorDescription();
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    // No base means false.
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

const dynamic_array<int32_t>& AnimatorOverrideController::OriginalClips() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    if (!m_OriginalClips.empty() || base == nullptr)
        return m_OriginalClips;
    for (const PPtr<AnimationClip>& clip : base->GetAnimationClipList())
        m_OriginalClips.push_back(clip.GetInstanceID());
    // std::unique removes only adjacent repeats, so the sort has to come first: 30, 10, 30 becomes
    // 10, 30, 30 and then 10, 30.
    std::sort(m_OriginalClips.begin(), m_OriginalClips.end());
    m_OriginalClips.erase(std::unique(m_OriginalClips.begin(), m_OriginalClips.end()), m_OriginalClips.end());
    return m_OriginalClips;
}

// Runs parallel to OriginalClips: entry i belongs to the i-th sorted original, and 0 marks one
// without an override. Originals 10 and 30 with only 30 mapped to 7 give 0, 7.
dynamic_array<int32_t> AnimatorOverrideController::GetOverrideClipList() const
{
    dynamic_array<int32_t> list(kMemTempAlloc);
    for (int32_t original : OriginalClips())
    {
        int32_t overrideID = 0;
        for (const AnimationClipOverride& entry : m_Overrides.m_Clips)
        {
            if (entry.m_OriginalClip.GetInstanceID() == original)
            {
                overrideID = entry.m_OverrideClip.GetInstanceID();
                break;
            }
        }
        list.push_back(overrideID);
    }
    return list;
}

// Holds the overriding clips only, in sorted original order, with ID 0 where there is none. It is
// therefore not a copy of GetAnimationClipList and must not be indexed like it.
AnimationClipReferences AnimatorOverrideController::CopyAnimationClips() const
{
    AnimationClipReferences clips(GetMemoryLabel());
    for (int32_t id : GetOverrideClipList())
    {
        PPtr<AnimationClip> clip;
        clip.SetInstanceID(id);
        clips.push_back(clip);
    }
    return clips;
}

// Everything here derives from the base and the overrides, so it is dropped as one; those two
// sources stay. The bindings live in the allocator, so the pointer is cleared before the release.
void AnimatorOverrideController::ClearCache()
{
    m_OriginalClips.clear();
    m_EffectiveClips.clear();
    m_AnimationSetBindings = nullptr;
    m_BindingAllocator.Release();
}

// Starts from empty caches, so the allocator never holds two sets of bindings. If the base or its
// constant is absent, the override pairs are discarded as well, and a base set later starts
// without them.
void AnimatorOverrideController::BuildBindings()
{
    ClearCache();
    RuntimeAnimatorController* base = m_Controller.Get();
    if (base == nullptr || base->GetControllerConstant(true) == nullptr)
    {
        m_Overrides.m_Clips.clear(); // frees the storage
        return;
    }
    RebuildMotionDependencies();
    // The clip list was emptied above, so this call refills it from the current base and
    // overrides.
    m_AnimationSetBindings = BuildAnimationSet(GetAnimationClipList(), m_BindingAllocator);
}

// Only the base reference and the override pairs are stored; the caches are rebuilt after loading.
// Both fields hold object references, so the remap visits them too.
template <class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Overrides.m_Clips, "m_Clips");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AnimatorOverrideController)
