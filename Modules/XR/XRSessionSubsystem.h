#pragma once
// The session kind of XR subsystem: declared under "sessions" (entries with an "id" only). While
// running it calls its provider's Update early in every frame (onEarlyUpdateFirst), polls the
// tracking state at the start of PostLateUpdate (onBeforeRenderSync, after the provider's
// BeforeRender) and forwards the application's pause changes. A tracking state that differs from
// the last one is stored with the frame count and delivered as "InvokeTrackingStateChangedEvent".
//
// Threads: main thread.

#include <cstdint>

#include "Modules/XR/XRSubsystem.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRSessionSubsystemClassSlot = 36;
inline constexpr int32_t kXRSessionTrackingStateChangedMethodSlot = 37;
inline constexpr int32_t kXRSessionDescriptorClassSlot = 38;

class XRSessionSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRSessionDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRSessionSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
    }
};

class XRSessionJsonObject : public XRKindJsonObject<XRSessionSubsystemDescriptor>
{
public:
    XRSessionJsonObject(const char* text, size_t length) : XRKindJsonObject("sessions", text, length) {}
};

// State 0; everything else does nothing.
class DefaultXRSessionProvider final : public IDurezXRSessionProvider
{
public:
    int32_t GetTrackingState() override { return 0; }
    void Update() override {}
    void BeforeRender() override {}
    void OnApplicationPause() override {}
    void OnApplicationResume() override {}
};

class XRSessionSubsystem final : public XRSubsystem, public IDurezXRSessionSubsystem
{
public:
    XRSessionSubsystem() : m_Provider(&m_DefaultProvider) {}
    // Leaves the frame lists when destroyed while running.
    ~XRSessionSubsystem() override;

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override { BaseShutdown(); }
    int32_t ManagedClassSlot() const override { return kXRSessionSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRSessionSubsystem*>(this); }
    void SetProvider(IDurezXRSessionProvider* provider) { m_Provider = provider != nullptr ? provider : &m_DefaultProvider; }

    void RegisterProvider(IDurezXRSessionProvider* provider) override { SetProvider(provider); }

    IDurezXRSessionProvider* GetProvider() const { return m_Provider; }
    bool HasDefaultProvider() const { return m_Provider == &m_DefaultProvider; }
    int32_t GetLastTrackingState() const { return m_LastTrackingState; }
    int32_t GetLastChangeFrame() const { return m_LastChangeFrame; }

private:
    static void OnEarlyUpdateFirst(void* subsystem);
    static void OnBeforeRenderSync(void* subsystem, int32_t value);
    static void OnPauseChanged(void* subsystem, int32_t paused);
    void UnregisterCallbacks();

    DefaultXRSessionProvider m_DefaultProvider;
    IDurezXRSessionProvider* m_Provider;
    int32_t m_LastChangeFrame = 0;
    int32_t m_LastTrackingState = 0;
};

void RegisterXRSessionSubsystemPrototype();
