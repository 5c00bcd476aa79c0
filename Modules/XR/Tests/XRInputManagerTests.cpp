// The XR joystick feed: mappings by usage and hand table, values written to the device's joystick,
// combined buttons of joystick 0, and the passes that act.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputManager.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"

namespace
{
// A negative role skips SetRole, which would refuse it once cast to unsigned, and leaves the
// definition at its initial role of none.
XRInputDeviceDefinition Device(const char* name, int32_t role, uint64_t id)
{
    XRInputDeviceDefinition d;
    d.SetName(name);
    if (role >= 0)
        d.SetRole(static_cast<uint32_t>(role));
    d.deviceId = id;
    return d;
}

class XRInputManagerTest : public ::testing::Test
{
protected:
    // The order matters: the object tables come first, then the classes are registered, then the
    // runtime types are initialised, and only then can an InputManager be produced.
    void SetUp() override
    {
        XRInputRegistry::Get().ResetForTests();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(InputManager::RegisterInputManagerClass());
        InitializeAllRuntimeTypes();
        input = static_cast<InputManager*>(ProduceObjectFromType(nullptr, InputManager::GetClassRuntimeType(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(input, nullptr);
    }
    void TearDown() override
    {
        // Still null if an assertion in SetUp stopped it early, since TearDown runs even then. The
        // object must be deleted while the object tables exist.
        if (input != nullptr)
            DeleteObjectInternal(input);
        // One test places the input manager in the context; clearing it keeps that pointer from
        // reaching the next test.
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
        XRInputRegistry::Get().ResetForTests();
    }
    InputManager* input = nullptr;
};

TEST_F(XRInputManagerTest, MappingsByUsageTypeAndHand)
{
    struct Case
    {
        int32_t role;
        const char* usage;
        int32_t type;
        // Flattened pairs, where a second of -1 means the mapping has one target. An empty list
        // means no mapping is built.
        std::vector<int32_t> targets; // first, second of each mapping
    };
    // AxisId numbers count from 1 and ButtonId numbers from 0: AxisId28 gives axis 27, ButtonId19
    // gives button 19. A two-axis feature on AxisId1 fills 0 and 1, but on AxisId28 it gets no
    // second target. Named usages such as "Trigger" depend on the role, 8 for role 2 and 9 for
    // role 3, and a feature of the wrong type maps to nothing.
    const Case cases[] = {
        {2, "Trigger", kXRInputFeatureAxis1D, {8, -1}},
        {3, "Trigger", kXRInputFeatureAxis1D, {9, -1}},
        {2, "Trigger", kXRInputFeatureBinary, {}},
        {0, "Trigger", kXRInputFeatureAxis1D, {}},
        {-1, "AxisId28", kXRInputFeatureAxis2D, {27, -1}},
        {-1, "AxisId1", kXRInputFeatureAxis2D, {0, 1}},
        {-1, "AxisId3", kXRInputFeatureBinary, {}},
        {-1, "ButtonId19", kXRInputFeatureBinary, {19, -1}},
        {-1, "ButtonId0", kXRInputFeatureAxis1D, {}},
        {3, "Primary2DAxis", kXRInputFeatureAxis2D, {3, 4}},
        {2, "Thumbrest", kXRInputFeatureBinary, {18, -1}},
        {3, "PrimaryButton", kXRInputFeatureBinary, {0, -1}},
    };
    for (const Case& c : cases)
    {
        // One feature per device, so every mapping found comes from the case being tested.
        XRInputDeviceDefinition d = Device("Pad", c.role, 1);
        d.AddFeatureWithUsage("f", c.type, c.usage);
        XRInputDevice device(d);
        std::vector<int32_t> targets;
        for (const XRJoystickMapping& m : XRInputManager::BuildMappings(device))
        {
            targets.push_back(m.first);
            targets.push_back(m.second);
        }
        EXPECT_EQ(targets, c.targets) << c.role << " " << c.usage << " " << c.type;
    }
}

TEST_F(XRInputManagerTest, ValuesReachTheJoystickAndButtonsCombine)
{
    XRInputDeviceDefinition left = Device("XR Left", 2, 1);
    left.AddFeatureWithUsage("trigger", kXRInputFeatureAxis1D, "Trigger");
    left.AddFeatureWithUsage("b0", kXRInputFeatureBinary, "ButtonId0");
    XRInputDeviceDefinition right = Device("XR Right", 3, 2);
    right.AddFeatureWithUsage("b0", kXRInputFeatureBinary, "ButtonId0");
    // Role 0 has no entry for "Grip", so this device yields no mappings and gets no record.
    XRInputDeviceDefinition none = Device("XR Nothing", 0, 3);
    none.AddFeatureWithUsage("grip", kXRInputFeatureAxis1D, "Grip");
    XRInputDevice a(left), b(right), c(none);
    XRInputManager feed;
    feed.OnDeviceConnected(a);
    feed.OnDeviceConnected(b);
    feed.OnDeviceConnected(c);
    ASSERT_EQ(feed.GetRecords().size(), 2u) << "a device without mappings is not a joystick";
    // Row 0 is the combined joystick, so a device's own row is its name index plus 1.
    const int32_t rowA = JoystickNameToIndex("XR Left") + 1;
    const float half = 0.5f;
    a.GetState().SetAxis1DValue(0, &half);
    const uint8_t down = 1, up = 0;
    const int32_t any0 = JoystickButtonKeyCode(0, 0);
    struct Step
    {
        uint8_t a;
        uint8_t b;
        bool anyDown;
    };
    // Button 0 of joystick 0 is down while either device holds it. In the third step a lets go but
    // b still holds, so it stays down; the fourth releases it, and the fifth repeats that state to
    // show that no second release follows.
    const Step steps[] = {{1, 0, true}, {1, 1, true}, {0, 1, true}, {0, 0, false}, {0, 0, false}};
    int releases = 0;
    for (const Step& s : steps)
    {
        // The button is feature 1 on the left device, after the trigger, but feature 0 on the
        // right one.
        a.GetState().SetBinaryValue(1, s.a ? &down : &up);
        b.GetState().SetBinaryValue(0, s.b ? &down : &up);
        feed.WriteJoysticks(input);
        EXPECT_EQ(input->GetKey(any0), s.anyDown) << int(s.a) << int(s.b);
        EXPECT_EQ(input->GetKey(JoystickButtonKeyCode(rowA, 0)), s.a != 0);
        releases += input->GetKeyUp(any0) ? 1 : 0;
        // Ends the frame only after GetKeyUp has been read, so each step counts its own key
        // changes.
        input->InputEndFrame();
    }
    EXPECT_EQ(releases, 1) << "joystick 0's button is released once, when the last device lets go";
    // "Trigger" on role 2 maps to axis 8, and the value set before the loop is still there after
    // five writes.
    EXPECT_EQ(input->GetJoystickAxis(rowA, 8), 0.5f);
    feed.OnDeviceDisconnected(a);
    // This device never had a record, so its disconnect must leave the others alone; b's is the
    // one that remains.
    feed.OnDeviceDisconnected(c);
    EXPECT_EQ(feed.GetRecords().size(), 1u);
}

TEST_F(XRInputManagerTest, OnlyPassZeroActs)
{
    // No role is needed, because ButtonId usages map without a hand.
    XRInputDeviceDefinition d = Device("XR Pass", -1, 4);
    d.AddFeatureWithUsage("b", kXRInputFeatureBinary, "ButtonId3");
    XRInputDevice device(d);
    const uint8_t down = 1;
    device.GetState().SetBinaryValue(0, &down);
    XRInputManager feed;
    feed.OnDeviceConnected(device);
    // OnUpdate takes only the pass number, so the feed gets the input manager from the context.
    SetManagerInContext(kManagerInputManager, input);
    // The button is already down in the device state, so a key that stays up shows that pass 1
    // wrote nothing. Running pass 0 first would hide that.
    feed.OnUpdate(1);
    EXPECT_FALSE(input->GetKey(JoystickButtonKeyCode(0, 3)));
    feed.OnUpdate(0);
    EXPECT_TRUE(input->GetKey(JoystickButtonKeyCode(0, 3)));
}
} // namespace
