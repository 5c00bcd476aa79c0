#pragma once
// Component: the base of everything that lives on a GameObject (transforms,
// behaviours, renderers, colliders ...). A component holds one field of its
// own, the owning game object; the game object owns the ordered list of its
// components and drives them through the seven virtual operations below
// (message mask, destruction notice, deactivation, enabled state).
//
// Ownership: a component does not own its game object, nor the game object its
// components: both are engine objects deleted through DeleteObjectInternal. The
// game-object pointer is null while the component is detached; GameObject.h's
// attach and remove operations keep both sides in step.
//
// Serialization: Component::Transfer is instantiated for the five transfer
// kinds in Component.cpp, so subclasses call Super::Transfer(transfer) from
// their own sources.
//
// Threads: main thread, like GameObject (components may be produced on loading
// threads but are attached, messaged and activated on the main thread).

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"

class GameObject;
class InstanceIDCollector;
struct MessageIdentifier;
struct MessageData;

// How a game object or component became inactive, as handed to Component::Deactivate and the
// activation pass.
enum class DeactivationMode : int32_t
{
    kNormal = 0,
    kComponentRemoved = 1,    // the component is being destroyed on a live game object
    kGameObjectDestroyed = 2, // its game object is being destroyed
};

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_TRANSFER(Component)
public:
    Component(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Re-attaches the component to its game object when that object's list lost
    // it (logged).
    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    // Forwarded to the game object; ignored while detached.
    void SetName(const char* name) override;

    // Bits this component contributes to its game object's message mask.
    virtual uint32_t GetMessageMask() { return 0; }
    // The game object's message mask changed to newMask.
    virtual void OnMessageMaskChanged(uint32_t newMask) { (void)newMask; }
    // The game object is about to be destroyed.
    virtual void WillDestroyComponent() {}
    // The game object became inactive in the hierarchy (deactivationMode as
    // passed by the caller).
    virtual void Deactivate(DeactivationMode deactivationMode) { (void)deactivationMode; }
    // Whether the component has an enabled state at all.
    virtual bool CanBeEnabled() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // The default has no enabled state: logs a warning and changes nothing.
    virtual void SetEnabled(bool value);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }
    // Only GameObject's list operations and loading set this; it does not touch
    // the list.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

private:
    GameObject* m_GameObject = nullptr;
};

// Sends the message to the component's game object (all its components);
// nothing when detached.
void ComponentSendMessage(Component* component, const MessageIdentifier& message, MessageData& data);
// Delivers the message to this one object through its class's handler, when the
// table allows it.
void ComponentSendMessageToSelf(Object* object, const MessageIdentifier& message, MessageData& data);

// Passes the owning game object's instance ID (0 when detached) to
// InstanceIDSetInsert (InstanceIDCollector.h).
void ComponentCollectGameObject(const Component& component, InstanceIDCollector& collector);
