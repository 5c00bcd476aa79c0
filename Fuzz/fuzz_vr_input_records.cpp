// The VR device's input records from arbitrary bytes: each frame the plug-in's node query hands the
// hub 20 node records and its joystick query 12 joystick records straight from the input (names
// without a terminator, any node kind and id, axes of any value, NaN included, any button byte),
// and the hub feeds them through VRInputSubsystem with the XR input manager, the XR tracking and
// the input-system bridge listening. Commands (rumble, recentre) and the registry's legacy flag
// are driven from the bytes too. Nothing may crash or leak; the subsystem's device ids stay unique,
// the registry announces exactly the subsystem's devices while connected and none otherwise, and
// every haptic state stays within its channel bound.
//
// Layout: FLAGS(u8) HMD-ID(u32) CHANNELS(u8) CAPACITY(u32), then frames (at most 8) of
// OP(u8) DEVICE(u32) VALUE(f32), 12 joystick records (200 bytes each) and 20 node records (156 bytes
// each); a frame cut short keeps the preset values past the bytes given.
// FLAGS: bit 0 the plug-in describes its devices itself; bit 1 haptic entries; bit 2 node query;
// bit 3 joystick query. OP: bit 0 flips the legacy flag; bit 1 sends "XRR0" with VALUE to DEVICE;
// bit 2 sends "XRC0" to DEVICE; bit 3 sends "XRR0" with a wrong size.
//
// Seeds are made by our own writer: with VR_INPUT_RECORDS_SEED_DIR set, the target writes them into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_vr_input_records).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/XR/XRInputManager.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRInputToISX.h"
#include "Modules/XR/XRInputTracking.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/VR/VRDeviceRecords.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRInputSubsystem.h"

namespace
{
constexpr size_t kJoystickBytes = sizeof(VRJoystickState) * kVRJoystickRecordCount;
constexpr size_t kNodeBytes = sizeof(VRNodeState) * kVRNodeRecordCount;
constexpr size_t kFrameHeader = 9;
constexpr int kMaxFrames = 8;

struct FrameBytes
{
    const uint8_t* joysticks = nullptr;
    size_t joystickSize = 0;
    const uint8_t* nodes = nullptr;
    size_t nodeSize = 0;
    uint32_t channels = 0;
    uint32_t capacity = 0;
};
FrameBytes g_Frame;

void QueryNodes(void* records, int32_t count)
{
    const size_t room = static_cast<size_t>(count) * sizeof(VRNodeState);
    std::memcpy(records, g_Frame.nodes, std::min(room, g_Frame.nodeSize));
}

void QueryJoysticks(void* records, int32_t count)
{
    const size_t room = static_cast<size_t>(count) * sizeof(VRJoystickState);
    std::memcpy(records, g_Frame.joysticks, std::min(room, g_Frame.joystickSize));
}

void Describe(int32_t, void* out)
{
    auto* definition = static_cast<IDurezXRInputDeviceDefinition*>(out);
    definition->AddCustomFeature("blob", 3);
    definition->AddFeature("pair", kXRInputFeatureAxis2D);
    definition->AddFeatureWithUsage("where", kXRInputFeatureAxis3D, "DevicePosition");
    definition->AddFeature("flag", kXRInputFeatureBinary);
    definition->AddFeatureWithUsage("turn", kXRInputFeatureRotation, "DeviceRotation");
    definition->AddFeatureWithUsage("state", kXRInputFeatureDiscreteState, "TrackingState");
    definition->AddFeature("one", kXRInputFeatureAxis1D);
}

int32_t HapticCapabilities(uint32_t localId, void* record)
{
    const uint32_t words[4] = {localId ^ 0x5Au, g_Frame.channels, 0, g_Frame.capacity};
    std::memcpy(record, words, sizeof(words));
    static_cast<uint8_t*>(record)[20] = static_cast<uint8_t>(localId & 1u ? 1 : 0);
    return 1;
}

void HapticBufferState(uint32_t, uint32_t, uint32_t* freeSamples, uint32_t* queued)
{
    *freeSamples = g_Frame.capacity;
    *queued = g_Frame.capacity / 3;
}

int32_t HapticSend(uint32_t, uint32_t, const uint8_t* samples, uint32_t count)
{
    // Every sample is the channel's amplitude: within [0, 1].
    for (uint32_t i = 0; i < count; ++i)
    {
        float value = 0.0f;
        std::memcpy(&value, samples + i * sizeof(float), sizeof value);
        FuzzRequire(value >= 0.0f && value <= 1.0f);
    }
    return 1;
}

void OnEvent(int32_t, intptr_t) {}

uint32_t ReadU32(const uint8_t* data, size_t size, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < size)
            value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return value;
}

void CheckSubsystem(const VRInputSubsystem& subsystem, const VRHapticsMap& haptics)
{
    std::set<uint32_t> ids;
    for (const auto& device : subsystem.GetDevices())
    {
        FuzzRequire(ids.insert(device->localId).second);
        FuzzRequire(device->device.GetDefinition().deviceName.size() < kXRInputMaxStringBytes);
        FuzzRequire(device->device.GetDeviceId() ==
                    XRInputRegistry::MakeDeviceId(static_cast<uint32_t>(subsystem.GetSubsystemIndex()), device->localId));
    }
    const XRInputRegistry& registry = XRInputRegistry::Get();
    const std::vector<uint64_t>& connected = registry.GetConnectedDeviceIds();
    if (subsystem.IsConnected())
    {
        FuzzRequire(connected.size() == subsystem.GetDevices().size());
        for (const auto& device : subsystem.GetDevices())
            FuzzRequire(registry.GetDevice(device->device.GetDeviceId()) == &device->device);
    }
    else
        FuzzRequire(connected.empty());
    for (const auto& [id, state] : haptics)
    {
        FuzzRequire(state.channels.size() <= kVRMaxHapticChannels);
        for (const VRHapticState::Channel& channel : state.channels)
            FuzzRequire(channel.amplitude >= 0.0f && channel.amplitude <= 1.0f);
    }
}

void Run(const uint8_t* data, size_t size)
{
    const uint8_t flags = size > 0 ? data[0] : 0;
    VRDeviceBlock block{};
    block.headMountedDisplayId = static_cast<int32_t>(ReadU32(data, size, 1));
    g_Frame = FrameBytes{};
    g_Frame.channels = size > 5 ? data[5] % 24 : 0;
    g_Frame.capacity = ReadU32(data, size, 6) % 12000;
    block.onEvent = &OnEvent;
    if (flags & 1)
        block.describeDevice = &Describe;
    if (flags & 2)
    {
        block.hapticCapabilities = &HapticCapabilities;
        block.hapticBufferState = &HapticBufferState;
        block.hapticSend = &HapticSend;
    }
    if (flags & 4)
        block.queryNodes = &QueryNodes;
    if (flags & 8)
        block.queryJoysticks = &QueryJoysticks;

    XRInputRegistry& registry = XRInputRegistry::Get();
    InputModuleReset();
    {
        XRInputManager manager;
        XRInputTracking tracking;
        XRInputToISX bridge;
        VRInput hub(&block);
        VRInputSubsystem& subsystem = VRInputSubsystem::Get();
        FuzzRequire(subsystem.IsAttached());
        size_t at = 10;
        for (int frame = 0; frame < kMaxFrames && at < size; ++frame)
        {
            const uint8_t op = data[at];
            const uint32_t device = ReadU32(data, size, at + 1);
            const uint32_t bits = ReadU32(data, size, at + 5);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            at += kFrameHeader;
            const size_t joystickSize = at < size ? std::min(kJoystickBytes, size - at) : 0;
            g_Frame.joysticks = data + std::min(at, size);
            g_Frame.joystickSize = joystickSize;
            at += joystickSize;
            const size_t nodeSize = at < size ? std::min(kNodeBytes, size - at) : 0;
            g_Frame.nodes = data + std::min(at, size);
            g_Frame.nodeSize = nodeSize;
            at += nodeSize;

            if (op & 1)
                registry.SetLegacyDevicesEnabled(!registry.GetLegacyDevicesEnabled());
            // Frame begin: nodes, joysticks, haptics; the registry's two passes; frame end: nodes.
            hub.UpdateNodes();
            hub.UpdateJoysticks();
            if (op & 2)
                registry.DeviceCommand(kVRCommandRumble, XRInputRegistry::MakeDeviceId(0, device), &value, 4);
            if (op & 4)
                FuzzRequire(subsystem.DeviceCommand(kVRCommandRecenter, device, nullptr, 0) == 1);
            if (op & 8)
            {
                double wide = value;
                FuzzRequire(subsystem.DeviceCommand(kVRCommandRumble, device, &wide, sizeof wide) == 0);
            }
            hub.FlushHaptics();
            registry.Update(0);
            registry.Update(1);
            CheckSubsystem(subsystem, hub.GetHaptics());
            hub.UpdateNodes();
            CheckSubsystem(subsystem, hub.GetHaptics());
        }
        std::vector<uint8_t> events;
        InputModuleTakeEvents(events);
        FuzzRequire(events.size() <= kInputMaxQueuedEventBytes);
    }
    FuzzRequire(!VRInputSubsystem::Get().IsAttached());
    FuzzRequire(registry.GetConnectedDeviceIds().empty());
    registry.SetLegacyDevicesEnabled(true);
    VRInputSubsystem::Get().Update();
    InputModuleReset();
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

template <class Record>
void PutRecords(std::vector<uint8_t>& out, const std::vector<Record>& records)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    out.insert(out.end(), bytes, bytes + records.size() * sizeof(Record));
}

std::vector<VRJoystickState> NoJoysticks()
{
    std::vector<VRJoystickState> records(kVRJoystickRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(VRJoystickState));
    PresetJoystickRecords(records.data(), kVRJoystickRecordCount);
    return records;
}

std::vector<VRNodeState> NoNodes()
{
    std::vector<VRNodeState> records(kVRNodeRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(VRNodeState));
    for (VRNodeState& node : records)
        node.kind = kVRNodeUnused;
    return records;
}

VRNodeState Node(int32_t kind, int32_t id, const char* name)
{
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    std::strncpy(node.name, name, sizeof(node.name) - 1);
    node.uniqueId = id;
    node.kind = kind;
    node.availability = 63;
    node.position[1] = 1.6f;
    node.rotation[3] = 1.0f;
    node.tracked = 1;
    return node;
}

void PutHeader(std::vector<uint8_t>& out, uint8_t flags, uint32_t hmd, uint8_t channels, uint32_t capacity)
{
    out.push_back(flags);
    PutU32(out, hmd);
    out.push_back(channels);
    PutU32(out, capacity);
}

void PutFrame(std::vector<uint8_t>& out, uint8_t op, uint32_t device, float value,
              const std::vector<VRJoystickState>& joysticks, const std::vector<VRNodeState>& nodes)
{
    out.push_back(op);
    PutU32(out, device);
    PutFloat(out, value);
    PutRecords(out, joysticks);
    PutRecords(out, nodes);
}

// A head with its eyes and a hand controller with a trigger and two buttons, rumbled then stopped;
// odd records (kinds past 8, negative kinds, names without a terminator, axes of 255, NaN and
// infinity, a controller renamed under its id); the plug-in's own definitions with the legacy flag
// flipped and the commands sent.
void WriteSeeds(const char* folder)
{
    std::vector<VRNodeState> nodes = NoNodes();
    nodes[0] = Node(0, 1, "eyes");
    nodes[1] = Node(1, 1, "eyes");
    nodes[2] = Node(2, 1, "eyes");
    nodes[3] = Node(3, 1, "head");
    nodes[4] = Node(4, 3, "left hand");
    std::vector<VRJoystickState> joysticks = NoJoysticks();
    std::strncpy(joysticks[0].name, "Scripted Hand", sizeof(joysticks[0].name) - 1);
    joysticks[0].localId = 3;
    joysticks[0].axes[2] = 0.75f;
    joysticks[0].axes[9] = 0.5f;
    joysticks[0].buttons[0] = 1;
    joysticks[0].buttons[1] = 0;

    std::vector<uint8_t> hand;
    PutHeader(hand, 2 | 4 | 8, 1, 2, 64);
    PutFrame(hand, 0, 3, 0.0f, joysticks, nodes);
    PutFrame(hand, 2, 3, 0.8f, joysticks, nodes);
    PutFrame(hand, 2, 3, 0.0f, joysticks, nodes);
    PutFrame(hand, 0, 3, 0.0f, joysticks, nodes);
    FuzzWriteSeedBytes(folder, 0, hand);

    std::vector<VRNodeState> odd = NoNodes();
    odd[0] = Node(12, 40, "far kind");
    odd[1] = Node(-3, 41, "negative kind");
    odd[2] = Node(6, 42, "many");
    std::memset(odd[2].name, 'x', sizeof(odd[2].name));
    odd[3] = Node(3, 43, "head");
    std::vector<VRJoystickState> strange = NoJoysticks();
    std::memset(strange[0].name, 'p', sizeof(strange[0].name));
    strange[0].localId = 43; // the head's id
    strange[0].axes[0] = 255.0f;
    strange[0].axes[1] = std::nanf("");
    strange[0].axes[3] = INFINITY;
    strange[0].axes[27] = 0.25f;
    strange[0].buttons[19] = 7;
    std::strncpy(strange[1].name, "Renamed", sizeof(strange[1].name) - 1);
    strange[1].localId = 9;
    strange[1].axes[0] = 0.1f;
    std::vector<uint8_t> odds;
    PutHeader(odds, 2 | 4 | 8, 43, 200, 0xFFFFFFFFu);
    PutFrame(odds, 0, 9, 0.0f, strange, odd);
    std::strncpy(strange[1].name, "Renamed again", sizeof(strange[1].name) - 1);
    PutFrame(odds, 2, 9, 5.0f, strange, odd);
    PutFrame(odds, 8, 9, -1.0f, strange, NoNodes());
    FuzzWriteSeedBytes(folder, 1, odds);

    std::vector<uint8_t> described;
    PutHeader(described, 1 | 2 | 4 | 8, 1, 1, 16);
    PutFrame(described, 1 | 4, 1, 0.0f, joysticks, nodes);
    PutFrame(described, 2, 3, 1.5f, joysticks, nodes);
    PutFrame(described, 1 | 2, 3, std::nanf(""), joysticks, nodes);
    described.resize(described.size() - 1000); // the last frame cut short
    FuzzWriteSeedBytes(folder, 2, described);

    std::vector<uint8_t> noQueries;
    PutHeader(noQueries, 0, 5, 0, 0);
    PutFrame(noQueries, 6, 5, 0.5f, joysticks, nodes);
    FuzzWriteSeedBytes(folder, 3, noQueries);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("VR_INPUT_RECORDS_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
