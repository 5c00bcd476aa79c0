// Device loading: the device list with "vrmode" in front, loading in list order past unknown names
// and failing devices, "None" stopping the load, saved scales across unload and reload, the
// already-loaded warning, the refused request of a device that cannot be unloaded, the frame-rate
// switch and the per-frame step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using Names = std::vector<core::string>;

// Stands in for the engine's frame-rate setting. The get and set lambdas in SetUp capture nothing,
// so they reach it as a global, and it starts each test at 30.
int32_t g_FrameRate = 30;
std::string g_Console;
bool g_RealGraphics = true;

// Appends every console line to one string, so a test compares wording and order together. A line
// longer than 255 characters would be cut by vsnprintf, which keeps the terminator inside the
// buffer.
int CaptureConsole(int, const char* format, va_list args)
{
    char line[256];
    vsnprintf(line, sizeof(line), format, args);
    g_Console += line;
    return 1;
}

// A definition whose fill fails: the device cannot initialise.
int32_t FailingFill(VRDeviceBlock*)
{
    // A fill succeeds only by answering 1, so 0 makes the load pass over the "broken" device.
    return 0;
}

Names MakeNames(std::initializer_list<const char*> names)
{
    Names out;
    for (const char* name : names)
        out.emplace_back(name);
    return out;
}

// Gives each test a registry with three recording devices plus the None device, build settings
// that enable them, and global hooks for frame rate, graphics query and console. The hooks are
// process-wide, so TearDown has to undo each one.
class VRDeviceManagerTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        settings = NewManagerObject<BuildSettings>();
        SetManagerInContext(kManagerBuildSettings, settings);
        // The registry is global. It is emptied before the registrations below, so a test sees
        // just these definitions.
        ClearDeviceDefinitions();
        Enable({"first", "second", "broken", "None"});
        RegisterDeviceDefinition(vrtests::MakeRecordingDefinition("first"));
        RegisterDeviceDefinition(vrtests::MakeRecordingDefinition("second"));
        VRDeviceDefinition broken = vrtests::MakeRecordingDefinition("broken");
        // Everything else stays as in a working definition, so a failure of this device can come
        // from the fill alone.
        broken.fillBlock = &FailingFill;
        RegisterDeviceDefinition(broken);
        VRDevice::RegisterNoneDevice();
        g_FrameRate = 30;
        VRDeviceManager::FrameRateAccess access;
        // Captureless lambdas reading globals: a test can change g_FrameRate or g_RealGraphics
        // later and the manager sees the new value at its next query.
        access.get = [] { return g_FrameRate; };
        access.set = [](int32_t rate) { g_FrameRate = rate; };
        VRDeviceManager::SetFrameRateAccess(access);
        g_RealGraphics = true;
        VRDeviceManager::SetRealGraphicsQuery([] { return g_RealGraphics; });
        g_Console.clear();
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        // The swap hands the buffer to a temporary that frees it, where clear() would usually keep
        // the capacity allocated after the test.
        std::string().swap(g_Console);
        // The manager is destroyed while the frame-rate and graphics hooks are still installed, so
        // whatever it asks of them on its way out is still answered by this fixture.
        DestroyVRDeviceManager();
        VRDeviceManager::SetFrameRateAccess({});
        VRDeviceManager::SetRealGraphicsQuery(nullptr);
        StoreCommandLine(0, nullptr);
        ClearDeviceDefinitions();
        SetManagerInContext(kManagerBuildSettings, nullptr);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    // Replaces the enabled list and does not add to it, so a test can call it again over the names
    // from SetUp.
    void Enable(std::initializer_list<const char*> names)
    {
        settings->enabledVRDevices.clear();
        for (const char* name : names)
            settings->enabledVRDevices.push_back(core::string(name));
    }

    BuildSettings* settings = nullptr;
};

// Pins how the command-line option and the enabled list combine: the option's names come first,
// then the enabled ones, each group in its own order.
TEST_F(VRDeviceManagerTest, TheDeviceListPutsVrmodeNamesFirst)
{
    struct Case
    {
        std::initializer_list<const char*> enabled;
        const char* vrmode; // null: no option
        Names expected;
    };
    // With A and B enabled, "C,,D" splits at the commas into C, an empty piece and D; the empty
    // piece is dropped and the list becomes C, D, A, B. ",," holds nothing but empty pieces and
    // leaves the enabled list alone. With no device enabled the option is ignored and "None" is
    // the whole answer.
    const Case cases[] = {
        {{}, "C", MakeNames({"None"})},
        {{"A", "B"}, "C,,D", MakeNames({"C", "D", "A", "B"})},
        {{"A", "B"}, ",,", MakeNames({"A", "B"})},
        {{"A"}, nullptr, MakeNames({"A"})},
        {{"A"}, "B,", MakeNames({"B", "A"})},
    };
    for (const Case& c : cases)
    {
        Enable(c.enabled);
        const char* argv[] = {"player", "-vrmode", c.vrmode};
        // For the null case the count is 1, so neither the option nor the null pointer behind it
        // is part of the stored command line.
        StoreCommandLine(c.vrmode ? 3 : 1, argv);
        EXPECT_EQ(VRDeviceManager::BuildDeviceList(), c.expected) << (c.vrmode ? c.vrmode : "(none)");
        StoreCommandLine(0, nullptr);
    }
}

TEST_F(VRDeviceManagerTest, LoadingSkipsUnknownAndFailingDevices)
{
    VRDeviceManager manager;
    // "unknown" has no definition and "broken" fails its fill, so "second" is the first that can
    // run. "first" comes after it and is not reached.
    manager.Load(MakeNames({"unknown", "broken", "second", "first"}), true);
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    EXPECT_EQ(GetCurrentVRDevice()->GetDeviceName(), core::string("second"));
    EXPECT_EQ(GetVRDevice(), GetCurrentVRDevice());
    EXPECT_EQ(manager.GetCurrentName(), core::string("second"));
    EXPECT_TRUE(manager.IsEnabled());
    // Activation chose the stereo mode (its line ends in its own newline), then the load reported.
    EXPECT_EQ(g_Console, "Created eye textures with a \"separate\" layout.  The \"multi-pass\" stereo mode will be "
                         "used.\n\n[VRDevice] Successfully created device second.\n");
    EXPECT_EQ(g_FrameRate, 72); // the device's refresh rate while it runs
    manager.Unload();
    EXPECT_EQ(GetCurrentVRDevice(), nullptr);
    // Unloading puts back the 30 that was in force before the load, not some fixed default.
    EXPECT_EQ(g_FrameRate, 30);
    EXPECT_EQ(manager.GetCurrentName(), core::string("None"));
}

TEST_F(VRDeviceManagerTest, NoneFirstStopsTheLoadWithoutADevice)
{
    VRDeviceManager manager;
    // Three ways to end without a device: a stop name in another letter case, which also keeps
    // "first" from loading, a list with no usable name, and an empty list.
    for (const Names& names : {MakeNames({"NONE", "first"}), MakeNames({"unknown"}), Names{}})
    {
        manager.Load(names, true);
        EXPECT_EQ(GetCurrentVRDevice(), nullptr);
        EXPECT_EQ(manager.GetCurrentName(), core::string("None"));
        EXPECT_FALSE(manager.IsEnabled());
    }
    EXPECT_EQ(g_Console, "");
}

TEST_F(VRDeviceManagerTest, LoadingWithoutEnableCreatesAnUninitialisedDevice)
{
    VRDeviceManager manager;
    // Creates the device without initialising it, which is why no fill is recorded below.
    manager.InitialLoad(); // "first" heads enabledVRDevices
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    EXPECT_FALSE(GetCurrentVRDevice()->IsEnabled());
    EXPECT_FALSE(manager.IsEnabled());
    EXPECT_TRUE(vrtests::TakeCalls("fill").empty());
    // Finishes what the initial load left open: one fill, then activation. The single recorded
    // fill shows the existing device was initialised once.
    manager.EnsureDevice();
    EXPECT_TRUE(manager.IsEnabled());
    EXPECT_EQ(vrtests::TakeCalls("fill").size(), 1u);
    EXPECT_TRUE(GetCurrentVRDevice()->IsActive());
}

TEST_F(VRDeviceManagerTest, UnloadAndReloadRestoreTheScales)
{
    VRDeviceManager manager;
    manager.Load(MakeNames({"first"}), true);
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    GetCurrentVRDevice()->SetRenderScale(1.5f);
    GetCurrentVRDevice()->SetViewportScale(0.75f);
    // Loading another device unloads the current one, and that is when its scales are saved under
    // its name.
    manager.Load(MakeNames({"second"}), true);
    // The saved 1.5 belongs to "first". "second" has no saved scales and a render scale offset of
    // 0, so it starts at 1.0.
    EXPECT_EQ(GetCurrentVRDevice()->GetRenderScale(), 1.0f);
    float render = 0, viewport = 0;
    ASSERT_TRUE(manager.GetSavedScales(core::string("first"), render, viewport));
    EXPECT_EQ(render, 1.5f);
    EXPECT_EQ(viewport, 0.75f);
    manager.Load(MakeNames({"first"}), true);
    EXPECT_EQ(GetCurrentVRDevice()->GetRenderScale(), 1.5f);
    EXPECT_EQ(GetCurrentVRDevice()->GetViewportScale(), 0.75f);
}

TEST_F(VRDeviceManagerTest, RequestingTheLoadedDeviceAgainWarnsAndReloads)
{
    CreateVRDeviceManager();
    VRDeviceManager& manager = *GetVRDeviceManager();
    manager.Load(MakeNames({"first"}), true);
    LogCapture log;
    // Names compare without regard to case, so "FIRST" counts as the loaded device, while the
    // warning repeats the spelling of the request. The last argument turns the already-loaded
    // check on.
    manager.RequestLoad(MakeNames({"FIRST"}), true, true);
    ASSERT_TRUE(manager.IsLoadPending());
    // A request is only noted when made; the load itself happens here, which is why it was still
    // pending one line earlier.
    manager.EarlyUpdate();
    EXPECT_FALSE(manager.IsLoadPending());
    EXPECT_EQ(log.Count("Invalid request to load VR Device FIRST that is already loaded. This might cause the "
                        "device to unload on some device configurations."),
              1u);
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    EXPECT_TRUE(GetCurrentVRDevice()->IsActive());
    EXPECT_FALSE(manager.IsEnableRequested());
    // Without the check there is no warning.
    log.Clear();
    manager.RequestLoad(MakeNames({"first"}), true, false);
    manager.EarlyUpdate();
    EXPECT_FALSE(log.Contains("Invalid request"));
}

TEST_F(VRDeviceManagerTest, ADeviceThatCannotUnloadRefusesRequests)
{
    // Must be set before the load, because the fill copies this switch into the device's block and
    // later changes would not reach it.
    vrtests::Plugin().cannotUnload = 1;
    VRDeviceManager manager;
    manager.Load(MakeNames({"first"}), true);
    LogCapture log;
    // The refusal happens at the request itself: the warning is logged and nothing is left pending
    // for a later update.
    manager.RequestLoad(MakeNames({"second"}), true, false);
    EXPECT_EQ(log.Count("VRDevice first cannot be unloaded on this platform. Requested VRDevice second will not "
                        "be loaded."),
              1u);
    EXPECT_FALSE(manager.IsLoadPending());
}

TEST_F(VRDeviceManagerTest, ARequestWithoutARealGraphicsDeviceIsDropped)
{
    CreateVRDeviceManager();
    VRDeviceManager& manager = *GetVRDeviceManager();
    g_RealGraphics = false;
    manager.RequestLoad(MakeNames({"second"}), false, false);
    // Without a real graphics device the update discards the request and does not hold it back, so
    // the test has to ask again once graphics are available.
    manager.EarlyUpdate();
    EXPECT_FALSE(manager.IsLoadPending());
    EXPECT_EQ(GetCurrentVRDevice(), nullptr);
    g_RealGraphics = true;
    manager.RequestLoad(MakeNames({"second"}), false, false);
    manager.EarlyUpdate();
    ASSERT_NE(GetCurrentVRDevice(), nullptr);
    EXPECT_EQ(GetCurrentVRDevice()->GetDeviceName(), core::string("second"));
    // Leaving play mode unloads the device even though it was loaded without being enabled.
    manager.ExitPlayMode();
    EXPECT_EQ(GetCurrentVRDevice(), nullptr);
}
} // namespace
