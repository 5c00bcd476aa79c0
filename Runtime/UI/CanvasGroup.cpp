/*
 * Keeps a group's alpha and input flags and sends a message down its subtree when they change. The
 * setters, loading, hierarchy changes and the behaviour's register and unregister steps end in
 * NotifyChanged, whose message carries no values: receivers have to read them back. Alpha is not
 * pushed down either; CanvasGroupAlphaBetween walks up the parents and multiplies what the enabled
 * groups hold at that moment. The setter and the consistency check both pass the alpha through
 * ClampAlpha, so that product is made of factors within 0..1.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
namespace
{
// Scripts get it too: the interface components follow the group's values.
MessageIdentifier s_OnCanvasGroupChanged("OnCanvasGroupChanged", kMessageSendToScripts);
uint64_t s_Notifications = 0;

// The stored alpha's meta flag and the flags' (as the stored form has them).
constexpr uint32_t kAlphaMetaFlags = 4;
constexpr uint32_t kFlagMetaFlags = 1;

float ClampAlpha(float alpha)
{
    // Negated so that NaN, for which the comparison is false, lands on 0 instead of falling
    // through to the return below, which would hand it back.
    if (!(alpha > 0.0f)) // NaN as well
        return 0.0f;
    return alpha > 1.0f ? 1.0f : alpha;
}

// Renderers under a group refresh their inherited alpha when the message reaches them.
void OnHierarchyChanged(Object* receiver, int32_t, MessageData&)
{
    auto* group = static_cast<CanvasGroup*>(receiver);
    if (group->IsActiveAndEnabled())
        group->NotifyChanged();
}

// Null covers no game object, no group and a switched-off group alike, so the alpha walk simply
// passes over all three.
CanvasGroup* EnabledGroupOn(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto* group =
        static_cast<CanvasGroup*>(GameObjectQueryComponent(*gameObject, CanvasGroup::GetClassRuntimeType()));
    return group != nullptr && group->IsActiveAndEnabled() ? group : nullptr;
}

bool RegisterCanvasGroupEngineClass()
{
    return CanvasGroup::RegisterCanvasGroupClass();
}
} // namespace

REGISTER_ENGINE_CLASS("CanvasGroup", kEngineClassOrderBehaviours + 10, &RegisterCanvasGroupEngineClass);

IMPLEMENT_OBJECT_CLASS(CanvasGroup, kCanvasGroupClassID, "UI", kObjectClassSealed)

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Alpha, "m_Alpha", kAlphaMetaFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kFlagMetaFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kFlagMetaFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kFlagMetaFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(CanvasGroup)

bool CanvasGroup::RegisterCanvasGroupClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &CanvasGroup::InitializeClass;
    extras.cleanup = &CanvasGroup::CleanupClass;
    return RegisterClass("UI", extras);
}

void CanvasGroup::InitializeClass()
{
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    for (const MessageIdentifier* message :
         {&GetOnTransformParentChangedMessage(), &GetOnTransformChildrenChangedMessage()})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), *message, &OnHierarchyChanged,
                                    nullptr);
}

uint64_t CanvasGroup::GetNotificationCount()
{
    return s_Notifications;
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Skips the message only when both bits are set: mode 5 is silent, while 0, 1 and 4 notify.
    if ((mode & 1) == 0 || (mode & 4) == 0)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    m_Alpha = ClampAlpha(m_Alpha);
}

bool CanvasGroup::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

void CanvasGroup::NotifyChanged()
{
    // Does not test the enabled flag, since the unregister step also comes through here and the
    // objects below must hear that a group stops counting.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject));
    if (transform == nullptr)
        return;
    ++s_Notifications;
    MessageData data;
    TransformSendMessageRecursive(*transform, s_OnCanvasGroupChanged, data);
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Clamped before the comparison, so setting 1.5 on an alpha of 1 counts as unchanged and sends
    // nothing.
    const float clamped = ClampAlpha(alpha);
    if (clamped == m_Alpha)
        return;
    m_Alpha = clamped;
    if (IsActiveAndEnabled())
        NotifyChanged();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    if (IsActiveAndEnabled())
        NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    if (IsActiveAndEnabled())
        NotifyChanged();
}

const MessageIdentifier& GetOnCanvasGroupChangedMessage()
{
    return s_OnCanvasGroupChanged;
}

// With groups of 0.5 and 0.4 on the way up and an incoming 0.25 the result is 0.05. If the first
// group ignores its parents, its 0.5 comes back alone. With start equal to stop no group is
// visited and incoming is returned unchanged.
float CanvasGroupAlphaBetween(Transform* start, Transform* stop, float incoming)
{
    float product = 1.0f;
    for (Transform* walk = start; walk != nullptr && walk != stop; walk = walk->GetParent())
    {
        const CanvasGroup* group = EnabledGroupOn(*walk);
        if (group == nullptr)
            continue;
        product *= group->GetAlpha();
        // Reached only for an enabled group: a disabled one has been skipped above, so its ignore
        // flag does not end the walk.
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return incoming * product;
}
} // namespace UI
