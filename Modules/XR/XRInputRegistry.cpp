/*
 * Passes XR devices from the subsystems that produce them to the listeners that consume them, and
 * drives both sides from two points of the frame. Each pass updates the subsystems first and the
 * listeners second, so a listener sees the devices and states produced in that same pass.
 * Connections and withdrawals go the same way: a subsystem calls in, the connected-id list filters
 * out repeats, and the listeners are told. Lookups and commands travel back by splitting the
 * 64-bit id into a slot index and a local id.
 */
#include "Modules/XR/XRInputRegistry.h"

#include <algorithm>
#include <new>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRInputDevice.h"

IXRInputSubsystemListener::IXRInputSubsystemListener()
{
    // Only the pointer is stored and no virtual method runs, which matters because the derived
    // part is not built yet.
    XRInputRegistry::Get().AddListener(this);
}

IXRInputSubsystemListener::~IXRInputSubsystemListener()
{
    XRInputRegistry::Get().RemoveListener(this);
}

XRInputRegistry& XRInputRegistry::Get()
{
    // Static storage, never destroyed: listeners leave it from their own static destructors.
    alignas(16) static unsigned char storage[sizeof(XRInputRegistry)];
    static XRInputRegistry* registry = new (storage) XRInputRegistry();
    return *registry;
}

XRInputRegistry::XRInputRegistry()
{
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Register(hub.onUpdate, &XRInputRegistry::UpdatePass0, this);
    XRFrameCallbacks::Register(hub.onBeforeRender, &XRInputRegistry::UpdatePass1, this);
}

void XRInputRegistry::UpdatePass0(void* registry)
{
    static_cast<XRInputRegistry*>(registry)->Update(0);
}

void XRInputRegistry::UpdatePass1(void* registry)
{
    static_cast<XRInputRegistry*>(registry)->Update(1);
}

int32_t XRInputRegistry::RegisterSubsystem(IXRInputSubsystem* subsystem)
{
    if (subsystem == nullptr)
        return -1;
    // The first free slot is taken before the vector grows: with slots {A, null, C} a new
    // subsystem gets index 1, and the next one gets 3.
    auto slot = std::find(m_Subsystems.begin(), m_Subsystems.end(), nullptr);
    if (slot != m_Subsystems.end())
    {
        *slot = subsystem;
        return static_cast<int32_t>(slot - m_Subsystems.begin());
    }
    m_Subsystems.push_back(subsystem);
    return static_cast<int32_t>(m_Subsystems.size() - 1);
}

void XRInputRegistry::UnregisterSubsystem(int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_Subsystems.size())
        m_Subsystems[static_cast<size_t>(index)] = nullptr;
}

void XRInputRegistry::DeviceConnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    if (std::find(m_ConnectedIds.begin(), m_ConnectedIds.end(), id) != m_ConnectedIds.end())
        return;
    // The id is recorded before the listeners run, so a repeated announcement from inside a
    // listener stops at the check above.
    m_ConnectedIds.push_back(id);
    // A listener may join or leave from inside a call: walk a copy.
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceConnected(device);
}

void XRInputRegistry::DeviceDisconnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    if (std::find(m_ConnectedIds.begin(), m_ConnectedIds.end(), id) == m_ConnectedIds.end())
        return;
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceDisconnected(device);
    // Searched again because a listener may have changed the list during the calls, which would
    // leave an iterator from the first search stale.
    auto found = std::find(m_ConnectedIds.begin(), m_ConnectedIds.end(), id);
    if (found != m_ConnectedIds.end())
        m_ConnectedIds.erase(found);
}

XRInputDevice* XRInputRegistry::GetDevice(uint64_t deviceId) const
{
    // An id of 0x0000000200000005 gives slot 2 here, and the cast below keeps the low half, local
    // id 5.
    const uint64_t index = deviceId >> 32;
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return nullptr;
    return m_Subsystems[index]->GetDeviceByLocalId(static_cast<uint32_t>(deviceId));
}

int32_t XRInputRegistry::DeviceCommand(uint32_t command, uint64_t deviceId, void* data, uint32_t size) const
{
    const uint64_t index = deviceId >> 32;
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return 0;
    return m_Subsystems[index]->DeviceCommand(command, static_cast<uint32_t>(deviceId), data, size);
}

void XRInputRegistry::Update(int32_t pass)
{
    if (m_Subsystems.empty())
        return;
    // A subsystem's update may register or remove subsystems: index, never iterate the vector.
    for (size_t i = 0; i < m_Subsystems.size(); ++i)
        if (IXRInputSubsystem* subsystem = m_Subsystems[i])
            subsystem->Update();
    // Listeners that join during this pass wait for the next one, since they are not in the copy;
    // those that leave before their turn are skipped by the check against the live list.
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
            listener->OnUpdate(pass);
}

void XRInputRegistry::AddListener(IXRInputSubsystemListener* listener)
{
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void XRInputRegistry::RemoveListener(IXRInputSubsystemListener* listener)
{
    auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (found != m_Listeners.end())
        m_Listeners.erase(found);
}

void XRInputRegistry::ResetForTests()
{
    // Swapping with an empty vector also releases its memory; the two frame callbacks stay
    // registered.
    std::vector<IXRInputSubsystem*>().swap(m_Subsystems);
    std::vector<uint64_t>().swap(m_ConnectedIds);
    std::vector<IXRInputSubsystemListener*>().swap(m_Listeners);
    m_LegacyDevicesEnabled = true;
}
