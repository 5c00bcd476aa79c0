/*
 * Carries the lifecycle shared by the subsystem kinds and ties a native subsystem to its managed
 * object. The Base methods fetch the provider from the bound descriptor at each call, keep the
 * running flag in step with its answers and report starts and stops through the manager. Managed
 * code attaches its object through the SetHandle internal call, and DeliverManagedEvent later
 * sends events to that object. A kind's own Start and Stop wrap the Base methods to enter and
 * leave the frame-callback lists.
 */
#include "Modules/XR/XRSubsystem.h"

#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/JSONParser.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"

void XRSubsystemDescriptor::PublishLifecycleTable(const XRSubsystemKindGuid& guid)
{
    // Every kind's table holds the same one function, and the registry keeps the first table given
    // for an identifier and never frees it: one table in static storage serves every kind and every
    // publication, so publishing before each scan allocates nothing.
    static XRLifecycleProviderRegistration table{&XRRegisterLifecycleProvider};
    PluginInterfaceTable* interfaces = GetPluginInterfaces();
    if (interfaces->FindInterfaceByHalves(guid.first, guid.second) == nullptr)
        interfaces->AddInterfaceByHalves(guid.first, guid.second, &table);
}

bool XRJsonObject::WithinEntryBound(const JSONValue* node) const
{
    // A node that is not an array passes, because the reader handles null and wrong types itself.
    // With the bound of 1024, an array of 1024 entries is read and one of 1025 is refused whole.
    if (!node->IsArray() || node->Size() <= kXRManifestMaxEntriesPerKind)
        return true;
    const size_t count = node->Size();
    ErrorStringMsg("XR subsystem manifest: \"%s\" lists %zu entries, more than the %zu allowed; none are read.",
                   m_Key, count, kXRManifestMaxEntriesPerKind);
    return false;
}

XRSubsystem::~XRSubsystem()
{
    // Shutdown is not called here, since the kind's part of the object is already gone; the
    // manager calls it before deleting.
    ReleaseGCHandle(m_ManagedWrapper);
}

void XRSubsystem::AttachManagedObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        ReleaseGCHandle(m_ManagedWrapper);
    else
        AcquireStrongGCHandle(m_ManagedWrapper, object);
}

void XRSubsystemSetHandle(ScriptingObjectPtr self, ScriptingObjectPtr managed)
{
    // The managed pointer is only trusted once the manager vouches for it: a subsystem destroyed
    // behind the managed object's back leaves a stale address there.
    void* native = self != nullptr
                       ? static_cast<RazezAraruz::Experimental::Subsystem*>(self)->m_NativePtr.m_Value
                       : nullptr;
    XRSubsystemManager* manager = XRSubsystemManager::GetIfExists();
    XRSubsystem* subsystem = nullptr;
    // The address is compared and never dereferenced, so a stale one just fails to match. It must
    // be the XRSubsystem address, not the plug-in face from GetSubsystemHandle, which can differ
    // in a kind with two bases.
    if (native != nullptr && manager != nullptr)
        for (XRSubsystem* instance : manager->GetInstances())
            if (instance == native)
                subsystem = instance;
    // Raising leaves the function, so the attach below runs on a live instance.
    if (subsystem == nullptr)
        scripting::RaiseArgumentNull("_durez_self");
    subsystem->AttachManagedObject(managed);
}

namespace
{
void SetHandleCall(RazezAraruz::Experimental::Subsystem* self, RazezAraruz::Experimental::Subsystem* managed)
{
    XRSubsystemSetHandle(self, managed);
}
} // namespace

void RegisterXRSubsystemInternalCalls()
{
    scripting::InternalCallRegisterFunction(RazezAraruz::Experimental::Subsystem::s_SetHandle.Signature(),
                                            &SetHandleCall);
}

int32_t XRSubsystem::BaseInitialize()
{
    XRSubsystemLifecycleProvider* provider = m_Descriptor != nullptr ? m_Descriptor->GetLifecycleProvider() : nullptr;
    if (provider == nullptr)
        return 1;
    return provider->Initialize(GetSubsystemHandle());
}

int32_t XRSubsystem::BaseStart()
{
    if (m_Running)
        return 0;
    XRSubsystemLifecycleProvider* provider = m_Descriptor != nullptr ? m_Descriptor->GetLifecycleProvider() : nullptr;
    if (provider == nullptr)
        return 1;
    const int32_t status = provider->Start(GetSubsystemHandle());
    // A status of 5, say, leaves the subsystem stopped, still sends the event below and is
    // returned to the caller.
    m_Running = status == 0;
    // GetIfExists keeps an event from creating a manager, for instance while the manager is being
    // torn down.
    if (XRSubsystemManager* manager = XRSubsystemManager::GetIfExists())
        manager->SendSubsystemEvent(*this, "xrSubsystemStart");
    return status;
}

void XRSubsystem::BaseStop()
{
    if (!m_Running)
        return;
    if (XRSubsystemLifecycleProvider* provider = m_Descriptor != nullptr ? m_Descriptor->GetLifecycleProvider() : nullptr)
        provider->Stop(GetSubsystemHandle());
    // Cleared after the provider's Stop, so IsRunning still answers true during that call.
    m_Running = false;
    if (XRSubsystemManager* manager = XRSubsystemManager::GetIfExists())
        manager->SendSubsystemEvent(*this, "xrSubsystemStop");
}

void XRSubsystem::BaseShutdown()
{
    // The virtual Stop is used rather than BaseStop, so that the kind also takes its callbacks out
    // of the frame lists.
    if (m_Running)
        Stop();
    if (XRSubsystemLifecycleProvider* provider = m_Descriptor != nullptr ? m_Descriptor->GetLifecycleProvider() : nullptr)
        provider->Shutdown(GetSubsystemHandle());
}

void XRSubsystem::DeliverManagedEvent(int32_t methodSlot, void* const* arguments, size_t count)
{
    const XRSubsystemManager* manager = XRSubsystemManager::GetIfExists();
    if (manager == nullptr || manager->GetManagedHooks().deliverEvent == nullptr)
        return;
    const XRManagedHooks& hooks = manager->GetManagedHooks();
    // The target is looked up at each event, so a replaced or released object takes effect at the
    // next one.
    ScriptingObjectPtr target = GetGCHandleTarget(m_ManagedWrapper);
    if (target == nullptr)
        return;
    hooks.deliverEvent(this, target, methodSlot, arguments, count);
}

int32_t XRSubsystem::StartWithFrameEntries(void (*earlyUpdate)(void*), void (*update)(void*), void* self)
{
    // Keeps a repeated Start from adding both callbacks twice, as BaseStart answers 0 when already
    // running.
    if (m_Running)
        return 0;
    const int32_t status = BaseStart();
    if (status != 0)
        return status;
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Register(hub.onEarlyUpdate, earlyUpdate, self);
    XRFrameCallbacks::Register(hub.onUpdate, update, self);
    return 0;
}

void XRSubsystem::RemoveFrameEntries(void (*earlyUpdate)(void*), void (*update)(void*), void* self)
{
    // The functions and self must be the ones given to StartWithFrameEntries, as they name the
    // entries to remove.
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Unregister(hub.onEarlyUpdate, earlyUpdate, self);
    XRFrameCallbacks::Unregister(hub.onUpdate, update, self);
}
