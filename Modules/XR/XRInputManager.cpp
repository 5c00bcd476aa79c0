/*
 * Matches usage names to a device's features once, when it connects, and then copies values along
 * the resulting mappings at each pass 0. The mappings hold plain indices, so an update needs no
 * usage lookup, while the joystick number is asked for again by device name each time. Pressed
 * buttons are gathered over all recorded devices into one of two byte rows that trade places after
 * each pass, and only differences between the rows are sent to joystick 0.
 */
#include "Modules/XR/XRInputManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Modules/XR/XRInputDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"

namespace
{
// The targets of one usage for each hand. They are button indices when the type is 1 (binary) and
// axis indices when it is 3 or 4, two separate number ranges; -1 in second place means there is no
// second axis.
struct HandEntry
{
    XRInputUsage usage;
    int32_t type;
    int32_t left[2];
    int32_t right[2];
};

std::vector<HandEntry> MakeHandTable()
{
    struct Row
    {
        const char* usage;
        int32_t type;
        int32_t left[2];
        int32_t right[2];
    };
    // The same usage can lead to different targets per hand: "PrimaryButton" is button 2 on the
    // left and button 0 on the right. "DPad" and "CombinedTrigger" name the same axes for both
    // hands.
    const Row rows[] = {
        {"Primary2DAxis", 4, {0, 1}, {3, 4}},    {"DPad", 4, {5, 6}, {5, 6}},
        {"Trigger", 3, {8, -1}, {9, -1}},        {"Grip", 3, {10, -1}, {11, -1}},
        {"IndexTouch", 3, {12, -1}, {13, -1}},   {"ThumbTouch", 3, {14, -1}, {15, -1}},
        {"Secondary2DAxis", 4, {16, 17}, {18, 19}}, {"IndexFinger", 3, {20, -1}, {21, -1}},
        {"MiddleFinger", 3, {22, -1}, {23, -1}}, {"RingFinger", 3, {24, -1}, {25, -1}},
        {"PinkyFinger", 3, {26, -1}, {27, -1}},  {"CombinedTrigger", 3, {2, -1}, {2, -1}},
        {"PrimaryButton", 1, {2, -1}, {0, -1}},  {"PrimaryTouch", 1, {12, -1}, {10, -1}},
        {"SecondaryButton", 1, {3, -1}, {1, -1}}, {"SecondaryTouch", 1, {13, -1}, {11, -1}},
        {"GripButton", 1, {4, -1}, {5, -1}},     {"TriggerButton", 1, {14, -1}, {15, -1}},
        {"MenuButton", 1, {6, -1}, {7, -1}},     {"2DAxisClick", 1, {8, -1}, {9, -1}},
        {"2DAxisTouch", 1, {16, -1}, {17, -1}},  {"Thumbrest", 1, {18, -1}, {19, -1}},
    };
    std::vector<HandEntry> table;
    // Building each XRInputUsage hashes its name here, once, so that mapping a device only
    // compares hashes.
    for (const Row& row : rows)
        table.push_back(HandEntry{XRInputUsage(row.usage), row.type, {row.left[0], row.left[1]},
                                  {row.right[0], row.right[1]}});
    return table;
}

struct Tables
{
    std::vector<XRInputUsage> buttons;
    std::vector<XRInputUsage> axes;
    std::vector<HandEntry> hand = MakeHandTable();
    Tables()
    {
        // Names and indices agree for buttons but are one apart for axes: element 0 is "ButtonId0"
        // in one list and "AxisId1" in the other.
        for (int i = 0; i < XRInputManager::kButtonCount; ++i)
            buttons.emplace_back("ButtonId" + std::to_string(i));
        for (int i = 0; i < XRInputManager::kAxisCount; ++i)
            axes.emplace_back("AxisId" + std::to_string(i + 1));
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}
// Initialising this reference calls GetTables, so the tables are built along with the static
// objects and not at the first mapping.
[[maybe_unused]] const Tables& g_TablesAtLoad = GetTables();
} // namespace

XRInputManager::XRInputManager()
{
    // 255 marks a button that no device has reported. Both rows start that way, so a button nobody
    // maps shows no difference on the first pass.
    std::memset(m_Buttons, 255, sizeof m_Buttons);
    XRInputRegistry& registry = XRInputRegistry::Get();
    // Devices that connected before this manager existed are taken in through the same path as
    // later ones. An id for which the registry gives no device is skipped.
    const std::vector<uint64_t> connected = registry.GetConnectedDeviceIds();
    for (uint64_t id : connected)
        if (XRInputDevice* device = registry.GetDevice(id))
            OnDeviceConnected(*device);
}

XRInputManager::~XRInputManager() = default;

XRInputManager& XRInputManager::Get()
{
    // The manager is made on the first call and is not deleted here, so the reference stays valid
    // even while static objects are being destroyed.
    static XRInputManager* manager = new XRInputManager();
    return *manager;
}

// The order is numbered buttons, numbered axes, then the hand table. WriteJoysticks follows it, so
// if two mappings share an axis, the later one's value is written last. A feature carrying several
// usages can be mapped more than once.
std::vector<XRJoystickMapping> XRInputManager::BuildMappings(const XRInputDevice& device)
{
    const Tables& tables = GetTables();
    std::vector<XRJoystickMapping> mappings;
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        const int32_t feature = device.FindFeatureIndexByUsage(tables.buttons[static_cast<size_t>(i)]);
        // The lookup gives just the first feature with the usage. If that one has the wrong type
        // the usage is passed over, and later carriers are not tried.
        if (feature >= 0 && device.GetFeatureType(static_cast<uint32_t>(feature)) == kXRInputFeatureBinary)
            mappings.push_back(XRJoystickMapping{feature, kXRInputFeatureBinary, i, -1});
    }
    for (int32_t i = 0; i < kAxisCount; ++i)
    {
        const int32_t feature = device.FindFeatureIndexByUsage(tables.axes[static_cast<size_t>(i)]);
        if (feature < 0)
            continue;
        const int32_t type = device.GetFeatureType(static_cast<uint32_t>(feature));
        if (type != kXRInputFeatureAxis1D && type != kXRInputFeatureAxis2D)
            continue;
        // A 2D "AxisId1" fills axes 0 and 1. A 2D "AxisId28" is at index 27, the last axis, so
        // second becomes -1 and its y value is not written.
        const int32_t second = type == kXRInputFeatureAxis2D && i + 1 <= kAxisCount - 1 ? i + 1 : -1;
        mappings.push_back(XRJoystickMapping{feature, type, i, second});
    }
    const int32_t role = device.GetDefinition().role;
    if (role == kXRInputDeviceRoleLeftHanded || role == kXRInputDeviceRoleRightHanded)
    {
        for (const HandEntry& entry : tables.hand)
        {
            const int32_t feature = device.FindFeatureIndexByUsage(entry.usage);
            if (feature < 0 || device.GetFeatureType(static_cast<uint32_t>(feature)) != entry.type)
                continue;
            // For "Trigger" this picks axis 8 for the left hand and axis 9 for the right.
            const int32_t* targets = role == kXRInputDeviceRoleLeftHanded ? entry.left : entry.right;
            mappings.push_back(XRJoystickMapping{feature, entry.type, targets[0], targets[1]});
        }
    }
    return mappings;
}

void XRInputManager::OnDeviceConnected(XRInputDevice& device)
{
    std::vector<XRJoystickMapping> mappings = BuildMappings(device);
    if (mappings.empty())
        return;
    // The record keeps a bare pointer that each update follows, so the device has to stay alive
    // until OnDeviceDisconnected has removed the record.
    m_Records.push_back(DeviceRecord{device.GetDeviceId(), &device, std::move(mappings)});
    const char* name = device.GetDefinition().deviceName.c_str();
    JoystickNameToIndex(name);
    SetJoystickConnected(name, true);
}

void XRInputManager::OnDeviceDisconnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    auto found = std::find_if(m_Records.begin(), m_Records.end(),
                              [id](const DeviceRecord& record) { return record.deviceId == id; });
    // A device that connected without mappings has no record, so there is nothing to undo.
    if (found == m_Records.end())
        return;
    // The name is read through the record's device, so this must come before the erase and while
    // the device still exists.
    SetJoystickConnected(found->device->GetDefinition().deviceName.c_str(), false);
    m_Records.erase(found);
}

void XRInputManager::OnUpdate(int32_t pass)
{
    if (pass != 0 || m_Records.empty())
        return;
    WriteJoysticks(GetInputManagerPtr());
}

void XRInputManager::WriteJoysticks(InputManager* input)
{
    uint8_t* current = m_Buttons[m_Current];
    const uint8_t* previous = m_Buttons[1 - m_Current];
    // The row still holds values from two passes ago and must be cleared, or old presses would be
    // combined with new ones.
    std::memset(current, 255, kButtonCount);
    for (const DeviceRecord& record : m_Records)
    {
        const char* name = record.device->GetDefinition().deviceName.c_str();
        const int32_t joystick = JoystickNameToIndex(name);
        SetJoystickConnected(name, true);
        // Row 0 stands for any joystick, so joystick number 0 writes to row 1.
        const int32_t row = joystick + 1;
        for (const XRJoystickMapping& mapping : record.mappings)
        {
            const uint32_t feature = static_cast<uint32_t>(mapping.featureIndex);
            if (mapping.featureType == kXRInputFeatureBinary)
            {
                bool pressed = false;
                if (!record.device->TryGetBinary(feature, pressed))
                    continue;
                // Without an input manager or a valid joystick number this write is left out, but
                // the button still counts in the combined row below.
                if (input != nullptr && joystick >= 0)
                    input->SetKeyState(JoystickButtonKeyCode(row, mapping.first), pressed);
                if (mapping.first >= 0 && mapping.first < kButtonCount)
                {
                    uint8_t& combined = current[mapping.first];
                    // The first report replaces the 255 mark, since OR-ing into 255 would leave it
                    // at 255. Later reports are OR-ed: released then pressed goes 255, 0, 1.
                    combined = combined == 255 ? uint8_t(pressed) : uint8_t(combined | uint8_t(pressed));
                }
            }
            else if (mapping.featureType == kXRInputFeatureAxis1D)
            {
                float value = 0.0f;
                if (record.device->TryGetAxis1D(feature, value) && input != nullptr && joystick >= 0)
                    input->SetJoystickAxis(row, mapping.first, value);
            }
            else if (mapping.featureType == kXRInputFeatureAxis2D)
            {
                Vector2f value;
                if (!record.device->TryGetAxis2D(feature, value) || input == nullptr || joystick < 0)
                    continue;
                input->SetJoystickAxis(row, mapping.first, value.x);
                if (mapping.second != -1)
                    input->SetJoystickAxis(row, mapping.second, value.y);
            }
        }
    }
    // Only a 1 counts as pressed. A button that was 1 and is now 0, or 255 because no device
    // reported it this pass, is released; going from 255 to 0 also sends a release.
    for (int32_t i = 0; i < kButtonCount; ++i)
        if (current[i] != previous[i] && input != nullptr)
            input->SetKeyState(JoystickButtonKeyCode(0, i), current[i] == 1);
    // The row just filled becomes the previous one for the next call, so this has to follow the
    // comparison.
    m_Current = 1 - m_Current;
}
