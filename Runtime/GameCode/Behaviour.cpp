/*
 * Keeps a component's place in the behaviour managers in step with two conditions, its own enabled
 * flag and its game object's active state. Loading and SetEnabled both work out the active state
 * and hand it to SyncManagerRegistration, which compares it with m_IsAdded and calls the register
 * or unregister operation on a change. Deactivate and MainThreadCleanup leave the managers
 * directly. The class initialisation and clean-up hooks create and destroy the managers.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

namespace
{
// The meta flags stored with "m_Enabled" (0x101).
constexpr uint32_t kEnabledMetaFlags = 0x101;
} // namespace

IMPLEMENT_OBJECT_CLASS(Behaviour, kBehaviourClassID, "", kObjectClassAbstract)

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reference remapping visits the component part only: m_Enabled holds no reference.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
    // SetEnabled and SyncManagerRegistration compare this byte with 0 or 1, so another stored
    // value must become 1. With 2 kept, SetEnabled(true) would see a change and register a second
    // time.
    if constexpr (TransferFunction::IsReading())
        m_Enabled = m_Enabled != 0 ? 1 : 0;
}

IMPLEMENT_OBJECT_TRANSFER(Behaviour)

// Every behaviour class transfers these fields first, from its own source file.
INSTANTIATE_TRANSFER(Behaviour)

bool Behaviour::RegisterBehaviourClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Behaviour::InitializeClass;
    extras.cleanup = &Behaviour::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    SyncManagerRegistration(gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject));
}

void Behaviour::MainThreadCleanup()
{
    // The managers' lists must not keep the nodes of a behaviour that goes away, whichever road
    // the deletion took.
    if (m_IsAdded != 0)
    {
        // Clearing the flag first also makes a later Deactivate or clean-up skip the
        // unregistering.
        m_IsAdded = 0;
        UnregisterFromManagers();
    }
    Super::MainThreadCleanup();
}

void Behaviour::Deactivate(DeactivationMode deactivationMode)
{
    Super::Deactivate(deactivationMode);
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        UnregisterFromManagers();
    }
}

void Behaviour::SetEnabled(bool value)
{
    const uint8_t enabled = value ? 1 : 0;
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    GameObject* gameObject = GetGameObjectPtr();
    SyncManagerRegistration(gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject));
}

void Behaviour::SyncManagerRegistration(bool active)
{
    if (active)
    {
        // Both flags are 0 or 1, so equal means nothing to do. Added 1 with enabled 0 goes on and
        // unregisters.
        if (m_IsAdded == m_Enabled)
            return;
        m_IsAdded = m_Enabled;
        if (m_Enabled != 0)
            RegisterWithManagers();
        else
            UnregisterFromManagers();
        return;
    }
    // m_Enabled is left as it is, so a later sync with active true registers the behaviour again.
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        UnregisterFromManagers();
    }
}
