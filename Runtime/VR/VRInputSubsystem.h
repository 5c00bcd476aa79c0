#pragma once
// VRInputSubsystem: the VR device's input as devices of the XR input system. The plug-in reports
// input in two fixed record arrays every frame, 12 joystick records (named controllers with axes and
// buttons) and 20 node records (tracked poses); the subsystem makes one XR input device per physical
// device (the head-mounted display, each controller, each tracked node without a device), announces
// them to the XRInputRegistry and writes every frame's values into their states. It also carries
// haptics: the "XRR0" device command sets a rumble amplitude, and each frame the amplitude is
// streamed to the plug-in as a sample buffer.
//
// One instance for the process (Get). The input hub of the running device (VRInput) attaches it when
// it is made, feeds it node and joystick records every frame and detaches it when it is destroyed.
//
// Device ids: the registry slot index in the high half, the plug-in's local id in the low half. A
// device lives while either feed keeps updating it: the joystick update after a node update removes
// every device neither feed touched since the previous removal.
//
// Bad input: names are cut at 63 characters; absent axes are 255.0 or more and absent buttons 255;
// node kinds above 8 (and negative ones) write nothing; a plug-in's haptic channel count above
// kVRMaxHapticChannels and sample capacity above kVRMaxHapticSamples are refused (logged).
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"

struct VRDeviceBlock;
struct VRNodeState;

// The usage names in usage order (a usage's number is its place in the table).
inline constexpr int kCommonUsageCount = 104;
extern const char* const CommonUsageNames[kCommonUsageCount];

enum VRCommonUsage : int32_t
{
    kVRUsageNone = 0,
    kVRUsageIsTracked = 1,
    kVRUsageTrackingState = 2,
    kVRUsageDevicePosition = 3, // then rotation, velocity, angular velocity, accelerations (3..8)
    kVRUsageLeftEyePosition = 9,
    kVRUsageRightEyePosition = 15,
    kVRUsageCenterEyePosition = 21,
    kVRUsageCameraPosition = 27,
    kVRUsageBatteryLevel = 33,
    kVRUsageButtonId0 = 56,
    kVRUsageAxisId1 = 76,
};

// A joystick record as the plug-in writes it (200 bytes).
struct VRJoystickState
{
    char name[64]; // an empty name marks an unused record
    uint32_t localId;
    float axes[28];      // 255.0 or more: absent
    uint8_t buttons[20]; // 255 absent, 0 released, anything else pressed
};
static_assert(sizeof(VRJoystickState) == 200, "the plug-in's joystick record");

inline constexpr int32_t kVRJoystickRecordCount = 12;
inline constexpr int32_t kVRJoystickAxisCount = 28;
inline constexpr int32_t kVRJoystickButtonCount = 20;
inline constexpr float kVRAxisAbsent = 255.0f;
inline constexpr uint8_t kVRButtonAbsent = 255;

// Presets every record before a query: empty name, every axis and button absent (ids untouched).
void PresetJoystickRecords(VRJoystickState* records, int32_t count);

inline constexpr uint32_t kVRCommandRumble = 0x58525230;     // "XRR0": float amplitude of channel 0
inline constexpr uint32_t kVRCommandRecenter = 0x58524330;   // "XRC0"
inline constexpr uint32_t kVRMaxHapticChannels = 16;
inline constexpr uint32_t kVRMaxHapticSamples = 8192;

// One controller's buffered haptics.
struct VRHapticState
{
    struct Channel
    {
        float amplitude = 0.0f;
        uint32_t playState = 0; // 0 silent, 1 playing
    };
    uint8_t capabilities[24] = {}; // word 0 handle, word 1 channels, word 3 capacity, byte 20 buffered
    std::vector<Channel> channels;
    bool hasChannels = false;

    uint32_t Word(int index) const;
    bool Buffered() const { return capabilities[20] != 0; }
};
using VRHapticsMap = std::unordered_map<uint32_t, VRHapticState>;

// One announced device.
struct VRInputDevice
{
    explicit VRInputDevice(const XRInputDeviceDefinition& definition) : device(definition) {}
    uint32_t localId = 0;
    XRInputDevice device;
    bool updated = false;
    uint8_t reserved = 0;
    // Per group (device, left eye, right eye, centre eye): the features of position, rotation,
    // velocity, angular velocity, acceleration, angular acceleration; -1 when none carries the usage.
    int32_t groups[4][6] = {};
    int32_t trackingState = -1;
    int32_t isTracked = -1;
};

class VRInputSubsystem final : public IXRInputSubsystem
{
public:
    static VRInputSubsystem& Get();
    VRInputSubsystem() = default;
    VRInputSubsystem(const VRInputSubsystem&) = delete;
    VRInputSubsystem& operator=(const VRInputSubsystem&) = delete;
    ~VRInputSubsystem();

    // Registers with the registry, syncs the connected state and makes the head-mounted display.
    // Either pointer may be null (no plug-in entries, no haptics).
    void Attach(VRDeviceBlock* block, VRHapticsMap* haptics);
    // Destroys every device (withdrawn first while connected) and leaves the registry.
    void Detach();

    void UpdateFromJoysticks(const VRJoystickState* records, int32_t count);
    void UpdateFromNodes(const VRNodeState* records, int32_t count);

    int32_t AddHapticController(uint32_t localId);
    void SetHapticAmplitude(uint32_t localId, uint32_t channel, float value);
    void FlushHaptics();

    // IXRInputSubsystem: the update re-syncs the connected state with the registry's legacy flag.
    void Update() override;
    int32_t DeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size) override;
    XRInputDevice* GetDevice(uint64_t deviceId) override;
    XRInputDevice* GetDeviceByLocalId(uint32_t localDeviceId) override;

    bool IsConnected() const { return m_Connected; }
    int32_t GetSubsystemIndex() const { return m_SubsystemIndex; }
    bool IsNodeUpdatePending() const { return m_NodeUpdated; }
    const std::vector<std::unique_ptr<VRInputDevice>>& GetDevices() const { return m_Devices; }
    VRInputDevice* FindByLocalId(uint32_t localId);
    bool IsAttached() const { return m_SubsystemIndex >= 0; }
    const VRHapticsMap* GetHaptics() const { return m_Haptics; }

private:
    VRInputDevice& CreateDevice(XRInputDeviceDefinition& definition, uint32_t localId);
    void CreateHeadMountedDisplay();
    void RemoveDevice(size_t index);
    void WriteGroup(VRInputDevice& device, int group, const VRNodeState& node);
    void WriteJoystick(VRInputDevice& device, const VRJoystickState& record);

    bool m_Connected = true;
    int32_t m_SubsystemIndex = -1;
    bool m_NodeUpdated = false;
    std::vector<std::unique_ptr<VRInputDevice>> m_Devices;
    VRHapticsMap* m_Haptics = nullptr;
    VRDeviceBlock* m_Block = nullptr;
};
