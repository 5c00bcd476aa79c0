/*
 * Turns a plug-in's device reports into XRInputDevice objects that the registry and its listeners
 * can use. Reports may arrive on any thread and are just queued; Update, called by the registry,
 * drains them, creates or deletes the devices, announces each change, and then has the provider
 * refresh the states. m_Pending carries filled nodes to Update and m_FreeNodes brings them back
 * for reuse. Initialize must succeed before the first drain, because the slot it obtains forms the
 * high half of the device ids, and Shutdown withdraws the devices before giving that slot up.
 */
#include "Modules/XR/XRInputSubsystem.h"

#include <cstdint>

#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
// A report node's payload: the local id in word 0, the kind in word 1.
enum class ReportKind : uintptr_t
{
    kConnect = 0,
    kDisconnect = 1,
};
} // namespace

// ---- Descriptor ----

XRSubsystem* XRInputSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRInputSubsystem, kMemVR)();
}

XRJsonObject* XRInputSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRInputJsonObject, kMemVR)(text, length);
}

void XRInputSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRInputSubsystemGuid);
}

void RegisterXRInputSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRInputSubsystemDescriptor, kMemVR)());
}

// ---- Default provider ----

DefaultXRInputProvider& DefaultXRInputProvider::Get()
{
    // Function-local static: thread-safe first use, destroyed at exit.
    static DefaultXRInputProvider provider;
    return provider;
}

// ---- Subsystem ----

XRInputSubsystem::XRInputSubsystem() : m_Provider(&DefaultXRInputProvider::Get())
{
    m_Pending = AtomicQueueCreate(kMemVR);
    m_FreeNodes = AtomicQueueCreate(kMemVR);
}

XRInputSubsystem::~XRInputSubsystem()
{
    // Devices still here were never withdrawn (no Shutdown): listeners hear of it before they go.
    WithdrawAllDevices();
    if (m_RegistryIndex >= 0)
    {
        XRInputRegistry::Get().UnregisterSubsystem(m_RegistryIndex);
        m_RegistryIndex = -1;
    }
    for (AtomicQueue* queue : {m_Pending, m_FreeNodes})
    {
        if (queue == nullptr)
            continue;
        while (AtomicNode* node = AtomicQueueDequeue(queue))
            FREE_WITH_LABEL(kMemVR, node);
        AtomicQueueDestroy(queue, kMemVR);
    }
}

bool XRInputSubsystem::DisablesLegacyInput() const
{
    const auto* descriptor = static_cast<const XRInputSubsystemDescriptor*>(m_Descriptor);
    return descriptor != nullptr && descriptor->GetDisablesLegacyInput();
}

int32_t XRInputSubsystem::Initialize()
{
    const int32_t status = BaseInitialize();
    // A failed Initialize leaves the subsystem out of the registry, so it gets no updates from
    // there; a repeated one keeps the slot it has.
    if (status == 0 && m_RegistryIndex < 0)
        m_RegistryIndex = XRInputRegistry::Get().RegisterSubsystem(static_cast<IXRInputSubsystem*>(this));
    return status;
}

int32_t XRInputSubsystem::Start()
{
    if (m_Running)
        return 0;
    if (BaseStart() != 0)
        return 1;
    if (DisablesLegacyInput())
        XRInputRegistry::Get().SetLegacyDevicesEnabled(false);
    return 0;
}

void XRInputSubsystem::Stop()
{
    if (!m_Running)
        return;
    if (DisablesLegacyInput())
        XRInputRegistry::Get().SetLegacyDevicesEnabled(true);
    BaseStop();
}

void XRInputSubsystem::Shutdown()
{
    // The withdrawal comes before the slot is released, because the next registration may take the
    // same slot and so produce the same ids. An id left in the connected list would make the
    // registry ignore that new device.
    WithdrawAllDevices();
    if (m_RegistryIndex >= 0)
    {
        XRInputRegistry::Get().UnregisterSubsystem(m_RegistryIndex);
        m_RegistryIndex = -1;
    }
    BaseShutdown();
}

void XRInputSubsystem::SetProvider(IDurezXRInputProvider* provider)
{
    // m_Provider is never null, and the calls through it rely on that.
    m_Provider = provider != nullptr ? provider : &DefaultXRInputProvider::Get();
}

void XRInputSubsystem::QueueReport(uint32_t localDeviceId, bool disconnect)
{
    if (m_Pending == nullptr || m_FreeNodes == nullptr)
        return;
    // Spent nodes are reused first; if none is free and the allocation fails, the report is lost.
    AtomicNode* node = AtomicQueueDequeue(m_FreeNodes);
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemVR, sizeof(AtomicNode)));
        if (node == nullptr)
            return;
    }
    node->SetData(0, reinterpret_cast<void*>(static_cast<uintptr_t>(localDeviceId)));
    node->SetData(1, reinterpret_cast<void*>(
                         static_cast<uintptr_t>(disconnect ? ReportKind::kDisconnect : ReportKind::kConnect)));
    // The node is queued last, once both words are set, because the draining thread may take it at
    // once.
    AtomicQueueEnqueue(m_Pending, node);
}

void XRInputSubsystem::DeviceConnected(uint32_t localDeviceId)
{
    QueueReport(localDeviceId, false);
}

void XRInputSubsystem::DeviceDisconnected(uint32_t localDeviceId)
{
    QueueReport(localDeviceId, true);
}

// Returns 1 and leaves the output untouched when there is no VR device; otherwise returns 0,
// writing 0 for an inactive device. A null pointer merely tests for the device.
int32_t XRInputSubsystem::QueryDeviceProperty(int32_t* out)
{
    IVRDevice* device = GetVRDevice();
    if (device == nullptr)
        return 1;
    if (out != nullptr)
        *out = device->IsActive() ? device->GetDeviceInt216() : 0;
    return 0;
}

void XRInputSubsystem::Update()
{
    if (m_Pending != nullptr)
    {
        while (AtomicNode* node = AtomicQueueDequeue(m_Pending))
        {
            const auto localId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->Data(0)));
            const auto kind = static_cast<ReportKind>(reinterpret_cast<uintptr_t>(node->Data(1)));
            if (kind == ReportKind::kConnect)
                Connect(localId);
            else if (kind == ReportKind::kDisconnect)
                Disconnect(localId);
            // Both words were read above, since a reporting thread may refill the node as soon as
            // it is back in this queue.
            AtomicQueueEnqueue(m_FreeNodes, node);
        }
    }
    // Runs after the drain, so a device connected in this pass has its state requested before the
    // listeners' OnUpdate.
    for (XRInputDevice* device : m_Devices)
        m_Provider->UpdateDeviceState(static_cast<uint32_t>(device->GetDeviceId()), &device->GetState());
}

void XRInputSubsystem::Connect(uint32_t localDeviceId)
{
    if (GetDeviceByLocalId(localDeviceId) != nullptr)
        return;
    XRInputDeviceDefinition definition;
    definition.deviceId = XRInputRegistry::MakeDeviceId(static_cast<uint32_t>(m_RegistryIndex), localDeviceId);
    m_Provider->FillDeviceDefinition(localDeviceId, &definition);
    XRInputDevice* device = NEW_WITH_LABEL(XRInputDevice, kMemVR)(definition);
    // Added to m_Devices before the announcement, so a listener that looks the id up through the
    // registry finds the device.
    m_Devices.push_back(device);
    XRInputRegistry::Get().DeviceConnected(*device);
}

void XRInputSubsystem::Disconnect(uint32_t localDeviceId)
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        XRInputDevice* device = m_Devices[i];
        if (static_cast<uint32_t>(device->GetDeviceId()) != localDeviceId)
            continue;
        XRInputRegistry::Get().DeviceDisconnected(*device);
        DeleteWithLabel(device, kMemVR);
        m_Devices.erase(m_Devices.begin() + i);
        return;
    }
}

void XRInputSubsystem::WithdrawAllDevices()
{
    dynamic_array<XRInputDevice*> devices(kMemVR);
    // Emptying m_Devices first means a lookup during the loop cannot return a device that is
    // already deleted, and a second call, such as the destructor's after Shutdown, has nothing to
    // do.
    devices.swap(m_Devices);
    for (XRInputDevice* device : devices)
    {
        XRInputRegistry::Get().DeviceDisconnected(*device);
        DeleteWithLabel(device, kMemVR);
    }
}

int32_t XRInputSubsystem::DeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size)
{
    return m_Provider->HandleDeviceCommand(command, localDeviceId, data, size);
}

XRInputDevice* XRInputSubsystem::GetDeviceByLocalId(uint32_t localDeviceId)
{
    for (XRInputDevice* device : m_Devices)
        if (static_cast<uint32_t>(device->GetDeviceId()) == localDeviceId)
            return device;
    return nullptr;
}

XRInputDevice* XRInputSubsystem::GetDevice(uint64_t deviceId)
{
    // The sign check is needed because -1 casts to 4294967295, which an id with that high half
    // would match.
    if (m_RegistryIndex < 0 || static_cast<uint32_t>(deviceId >> 32) != static_cast<uint32_t>(m_RegistryIndex))
        return nullptr;
    return GetDeviceByLocalId(static_cast<uint32_t>(deviceId));
}
