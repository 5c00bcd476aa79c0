#pragma once
// XRInputManager: XR controllers as the classic input manager's joysticks. A connecting device is
// mapped by usage: "ButtonId0" to "ButtonId19" (binary) onto buttons 0 to 19, "AxisId1" to
// "AxisId28" (axis 1D or 2D) onto axes 0 to 27 (a 2D axis also fills the next axis, within 27),
// and for a left-hand (role 2) or right-hand (role 3) device the 22 entries of its hand table
// (sticks, triggers, grips, fingers, buttons and touches) when the feature has the entry's type.
// A device with at least one mapping is registered by name as a joystick and marked connected.
//
// At the registry's pass 0, with at least one mapped device, each device's values are written to
// its joystick N (its joystick number + 1) and the buttons are combined across devices (pressed
// while any device presses): a change of combined button i since the last pass sets or releases
// button i of joystick 0 (any joystick) once. Pass 1 changes nothing. Unreadable features are
// skipped; without an input manager the values are read and nothing is written.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "Modules/XR/XRInputRegistry.h"

class InputManager;
class XRInputDevice;

struct XRJoystickMapping
{
    int32_t featureIndex = -1;
    int32_t featureType = 0; // 1 binary, 3 axis 1D, 4 axis 2D
    int32_t first = -1;      // button or axis index
    int32_t second = -1;     // the y axis of an axis 2D value, or -1
};

class XRInputManager : public IXRInputSubsystemListener
{
public:
    static constexpr int32_t kButtonCount = 20;
    static constexpr int32_t kAxisCount = 28;

    XRInputManager();
    ~XRInputManager() override;

    static XRInputManager& Get();

    void OnDeviceConnected(XRInputDevice& device) override;
    void OnDeviceDisconnected(XRInputDevice& device) override;
    void OnUpdate(int32_t pass) override;

    // Pass 0's work against an input manager (null: read only).
    void WriteJoysticks(InputManager* input);

    struct DeviceRecord
    {
        uint64_t deviceId = 0;
        XRInputDevice* device = nullptr;
        std::vector<XRJoystickMapping> mappings;
    };
    const std::vector<DeviceRecord>& GetRecords() const { return m_Records; }
    // The mappings a device would get, in the order they are found.
    static std::vector<XRJoystickMapping> BuildMappings(const XRInputDevice& device);

private:
    std::vector<DeviceRecord> m_Records;
    uint8_t m_Buttons[2][kButtonCount];
    int32_t m_Current = 0;
};
