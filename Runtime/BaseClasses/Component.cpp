/*
 * Keeps a component tied to its game object through one back pointer: names and messages are
 * forwarded along it, and serialization stores it as a reference. While that pointer is null the
 * component is detached, so its name falls back to the class name and sends to the owner do
 * nothing. CheckConsistency repairs the opposite direction, a game object whose list has lost a
 * component that still points at it.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDCollector.h"
#include "Runtime/BaseClasses/MessageCalls.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

namespace
{
// The owner reference is a strong reference that is also an editor-visible
// field (bit 0x1).
constexpr uint32_t kOwnerReferenceMetaFlags = kMetaStrongReference | 0x1u;
} // namespace

IMPLEMENT_OBJECT_CLASS(Component, kComponentClassID, "Durez", kObjectClassNone)

Component::Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Copying state between two components keeps each one's own game object.
    if (transfer.HasOption(kTransferCopyState))
        return;
    // The field is a plain pointer, so a temporary PPtr carries it through the transfer; the
    // member changes only in the assignment below.
    PPtr<GameObject> owner(m_GameObject);
    transfer.Transfer(owner, "m_GameObject", kOwnerReferenceMetaFlags);
    bool assign = TransferFunction::IsReading();
    // A remap pass visits references without necessarily replacing them, so whether to write the
    // result back is asked of the transfer at run time.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        assign = transfer.IsReadingReferences();
    if (assign)
        m_GameObject = owner.GetForRead(transfer.GetOptions());
}

IMPLEMENT_OBJECT_TRANSFER(Component)

// Every component class transfers these fields first, from its own source file.
INSTANTIATE_TRANSFER(Component)

void Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    (void)mode;
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject == nullptr || GameObjectFindComponentIndex(*m_GameObject, this) >= 0)
        return;
    ErrorStringObject(m_GameObject->GetInstanceID(),
                      "CheckConsistency: GameObject does not reference component %s. Fixing.",
                      GetClassName());
    // The add check accepts a component whose owner is already this game object, provided the list
    // lacks it; attaching then also runs AwakeFromLoad.
    GameObjectAddComponentInternal(*m_GameObject, this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool value)
{
    (void)value;
    LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(),
                      "Component of class '%s' does not support SetEnabled "
                      "calls. Do not call SetEnabled on "
                      "this class.",
                      GetClassName());
}

void ComponentSendMessage(Component* component, const MessageIdentifier& message, MessageData& data)
{
    if (component != nullptr && component->GetGameObjectPtr() != nullptr)
        GameObjectSendMessage(component->GetGameObject(), message, data);
}

void ComponentSendMessageToSelf(Object* object, const MessageIdentifier& message, MessageData& data)
{
    if (object == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    const uint32_t typeIndex = object->GetRuntimeType()->runtimeTypeIndex;
    // The type index selects the class and the bit test skips classes without a handler, so a
    // message the class does not support is dropped silently.
    if (handler.HasBit(typeIndex, message.messageID))
        CallMessageHandler(object, typeIndex, message.messageID, data);
}

// ---- Unload-unused marking ----

void ComponentCollectGameObject(const Component& component, InstanceIDCollector& collector)
{
    const GameObject* owner = component.GetGameObjectPtr();
    InstanceIDSetInsert(owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone, collector);
}
