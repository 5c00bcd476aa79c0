// XR input devices: the plug-in definition interface's checks and messages, the state layout and
// setters, typed reads, usage lookup (against an independent xxHash32), and the registry's slots,
// announcements, commands and update passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xxhash.h>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Tests/LogCapture.h"

namespace
{
// Joined in front of each operation's message to form the full text looked for in the captured
// log.
const char kPrefix[] = "XRInput Plugin SDK: XRInputDeviceDefinition::";

// 127 characters plus the terminator fill 128 bytes, so 127 is the longest string accepted. Each
// setter gets the longest valid string, then one too long, then null.
TEST(XRInputDefinition, StringsAreBoundedAt127Characters)
{
    // Lambdas that capture nothing convert to plain function pointers, which lets one loop put the
    // three setters through identical checks.
    struct Operation
    {
        const char* message;
        int32_t (*call)(XRInputDeviceDefinition&, const char*);
        std::string (*stored)(const XRInputDeviceDefinition&);
    };
    const Operation operations[] = {
        {"SetName Failed. deviceName was invalid.",
         [](XRInputDeviceDefinition& d, const char* s) { return d.SetName(s); },
         [](const XRInputDeviceDefinition& d) { return d.deviceName; }},
        {"SetManufacturer Failed. manufacturer was invalid.",
         [](XRInputDeviceDefinition& d, const char* s) { return d.SetManufacturer(s); },
         [](const XRInputDeviceDefinition& d) { return d.manufacturer; }},
        {"SetSerialNumber Failed. serialNumber was invalid.",
         [](XRInputDeviceDefinition& d, const char* s) { return d.SetSerialNumber(s); },
         [](const XRInputDeviceDefinition& d) { return d.serialNumber; }},
    };
    const std::string ok127(127, 'a');
    // 128 bytes with no terminator among them (the bytes after them are never read).
    std::vector<char> unterminated(128, 'b');
    for (const Operation& op : operations)
    {
        // A new definition and a new log for each setter keep the stored value and the message
        // count from carrying over into the next round.
        XRInputDeviceDefinition definition;
        LogCapture log;
        EXPECT_EQ(op.call(definition, ok127.c_str()), kXRInputResultSuccess);
        EXPECT_EQ(op.stored(definition), ok127);
        // The refusals come after a successful call on purpose: with a value already stored, a
        // setter that cleared or cut the string before failing would show.
        EXPECT_EQ(op.call(definition, unterminated.data()), kXRInputResultFailure);
        EXPECT_EQ(op.call(definition, nullptr), kXRInputResultFailure);
        EXPECT_EQ(op.stored(definition), ok127) << "a refusal changes nothing";
        // Two messages are due, one for the unterminated string and one for null. The successful
        // call must log nothing under this text.
        EXPECT_EQ(log.Count((std::string(kPrefix) + op.message).c_str()), 2u) << op.message;
    }
}

TEST(XRInputDefinition, RolesTypesAndCustomSizes)
{
    XRInputDeviceDefinition definition;
    EXPECT_EQ(definition.role, kXRInputDeviceRoleNone);
    // The stored member is the role expected after the call, which for a refused role is the one
    // left by the case before it.
    struct RoleCase
    {
        uint32_t role;
        int32_t result;
        int32_t stored;
    };
    LogCapture log;
    // The cases share one definition, so their order matters: 8 is refused and leaves the initial
    // -1, 0 and 7 are stored, and 0xFFFFFFFF is refused and leaves 7. That last value has the bits
    // of a signed -1, so the range check must refuse it too.
    for (const RoleCase& c : {RoleCase{8, 1, -1}, RoleCase{0, 0, 0}, RoleCase{7, 0, 7}, RoleCase{0xFFFFFFFFu, 1, 7}})
    {
        EXPECT_EQ(definition.SetRole(c.role), c.result) << c.role;
        EXPECT_EQ(definition.role, c.stored) << c.role;
    }
    // One message each for 8 and 0xFFFFFFFF.
    EXPECT_EQ(log.Count("XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. "
                        "See DurezXRInputDeviceRole."),
              2u);

    EXPECT_EQ(definition.AddFeature("unset", -1), kXRInputFailedIndex);
    EXPECT_EQ(log.Count("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of "
                        "range. See DurezXRInputFeatureType."),
              1u);
    EXPECT_EQ(definition.AddFeature(nullptr, 1), kXRInputFailedIndex);
    EXPECT_EQ(log.Count("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid."), 1u);
    // Type 9 is accepted and gets index 0, which also shows that the two refused calls above used
    // up no index.
    EXPECT_EQ(definition.AddFeature("nine", 9), 0u);
    // One byte over the limit. The size of exactly 128 and the size of 0 are both accepted below.
    EXPECT_EQ(definition.AddCustomFeature("big", 129), kXRInputFailedIndex);
    EXPECT_EQ(log.Count("max size is 128 bytes."), 1u);
    EXPECT_EQ(definition.AddCustomFeature(nullptr, 4), kXRInputFailedIndex);
    EXPECT_EQ(log.Count("AddCustomFeature Failed. The name was invalid."), 1u);
    EXPECT_EQ(definition.AddCustomFeature("full", 128), 1u);
    EXPECT_EQ(definition.AddCustomFeature("empty", 0), 2u);
    EXPECT_EQ(definition.AddFeatureWithUsage("trigger", kXRInputFeatureAxis1D, "Trigger"), 3u);
    // Four features exist, with indices 0 to 3, so 4 is the first index out of range.
    EXPECT_EQ(definition.AddUsage(4, "Grip"), kXRInputResultFailure) << "an index equal to the count";
    EXPECT_EQ(definition.AddUsage(3, nullptr), kXRInputResultFailure);
    ASSERT_EQ(definition.features.size(), 4u);
    // The one hint came from AddFeatureWithUsage; the null usage refused above added nothing.
    EXPECT_EQ(definition.features[3].usageHints.size(), 1u);

    // The slots are 0 bytes for type 9, 128 for "full", 0 for "empty" and 4 for the one-axis
    // trigger, which gives the total of 132 checked below.
    XRInputDevice device(definition);
    EXPECT_EQ(device.GetState().GetOffset(1), 0u) << "type 9 takes no bytes";
    EXPECT_EQ(device.GetState().GetSlotSize(1), 128u);
    EXPECT_EQ(device.GetState().GetSlotSize(2), 0u);
    EXPECT_EQ(device.GetState().GetBufferSize(), 132u);
}

// Features are packed in the order they were added, without padding. Sizes 1, 16, 12, 4, 4 and 8
// put the slots at 0, 1, 17, 29, 33 and 37, for 45 bytes in all.
TEST(XRInputState, LayoutSettersAndTypedReads)
{
    XRInputDeviceDefinition definition;
    ASSERT_EQ(definition.AddFeature("button", kXRInputFeatureBinary), 0u);
    ASSERT_EQ(definition.AddFeature("rotation", kXRInputFeatureRotation), 1u);
    ASSERT_EQ(definition.AddFeature("position", kXRInputFeatureAxis3D), 2u);
    ASSERT_EQ(definition.AddCustomFeature("four", 4), 3u);
    ASSERT_EQ(definition.AddFeature("axis", kXRInputFeatureAxis1D), 4u);
    ASSERT_EQ(definition.AddFeature("stick", kXRInputFeatureAxis2D), 5u);
    XRInputDevice device(definition);
    XRInputDeviceState& state = device.GetState();
    EXPECT_EQ(state.GetOffset(0), 0u);
    EXPECT_EQ(state.GetOffset(1), 1u);
    EXPECT_EQ(state.GetOffset(2), 17u);
    EXPECT_EQ(state.GetOffset(3), 29u);
    EXPECT_EQ(state.GetBufferSize(), 29u + 4 + 4 + 8);
    // Only the start of the buffer is aligned. The slots are not: the rotation begins at byte 1,
    // so its floats can't be read through a cast pointer and have to be copied out.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state.GetBuffer()) % 16, 0u);
    // A new device starts with every byte zero, before any setter has run.
    for (uint32_t i = 0; i < state.GetBufferSize(); ++i)
        ASSERT_EQ(state.GetBuffer()[i], 0) << i;

    // Neither 0 nor 1, to show that the typed read turns any nonzero byte into true.
    const uint8_t pressed = 3;
    const Quaternionf turn(0.0f, 0.5f, 0.0f, 0.5f);
    const Vector3f where(1.0f, 2.0f, 3.0f);
    const uint32_t bits = 0xA5A5A5A5u;
    const float half = 0.5f;
    const Vector2f stick(0.25f, -0.75f);
    EXPECT_EQ(state.SetBinaryValue(0, &pressed), 0);
    EXPECT_EQ(state.SetRotationValue(1, &turn), 0);
    EXPECT_EQ(state.SetAxis3DValue(2, &where), 0);
    EXPECT_EQ(state.SetDiscreteStateValue(3, &bits), 0) << "the slot's size is checked, not its type";
    EXPECT_EQ(state.SetAxis1DValue(4, &half), 0);
    EXPECT_EQ(state.SetAxis2DValue(5, &stick), 0);
    // Snapshot taken after the successful writes. The refused calls that follow must leave the
    // whole buffer equal to it, not just the slot they name.
    const std::vector<uint8_t> before(state.GetBuffer(), state.GetBuffer() + state.GetBufferSize());
    EXPECT_EQ(state.SetAxis3DValue(1, &where), 1) << "a rotation slot is 16 bytes";
    // An 8-byte value is refused by a 12-byte slot, so a value that would fit is still refused
    // unless the sizes are equal.
    EXPECT_EQ(state.SetAxis2DValue(2, &stick), 1);
    EXPECT_EQ(state.SetAxis2DValue(5, nullptr), 1);
    // The size matches the slot here, so the null pointer alone causes the refusal.
    EXPECT_EQ(state.SetCustomValue(3, nullptr, 4), 1);
    // Six features exist, so 6 is the first index past the end.
    EXPECT_EQ(state.SetCustomValue(6, &pressed, 1), 1);
    // The largest index guards against a bounds check written as index + 1, which would wrap to 0
    // and pass.
    EXPECT_EQ(state.SetBinaryValue(0xFFFFFFFFu, &pressed), 1);
    EXPECT_EQ(std::vector<uint8_t>(state.GetBuffer(), state.GetBuffer() + state.GetBufferSize()), before);

    bool button = false;
    Quaternionf rotation;
    Vector3f position;
    float axis = 0.0f;
    Vector2f readStick;
    // A marker that differs from the bits written to slot 3, so a failed read that still wrote its
    // output would be noticed below.
    uint32_t discrete = 7;
    EXPECT_TRUE(device.TryGetBinary(0, button));
    EXPECT_TRUE(button);
    EXPECT_TRUE(device.TryGetRotation(1, rotation));
    EXPECT_EQ(rotation.y, 0.5f);
    EXPECT_TRUE(device.TryGetAxis3D(2, position));
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_TRUE(device.TryGetAxis1D(4, axis));
    EXPECT_EQ(axis, 0.5f);
    EXPECT_TRUE(device.TryGetAxis2D(5, readStick));
    EXPECT_EQ(readStick.y, -0.75f);
    // Slot 3 was filled through SetDiscreteStateValue above, yet this read fails: setters compare
    // sizes, while reads compare the declared feature type.
    EXPECT_FALSE(device.TryGetDiscreteState(3, discrete)) << "a custom feature is not a discrete state";
    EXPECT_FALSE(device.TryGetDiscreteState(4, discrete)) << "reads check the type";
    EXPECT_FALSE(device.TryGetAxis1D(9, axis));
    EXPECT_EQ(discrete, 7u) << "a failed read leaves the output";
    EXPECT_EQ(device.GetFeatureType(5), kXRInputFeatureAxis2D);
    // An index past the end answers with the unset type rather than failing.
    EXPECT_EQ(device.GetFeatureType(6), kXRInputFeatureUnset);
}

TEST(XRInputState, UsagesMatchByHashAndTheLowerIndexWins)
{
    XRInputUsage usage("Trigger");
    // The hash covers the 7 characters without the terminator, with the last argument as seed.
    // Computing it here with the library catches a change to either.
    EXPECT_EQ(usage.hash, XXH32("Trigger", 7, 0x8F37154Bu));
    XRInputDeviceDefinition definition;
    definition.AddFeatureWithUsage("a", kXRInputFeatureAxis1D, "Grip");
    definition.AddFeatureWithUsage("b", kXRInputFeatureAxis1D, "Trigger");
    definition.AddFeatureWithUsage("c", kXRInputFeatureAxis1D, "Trigger");
    // Gives feature 0 a second usage, so the lookup of "Menu" below has to search past a feature's
    // first hint.
    definition.AddUsage(0, "Menu");
    XRInputDevice device(definition);
    // Features 1 and 2 both carry "Trigger"; the search returns the first match.
    EXPECT_EQ(device.FindFeatureIndexByUsage(usage), 1);
    EXPECT_EQ(device.FindFeatureIndexByUsage(XRInputUsage("Menu")), 0);
    EXPECT_EQ(device.FindFeatureIndexByUsage(XRInputUsage("Primary2DAxis")), -1);
    definition.features[1].usageHints.clear();
    EXPECT_EQ(device.FindFeatureIndexByUsage(usage), 1) << "the device holds its own deep copy";
}

// ---- The registry ----

class FakeSubsystem : public IXRInputSubsystem
{
public:
    // The call list is held by reference and shared with the listeners, so a single vector shows
    // the order across all the fakes. It must outlive them.
    explicit FakeSubsystem(std::vector<std::string>& calls, const char* name) : m_Calls(calls), m_Name(name) {}
    void Update() override { m_Calls.push_back(std::string(m_Name) + " update"); }
    int32_t DeviceCommand(uint32_t command, uint32_t local, void*, uint32_t) override
    {
        // The sum shows that both arguments arrived: command 10 for local id 5 gives 15.
        return static_cast<int32_t>(command + local);
    }
    // Always null, so the registry lookups in the slot test can succeed only through the local id
    // below.
    XRInputDevice* GetDevice(uint64_t) override { return nullptr; }
    XRInputDevice* GetDeviceByLocalId(uint32_t local) override { return local == 5 ? device : nullptr; }
    XRInputDevice* device = nullptr;

private:
    std::vector<std::string>& m_Calls;
    const char* m_Name;
};

// The tests never have to register one: constructing it puts it in the registry's listener list
// and destroying it takes it out.
class RecordingListener : public IXRInputSubsystemListener
{
public:
    RecordingListener(std::vector<std::string>& calls, const char* name) : m_Calls(calls), m_Name(name) {}
    void OnDeviceConnected(XRInputDevice& device) override
    {
        m_Calls.push_back(std::string(m_Name) + " connected " + std::to_string(device.GetDeviceId()));
    }
    void OnDeviceDisconnected(XRInputDevice& device) override
    {
        // Records how many ids are still listed during the call, which shows whether the registry
        // removes the device before or after telling its listeners.
        m_Calls.push_back(std::string(m_Name) + " disconnected " + std::to_string(device.GetDeviceId()) +
                          " still listed " +
                          std::to_string(XRInputRegistry::Get().GetConnectedDeviceIds().size()));
    }
    void OnUpdate(int32_t pass) override { m_Calls.push_back(std::string(m_Name) + " pass " + std::to_string(pass)); }

private:
    std::vector<std::string>& m_Calls;
    const char* m_Name;
};

// The registry is one object for the whole process, so it is reset on both sides of each test to
// keep slots, listeners and devices from leaking into the next.
class XRInputRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { XRInputRegistry::Get().ResetForTests(); }
    void TearDown() override
    {
        XRInputRegistry::Get().ResetForTests();
        // Swapping with an empty vector gives the storage back, whereas clear() would keep the
        // capacity.
        std::vector<std::string>().swap(calls);
    }
    std::vector<std::string> calls;
};

TEST_F(XRInputRegistryTest, SlotsAreReusedAndNeverCompacted)
{
    XRInputRegistry& registry = XRInputRegistry::Get();
    FakeSubsystem a(calls, "a"), b(calls, "b"), c(calls, "c");
    EXPECT_EQ(registry.RegisterSubsystem(nullptr), -1);
    EXPECT_EQ(registry.RegisterSubsystem(&a), 0);
    EXPECT_EQ(registry.RegisterSubsystem(&b), 1);
    // Frees slot 0 while b stays in slot 1. The next two calls name slots that don't exist and
    // must change nothing.
    registry.UnregisterSubsystem(0);
    registry.UnregisterSubsystem(7);
    registry.UnregisterSubsystem(-1);
    EXPECT_EQ(registry.GetSubsystemSlotCount(), 2u);
    // The freed slot is filled again instead of a third being added. Since b never moves, device
    // ids made with index 1 stay valid.
    EXPECT_EQ(registry.RegisterSubsystem(&c), 0);
    XRInputDeviceDefinition definition;
    definition.deviceId = XRInputRegistry::MakeDeviceId(1, 5);
    XRInputDevice device(definition);
    b.device = &device;
    EXPECT_EQ(registry.GetDevice(XRInputRegistry::MakeDeviceId(1, 5)), &device);
    EXPECT_EQ(registry.GetDevice(XRInputRegistry::MakeDeviceId(1, 6)), nullptr);
    EXPECT_EQ(registry.GetDevice(XRInputRegistry::MakeDeviceId(2, 5)), nullptr);
    // The high part of the id selects slot 1, and the command reaches b with local id 5: 10 + 5 =
    // 15. An id naming slot 9 finds no subsystem and gives 0.
    EXPECT_EQ(registry.DeviceCommand(10, XRInputRegistry::MakeDeviceId(1, 5), nullptr, 0), 15);
    EXPECT_EQ(registry.DeviceCommand(10, XRInputRegistry::MakeDeviceId(9, 5), nullptr, 0), 0);
}

TEST_F(XRInputRegistryTest, AnnouncementsReachListenersOnceAndInOrder)
{
    XRInputRegistry& registry = XRInputRegistry::Get();
    RecordingListener first(calls, "first");
    RecordingListener second(calls, "second");
    // The constructor already added this listener. A second entry would double each "first" line
    // expected below.
    registry.AddListener(&first); // no duplicate
    XRInputDeviceDefinition definition;
    definition.deviceId = 7;
    XRInputDevice device(definition);
    definition.deviceId = 8;
    XRInputDevice other(definition);
    registry.DeviceConnected(device);
    // A repeated connect of a listed device is announced to nobody.
    registry.DeviceConnected(device);
    registry.DeviceDisconnected(other); // unknown
    registry.DeviceConnected(other);
    registry.DeviceDisconnected(device);
    // Both listeners hear of 7 leaving while 7 and 8 are still listed, hence the 2. The id is gone
    // only once the call has returned, as the next check shows.
    EXPECT_EQ(calls, (std::vector<std::string>{"first connected 7", "second connected 7", "first connected 8",
                                               "second connected 8", "first disconnected 7 still listed 2",
                                               "second disconnected 7 still listed 2"}));
    EXPECT_EQ(registry.GetConnectedDeviceIds(), (std::vector<uint64_t>{8}));
}

TEST_F(XRInputRegistryTest, UpdatePassesRunFromTheFrameCallbacks)
{
    XRInputRegistry& registry = XRInputRegistry::Get();
    RecordingListener listener(calls, "listener");
    XRFrameCallbacks::Update();
    EXPECT_TRUE(calls.empty()) << "no subsystem slot: nothing runs";
    FakeSubsystem a(calls, "a"), b(calls, "b");
    registry.RegisterSubsystem(&a);
    registry.RegisterSubsystem(&b);
    // Leaves an empty slot in front of b, which the passes have to step over.
    registry.UnregisterSubsystem(0);
    XRFrameCallbacks::Update();
    XRFrameCallbacks::BeforeRender();
    // Update runs pass 0 and BeforeRender pass 1. In each, the subsystems update before the
    // listeners are called, so a listener sees fresh state.
    EXPECT_EQ(calls, (std::vector<std::string>{"b update", "listener pass 0", "b update", "listener pass 1"}));
    EXPECT_TRUE(registry.GetLegacyDevicesEnabled());
}

TEST_F(XRInputRegistryTest, ADestroyedListenerLeavesTheRegistry)
{
    {
        // The inner scope ends the listener's life before the second check, so the entry must go
        // without an explicit removal call.
        RecordingListener gone(calls, "gone");
        EXPECT_EQ(XRInputRegistry::Get().GetListeners().size(), 1u);
    }
    EXPECT_TRUE(XRInputRegistry::Get().GetListeners().empty());
}
} // namespace
