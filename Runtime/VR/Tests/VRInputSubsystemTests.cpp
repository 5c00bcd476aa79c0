// The VR input subsystem: the usage table, the head-mounted display's 26 features, node records
// written by kind, trackers made and removed, the joystick row walk (axis 2 first, pairs, triples,
// custom rows), the removal rule after a node update, the legacy-flag sync, the two device commands
// and the haptics stream; then the hub's wiring (preset joystick records, attach and detach).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/XR/XRInputRegistry.h"
#include "Runtime/VR/VRDeviceRecords.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRInputSubsystem.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Notes arrivals as "+name id" and departures as "-name id" in one list, so a test can compare
// order and number at once. Constructing a listener is enough to receive the calls; no test
// registers it by hand.
struct RecordingListener final : IXRInputSubsystemListener
{
    std::vector<std::string> calls;
    void OnDeviceConnected(XRInputDevice& device) override
    {
        // The upper 32 bits of the id hold the subsystem's index, which the tests do not fix in
        // advance. Keeping the lower half leaves the local id, such as 7 for the display.
        calls.push_back("+" + device.GetDefinition().deviceName + " " + std::to_string(device.GetDeviceId() & 0xFFFFFFFFu));
    }
    void OnDeviceDisconnected(XRInputDevice& device) override
    {
        calls.push_back("-" + device.GetDefinition().deviceName + " " + std::to_string(device.GetDeviceId() & 0xFFFFFFFFu));
    }
    void OnUpdate(int32_t) override {}
};

// Fills in every vector whatever the availability bits say, so a reader that ignores the bits is
// caught by values showing up where they should not.
VRNodeState Node(int32_t kind, int32_t id, uint32_t availability, float base)
{
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    std::snprintf(node.name, sizeof(node.name), "node%d", id);
    node.uniqueId = id;
    node.kind = kind;
    node.availability = availability;
    float* vectors[5] = {node.position, node.velocity, node.angularVelocity, node.acceleration, node.angularAcceleration};
    // Each component has its own value: base + 10 * vector + component. With base 100 the position
    // is 100, 101, 102 and the middle of the velocity is 100 + 10 + 1 = 111, so a mixed-up vector
    // or component shows.
    for (int v = 0; v < 5; ++v)
        for (int c = 0; c < 3; ++c)
            vectors[v][c] = base + static_cast<float>(v * 10 + c);
    // Four halves make a unit quaternion: 4 * 0.25 = 1.
    node.rotation[0] = 0.5f;
    node.rotation[1] = 0.5f;
    node.rotation[2] = 0.5f;
    node.rotation[3] = 0.5f;
    node.tracked = 1;
    return node;
}

// Starts from the same preset the hub gives the plug-in, in which every axis and button reads 255
// and counts as absent. A test then sets just the controls its pad should have.
VRJoystickState Joystick(const char* name, uint32_t id)
{
    VRJoystickState record;
    std::memset(&record, 0, sizeof(record));
    // Runs before the name and id are written, so nothing the preset does can undo them.
    PresetJoystickRecords(&record, 1);
    std::snprintf(record.name, sizeof(record.name), "%s", name);
    record.localId = id;
    return record;
}

// Gives the first match, or -1 when no feature has the name.
int32_t FeatureNamed(const XRInputDevice& device, const std::string& name)
{
    const auto& features = device.GetDefinition().features;
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

float Axis1D(const XRInputDevice& device, const std::string& name)
{
    // Starts at -1, a value no test expects, so a failed read is not mistaken for an axis at rest.
    // An unknown name arrives as index 0xFFFFFFFF after the cast, and the message then names the
    // feature.
    float value = -1.0f;
    EXPECT_TRUE(device.TryGetAxis1D(static_cast<uint32_t>(FeatureNamed(device, name)), value)) << name;
    return value;
}

// What the plug-in's entries saw.
struct PluginLog
{
    std::vector<std::string> calls;
    // The raw capability record handed to the subsystem byte by byte; UseHaptics lays it out.
    uint8_t capabilities[24] = {};
    int32_t capabilitiesResult = 1;
    uint32_t freeSamples = 100;
    uint32_t queued = 0;
    std::vector<std::vector<float>> sent;
    std::vector<VRJoystickState> seenByQuery;
    std::vector<VRJoystickState> joysticks;
    void (*describe)(int32_t, void*) = nullptr;
};
// The block's entries are plain function pointers, so the lambdas put there cannot capture
// anything. They record into this global and take their answers from it.
PluginLog g_Plugin;

// The subsystem, the registry and their lists are made on first use and kept for the process: one
// run with more devices and listeners than any test uses puts them in every test's baseline.
void WarmUpInputSubsystem()
{
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (int i = 0; i < 4; ++i)
        listeners.push_back(std::make_unique<RecordingListener>());
    VRDeviceBlock block{};
    VRHapticsMap haptics;
    VRInputSubsystem& subsystem = VRInputSubsystem::Get();
    // Attach is given the addresses of locals, so the Detach at the end must come before they go
    // out of scope: the subsystem lives on for the whole process.
    subsystem.Attach(&block, &haptics);
    std::vector<VRNodeState> nodes;
    // The ids 100 to 115 keep clear of the block's display id 0, so each node makes a tracker of
    // its own.
    for (int32_t i = 0; i < 16; ++i)
    {
        VRNodeState node;
        std::memset(&node, 0, sizeof(node));
        node.uniqueId = 100 + i;
        node.kind = 6;
        nodes.push_back(node);
    }
    subsystem.UpdateFromNodes(nodes.data(), static_cast<int32_t>(nodes.size()));
    subsystem.Detach();
}
// The initialiser registers the warm-up before main runs. The variable exists just to make that
// call happen.
const bool s_WarmUp = enginetests::AddTestWarmUp(&WarmUpInputSubsystem);

// The subsystem and the registry are shared by the whole process, so each test starts and ends
// detached, with legacy devices enabled.
class VRInputSubsystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRInputSubsystem::Get().Detach();
        g_Plugin = PluginLog{};
        std::memset(&block, 0, sizeof(block));
        // Nodes with this id belong to the display; other ids make trackers.
        block.headMountedDisplayId = 7;
        block.onEvent = [](int32_t event, intptr_t data) {
            g_Plugin.calls.push_back("event " + std::to_string(event) + " " + std::to_string(data));
        };
        // Made last, so the clean-up above is not in its list and every test starts with empty
        // calls.
        listener = std::make_unique<RecordingListener>();
    }
    void TearDown() override
    {
        // The subsystem holds the addresses of the fixture's block and haptics map, so it has to
        // let go before they are destroyed.
        VRInputSubsystem::Get().Detach();
        listener.reset();
        XRInputRegistry::Get().SetLegacyDevicesEnabled(true);
        // Changing the flag in the registry is not enough. The subsystem takes it over in Update,
        // so without this call a test that ends withdrawn would pass that state on.
        VRInputSubsystem::Get().Update();
        g_Plugin = PluginLog{};
    }
    // Call this before a controller is first seen, because its capabilities are asked for when it
    // is added.
    void UseHaptics(uint32_t channels, uint32_t capacity)
    {
        std::memset(g_Plugin.capabilities, 0, sizeof(g_Plugin.capabilities));
        // Four words at bytes 0, 4, 8 and 12. The first is the handle, which comes back in the
        // later calls ("state 42 0"), the second the channel count and the last the buffer
        // capacity in samples. Byte 20, set below, says that the controller takes buffers.
        const uint32_t words[4] = {42, channels, 0, capacity};
        std::memcpy(g_Plugin.capabilities, words, sizeof(words));
        g_Plugin.capabilities[20] = 1;
        block.hapticCapabilities = [](uint32_t localId, void* record) {
            g_Plugin.calls.push_back("caps " + std::to_string(localId));
            std::memcpy(record, g_Plugin.capabilities, 24);
            return g_Plugin.capabilitiesResult;
        };
        block.hapticBufferState = [](uint32_t handle, uint32_t channel, uint32_t* freeSamples, uint32_t* queued) {
            g_Plugin.calls.push_back("state " + std::to_string(handle) + " " + std::to_string(channel));
            *freeSamples = g_Plugin.freeSamples;
            *queued = g_Plugin.queued;
        };
        block.hapticSend = [](uint32_t handle, uint32_t channel, const uint8_t* samples, uint32_t count) {
            g_Plugin.calls.push_back("send " + std::to_string(handle) + " " + std::to_string(channel) + " " +
                                     std::to_string(count));
            std::vector<float> values(count);
            // A send of no samples is still noted. The copy is skipped then, because an empty
            // vector may have a null data pointer.
            if (count != 0)
                std::memcpy(values.data(), samples, count * sizeof(float));
            g_Plugin.sent.push_back(values);
            return 1;
        };
    }
    VRInputSubsystem& subsystem = VRInputSubsystem::Get();
    VRDeviceBlock block{};
    VRHapticsMap haptics;
    std::unique_ptr<RecordingListener> listener;
};

TEST(VRInputSubsystemUsages, TableHoldsTheNamedUsagesThenButtonsThenAxesFromOne)
{
    const struct
    {
        int index;
        const char* name;
    } cases[] = {{0, "None"},          {1, "IsTracked"},       {2, "TrackingState"},       {3, "DevicePosition"},
                 {8, "DeviceAngularAcceleration"}, {9, "LeftEyePosition"}, {21, "CenterEyePosition"},
                 {27, "CameraPosition"}, {33, "BatteryLevel"}, {34, "Primary2DAxis"}, {53, "2DAxisClick"},
                 {55, "Thumbrest"}};
    // Spot checks at positions spread over the table, so an entry added or lost in the middle
    // shifts a later name and is noticed.
    for (const auto& c : cases)
        EXPECT_STREQ(CommonUsageNames[c.index], c.name) << c.index;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(std::string(CommonUsageNames[kVRUsageButtonId0 + i]), "ButtonId" + std::to_string(i));
    // Buttons count from 0 but axes from 1, hence the - 1: AxisId1 sits at kVRUsageAxisId1 itself.
    for (int i = 1; i <= 28; ++i)
        EXPECT_EQ(std::string(CommonUsageNames[kVRUsageAxisId1 + i - 1]), "AxisId" + std::to_string(i));
    // The 28 axes are the last entries, so a usage appended after them fails here.
    EXPECT_EQ(kVRUsageAxisId1 + 28, kCommonUsageCount);
    // Every name once.
    for (int i = 0; i < kCommonUsageCount; ++i)
        for (int j = i + 1; j < kCommonUsageCount; ++j)
            EXPECT_STRNE(CommonUsageNames[i], CommonUsageNames[j]) << i << " " << j;
}

TEST_F(VRInputSubsystemTest, AttachAnnouncesTheHeadMountedDisplayWithItsTwentySixFeatures)
{
    subsystem.Attach(&block, &haptics);
    // Must hold before the index is cast and shifted into the device id below, since -1 would give
    // a meaningless id.
    ASSERT_GE(subsystem.GetSubsystemIndex(), 0);
    ASSERT_EQ(subsystem.GetDevices().size(), 1u);
    const VRInputDevice& hmd = *subsystem.GetDevices()[0];
    const XRInputDeviceDefinition& definition = hmd.device.GetDefinition();
    EXPECT_EQ(definition.deviceName, "HMD");
    EXPECT_EQ(definition.role, kXRInputDeviceRoleHeadMounted);
    EXPECT_EQ(hmd.device.GetDeviceId(),
              (static_cast<uint64_t>(subsystem.GetSubsystemIndex()) << 32) | 7u);
    ASSERT_EQ(definition.features.size(), 26u);
    EXPECT_EQ(definition.features[0].name, "TrackingState");
    EXPECT_EQ(definition.features[0].type, kXRInputFeatureDiscreteState);
    EXPECT_EQ(definition.features[1].name, "IsTracked");
    EXPECT_EQ(definition.features[1].type, kXRInputFeatureBinary);
    const char* groups[4] = {"Device", "LeftEye", "RightEye", "CenterEye"};
    const char* quantities[6] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration",
                                 "AngularAcceleration"};
    for (int g = 0; g < 4; ++g)
        for (int q = 0; q < 6; ++q)
        {
            // Two status features come first, then four groups of six. The right eye's velocity is
            // at 2 + 2 * 6 + 2 = 16, and the last one at 2 + 3 * 6 + 5 = 25, which makes 26 in
            // all.
            const size_t index = 2 + static_cast<size_t>(g * 6 + q);
            const XRInputFeature& feature = definition.features[index];
            EXPECT_EQ(feature.name, std::string(groups[g]) + " - " + quantities[q]);
            EXPECT_EQ(feature.type, q == 1 ? kXRInputFeatureRotation : kXRInputFeatureAxis3D) << feature.name;
            ASSERT_EQ(feature.usageHints.size(), 1u) << feature.name;
            EXPECT_EQ(feature.usageHints[0].name, std::string(groups[g]) + quantities[q]);
            // The groups table holds feature indices, so a node's vector goes to its place without
            // a search by name.
            EXPECT_EQ(hmd.groups[g][q], static_cast<int32_t>(index)) << feature.name;
        }
    EXPECT_EQ(hmd.trackingState, 0);
    EXPECT_EQ(hmd.isTracked, 1);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7"}));
    EXPECT_EQ(XRInputRegistry::Get().GetDevice(hmd.device.GetDeviceId()), &hmd.device);

    // Kept before Detach, which sets the index to -1. The last check needs the old value to show
    // that the registry no longer finds the device.
    const int32_t index = subsystem.GetSubsystemIndex();
    subsystem.Detach();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7", "-HMD 7"}));
    EXPECT_TRUE(subsystem.GetDevices().empty());
    EXPECT_EQ(subsystem.GetSubsystemIndex(), -1);
    EXPECT_EQ(XRInputRegistry::Get().GetDevice(XRInputRegistry::MakeDeviceId(static_cast<uint32_t>(index), 7)), nullptr);
}

TEST_F(VRInputSubsystemTest, NodesAreWrittenIntoTheGroupOfTheirKindWhereTheirBitsSaySo)
{
    subsystem.Attach(&block, &haptics);
    const struct
    {
        // Kinds 0, 1 and 2 are the left, right and centre eye and go to groups 1, 2 and 3, while
        // kind 3 is the device itself and goes to group 0. The numbers do not match, so a kind
        // must not be used as a group index.
        int32_t kind;
        int group;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Detaching and attaching makes a new display with zeroed values, so nothing from the
        // previous kind is left in the groups.
        subsystem.Detach();
        subsystem.Attach(&block, &haptics);
        // Position and velocity given, rotation not.
        const VRNodeState node = Node(c.kind, 7, 1u | 4u, 100.0f);
        subsystem.UpdateFromNodes(&node, 1);
        ASSERT_EQ(subsystem.GetDevices().size(), 1u); // the display's own id: no tracker
        const VRInputDevice& hmd = *subsystem.GetDevices()[0];
        EXPECT_TRUE(hmd.updated);
        for (int g = 0; g < 4; ++g)
        {
            // The starting values differ from both zero and the node's numbers, so a read that
            // leaves its output alone cannot pass for an unwritten feature.
            Vector3f position(-1, -1, -1), velocity(-1, -1, -1), acceleration(-1, -1, -1);
            Quaternionf rotation(9, 9, 9, 9);
            ASSERT_TRUE(hmd.device.TryGetAxis3D(static_cast<uint32_t>(hmd.groups[g][0]), position));
            ASSERT_TRUE(hmd.device.TryGetRotation(static_cast<uint32_t>(hmd.groups[g][1]), rotation));
            ASSERT_TRUE(hmd.device.TryGetAxis3D(static_cast<uint32_t>(hmd.groups[g][2]), velocity));
            ASSERT_TRUE(hmd.device.TryGetAxis3D(static_cast<uint32_t>(hmd.groups[g][4]), acceleration));
            const bool written = g == c.group;
            EXPECT_EQ(position.x, written ? 100.0f : 0.0f) << g;
            EXPECT_EQ(position.z, written ? 102.0f : 0.0f) << g;
            EXPECT_EQ(velocity.y, written ? 111.0f : 0.0f) << g;
            EXPECT_EQ(rotation.w, 0.0f) << g;      // bit 2 clear: never written
            EXPECT_EQ(acceleration.x, 0.0f) << g;  // bit 16 clear
        }
        uint32_t trackingState = 99;
        bool tracked = false;
        ASSERT_TRUE(hmd.device.TryGetDiscreteState(0, trackingState));
        ASSERT_TRUE(hmd.device.TryGetBinary(1, tracked));
        // The tracking state is the node's availability word, 1 | 4 = 5. It and the tracked flag
        // are taken from kind 3 alone: an eye node carries tracked = 1 as well, but leaves both
        // untouched.
        EXPECT_EQ(trackingState, c.kind == 3 ? 5u : 0u);
        EXPECT_EQ(tracked, c.kind == 3);
    }
}

TEST_F(VRInputSubsystemTest, UnknownNodesBecomeTrackersAndKindsPastEightAreRemovedAgain)
{
    subsystem.Attach(&block, &haptics);
    // Four cases in one update. The first has the display's id, so it marks the display as seen
    // although it brings no data. The second becomes a tracker, the third is an unused record, and
    // the last has a kind past the known ones.
    const VRNodeState nodes[4] = {Node(7, 7, 0, 0.0f), Node(6, 30, 1u, 5.0f), Node(kVRNodeUnused, 31, 1u, 0.0f),
                                  Node(12, 32, 1u, 0.0f)};
    subsystem.UpdateFromNodes(nodes, 4);
    ASSERT_EQ(subsystem.GetDevices().size(), 3u); // display, tracker 30, tracker 32; kind 9 ignored
    const VRInputDevice& tracker = *subsystem.GetDevices()[1];
    EXPECT_EQ(tracker.device.GetDefinition().deviceName, "node30");
    // The tracking state, the tracked flag and the six features of the device group: 2 + 6 = 8.
    ASSERT_EQ(tracker.device.GetDefinition().features.size(), 8u);
    EXPECT_EQ(tracker.device.GetDefinition().features[2].name, "Device - Position");
    EXPECT_EQ(tracker.groups[1][0], -1); // no eye groups
    Vector3f position;
    ASSERT_TRUE(tracker.device.TryGetAxis3D(2, position));
    EXPECT_EQ(position.x, 5.0f);
    // UpdateFromNodes leaves this mark, and the next UpdateFromJoysticks acts on it by removing
    // the devices nobody reported. The two are therefore called in that order each frame.
    EXPECT_TRUE(subsystem.IsNodeUpdatePending());
    // The device was made, but a kind past eight does not count as a report, so the next removal
    // takes it.
    EXPECT_FALSE(subsystem.GetDevices()[2]->updated);

    // A null list with a count of zero is allowed and still runs the removal.
    subsystem.UpdateFromJoysticks(nullptr, 0);
    ASSERT_EQ(subsystem.GetDevices().size(), 2u); // the kind-12 tracker is gone
    EXPECT_FALSE(subsystem.IsNodeUpdatePending());
    EXPECT_FALSE(subsystem.GetDevices()[0]->updated); // marks cleared
    subsystem.UpdateFromNodes(nodes, 4);
    EXPECT_EQ(subsystem.GetDevices().size(), 3u); // made anew
    // Tracker 32 is announced, withdrawn and announced again, while the display and tracker 30
    // appear once, since they were reported in between.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7", "+node30 30", "+node32 32", "-node32 32",
                                                          "+node32 32"}));
    // A frame in which nothing reports the display removes it too.
    subsystem.UpdateFromJoysticks(nullptr, 0);
    // The joystick update before this one cleared the marks, so just tracker 30 is marked now and
    // the display is removed with the next pass.
    subsystem.UpdateFromNodes(&nodes[1], 1);
    subsystem.UpdateFromJoysticks(nullptr, 0);
    ASSERT_EQ(subsystem.GetDevices().size(), 1u);
    EXPECT_EQ(subsystem.GetDevices()[0]->localId, 30u);
}

TEST_F(VRInputSubsystemTest, WithoutANodeUpdateNothingIsRemoved)
{
    subsystem.Attach(&block, &haptics);
    VRJoystickState pad = Joystick("Pad", 3);
    pad.axes[0] = 0.5f;
    // Joystick updates on their own never open the removal, so a pad that stops reporting stays
    // until nodes have been updated as well.
    subsystem.UpdateFromJoysticks(&pad, 1);
    subsystem.UpdateFromJoysticks(nullptr, 0);
    subsystem.UpdateFromJoysticks(nullptr, 0);
    EXPECT_EQ(subsystem.GetDevices().size(), 2u); // the display and the pad stay
    // A node update with no used record still allows the removal.
    // The pad's mark from its own updates keeps it this once; the display, never reported, goes.
    VRNodeState unused = Node(kVRNodeUnused, 1, 0, 0.0f);
    subsystem.UpdateFromNodes(&unused, 1);
    subsystem.UpdateFromJoysticks(nullptr, 0);
    ASSERT_EQ(subsystem.GetDevices().size(), 1u);
    EXPECT_EQ(subsystem.GetDevices()[0]->localId, 3u);
    // The pass above cleared the pad's mark and the pad has not reported since, so this second
    // round removes it.
    subsystem.UpdateFromNodes(&unused, 1);
    subsystem.UpdateFromJoysticks(nullptr, 0);
    EXPECT_TRUE(subsystem.GetDevices().empty());
}

// Without a description from the plug-in the rows are built from the controls that are present,
// followed by six pose features and the two status features.
TEST_F(VRInputSubsystemTest, DefaultControllerRowsTakeAxisTwoFirst)
{
    subsystem.Attach(&block, &haptics);
    VRJoystickState pad = Joystick("Pad", 3);
    pad.axes[0] = 0.25f;
    pad.axes[1] = 0.5f;
    pad.axes[2] = 0.75f;
    pad.axes[5] = 255.0f; // absent
    pad.axes[9] = 0.125f;
    // 0 means present and released. A value such as 9 counts as pressed, while 255 from the preset
    // means that there is no such button.
    pad.buttons[0] = 0;
    pad.buttons[4] = 9;
    subsystem.UpdateFromJoysticks(&pad, 1);
    ASSERT_EQ(subsystem.GetDevices().size(), 2u);
    const XRInputDevice& device = subsystem.GetDevices()[1]->device;
    std::vector<std::string> names;
    for (const XRInputFeature& feature : device.GetDefinition().features)
        names.push_back(feature.name);
    // Rows are named after the controls present but filled in the order axis 2, 0, 1 and then the
    // rest. Axis 5 is absent and gets no row, and Axis9 and Button4 keep their own numbers
    // although they are not the tenth axis or the fifth button here.
    EXPECT_EQ(names, (std::vector<std::string>{"Axis0", "Axis1", "Axis2", "Axis9", "Button0", "Button4", "Position",
                                               "Rotation", "Velocity", "AngularVelocity", "Acceleration",
                                               "AngularAcceleration", "TrackingState", "IsTracked"}));
    EXPECT_EQ(device.GetDefinition().role, kXRInputDeviceRoleNone);
    EXPECT_EQ(Axis1D(device, "Axis0"), 0.75f); // axis 2
    EXPECT_EQ(Axis1D(device, "Axis1"), 0.25f); // axis 0
    EXPECT_EQ(Axis1D(device, "Axis2"), 0.5f);  // axis 1
    EXPECT_EQ(Axis1D(device, "Axis9"), 0.125f);
    bool b0 = true, b4 = false;
    // Button rows follow the four axis rows, so Button0 is feature 4 and Button4 is feature 5.
    ASSERT_TRUE(device.TryGetBinary(4, b0));
    ASSERT_TRUE(device.TryGetBinary(5, b4));
    EXPECT_FALSE(b0);
    EXPECT_TRUE(b4);
    const VRInputDevice& record = *subsystem.GetDevices()[1];
    // Four axes and two buttons take rows 0 to 5, so the pose group runs from 6 to 11 and the
    // status features are 12 and 13.
    EXPECT_EQ(record.groups[0][0], 6);
    EXPECT_EQ(record.groups[0][5], 11);
    EXPECT_EQ(record.trackingState, 12);
    EXPECT_EQ(record.isTracked, 13);
}

TEST_F(VRInputSubsystemTest, DescribedRowsArePairedTripledSkippedOrDroppedByTheirType)
{
    // The plug-in's own definition: one axis, custom, pair, triple, one axis, custom, two binaries.
    block.describeDevice = [](int32_t, void* out) {
        // Takes the place of the built-in feature list, for the display as well as for
        // controllers. The rows are 0 "one", 1 "blob", 2 "pair", 3 "triple", 4 "last", 5 "gap", 6
        // "flag" and 7 "button".
        auto* definition = static_cast<IDurezXRInputDeviceDefinition*>(out);
        definition->AddFeature("one", kXRInputFeatureAxis1D);
        definition->AddCustomFeature("blob", 4);
        definition->AddFeature("pair", kXRInputFeatureAxis2D);
        definition->AddFeature("triple", kXRInputFeatureAxis3D);
        definition->AddFeature("last", kXRInputFeatureAxis1D);
        definition->AddCustomFeature("gap", 2);
        definition->AddFeature("flag", kXRInputFeatureBinary);
        definition->AddFeature("button", kXRInputFeatureBinary);
    };
    subsystem.Attach(&block, &haptics);
    ASSERT_EQ(subsystem.GetDevices().size(), 1u);
    EXPECT_EQ(subsystem.GetDevices()[0]->device.GetDefinition().deviceName, ""); // the plug-in names it
    VRJoystickState pad = Joystick("Pad", 3);
    // Each axis holds its own number plus one, so a value found in a row tells which axis it came
    // from: 3 is axis 2.
    for (int a = 0; a < 9; ++a)
        pad.axes[a] = static_cast<float>(a + 1);
    pad.axes[5] = 300.0f; // absent, yet taken unchanged into the triple
    pad.buttons[1] = 1;
    pad.buttons[3] = 1;
    pad.buttons[5] = 1; // past the last row: refused by the state
    subsystem.UpdateFromJoysticks(&pad, 1);
    ASSERT_EQ(subsystem.GetDevices().size(), 2u);
    const XRInputDevice& device = subsystem.GetDevices()[1]->device;
    // The description gives no name here either, yet the pad has one: it comes from the joystick
    // record.
    EXPECT_EQ(device.GetDefinition().deviceName, "Pad");
    // Row 0 takes axis 2 (3); axis 0 skips the custom row into the pair (axes 0 and 1); axis 3 fills
    // the triple (axes 3, 4, 5); axis 6 goes to "last"; axes 7 and 8 skip "gap", meet the binary
    // "flag" and are dropped there; buttons 1 and 3 land on "flag" and "button".
    float one = 0, last = 0;
    Vector2f pair;
    Vector3f triple;
    bool flag = false, button = false;
    // Each read names the type of its row and the index counts custom rows too, which is why the
    // pair is 2 and not 1.
    ASSERT_TRUE(device.TryGetAxis1D(0, one));
    ASSERT_TRUE(device.TryGetAxis2D(2, pair));
    ASSERT_TRUE(device.TryGetAxis3D(3, triple));
    ASSERT_TRUE(device.TryGetAxis1D(4, last));
    ASSERT_TRUE(device.TryGetBinary(6, flag));
    ASSERT_TRUE(device.TryGetBinary(7, button));
    EXPECT_EQ(one, 3.0f);
    EXPECT_EQ(pair.x, 1.0f);
    EXPECT_EQ(pair.y, 2.0f);
    EXPECT_EQ(triple.x, 4.0f);
    EXPECT_EQ(triple.y, 5.0f);
    EXPECT_EQ(triple.z, 300.0f);
    EXPECT_EQ(last, 7.0f);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(button);
}

TEST_F(VRInputSubsystemTest, ANewNameUnderTheSameIdReplacesTheControllerInOneUpdate)
{
    subsystem.Attach(&block, &haptics);
    // Reported in both frames, so the display survives the removals that the node updates open.
    const VRNodeState head = Node(3, 7, 1u, 0.0f);
    VRJoystickState pad = Joystick("Left", 3);
    pad.axes[0] = 0.5f;
    subsystem.UpdateFromNodes(&head, 1);
    subsystem.UpdateFromJoysticks(&pad, 1);
    // The id stays 3 and the name alone changes. A controller is recognised by both together, so
    // this counts as another device.
    std::snprintf(pad.name, sizeof(pad.name), "Right");
    subsystem.UpdateFromNodes(&head, 1);
    subsystem.UpdateFromJoysticks(&pad, 1);
    ASSERT_EQ(subsystem.GetDevices().size(), 2u);
    EXPECT_EQ(subsystem.GetDevices()[1]->device.GetDefinition().deviceName, "Right");
    // The old device is withdrawn before the new one under its id is announced, so the registry's
    // list (one entry per id) keeps the live one.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7", "+Left 3", "-Left 3", "+Right 3"}));
    EXPECT_EQ(XRInputRegistry::Get().GetDevice(subsystem.GetDevices()[1]->device.GetDeviceId()),
              &subsystem.GetDevices()[1]->device);
    // A name the plug-in wrote without a NUL is cut at 63 characters and still matches next frame.
    std::memset(pad.name, 'n', sizeof(pad.name));
    // A new id, and no node update before the two calls, so "Right" stays in the list as well. Had
    // the second call failed to match the cut name, the pad would have been made anew each frame.
    pad.localId = 8;
    subsystem.UpdateFromJoysticks(&pad, 1);
    subsystem.UpdateFromJoysticks(&pad, 1);
    ASSERT_EQ(subsystem.GetDevices().size(), 3u);
    EXPECT_EQ(subsystem.GetDevices()[2]->device.GetDefinition().deviceName, std::string(63, 'n'));
}

TEST_F(VRInputSubsystemTest, TheLegacyFlagWithdrawsAndReannouncesWithoutDroppingDevices)
{
    subsystem.Attach(&block, &haptics);
    VRJoystickState pad = Joystick("Pad", 3);
    pad.axes[0] = 0.5f;
    subsystem.UpdateFromJoysticks(&pad, 1);
    // This sets the flag in the registry; the devices are withdrawn by the Update that follows.
    XRInputRegistry::Get().SetLegacyDevicesEnabled(false);
    subsystem.Update();
    EXPECT_FALSE(subsystem.IsConnected());
    pad.axes[0] = 0.25f;
    subsystem.UpdateFromJoysticks(&pad, 1); // still updated, not announced
    ASSERT_EQ(subsystem.GetDevices().size(), 2u);
    // The value moved from 0.5 to 0.25 while the device was withdrawn, so it is current when it is
    // announced again.
    EXPECT_EQ(Axis1D(subsystem.GetDevices()[1]->device, "Axis0"), 0.25f);
    subsystem.Update(); // no change, no announcement
    XRInputRegistry::Get().SetLegacyDevicesEnabled(true);
    subsystem.Update();
    EXPECT_TRUE(subsystem.IsConnected());
    // Both directions go through the list in order, the display first, and the Update without a
    // change adds nothing in between.
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"+HMD 7", "+Pad 3", "-HMD 7", "-Pad 3", "+HMD 7", "+Pad 3"}));
    // Detaching while disconnected announces nothing more.
    XRInputRegistry::Get().SetLegacyDevicesEnabled(false);
    subsystem.Update();
    // Emptied after the withdrawal, so that just the effect of Detach is looked at: devices
    // already withdrawn must not be withdrawn twice.
    listener->calls.clear();
    subsystem.Detach();
    EXPECT_TRUE(listener->calls.empty());
    XRInputRegistry::Get().SetLegacyDevicesEnabled(true);
    subsystem.Update();
}

TEST_F(VRInputSubsystemTest, DeviceCommandsRumbleAndRecentre)
{
    UseHaptics(2, 64);
    subsystem.Attach(&block, &haptics);
    VRJoystickState pad = Joystick("Pad", 3);
    pad.axes[0] = 0.5f;
    subsystem.UpdateFromJoysticks(&pad, 1);
    // The haptic state is made along with the controller, with one entry per channel the plug-in
    // named.
    ASSERT_EQ(haptics.count(3u), 1u);
    ASSERT_EQ(haptics[3].channels.size(), 2u);
    const struct
    {
        float value;
        uint32_t size;
        int32_t answer;
        float stored;
    } cases[] = {{0.5f, 4, 1, 0.5f}, {1.7f, 4, 1, 1.0f}, {-0.2f, 4, 1, 0.0f}, {0.3f, 8, 0, 0.0f}};
    for (const auto& c : cases)
    {
        // Two floats, so the row that claims 8 bytes has real memory behind it. A size other than
        // 4 is refused and nothing is stored: the 0.0 expected there is what the row before it
        // left, so the rows depend on their order.
        float payload[2] = {c.value, 0.0f};
        EXPECT_EQ(subsystem.DeviceCommand(kVRCommandRumble, 3, payload, c.size), c.answer) << c.value;
        // The amplitude is clamped to 0 to 1 before it is stored, so 1.7 becomes 1 and -0.2
        // becomes 0, and the command still succeeds.
        EXPECT_EQ(haptics[3].channels[0].amplitude, c.stored) << c.value;
    }
    float payload = 0.5f;
    EXPECT_EQ(subsystem.DeviceCommand(kVRCommandRumble, 99, &payload, 4), 1); // no entry: nothing stored
    EXPECT_EQ(subsystem.DeviceCommand(0x12345678, 3, &payload, 4), 0);
    // Drops the capability query made when the pad was added, so the list below holds the recentre
    // event alone.
    g_Plugin.calls.clear();
    // Recentring needs no payload, so null and zero are accepted. It reaches the plug-in as event
    // 15 with the controller's local id.
    EXPECT_EQ(subsystem.DeviceCommand(kVRCommandRecenter, 3, nullptr, 0), 1);
    EXPECT_EQ(g_Plugin.calls, (std::vector<std::string>{"event 15 3"}));
    // Through the registry, by the 64-bit id.
    const uint64_t id = subsystem.GetDevices()[1]->device.GetDeviceId();
    // The registry finds the subsystem from the upper half of the id and passes on the local id 3,
    // so the same channel changes.
    EXPECT_EQ(XRInputRegistry::Get().DeviceCommand(kVRCommandRumble, id, &payload, 4), 1);
    EXPECT_EQ(haptics[3].channels[0].amplitude, 0.5f);
    // Without a haptics map the rumble is refused.
    subsystem.Detach();
    subsystem.Attach(&block, nullptr);
    EXPECT_EQ(subsystem.DeviceCommand(kVRCommandRumble, 3, &payload, 4), 0);
}

TEST_F(VRInputSubsystemTest, HapticsStreamTheAmplitudeAndOneLastSilentBuffer)
{
    UseHaptics(1, 64);
    subsystem.Attach(&block, &haptics);
    VRJoystickState pad = Joystick("Pad", 3);
    pad.buttons[0] = 0;
    subsystem.UpdateFromJoysticks(&pad, 1);
    // The capabilities are asked for once, when the controller first appears, and nothing is sent
    // until there is an amplitude to play.
    EXPECT_EQ(g_Plugin.calls, (std::vector<std::string>{"caps 3"}));
    g_Plugin.calls.clear();
    subsystem.FlushHaptics(); // silent and never played: no call
    EXPECT_TRUE(g_Plugin.calls.empty());
    EXPECT_TRUE(haptics[3].hasChannels);

    subsystem.SetHapticAmplitude(3, 0, 0.5f);
    subsystem.SetHapticAmplitude(3, 1, 0.9f); // no such channel
    g_Plugin.freeSamples = 100;
    g_Plugin.queued = 50;
    subsystem.FlushHaptics();
    ASSERT_EQ(g_Plugin.sent.size(), 1u);
    EXPECT_EQ(g_Plugin.sent[0], std::vector<float>(14, 0.5f)); // min(100, 64 - 50)
    // Both counts are unsigned, so 64 - 70 would wrap to a huge number. The answer has to be zero
    // samples, and the send is still made with that count.
    g_Plugin.queued = 70; // more queued than the capacity: nothing more fits
    subsystem.FlushHaptics();
    ASSERT_EQ(g_Plugin.sent.size(), 2u);
    EXPECT_TRUE(g_Plugin.sent[1].empty());
    g_Plugin.queued = 0;
    g_Plugin.freeSamples = 3;
    // So small an amplitude counts as silence. The controller was playing, so one buffer of zeros
    // ends it: min(3, 64 - 0) = 3 samples.
    subsystem.SetHapticAmplitude(3, 0, 0.00005f);
    subsystem.FlushHaptics(); // stopping: one buffer of zeros
    subsystem.FlushHaptics(); // then silence
    subsystem.FlushHaptics();
    ASSERT_EQ(g_Plugin.sent.size(), 3u);
    EXPECT_EQ(g_Plugin.sent[2], std::vector<float>(3, 0.0f));
    // Each flush that plays asks for the buffer state and then sends. The last two flushes leave
    // no trace, so a silent controller costs no calls.
    EXPECT_EQ(g_Plugin.calls, (std::vector<std::string>{"state 42 0", "send 42 0 14", "state 42 0", "send 42 0 0",
                                                         "state 42 0", "send 42 0 3"}));
}

TEST_F(VRInputSubsystemTest, HapticRecordsThePlugInCannotBackAreRefused)
{
    const struct
    {
        // The first four columns are the plug-in's answers, the last two what is expected. An
        // unbuffered controller or a refused query is passed over quietly, while counts beyond the
        // limits are also logged. The limits themselves are still accepted, as the last row shows.
        uint32_t channels;
        uint32_t capacity;
        uint8_t buffered;
        int32_t result;
        bool made;
        bool logged;
    } cases[] = {{2, 64, 1, 1, true, false},      {2, 64, 0, 1, false, false},
                 {2, 64, 1, 0, false, false},     {0xFFFFFFFFu, 64, 1, 1, false, true},
                 {2, 0x7FFFFFFFu, 1, 1, false, true}, {kVRMaxHapticChannels, kVRMaxHapticSamples, 1, 1, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channels);
        // The map belongs to the fixture, so an entry for controller 5 from an earlier row would
        // otherwise be found again and hide a refusal.
        haptics.clear();
        UseHaptics(c.channels, c.capacity);
        g_Plugin.capabilities[20] = c.buffered;
        g_Plugin.capabilitiesResult = c.result;
        subsystem.Attach(&block, &haptics);
        LogCapture log;
        EXPECT_EQ(subsystem.AddHapticController(5), c.made ? 1 : 0);
        EXPECT_EQ(haptics.count(5u), c.made ? 1u : 0u);
        EXPECT_EQ(log.Contains("VR haptics: controller 5"), c.logged);
        if (c.made)
        {
            EXPECT_EQ(haptics[5].channels.size(), c.channels);
            EXPECT_EQ(subsystem.AddHapticController(5), 1); // seen again: the same channels, not twice
            EXPECT_EQ(haptics[5].channels.size(), c.channels);
        }
    }
    // No capabilities entry: no haptic state.
    block.hapticCapabilities = nullptr;
    subsystem.Attach(&block, &haptics);
    EXPECT_EQ(subsystem.AddHapticController(6), 0);
}

// The hub: attaches at creation, detaches at destruction, presets the joystick records before the
// plug-in's query and feeds nodes, joysticks and haptics.
TEST_F(VRInputSubsystemTest, TheHubPresetsJoysticksAndAttachesForItsLifetime)
{
    block.queryNodes = [](void* records, int32_t count) {
        auto* out = static_cast<VRNodeState*>(records);
        // ASSERT returns from the lambda and not from the test, which works because these entries
        // return nothing.
        ASSERT_EQ(count, kVRNodeRecordCount);
        out[0] = Node(3, 7, 1u, 2.0f);
    };
    block.queryJoysticks = [](void* records, int32_t count) {
        auto* out = static_cast<VRJoystickState*>(records);
        ASSERT_EQ(count, kVRJoystickRecordCount);
        // Copied before the records are written, so the checks below see exactly what the hub
        // handed over.
        g_Plugin.seenByQuery.assign(out, out + count);
        // Written to the second record on purpose. The others stay as preset, with no name and no
        // controls, and make no devices.
        out[1] = Joystick("Pad", 4);
        out[1].axes[3] = 0.5f;
    };
    {
        // The inner scope ends the hub's life before the last checks, so they see what its
        // destructor did.
        VRInput hub(&block);
        EXPECT_TRUE(subsystem.IsAttached());
        EXPECT_EQ(subsystem.GetHaptics(), &hub.GetHaptics());
        // Nodes before joysticks: the head node with id 7 marks the display as seen, so the
        // removal in UpdateJoysticks keeps it.
        EXPECT_TRUE(hub.UpdateNodes());
        EXPECT_TRUE(hub.UpdateJoysticks());
        ASSERT_EQ(g_Plugin.seenByQuery.size(), 12u);
        for (const VRJoystickState& record : g_Plugin.seenByQuery)
        {
            EXPECT_EQ(record.name[0], 0);
            for (float axis : record.axes)
                EXPECT_EQ(axis, 255.0f);
            for (uint8_t button : record.buttons)
                EXPECT_EQ(button, 255);
        }
        ASSERT_EQ(subsystem.GetDevices().size(), 2u);
        EXPECT_EQ(Axis1D(subsystem.GetDevices()[1]->device, "Axis3"), 0.5f);
        EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7", "+Pad 4"}));
    }
    EXPECT_FALSE(subsystem.IsAttached());
    // The destructor withdraws both devices in list order, and they are already withdrawn when the
    // fixture's own Detach runs.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"+HMD 7", "+Pad 4", "-HMD 7", "-Pad 4"}));
}
} // namespace
