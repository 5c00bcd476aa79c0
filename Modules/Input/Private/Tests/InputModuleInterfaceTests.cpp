// The input backend as a module: the published interface and its forwarding, the loop's three
// input hooks with the focus rule, and the clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputEventFormat.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "Modules/Input/Private/InputModuleInterface.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
// Records the hand-over as text so that tests can compare whole sequences: an update of kind 1
// with three events becomes "1:3".
class CountingListener : public InputUpdateListener
{
public:
    void DeviceDiscovered(int32_t id, const std::string& description) override
    {
        discovered.push_back(std::to_string(id) + " " + description);
    }
    void Update(int32_t type, uint32_t count, const uint8_t*, size_t) override
    {
        updates.push_back(std::to_string(type) + ":" + std::to_string(count));
    }
    std::vector<std::string> discovered;
    std::vector<std::string> updates;
};

class InputModuleInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before start-up so that ids and the event queue do not carry over from
        // another test; the first device can then be expected to get id 1.
        InputModuleReset();
        InputModuleStartup();
        // Installed after start-up, the listener takes the hand-over from the managed
        // notifications.
        SetInputUpdateListener(&listener);
    }
    void TearDown() override
    {
        InputModuleShutdown();
        InputModuleReset();
    }
    CountingListener listener;
};

TEST_F(InputModuleInterfaceTest, StartupPublishesTheInterfaceAndShutdownClearsIt)
{
    ASSERT_NE(GetIInput(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_NewInputUpdate), &InputModuleDynamicUpdate);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_NewInputFixedUpdate), &InputModuleFixedUpdate);
    EXPECT_EQ(GetPlayerLoopCallbacks().E10, &InputModuleBeforeRenderUpdate);
    InputModuleShutdown();
    EXPECT_EQ(GetIInput(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_NewInputUpdate), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_NewInputFixedUpdate), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().E10, nullptr);
    // Started again so that TearDown has a running module to shut down.
    InputModuleStartup();
}

TEST_F(InputModuleInterfaceTest, TheInterfaceForwardsToTheBackend)
{
    IInput& input = *GetIInput();
    InputDeviceDescription accelerometer;
    accelerometer.interfaceName = "iOS";
    accelerometer.type = "Accelerometer";
    const int32_t id = input.ReportNewInputDevice(accelerometer, nullptr);
    ASSERT_EQ(id, 1);
    input.QueueValueEvent(InputFourCC("VALU"), id, 1.0, 7);
    input.QueueDeviceConfigurationEvent(id, 2.0);
    input.RemoveInputDevice(id, 3.0);
    // Set before the dispatch, so the device registered above is announced in that same update.
    SetInputDeviceDiscoveryFlag(true);
    DispatchInputUpdate(kInputUpdateDynamic);
    ASSERT_EQ(listener.discovered.size(), 1u);
    // Fields that were left unset still appear, as empty strings, in a fixed key order.
    EXPECT_EQ(listener.discovered[0],
              R"(1 {"interface":"iOS","type":"Accelerometer","product":"","manufacturer":"","serial":"","version":""})");
    // One dynamic update (kind 1) hands over all three queued events: the value, the configuration
    // change and the removal.
    EXPECT_EQ(listener.updates, (std::vector<std::string>{"1:3"}));
    input.SetStopped(1);
    EXPECT_TRUE(InputBackendIsStopped());
    // Stopping is undone so that the backend does not stay stopped for what follows.
    input.SetStopped(0);
    EXPECT_GE(input.GetInputTime(), 0.0);
}

// The focus rule itself is the backend's (RunInputUpdateHook); here the hooks carry the player's
// focus, which a player without build settings keeps at its start value, focused.
TEST_F(InputModuleInterfaceTest, TheHooksRunTheDynamicAndFixedUpdatesButNeverBeforeRender)
{
    ASSERT_TRUE(GetPlayerFocus());
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_NewInputUpdate)();
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_NewInputFixedUpdate)();
    GetPlayerLoopCallbacks().E10();
    // All three hooks were called, yet only the dynamic (1) and fixed (2) ones produced an update,
    // each with an empty queue.
    EXPECT_EQ(listener.updates, (std::vector<std::string>{"1:0", "2:0"}));
}
} // namespace
