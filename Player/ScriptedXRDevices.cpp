// The input script's XR devices (ScriptedXRDevices.h).

#include "Player/ScriptedXRDevices.h"

#include <map>
#include <memory>

#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"

namespace playerscript
{
namespace
{
// The enumerators follow the order in which Connect adds the features: Trigger is added fourth, so
// kTrigger is 3. The state setters are called with these numbers, so the two lists must change
// together.
enum Feature : uint32_t
{
    kIsTracked,
    kPosition,
    kRotation,
    kTrigger,
    kPrimaryButton,
};

// Owns the scripted devices, keyed by the script's device number. That number also serves as the
// local id.
class ScriptedXRSubsystem : public IXRInputSubsystem
{
public:
    // Nothing to poll, because ApplyScriptedXR writes straight into the device's state.
    void Update() override {}
    int32_t DeviceCommand(uint32_t, uint32_t, void*, uint32_t) override { return 0; }
    XRInputDevice* GetDevice(uint64_t deviceId) override
    {
        // The map's key is the local number, not the id that MakeDeviceId built, so finding a
        // device by full id takes a scan.
        for (auto& entry : m_Devices)
            if (entry.second->GetDeviceId() == deviceId)
                return entry.second.get();
        return nullptr;
    }
    XRInputDevice* GetDeviceByLocalId(uint32_t localId) override
    {
        auto found = m_Devices.find(static_cast<int32_t>(localId));
        return found != m_Devices.end() ? found->second.get() : nullptr;
    }

    std::string Connect(int32_t index, int32_t role)
    {
        // A second connect is refused because overwriting the entry would destroy a device without
        // DeviceDisconnected being called for it.
        if (m_Devices.count(index) != 0)
            return "XR device " + std::to_string(index) + " is connected already";
        XRInputDeviceDefinition definition;
        const std::string name = "Scripted XR " + std::to_string(index);
        const std::string serial = "XR-" + std::to_string(index);
        definition.SetName(name.c_str());
        definition.SetManufacturer("Durez Samples");
        definition.SetSerialNumber(serial.c_str());
        definition.SetRole(static_cast<uint32_t>(role));
        // The id is built from the subsystem's slot, so Register must have run first; Subsystem()
        // sees to that.
        definition.deviceId = XRInputRegistry::MakeDeviceId(static_cast<uint32_t>(m_Slot), static_cast<uint32_t>(index));
        definition.AddFeatureWithUsage("IsTracked", kXRInputFeatureBinary, "IsTracked");
        definition.AddFeatureWithUsage("DevicePosition", kXRInputFeatureAxis3D, "DevicePosition");
        definition.AddFeatureWithUsage("DeviceRotation", kXRInputFeatureRotation, "DeviceRotation");
        definition.AddFeatureWithUsage("Trigger", kXRInputFeatureAxis1D, "Trigger");
        definition.AddFeatureWithUsage("PrimaryButton", kXRInputFeatureBinary, "PrimaryButton");
        auto device = std::make_unique<XRInputDevice>(definition);
        // Tracking and rotation are set before the device is announced, so DeviceConnected already
        // receives it with them in place.
        const uint8_t tracked = 1;
        const Quaternionf identity;
        device->GetState().SetBinaryValue(kIsTracked, &tracked);
        device->GetState().SetRotationValue(kRotation, &identity);
        // Taken before the move, which leaves the unique_ptr null. The object itself stays where
        // it is on the heap, so the reference remains good.
        XRInputDevice& connected = *device;
        // Stored before the announcement, so a lookup made during DeviceConnected can find the
        // device.
        m_Devices[index] = std::move(device);
        XRInputRegistry::Get().DeviceConnected(connected);
        return "";
    }

    std::string Disconnect(int32_t index)
    {
        auto found = m_Devices.find(index);
        if (found == m_Devices.end())
            return "XR device " + std::to_string(index) + " is not connected";
        // The order matters: erase destroys the device, and the registry must be handed a live
        // one.
        XRInputRegistry::Get().DeviceDisconnected(*found->second);
        m_Devices.erase(found);
        return "";
    }

    XRInputDevice* Find(int32_t index)
    {
        auto found = m_Devices.find(index);
        return found != m_Devices.end() ? found->second.get() : nullptr;
    }

    void Register()
    {
        // A negative slot means not yet registered, which makes repeated calls harmless.
        if (m_Slot < 0)
            m_Slot = XRInputRegistry::Get().RegisterSubsystem(this);
    }

private:
    int32_t m_Slot = -1;
    std::map<int32_t, std::unique_ptr<XRInputDevice>> m_Devices;
};

ScriptedXRSubsystem& Subsystem()
{
    // Not deleted here, so the pointer given to the registry outlives static destruction.
    static ScriptedXRSubsystem* subsystem = new ScriptedXRSubsystem();
    subsystem->Register();
    return *subsystem;
}
} // namespace

std::string ApplyScriptedXR(const ScriptAction& action)
{
    ScriptedXRSubsystem& subsystem = Subsystem();
    // Connect and disconnect come before the lookup since they check for the device themselves;
    // connect needs it to be absent.
    if (action.verb == "connect")
        return subsystem.Connect(action.index, static_cast<int32_t>(action.numbers[0]));
    if (action.verb == "disconnect")
        return subsystem.Disconnect(action.index);
    XRInputDevice* device = subsystem.Find(action.index);
    if (device == nullptr)
        return "XR device " + std::to_string(action.index) + " is not connected";
    XRInputDeviceState& state = device->GetState();
    if (action.verb == "trigger")
    {
        const float value = static_cast<float>(action.numbers[0]);
        state.SetAxis1DValue(kTrigger, &value);
    }
    else if (action.verb == "button")
    {
        // Nonzero counts as pressed, so 0.5 gives 1.
        const uint8_t value = action.numbers[0] != 0.0 ? 1 : 0;
        state.SetBinaryValue(kPrimaryButton, &value);
    }
    else
    {
        // A verb that reaches this branch is taken as a position. The parser refuses unknown ones
        // such as "xr 1 wave" beforehand.
        const Vector3f where(static_cast<float>(action.numbers[0]), static_cast<float>(action.numbers[1]),
                             static_cast<float>(action.numbers[2]));
        state.SetAxis3DValue(kPosition, &where);
    }
    return "";
}
} // namespace playerscript
