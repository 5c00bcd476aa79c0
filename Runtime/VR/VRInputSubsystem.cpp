/*
 * Turns the raw node and joystick records of a VR plug-in into devices of the XR input registry,
 * and turns rumble requests back into sample buffers for the plug-in. One shared instance serves
 * whichever hub is attached; it borrows that hub's device block and haptics map until Detach.
 * Records create devices on first sight, later records write values into the same devices, and
 * each written device is marked. The joystick pass, which is meant to follow the node pass, then
 * removes devices that neither pass marked. Rumble commands only store an amplitude, and nothing
 * reaches the plug-in until the next haptics flush.
 */
#include "Runtime/VR/VRInputSubsystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VR/VRDeviceRecords.h"
#include "Runtime/VR/VRInput.h"

// Indexed by usage number, so the order is part of the contract. The six names of a pose group
// must stay adjacent and in quantity order, because the code adds 0 to 5 to a group's first usage:
// LeftEyePosition sits at index 9, so index 9 + 3 = 12 has to be LeftEyeAngularVelocity.
const char* const CommonUsageNames[kCommonUsageCount] = {
    "None", "IsTracked", "TrackingState", "DevicePosition", "DeviceRotation", "DeviceVelocity",
    "DeviceAngularVelocity", "DeviceAcceleration", "DeviceAngularAcceleration", "LeftEyePosition",
    "LeftEyeRotation", "LeftEyeVelocity", "LeftEyeAngularVelocity", "LeftEyeAcceleration",
    "LeftEyeAngularAcceleration", "RightEyePosition", "RightEyeRotation", "RightEyeVelocity",
    "RightEyeAngularVelocity", "RightEyeAcceleration", "RightEyeAngularAcceleration", "CenterEyePosition",
    "CenterEyeRotation", "CenterEyeVelocity", "CenterEyeAngularVelocity", "CenterEyeAcceleration",
    "CenterEyeAngularAcceleration", "CameraPosition", "CameraRotation", "CameraVelocity",
    "CameraAngularVelocity", "CameraAcceleration", "CameraAngularAcceleration", "BatteryLevel",
    "Primary2DAxis", "DPad", "Trigger", "Grip", "IndexTouch", "ThumbTouch", "Secondary2DAxis", "IndexFinger",
    "MiddleFinger", "RingFinger", "PinkyFinger", "CombinedTrigger", "PrimaryButton", "PrimaryTouch",
    "SecondaryButton", "SecondaryTouch", "GripButton", "TriggerButton", "MenuButton", "2DAxisClick",
    "2DAxisTouch", "Thumbrest", "ButtonId0", "ButtonId1", "ButtonId2", "ButtonId3", "ButtonId4", "ButtonId5",
    "ButtonId6", "ButtonId7", "ButtonId8", "ButtonId9", "ButtonId10", "ButtonId11", "ButtonId12", "ButtonId13",
    "ButtonId14", "ButtonId15", "ButtonId16", "ButtonId17", "ButtonId18", "ButtonId19", "AxisId1", "AxisId2",
    "AxisId3", "AxisId4", "AxisId5", "AxisId6", "AxisId7", "AxisId8", "AxisId9", "AxisId10", "AxisId11",
    "AxisId12", "AxisId13", "AxisId14", "AxisId15", "AxisId16", "AxisId17", "AxisId18", "AxisId19", "AxisId20",
    "AxisId21", "AxisId22", "AxisId23", "AxisId24", "AxisId25", "AxisId26", "AxisId27", "AxisId28",
};

namespace
{
// The four pose groups in their order, with the first usage of each and its feature-name prefix.
constexpr int32_t kGroupFirstUsage[4] = {kVRUsageDevicePosition, kVRUsageLeftEyePosition,
                                         kVRUsageRightEyePosition, kVRUsageCenterEyePosition};
// Group 0 takes heads, hands and trackers. Groups 1 to 3 follow the eye kinds 0 to 2 shifted by
// one, which UpdateFromNodes relies on.
constexpr const char* kGroupPrefix[4] = {"Device", "LeftEye", "RightEye", "CenterEye"};
// The position in this list is also the bit number in a node's availability mask and the offset
// from a group's first usage, so all three orders must change together.
constexpr const char* kQuantityName[6] = {"Position",     "Rotation",          "Velocity", "AngularVelocity",
                                          "Acceleration", "AngularAcceleration"};
constexpr int32_t kRotationQuantity = 1;

// A feature that the definition refuses gets no usage, and the failure index is passed back to the
// caller.
uint32_t AddWithUsage(XRInputDeviceDefinition& definition, const char* name, int32_t type, int32_t usage)
{
    const uint32_t index = definition.AddFeature(name, type);
    if (index != kXRInputFailedIndex)
        definition.AddUsage(index, CommonUsageNames[usage]);
    return index;
}

// Adds six features in quantity order. With the prefix a name reads "LeftEye - Position", which
// keeps the four groups of one headset apart; a joystick has a single group and uses the bare
// "Position". The usages are the same either way, and lookups go by usage.
void AddPoseGroup(XRInputDeviceDefinition& definition, int group, bool prefixed)
{
    for (int quantity = 0; quantity < 6; ++quantity)
    {
        const std::string name = prefixed ? std::string(kGroupPrefix[group]) + " - " + kQuantityName[quantity]
                                          : std::string(kQuantityName[quantity]);
        AddWithUsage(definition, name.c_str(), quantity == kRotationQuantity ? kXRInputFeatureRotation : kXRInputFeatureAxis3D,
                     kGroupFirstUsage[group] + quantity);
    }
}

// A name field of a plug-in record, cut at its last byte.
std::string RecordName(const char (&field)[64])
{
    const void* end = std::memchr(field, 0, sizeof(field));
    // A plug-in may fill all 64 bytes without a terminator; the name is then the first 63 bytes,
    // and the read never leaves the field.
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - field) : sizeof(field) - 1;
    return std::string(field, length);
}

// Present means strictly below the sentinel, so an axis left at its preset value is absent.
bool AxisPresent(float value)
{
    // NaN counts as absent: the plug-in wrote no number.
    return value < kVRAxisAbsent;
}

float ClampUnit(float value)
{
    // Written as a negated comparison because each comparison with NaN is false; a plain value <=
    // 0 test would let NaN through to the motor samples.
    if (!(value > 0.0f))
        return 0.0f; // negative and NaN
    return value > 1.0f ? 1.0f : value;
}
} // namespace

// Has to run before the plug-in fills the records: whatever it leaves untouched then reads as
// absent.
void PresetJoystickRecords(VRJoystickState* records, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // An empty name marks a record as unused, and UpdateFromJoysticks skips it.
        records[i].name[0] = 0;
        for (float& axis : records[i].axes)
            axis = kVRAxisAbsent;
        std::memset(records[i].buttons, kVRButtonAbsent, sizeof(records[i].buttons));
    }
}

// Reads the capability bytes as 32-bit words, so Word(3) covers bytes 12 to 15. The copy avoids an
// unaligned or wrongly typed read. The index is not checked here; callers must stay within the
// block.
uint32_t VRHapticState::Word(int index) const
{
    uint32_t value = 0;
    std::memcpy(&value, capabilities + index * 4, sizeof value);
    return value;
}

VRInputSubsystem& VRInputSubsystem::Get()
{
    // A function-local static: made once on first use, safely against a concurrent first use.
    static VRInputSubsystem instance;
    return instance;
}

VRInputSubsystem::~VRInputSubsystem()
{
    // At process exit the registry may already be gone: drop the devices without announcements.
    m_Devices.clear();
}

// Both pointers are borrowed and must stay valid until Detach. The order matters: device ids
// contain the subsystem index, so registration comes before the first device is made.
void VRInputSubsystem::Attach(VRDeviceBlock* block, VRHapticsMap* haptics)
{
    if (IsAttached())
        Detach(); // a second hub replaces the first
    m_Block = block;
    m_Haptics = haptics;
    m_NodeUpdated = false;
    m_SubsystemIndex = XRInputRegistry::Get().RegisterSubsystem(this);
    // The device list is still empty here, so this only brings m_Connected up to date. The headset
    // created next is then announced, or not, according to the current setting.
    Update();
    CreateHeadMountedDisplay();
}

// Devices are reported as disconnected while their objects still exist, then destroyed, and only
// then is the subsystem unregistered. The index of -1 left at the end keeps a repeated call from
// unregistering twice.
void VRInputSubsystem::Detach()
{
    m_Block = nullptr;
    m_Haptics = nullptr;
    XRInputRegistry& registry = XRInputRegistry::Get();
    for (const std::unique_ptr<VRInputDevice>& device : m_Devices)
        if (m_Connected)
            registry.DeviceDisconnected(device->device);
    m_Devices.clear();
    m_NodeUpdated = false;
    if (m_SubsystemIndex >= 0)
        registry.UnregisterSubsystem(m_SubsystemIndex);
    m_SubsystemIndex = -1;
}

// Acts only on a change of the legacy-device setting, so repeated calls announce nothing twice.
// Devices stay in the list and keep receiving values while disconnected; only their visibility in
// the registry changes.
void VRInputSubsystem::Update()
{
    const bool wanted = XRInputRegistry::Get().GetLegacyDevicesEnabled();
    if (wanted == m_Connected)
        return;
    XRInputRegistry& registry = XRInputRegistry::Get();
    for (const std::unique_ptr<VRInputDevice>& device : m_Devices)
    {
        if (wanted)
            registry.DeviceConnected(device->device);
        else
            registry.DeviceDisconnected(device->device);
    }
    m_Connected = wanted;
}

// Completes the caller's definition with the full device id, builds the device from it and appends
// it to the list. Needs a registered subsystem. The returned reference survives growth of the
// list, since the list holds pointers, but ends when the device is removed.
VRInputDevice& VRInputSubsystem::CreateDevice(XRInputDeviceDefinition& definition, uint32_t localId)
{
    definition.deviceId = XRInputRegistry::MakeDeviceId(static_cast<uint32_t>(m_SubsystemIndex), localId);
    auto record = std::make_unique<VRInputDevice>(definition);
    record->localId = localId;
    // Feature positions are looked up once here, so the per-frame writes need no search by name. A
    // feature the definition lacks gives a negative index, which the writers test for.
    for (int group = 0; group < 4; ++group)
        for (int quantity = 0; quantity < 6; ++quantity)
            record->groups[group][quantity] = record->device.FindFeatureIndexByUsage(
                XRInputUsage(CommonUsageNames[kGroupFirstUsage[group] + quantity]));
    record->trackingState = record->device.FindFeatureIndexByUsage(XRInputUsage(CommonUsageNames[kVRUsageTrackingState]));
    record->isTracked = record->device.FindFeatureIndexByUsage(XRInputUsage(CommonUsageNames[kVRUsageIsTracked]));
    m_Devices.push_back(std::move(record));
    VRInputDevice& made = *m_Devices.back();
    if (m_Connected)
        XRInputRegistry::Get().DeviceConnected(made.device);
    return made;
}

void VRInputSubsystem::CreateHeadMountedDisplay()
{
    // Without a block the headset takes local id 0.
    const uint32_t localId = m_Block != nullptr ? static_cast<uint32_t>(m_Block->headMountedDisplayId) : 0;
    XRInputDeviceDefinition definition;
    // The plug-in's own description replaces the built-in one entirely; the features below are
    // added only when it offers no such entry.
    if (m_Block != nullptr && m_Block->describeDevice != nullptr)
        m_Block->describeDevice(static_cast<int32_t>(localId), static_cast<IDurezXRInputDeviceDefinition*>(&definition));
    else
    {
        definition.SetName("HMD");
        definition.SetRole(kXRInputDeviceRoleHeadMounted);
        AddWithUsage(definition, "TrackingState", kXRInputFeatureDiscreteState, kVRUsageTrackingState);
        AddWithUsage(definition, "IsTracked", kXRInputFeatureBinary, kVRUsageIsTracked);
        for (int group = 0; group < 4; ++group)
            AddPoseGroup(definition, group, true);
    }
    CreateDevice(definition, localId);
}

// Answers the first match, or null. The pointer is good until that device is removed.
VRInputDevice* VRInputSubsystem::FindByLocalId(uint32_t localId)
{
    for (const std::unique_ptr<VRInputDevice>& device : m_Devices)
        if (device->localId == localId)
            return device.get();
    return nullptr;
}

XRInputDevice* VRInputSubsystem::GetDevice(uint64_t deviceId)
{
    // The local id is the low 32 bits of a device id; the upper half, which carries the subsystem,
    // is not compared.
    return GetDeviceByLocalId(static_cast<uint32_t>(deviceId & 0xFFFFFFFFu));
}

XRInputDevice* VRInputSubsystem::GetDeviceByLocalId(uint32_t localDeviceId)
{
    VRInputDevice* device = FindByLocalId(localDeviceId);
    return device != nullptr ? &device->device : nullptr;
}

// Announces before erasing, while the device still exists. Later devices move down by one index,
// so a caller that loops must stop after the call or walk from the back.
void VRInputSubsystem::RemoveDevice(size_t index)
{
    if (m_Connected)
        XRInputRegistry::Get().DeviceDisconnected(m_Devices[index]->device);
    m_Devices.erase(m_Devices.begin() + static_cast<std::ptrdiff_t>(index));
}

// Copies only the quantities that the node marks as available and the device has a feature for.
// With availability 3, bits 0 and 1 pass, so position and rotation are written and the four others
// keep their earlier values.
void VRInputSubsystem::WriteGroup(VRInputDevice& device, int group, const VRNodeState& node)
{
    XRInputDeviceState& state = device.device.GetState();
    // The rotation slot is null because it has four components and takes its own branch below; the
    // vector branch must never see that quantity.
    const float* vectors[6] = {node.position, nullptr, node.velocity, node.angularVelocity, node.acceleration,
                               node.angularAcceleration};
    for (int quantity = 0; quantity < 6; ++quantity)
    {
        const int32_t index = device.groups[group][quantity];
        if (index < 0 || (node.availability & (1u << quantity)) == 0)
            continue;
        if (quantity == kRotationQuantity)
        {
            const Quaternionf rotation(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]);
            state.SetRotationValue(static_cast<uint32_t>(index), &rotation);
        }
        else
        {
            const Vector3f value(vectors[quantity][0], vectors[quantity][1], vectors[quantity][2]);
            state.SetAxis3DValue(static_cast<uint32_t>(index), &value);
        }
    }
}

// Several records may share one unique id, for example a head and its eyes; they then feed
// different groups of the same device.
void VRInputSubsystem::UpdateFromNodes(const VRNodeState* records, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const VRNodeState& node = records[i];
        if (node.kind == kVRNodeUnused)
            continue;
        const uint32_t localId = static_cast<uint32_t>(node.uniqueId);
        VRInputDevice* device = FindByLocalId(localId);
        if (device == nullptr)
        {
            // First sight of this id. The device is made and then filled from the same record, so
            // its first values do not wait for the next update.
            XRInputDeviceDefinition definition;
            definition.SetName(RecordName(node.name).c_str());
            if (m_Block != nullptr && m_Block->describeDevice != nullptr)
                m_Block->describeDevice(node.uniqueId, static_cast<IDurezXRInputDeviceDefinition*>(&definition));
            else
            {
                AddWithUsage(definition, "TrackingState", kXRInputFeatureDiscreteState, kVRUsageTrackingState);
                AddWithUsage(definition, "IsTracked", kXRInputFeatureBinary, kVRUsageIsTracked);
                AddPoseGroup(definition, 0, true);
            }
            device = &CreateDevice(definition, localId);
        }
        if (node.kind < 0 || node.kind > 8)
            continue; // a kind the engine does not know: no values, no mark
        // Eye kinds 0, 1 and 2 go to groups 1, 2 and 3: kind 1, the right eye, lands in group 2.
        // They leave the tracking features alone, so an eye record cannot overwrite what the head
        // record wrote there.
        if (node.kind <= 2)
            WriteGroup(*device, node.kind + 1, node);
        else
        {
            WriteGroup(*device, 0, node);
            XRInputDeviceState& state = device->device.GetState();
            if (device->isTracked >= 0)
            {
                const uint8_t tracked = node.tracked;
                state.SetBinaryValue(static_cast<uint32_t>(device->isTracked), &tracked);
            }
            // The availability mask is passed on unchanged as the tracking state.
            if (device->trackingState >= 0)
                state.SetDiscreteStateValue(static_cast<uint32_t>(device->trackingState), &node.availability);
        }
        device->updated = true;
    }
    // Lets the next joystick pass sweep out unmarked devices. It is set even when no record was in
    // use, so an empty node report still leads to a sweep.
    m_NodeUpdated = true;
}

// Values are matched to features by position, not by name: row walks the definition from the
// start, axes first and buttons after. A definition therefore has to list its features in the
// order in which they are consumed here.
void VRInputSubsystem::WriteJoystick(VRInputDevice& device, const VRJoystickState& record)
{
    XRInputDevice& input = device.device;
    XRInputDeviceState& state = input.GetState();
    uint32_t row = 0;
    auto axis = [&](int32_t i) { return i < kVRJoystickAxisCount ? record.axes[i] : kVRAxisAbsent; };
    // Axis 2 goes first and takes row 0. Say axes 0, 1 and 2 are present and the features begin
    // with an Axis1D and an Axis2D: row 0 gets axis 2, row 1 gets the pair of axes 0 and 1, and
    // buttons start at row 2.
    if (AxisPresent(record.axes[2]))
    {
        state.SetAxis1DValue(0, &record.axes[2]);
        row = 1;
    }
    for (int32_t i = 0; i < kVRJoystickAxisCount; ++i)
    {
        if (i == 2 || !AxisPresent(record.axes[i]))
            continue;
        // Repeats only to step over custom features, which this record cannot fill; the same axis
        // is then tried on the next row.
        for (;;)
        {
            const int32_t type = input.GetFeatureType(row);
            if (type == kXRInputFeatureCustom)
            {
                ++row;
                continue;
            }
            if (type == kXRInputFeatureAxis1D)
            {
                state.SetAxis1DValue(row++, &record.axes[i]);
            }
            else if (type == kXRInputFeatureAxis2D)
            {
                const Vector2f pair(record.axes[i], axis(i + 1));
                state.SetAxis2DValue(row++, &pair);
                // The pair used up the next axis too; together with the loop's own step this moves
                // on by two.
                i += 1;
            }
            else if (type == kXRInputFeatureAxis3D)
            {
                const Vector3f triple(record.axes[i], axis(i + 1), axis(i + 2));
                state.SetAxis3DValue(row++, &triple);
                i += 2;
            }
            break; // other types drop the axis and keep the row
        }
    }
    for (int32_t b = 0; b < kVRJoystickButtonCount; ++b)
    {
        // An absent button uses up no row, just as the built-in joystick definition makes no
        // feature for one.
        if (record.buttons[b] == kVRButtonAbsent)
            continue;
        while (input.GetFeatureType(row) == kXRInputFeatureCustom)
            ++row;
        const uint8_t pressed = record.buttons[b] != 0 ? 1 : 0;
        state.SetBinaryValue(row++, &pressed); // past the last feature the state refuses it
    }
    device.updated = true;
}

// Finds or creates a device for each named record, writes it, and finally sweeps the device list
// if nodes were reported since the last sweep.
void VRInputSubsystem::UpdateFromJoysticks(const VRJoystickState* records, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const VRJoystickState& record = records[i];
        const std::string name = RecordName(record.name);
        if (name.empty())
            continue;
        // Both id and name must match, so another controller that turns up under a known id gets a
        // new device with its own features.
        VRInputDevice* device = nullptr;
        for (const std::unique_ptr<VRInputDevice>& candidate : m_Devices)
            if (candidate->localId == record.localId && candidate->device.GetDefinition().deviceName == name)
            {
                device = candidate.get();
                break;
            }
        if (device == nullptr)
        {
            // A device already under this id (a controller renamed) goes first: ids stay unique in
            // the list, so the registry, which keeps one entry per id, follows the live device.
            for (size_t d = 0; d < m_Devices.size(); ++d)
                if (m_Devices[d]->localId == record.localId)
                {
                    RemoveDevice(d);
                    break;
                }
            XRInputDeviceDefinition definition;
            definition.SetName(name.c_str());
            if (m_Block != nullptr && m_Block->describeDevice != nullptr)
                m_Block->describeDevice(static_cast<int32_t>(record.localId),
                                        static_cast<IDurezXRInputDeviceDefinition*>(&definition));
            else
            {
                // Without a plug-in description the features come from the first record itself:
                // only axes and buttons present in it are added. The pose features follow them,
                // because WriteJoystick counts rows from the start.
                char feature[16];
                for (int32_t a = 0; a < kVRJoystickAxisCount; ++a)
                    if (AxisPresent(record.axes[a]))
                    {
                        std::snprintf(feature, sizeof feature, "Axis%d", a);
                        definition.AddFeature(feature, kXRInputFeatureAxis1D);
                    }
                for (int32_t b = 0; b < kVRJoystickButtonCount; ++b)
                    if (record.buttons[b] != kVRButtonAbsent)
                    {
                        std::snprintf(feature, sizeof feature, "Button%d", b);
                        definition.AddFeature(feature, kXRInputFeatureBinary);
                    }
                AddPoseGroup(definition, 0, false);
                AddWithUsage(definition, "TrackingState", kXRInputFeatureDiscreteState, kVRUsageTrackingState);
                AddWithUsage(definition, "IsTracked", kXRInputFeatureBinary, kVRUsageIsTracked);
            }
            device = &CreateDevice(definition, record.localId);
            // Haptics are probed only when a device is created here, not on each update.
            if (m_Haptics != nullptr)
                AddHapticController(record.localId);
        }
        WriteJoystick(*device, record);
    }
    // Without a node report since the last sweep, a device fed only by nodes would look stale, so
    // nothing is removed and the marks are kept.
    if (!m_NodeUpdated)
        return;
    // Walks from the back so that a removal shifts only devices already visited. Survivors lose
    // their mark and must be written again before the next sweep.
    for (size_t i = m_Devices.size(); i-- > 0;)
    {
        if (!m_Devices[i]->updated)
            RemoveDevice(i);
        else
            m_Devices[i]->updated = false;
    }
    m_NodeUpdated = false;
}

// Answers 1 for a command it accepted and 0 for one it does not know or whose data does not fit.
// For a rumble, 1 means the request was well formed, not that the controller has haptics.
int32_t VRInputSubsystem::DeviceCommand(uint32_t command, uint32_t localDeviceId, void* data, uint32_t size)
{
    if (command == kVRCommandRumble)
    {
        if (size != sizeof(float) || data == nullptr || m_Haptics == nullptr)
            return 0;
        float amplitude = 0.0f;
        std::memcpy(&amplitude, data, sizeof amplitude);
        // A rumble command always drives channel 0; the amplitude is clamped on the way in and
        // sent at the next flush.
        SetHapticAmplitude(localDeviceId, 0, amplitude);
        return 1;
    }
    if (command == kVRCommandRecenter)
    {
        if (m_Block != nullptr && m_Block->onEvent != nullptr)
            m_Block->onEvent(15, static_cast<intptr_t>(localDeviceId));
        return 1;
    }
    return 0;
}

// Asks the plug-in for a controller's capabilities and stores them only if it works with sample
// buffers and stays within the limits. Answers 1 when the controller was stored.
int32_t VRInputSubsystem::AddHapticController(uint32_t localId)
{
    if (m_Haptics == nullptr || m_Block == nullptr || m_Block->hapticCapabilities == nullptr)
        return 0;
    VRHapticState probe;
    if (m_Block->hapticCapabilities(localId, probe.capabilities) != 1 || !probe.Buffered())
        return 0;
    const uint32_t channels = probe.Word(1);
    // These counts come from the plug-in and later size the channel list and the sample buffer, so
    // they are bounded before anything is allocated.
    if (channels > kVRMaxHapticChannels || probe.Word(3) > kVRMaxHapticSamples)
    {
        ErrorStringMsg("VR haptics: controller %u reports %u channels and %u samples; at most %u and %u are "
                       "supported. Its haptics are off.",
                       localId, channels, probe.Word(3), kVRMaxHapticChannels, kVRMaxHapticSamples);
        return 0;
    }
    // A controller seen again (a new device for the same id) starts its channels afresh rather than
    // adding a second set.
    VRHapticState& state = (*m_Haptics)[localId];
    state.channels.assign(channels, VRHapticState::Channel{});
    std::memcpy(state.capabilities, probe.capabilities, sizeof state.capabilities);
    state.hasChannels = false;
    return 1;
}

void VRInputSubsystem::SetHapticAmplitude(uint32_t localId, uint32_t channel, float value)
{
    // Unknown controllers and channels are ignored silently; no entry is created for them.
    if (m_Haptics == nullptr || m_Haptics->empty())
        return;
    auto it = m_Haptics->find(localId);
    if (it == m_Haptics->end() || channel >= it->second.channels.size())
        return;
    it->second.channels[channel].amplitude = ClampUnit(value);
}

// Tops up each channel's queue with samples of constant amplitude. A buffer plays out by itself,
// so a lasting rumble needs this call again and again.
void VRInputSubsystem::FlushHaptics()
{
    if (m_Haptics == nullptr)
        return;
    std::vector<float> samples;
    for (auto& [localId, state] : *m_Haptics)
    {
        if (!state.Buffered())
            continue;
        const uint32_t handle = state.Word(0);
        const uint32_t capacity = state.Word(3);
        for (uint32_t channel = 0; channel < state.channels.size(); ++channel)
        {
            VRHapticState::Channel& entry = state.channels[channel];
            bool stopping = false;
            // Amplitudes below this threshold count as silence. An idle channel is skipped; a
            // playing one is set to exactly zero, so the samples that follow are zeros, and it is
            // marked idle afterwards.
            if (entry.amplitude < 1e-4f)
            {
                if (entry.playState == 0)
                    continue;
                if (entry.playState == 1)
                {
                    entry.amplitude = 0.0f;
                    stopping = true;
                }
            }
            // Leaves playState untouched, so a stop that could not be sent is tried again at the
            // next flush.
            if (m_Block == nullptr || m_Block->hapticBufferState == nullptr || m_Block->hapticSend == nullptr)
                continue;
            uint32_t freeSamples = 0;
            uint32_t queued = 0;
            m_Block->hapticBufferState(handle, channel, &freeSamples, &queued);
            // The test keeps the unsigned subtraction from wrapping when more is queued than the
            // capacity. With capacity 256, 200 queued and 100 free, room is 56 and 56 samples are
            // sent.
            const uint32_t room = queued < capacity ? capacity - queued : 0;
            const uint32_t count = std::min(freeSamples, room);
            samples.assign(count, entry.amplitude);
            m_Block->hapticSend(handle, channel, reinterpret_cast<const uint8_t*>(samples.data()), count);
            entry.playState = stopping ? 0 : 1;
        }
        state.hasChannels = !state.channels.empty();
    }
}
