#pragma once
// XRInputToISX: the bridge that makes every XR input device an input-system device. On connection
// it registers a device whose description carries the whole definition as JSON ("interface"
// "XRInput", the device's name, manufacturer and serial, and "capabilities": "deviceName",
// "manufacturer", "serialNumber", "deviceRole", "deviceId" and "inputFeatures" with each feature's
// "name", "usageHints" ({"content", "id"}), "featureType" and "customSize", 4294967295 when not
// custom); at each registry pass it sends the device's packed state as a 'XRS0' state event, only
// when the bytes changed since the last send (an empty state is never sent). Disconnection removes
// the input-system device. Devices with the same 64-bit id and serial number are mirrored once.
//
// A state too large for an event's 16-bit size field is never sent (one error per device).
//
// Threads: main thread only (registry passes and listener callbacks).

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/XR/XRInputRegistry.h"

class XRInputDevice;
class XRInputDeviceDefinition;

inline constexpr uint32_t kXRInputStateFormat = 0x58525330u; // 'XRS0'

// The input-system device of one XR device.
class XRToISXDevice : public InputDeviceCallbacks
{
public:
    explicit XRToISXDevice(XRInputDevice& device);
    ~XRToISXDevice() override;
    XRToISXDevice(const XRToISXDevice&) = delete;
    XRToISXDevice& operator=(const XRToISXDevice&) = delete;

    // The registry's device command for the backing device: 1 when handled, -1 otherwise.
    int64_t DeviceCommand(int32_t code, void* buffer, int32_t bufferSize) override;

    void SendStateIfChanged();

    int32_t GetInputDeviceId() const { return m_InputDeviceId; }
    uint64_t GetXRDeviceId() const { return m_XRDeviceId; }
    const std::string& GetSerialNumber() const { return m_SerialNumber; }
    const std::vector<uint8_t>& GetStateEvent() const { return m_StateEvent; }

private:
    int32_t m_InputDeviceId = 0;
    uint64_t m_XRDeviceId = 0;
    XRInputDevice* m_Device = nullptr;
    std::vector<uint8_t> m_StateEvent;
    bool m_Sent = false;
    bool m_ReportedTooLarge = false;
    std::string m_SerialNumber;
};

// The device's description JSON (the input system's description with its capabilities).
std::string WriteXRInputDeviceDescription(const XRInputDeviceDefinition& definition);
// The capabilities JSON alone.
std::string WriteXRInputCapabilities(const XRInputDeviceDefinition& definition);

class XRInputToISX : public IXRInputSubsystemListener
{
public:
    // Joins the registry and mirrors every device it already resolves.
    XRInputToISX();
    ~XRInputToISX() override;

    // The process's bridge, made on first use.
    static XRInputToISX& Get();

    void OnDeviceConnected(XRInputDevice& device) override;
    void OnDeviceDisconnected(XRInputDevice& device) override;
    void OnUpdate(int32_t pass) override;

    const std::vector<XRToISXDevice*>& GetDevices() const { return m_Devices; }

private:
    std::vector<XRToISXDevice*> m_Devices;
};
