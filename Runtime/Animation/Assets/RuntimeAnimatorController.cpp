/*
 * Supplies the data-less answers of the controller base, the replaceable builder of animation
 * sets, and the message links between motions, controllers and their users. A motion's message
 * arrives through m_UsedMotions, which RebuildMotionDependencies fills, and a controller's own
 * message leaves through m_Users. A derived class has to call RebuildMotionDependencies when its
 * clips change, since nothing here calls it.
 */
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"

#include "Runtime/BaseClasses/MessageHandler.h"

namespace
{
AnimationSetBindings* BuildNoAnimationSet(const dynamic_array<PPtr<AnimationClip>>&,
                                          vovoraz::memory::RuntimeBaseAllocator&)
{
    return nullptr;
}

// Stays non-null because SetAnimationSetBuilder turns null into BuildNoAnimationSet, so
// BuildAnimationSet calls it without a check.
AnimationSetBuilder s_AnimationSetBuilder = BuildNoAnimationSet;
} // namespace

void SetAnimationSetBuilder(AnimationSetBuilder builder)
{
    s_AnimationSetBuilder = builder != nullptr ? builder : BuildNoAnimationSet;
}

AnimationSetBindings* BuildAnimationSet(const dynamic_array<PPtr<AnimationClip>>& clips,
                                        vovoraz::memory::RuntimeBaseAllocator& allocator)
{
    return s_AnimationSetBuilder(clips, allocator);
}

MessageIdentifier kDidModifyAnimatorControllerMessage("OnDidModifyAnimatorController", kMessageNoOptions);
MessageIdentifier kDidModifyOverrideClipMessage("OnDidModifyOverrideClip", kMessageNoOptions);

IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController, kRuntimeAnimatorControllerClassID, "", kObjectClassAbstract)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, label), m_UsedMotions(this, label)
{
}

vovoraz::ControllerConstant* RuntimeAnimatorController::GetControllerConstant(bool) const
{
    return nullptr;
}

const AnimationClipReferences& RuntimeAnimatorController::GetAnimationClipList() const
{
    // The result is a reference, so the empty list has to outlive the call; one static list serves
    // all controllers that keep this answer.
    static const AnimationClipReferences kNone(kMemAnimation);
    return kNone;
}

const char* RuntimeAnimatorController::StringFromID(uint32_t) const
{
    return "";
}

const StateMachineBehaviourReferences& RuntimeAnimatorController::GetStateMachineBehaviours() const
{
    static const StateMachineBehaviourReferences kNone(kMemAnimation);
    return kNone;
}

const StateMachineBehaviourVectorDescription&
RuntimeAnimatorController::GetStateMachineBehaviourVectorDescription() const
{
    static const StateMachineBehaviourVectorDescription kNone;
    return kNone;
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    // The message goes first: once m_Users is cleared there is no linked list left to send it to.
    SendMessageToUsers(kDidModifyAnimatorControllerMessage);
    UserListClear(m_UsedMotions);
    UserListClear(m_Users);
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::RebuildMotionDependencies()
{
    // Old links go before new ones are made, so a second rebuild replaces the links instead of
    // adding to them.
    UserListClear(m_UsedMotions);
    AnimationClipReferences clips = CopyAnimationClips();
    for (const PPtr<AnimationClip>& reference : clips)
    {
        Object* target = reference.GetInstanceID() != kInstanceIDNone
                             ? ObjectFromInstanceID(reference.GetInstanceID())
                             : nullptr;
        // An ID whose object is gone gives null, and the class test guards the cast below.
        if (target != nullptr && target->Is<Motion>())
            static_cast<Motion*>(target)->AddUser(m_UsedMotions);
    }
}

void RuntimeAnimatorController::SendMessageToUsers(const MessageIdentifier& message)
{
    MessageData data;
    UserListSendMessage(m_Users, message, data);
}

void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message)
{
    controller.SendMessageToUsers(message);
}

bool RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}
