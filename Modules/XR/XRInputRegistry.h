#pragma once
// XRInputRegistry: the process-wide meeting point of XR input producers (subsystems, each given a
// slot whose index is the high half of its devices' ids) and consumers (listeners). Made on first
// use; making it registers its two update passes with the XR frame callbacks: pass 0 in onUpdate
// ("EarlyUpdate/XRUpdate") and pass 1 in onBeforeRender (the start of PostLateUpdate). Each pass,
// once any subsystem slot exists (empty or not), updates every subsystem in slot order and then
// every listener in listener order with the pass number.
//
// A removed subsystem's slot is set to null and reused by the next registration, never compacted.
// A device announced twice is passed on once; a withdrawal runs the listeners before the id leaves
// the connected list (whose order is kept); unknown ids are ignored. A listener joins the registry
// when constructed and leaves it when destroyed; one made after devices connected walks
// GetConnectedDeviceIds to catch up.
//
// The registry does not own the subsystems or listeners it points to. Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class XRInputDevice;

// A producer of devices, in its slot order.
class IXRInputSubsystem
{
public:
    virtual void Update() = 0;
    // Non-zero when handled.
    virtual int32_t DeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size) = 0;
    virtual XRInputDevice* GetDevice(uint64_t deviceId) = 0;
    virtual XRInputDevice* GetDeviceByLocalId(uint32_t localDeviceId) = 0;

protected:
    ~IXRInputSubsystem() = default;
};

// A consumer of devices: joins the registry when constructed, leaves it when destroyed.
class IXRInputSubsystemListener
{
public:
    IXRInputSubsystemListener();
    virtual ~IXRInputSubsystemListener();
    IXRInputSubsystemListener(const IXRInputSubsystemListener&) = delete;
    IXRInputSubsystemListener& operator=(const IXRInputSubsystemListener&) = delete;

    virtual void OnDeviceConnected(XRInputDevice& device) = 0;
    virtual void OnDeviceDisconnected(XRInputDevice& device) = 0;
    virtual void OnUpdate(int32_t pass) = 0;
};

class XRInputRegistry
{
public:
    static XRInputRegistry& Get();

    // The slot's index, or -1 for null.
    int32_t RegisterSubsystem(IXRInputSubsystem* subsystem);
    void UnregisterSubsystem(int32_t index);
    size_t GetSubsystemSlotCount() const { return m_Subsystems.size(); }

    void DeviceConnected(XRInputDevice& device);
    void DeviceDisconnected(XRInputDevice& device);
    const std::vector<uint64_t>& GetConnectedDeviceIds() const { return m_ConnectedIds; }

    // The producing subsystem's device by local id; null when its slot is missing or empty.
    XRInputDevice* GetDevice(uint64_t deviceId) const;
    // The producer's answer; 0 when there is none.
    int32_t DeviceCommand(uint32_t command, uint64_t deviceId, void* data, uint32_t size) const;

    void Update(int32_t pass);

    void AddListener(IXRInputSubsystemListener* listener);
    void RemoveListener(IXRInputSubsystemListener* listener);
    const std::vector<IXRInputSubsystemListener*>& GetListeners() const { return m_Listeners; }

    bool GetLegacyDevicesEnabled() const { return m_LegacyDevicesEnabled; }
    void SetLegacyDevicesEnabled(bool value) { m_LegacyDevicesEnabled = value; }

    // The id of a producer's device: the slot index in the high half, the local id in the low.
    static uint64_t MakeDeviceId(uint32_t subsystemIndex, uint32_t localDeviceId)
    {
        return (static_cast<uint64_t>(subsystemIndex) << 32) | localDeviceId;
    }

    // Empties the registry (tests): slots, connected ids, listeners, the legacy flag.
    void ResetForTests();

private:
    XRInputRegistry();
    static void UpdatePass0(void* registry);
    static void UpdatePass1(void* registry);

    std::vector<IXRInputSubsystem*> m_Subsystems;
    std::vector<uint64_t> m_ConnectedIds;
    std::vector<IXRInputSubsystemListener*> m_Listeners;
    bool m_LegacyDevicesEnabled = true;
};
