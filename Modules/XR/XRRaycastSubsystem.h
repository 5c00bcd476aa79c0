/*
 * Plugs raycasts into the common XR subsystem scheme: a descriptor that reads manifest entries and
 * creates subsystems, and a subsystem that forwards its lifecycle to the XRSubsystem base. The
 * subsystem's own state is one provider pointer, which a plug-in sets through RegisterProvider and
 * which falls back to a built-in provider that answers false.
 */
#pragma once
// The raycast kind of XR subsystem: declared under "raycasts" (entries with an "id" only), it has
// the common lifecycle and nothing else; the engine never calls its provider's raycast.
//
// Threads: main thread.

#include <cstdint>

#include "Modules/XR/XRSubsystem.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRRaycastSubsystemClassSlot = 31;
inline constexpr int32_t kXRRaycastDescriptorClassSlot = 32;

// XRRaycastJsonObject is instantiated over this type, so manifest entries become descriptors of
// this class.
class XRRaycastSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRRaycastDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRRaycastSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
    }
};

class XRRaycastJsonObject : public XRKindJsonObject<XRRaycastSubsystemDescriptor>
{
public:
    XRRaycastJsonObject(const char* text, size_t length) : XRKindJsonObject("raycasts", text, length) {}
};

class DefaultXRRaycastProvider final : public IDurezXRRaycastProvider
{
public:
    bool Raycast(const void*, void*) override { return false; }
};

class XRRaycastSubsystem final : public XRSubsystem, public IDurezXRRaycastSubsystem
{
public:
    XRRaycastSubsystem() : m_Provider(&m_DefaultProvider) {}

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override { return BaseStart(); }
    void Stop() override { BaseStop(); }
    void Shutdown() override { BaseShutdown(); }
    int32_t ManagedClassSlot() const override { return kXRRaycastSubsystemClassSlot; }
    // The cast picks the interface base of this object, whose address can differ from that of the
    // XRSubsystem base.
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRRaycastSubsystem*>(this); }
    // Null restores the built-in provider, so m_Provider is never null.
    void SetProvider(IDurezXRRaycastProvider* provider) { m_Provider = provider != nullptr ? provider : &m_DefaultProvider; }

    void RegisterProvider(IDurezXRRaycastProvider* provider) override { SetProvider(provider); }

    IDurezXRRaycastProvider* GetProvider() const { return m_Provider; }
    // Compares addresses, so it turns true again after SetProvider(nullptr).
    bool HasDefaultProvider() const { return m_Provider == &m_DefaultProvider; }

private:
    // A member, so the fallback lives exactly as long as the subsystem that points to it.
    DefaultXRRaycastProvider m_DefaultProvider;
    IDurezXRRaycastProvider* m_Provider;
};

void RegisterXRRaycastSubsystemPrototype();
