/*
 * Runs a tracking session by keeping the subsystem in three frame-callback lists between Start and
 * Stop. The callbacks get the subsystem as an untyped pointer, drive its current provider and,
 * when the polled tracking state changes, record it and raise the managed event. Module start-up
 * hands the kind's prototype to the manager, which uses it to read manifests and publish the
 * plug-in table.
 */
#include "Modules/XR/XRSessionSubsystem.h"

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/TimeManager.h"

XRSubsystem* XRSessionSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRSessionSubsystem, kMemVR)();
}

XRJsonObject* XRSessionSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRSessionJsonObject, kMemVR)(text, length);
}

void XRSessionSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRSessionSubsystemGuid);
}

void RegisterXRSessionSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRSessionSubsystemDescriptor, kMemVR)());
}

XRSessionSubsystem::~XRSessionSubsystem()
{
    if (m_Running)
        UnregisterCallbacks();
}

int32_t XRSessionSubsystem::Start()
{
    // BaseStart also answers 0 on a running subsystem, so without this check a second Start would
    // register the three callbacks again.
    if (m_Running)
        return 0;
    const int32_t status = BaseStart();
    if (status != 0)
        return status;
    // A full list logs and drops that one callback; the subsystem still runs.
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Register(hub.onEarlyUpdateFirst, &XRSessionSubsystem::OnEarlyUpdateFirst, this);
    XRFrameCallbacks::Register(hub.onBeforeRenderSync, &XRSessionSubsystem::OnBeforeRenderSync, this);
    XRFrameCallbacks::Register(hub.onPauseChanged, &XRSessionSubsystem::OnPauseChanged, this);
    return 0;
}

void XRSessionSubsystem::Stop()
{
    if (!m_Running)
        return;
    // The frame lists are left first, so the hub no longer drives the provider once its lifecycle
    // Stop runs.
    UnregisterCallbacks();
    BaseStop();
}

void XRSessionSubsystem::UnregisterCallbacks()
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Unregister(hub.onEarlyUpdateFirst, &XRSessionSubsystem::OnEarlyUpdateFirst, this);
    XRFrameCallbacks::Unregister(hub.onBeforeRenderSync, &XRSessionSubsystem::OnBeforeRenderSync, this);
    XRFrameCallbacks::Unregister(hub.onPauseChanged, &XRSessionSubsystem::OnPauseChanged, this);
}

void XRSessionSubsystem::OnEarlyUpdateFirst(void* subsystem)
{
    static_cast<XRSessionSubsystem*>(subsystem)->m_Provider->Update();
}

void XRSessionSubsystem::OnBeforeRenderSync(void* subsystem, int32_t value)
{
    if (value != 0)
        return;
    auto* self = static_cast<XRSessionSubsystem*>(subsystem);
    self->m_Provider->BeforeRender();
    int32_t state = self->m_Provider->GetTrackingState();
    // The last state starts at 0 and is kept across Stop: polls of 0, 0, 2, 2, 1 deliver two
    // events, for 2 and for 1.
    if (state == self->m_LastTrackingState)
        return;
    // Stored before delivery, so a handler that asks for the last state already gets the new one.
    self->m_LastTrackingState = state;
    const TimeManager* time = GetTimeManagerPtr();
    self->m_LastChangeFrame = time != nullptr ? time->GetFrameCount() : 0;
    void* arguments[] = {&state};
    self->DeliverManagedEvent(kXRSessionTrackingStateChangedMethodSlot, arguments, 1);
}

void XRSessionSubsystem::OnPauseChanged(void* subsystem, int32_t paused)
{
    auto* self = static_cast<XRSessionSubsystem*>(subsystem);
    // Just 1 counts as a pause; 0 or another value resumes.
    if (paused == 1)
        self->m_Provider->OnApplicationPause();
    else
        self->m_Provider->OnApplicationResume();
}
