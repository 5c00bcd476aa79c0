/*
 * Loads a compiled controller, checks it and keeps it ready for the animator. Transfer reads the
 * constant into the chained allocator and rejects bad data; AwakeFromLoad then links the clips and
 * builds the bindings into that same allocator. Constant and bindings therefore share one
 * lifetime: wherever the allocator is released, both pointers are nulled first. Changes to a
 * linked clip arrive as messages and are passed on to the controller's own users.
 */
#include "Runtime/Animation/Assets/AnimatorController.h"

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Meta word of the flag: stored, not shown.
constexpr uint32_t kFlagMeta = 1;
// A longer behaviour list in a file is refused whole.
constexpr size_t kMaxStateMachineBehaviours = 65536;

// A linked clip changed or is going away: the controller tells its own users.
void OnLinkedMotionChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->SendMessageToUsers(kDidModifyAnimatorControllerMessage);
}
} // namespace

REGISTER_ENGINE_CLASS("AnimatorController", kEngineClassOrderBehaviours + 21,
                      [] { return AnimatorController::RegisterAnimatorControllerClass("Animation"); });

IMPLEMENT_OBJECT_CLASS(AnimatorController, kAnimatorControllerClassID, "", kObjectClassNone)

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(label), m_ControllerAllocator(label),
      m_StateMachineBehaviours(label)
{
}

// Releases the allocator here as well, so the memory goes even if MainThreadCleanup did not run.
AnimatorController::~AnimatorController()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_ControllerAllocator.Release();
}

bool AnimatorController::RegisterAnimatorControllerClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AnimatorController::InitializeClass;
    return RegisterClass(moduleName, extras);
}

void AnimatorController::InitializeClass()
{
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    MessageHandler& messages = GetMessageHandler();
    // Both messages share one callback, since users react alike to a changed and a deleted clip. A
    // message without a number has no ID to register under and is skipped.
    for (const MessageIdentifier* message : {&kDidModifyMotionMessage, &kDidDeleteMotionMessage})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(messages, GetClassRuntimeType(), *message, &OnLinkedMotionChanged,
                                    nullptr);
}

void AnimatorController::MainThreadCleanup()
{
    // Runs before the base's clean-up, so the data is already gone when that tells the users.
    ClearControllerData();
    Super::MainThreadCleanup();
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Existing bindings mean the work was done by an earlier call. A null constant is normal too:
    // Transfer leaves it so when the check fails.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    RebuildMotionDependencies();
    m_AnimationSetBindings = BuildAnimationSet(m_AnimationClips, m_ControllerAllocator);
}

// The evaluation flag makes no difference for this class. The result is null before a load and
// after the data is cleared or rejected; it stays owned by the allocator.
vovoraz::ControllerConstant* AnimatorController::GetControllerConstant(bool) const
{
    return m_Controller;
}

const char* AnimatorController::StringFromID(uint32_t hash) const
{
    // The leading :: is needed because the member of the same name hides the free function.
    return ::StringFromID(m_TOS, hash);
}

AnimationClipReferences AnimatorController::CopyAnimationClips() const
{
    // The copy is created under the member's memory label rather than a default one.
    AnimationClipReferences copy(m_AnimationClips.get_memory_label());
    copy = m_AnimationClips;
    return copy;
}

// Pointers are dropped before the release that frees what they point to. The clip list goes as
// well, because the constant refers to it by index.
void AnimatorController::ClearControllerData()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    m_ControllerAllocator.Release();
    m_AnimationClips.clear();
    m_StateMachineBehaviours.clear();
    m_StateMachineBehaviourVectorDescription.Clear();
    m_MultiThreadedStateMachine = true;
}

// Replaces the constant without releasing the allocator, so a constant already built in that
// allocator stays valid. The old bindings are forgotten because they were derived from the
// previous constant; the next AwakeFromLoad builds new ones.
void AnimatorController::SetControllerConstant(vovoraz::ControllerConstant* constant, uint32_t size)
{
    m_AnimationSetBindings = nullptr;
    m_Controller = constant;
    m_ControllerSize = size;
}

// One function serves reading, writing and remapping, so the order of the calls is the stored
// layout. Moving a field or an Align changes the format.
template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAnimatorControllerVersion);
    transfer.Align();
    // The constant and the string table hold no object references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        vovoraz::TransferControllerConstantPair(transfer, m_ControllerSize, m_Controller,
                                                m_ControllerAllocator);
        TransferStringTable(transfer, m_TOS, "m_TOS");
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kFlagMeta);
    transfer.Align();
    // The checks come after all fields are read, because the constant is checked against the
    // number of clips, which is stored after it.
    if constexpr (TransferFunction::IsReading())
    {
        // 65536 behaviours still pass; 65537 lose the whole list.
        if (m_StateMachineBehaviours.size() > kMaxStateMachineBehaviours)
        {
            ErrorStringObject(GetInstanceID(),
                              "Animator controller \"%s\": %zu state machine behaviours are more than %zu; "
                              "none is kept",
                              GetName(), m_StateMachineBehaviours.size(), kMaxStateMachineBehaviours);
            m_StateMachineBehaviours.clear();
            // The description's indices are positions in the list just emptied, so it must go too.
            m_StateMachineBehaviourVectorDescription.Clear();
        }
        // A constant whose indices the evaluation could not follow is dropped whole (logged once).
        if (m_Controller != nullptr &&
            !vovoraz::CheckControllerConstant(*m_Controller, uint32_t(m_AnimationClips.size()), GetName()))
        {
            // With the constant null, AwakeFromLoad returns early and builds no bindings. The clip
            // list and string table stay.
            m_AnimationSetBindings = nullptr;
            m_Controller = nullptr;
            m_ControllerAllocator.Release();
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(AnimatorController)
