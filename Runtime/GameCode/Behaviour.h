#pragma once
// Behaviour: the component base for components that can be switched on and off. A behaviour takes
// part in the per-frame callbacks of the behaviour managers (BehaviourManager.h) exactly while it
// is enabled (m_Enabled) and its game object is active in the hierarchy. SyncManagerRegistration is
// the one place that decides this: it keeps the added flag and calls RegisterWithManagers /
// UnregisterFromManagers, which always alternate.
//
// Ownership: a concrete behaviour owns the BehaviourListNode of every manager it can join and adds
// or removes them in its Register/Unregister operations; the managers own only their list heads.
// Destroying a registered behaviour unregisters it first (MainThreadCleanup), so no manager list
// keeps a node of a dead behaviour.
//
// Stored form: the component fields, "m_Enabled" (UInt8), then padding to 4 bytes.
//
// Threads: main thread only, like the managers.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

inline constexpr int32_t kBehaviourClassID = 8;

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_TRANSFER(Behaviour)
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode);

    // The component's awake, then the registration follows the game object's state.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Unregisters a registered behaviour before the object goes away.
    void MainThreadCleanup() override;
    // The game object became inactive: leaves the managers when registered.
    void Deactivate(DeactivationMode deactivationMode) override;
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Nothing when the value is unchanged; otherwise stores it and re-syncs the registration.
    void SetEnabled(bool value) override;

    // The operations the managers call; no operation here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Whether the behaviour is registered with its managers (the added flag).
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    // Registers exactly when m_Enabled and active are both set. The flag changes before the call,
    // so the Register/Unregister operation already sees the new state.
    void SyncManagerRegistration(bool active);

    // Creates the four managers at class initialisation, destroys them at clean-up.
    static bool RegisterBehaviourClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Each concrete behaviour joins and leaves the managers it needs.
    virtual void RegisterWithManagers() = 0;
    virtual void UnregisterFromManagers() = 0;

private:
    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};
