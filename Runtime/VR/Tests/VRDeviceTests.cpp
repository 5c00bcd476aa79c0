// The VR device over a recording plug-in: its initial state, initialisation and activation with
// their events, the while-active rule, the frame points' events and graphics VR events in command
// order, orientation, user presence, mirror, occlusion and viewport settings, pause arbitration,
// device polling and audio drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Tests/LogCapture.h"

namespace
{
using vrtests::Plugin;
using vrtests::TakeCalls;
using Calls = std::vector<std::string>;

// What the device asked of its host, plus the answers the host gives. The defaults describe a
// player with no requested orientation, standing in portrait, without audio.
struct HostRecord
{
    int32_t requested = 0;
    int32_t actual = 1;
    std::vector<int32_t> orientationRequests;
    std::vector<std::string> reports;
    bool audio = false;
    bool outputAccepted = true;
    int outputCalls = 0;
    int defaultOutputCalls = 0;
    std::vector<int32_t> pauses;
};
HostRecord g_Host;

// Builds a host whose functions all read and write g_Host. Replacing g_Host with a fresh record is
// therefore enough to reset the host in the middle of a test.
VRDeviceHost RecordingHost()
{
    VRDeviceHost host;
    host.getRequestedOrientation = [] { return g_Host.requested; };
    host.getActualOrientation = [] { return g_Host.actual; };
    // The turn takes effect at once, so the next query of the actual orientation already sees it.
    host.requestOrientation = [](int32_t o) {
        g_Host.orientationRequests.push_back(o);
        g_Host.actual = o;
    };
    host.reportStatus = [](const char* field, double value) {
        // Reports are kept as hundredths cut to an integer, which avoids comparing floating-point
        // text: 1.5 becomes "150".
        g_Host.reports.push_back(std::string(field) + " " + std::to_string(static_cast<int>(value * 100)));
    };
    host.audioAvailable = [] { return g_Host.audio; };
    host.setAudioOutputDriver = [](const uint8_t*) {
        // Counted before the answer, so a refused driver counts as a call too.
        ++g_Host.outputCalls;
        return g_Host.outputAccepted;
    };
    host.useDefaultAudioOutput = [] { ++g_Host.defaultOutputCalls; };
    host.setPlayerPaused = [](int32_t state) { g_Host.pauses.push_back(state); };
    return host;
}

const uint8_t kHeadphones[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Supplies a recording definition and host. Devices are made inside the tests from a pointer to
// the definition, so a test can alter the definition before creating its device.
class VRDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vrtests::ResetPlugin();
        g_Host = HostRecord();
        SetVRDeviceHost(RecordingHost());
        definition = vrtests::MakeRecordingDefinition("rec");
    }
    void TearDown() override
    {
        // The tests' devices are locals and are already gone by now, so a current-device pointer
        // left behind would dangle.
        SetCurrentVRDevice(nullptr);
        SetVRDeviceHost(VRDeviceHost());
        // Nothing recorded outlives the test (the memory check compares its start and end).
        vrtests::ResetPlugin();
        g_Host = HostRecord();
        // True only after UseGraphics, so tests without graphics leave the global device
        // untouched.
        if (GetGfxDevicePtr() == &gfx)
            SetGfxDevice(previousGfx);
    }
    void UseGraphics()
    {
        // Remembered so that TearDown can put it back before this fixture's own device is
        // destroyed.
        previousGfx = GetGfxDevicePtr();
        SetGfxDevice(&gfx);
    }

    VRDeviceDefinition definition{};
    GfxDeviceNull gfx;
    GfxDevice* previousGfx = nullptr;
};

TEST_F(VRDeviceTest, ANewDeviceHasTheStartState)
{
    VRDevice device(&definition);
    EXPECT_FALSE(device.IsActive());
    EXPECT_FALSE(device.IsEnabled());
    EXPECT_FALSE(device.IsPresent());
    EXPECT_FALSE(device.IsInitialized());
    // -1 means not known yet. It matters later, because a change away from -1 is not reported.
    EXPECT_EQ(device.GetUserPresence(), -1);
    EXPECT_TRUE(device.AreEyeTexturesWanted());
    EXPECT_TRUE(device.GetShowDeviceView());
    EXPECT_FALSE(device.IsTextureRebuildRequested());
    EXPECT_EQ(device.GetRenderScale(), 1.0f);
    EXPECT_EQ(device.GetViewportScale(), 1.0f);
    EXPECT_EQ(device.GetOcclusionMaskScale(), 1.0f);
    EXPECT_EQ(device.GetFrustumScale(), 1.0f);
    EXPECT_TRUE(device.IsFirstEyePending());
    EXPECT_TRUE(device.IsViewportScaleSupported());
    EXPECT_TRUE(device.GetUseOcclusionMesh());
    EXPECT_EQ(device.GetPresentationHandle(), 0);
    const VRDeviceBlock zero{};
    // Compares the entire block byte for byte, so a setting or entry written by the constructor
    // would show here even if no getter exposes it.
    EXPECT_EQ(std::memcmp(&device.GetBlock(), &zero, sizeof(zero)), 0);
    EXPECT_TRUE(Plugin().calls.empty()); // construction calls nothing of the plug-in
}

TEST_F(VRDeviceTest, AFillThatDoesNotAnswerOneFailsAndChangesNothing)
{
    // 2 and -1 are there to show that the fill must answer exactly 1; any other nonzero value
    // fails as 0 does.
    for (int32_t result : {0, 2, -1})
    {
        vrtests::ResetPlugin();
        Plugin().fillResult = result;
        // If a failed fill were still applied, the render scale would become 1.5 and not stay at
        // 1.0.
        Plugin().renderScaleOffset = 0.5f;
        VRDevice device(&definition);
        EXPECT_FALSE(device.Initialize(true)) << result;
        EXPECT_FALSE(device.IsEnabled());
        EXPECT_EQ(device.GetRenderScale(), 1.0f);
        EXPECT_EQ(TakeCalls(), (Calls{"fill"}));
    }
}

TEST_F(VRDeviceTest, InitialisingEnabledActivatesWithItsEventsInOrder)
{
    Plugin().renderScaleOffset = 0.25f;
    Plugin().aspect = 1.5f;
    VRDevice device(&definition);
    SetCurrentVRDevice(&device);
    ASSERT_TRUE(device.Initialize(true));
    // The block's offset is added to the starting scale: 1.0 + 0.25.
    EXPECT_EQ(device.GetRenderScale(), 1.25f);
    EXPECT_TRUE(device.IsEnabled());
    EXPECT_TRUE(device.IsActive());
    // Activation runs before the input hub exists; the hub's creation then resets the plug-in.
    EXPECT_EQ(TakeCalls(), (Calls{"fill", "event 10 0", "event 2 0", "refresh", "event 11 0", "reset"}));
    EXPECT_TRUE(device.HasInputHub());
    EXPECT_EQ(device.GetDeviceModel(), core::string("Test Model"));
    EXPECT_EQ(device.GetDeviceName(), core::string("rec"));
    // Only the aspect ratio is reported. User presence also got its first value, but going from
    // unknown to known is not a reported change.
    EXPECT_EQ(g_Host.reports, (std::vector<std::string>{"vr_aspect_ratio 150"}));

    device.Shutdown();
    EXPECT_FALSE(device.IsActive());
    EXPECT_FALSE(device.HasInputHub());
    // Without a graphics device there is no presentation handle to refresh.
    EXPECT_EQ(TakeCalls(), (Calls{"reset", "event 12 0", "event 16 0"}));
}

TEST_F(VRDeviceTest, ANaNAspectRatioIsNotReported)
{
    // The recorder's refresh copies this into the block during activation, so the report is
    // skipped because of the value itself.
    Plugin().aspect = std::nanf("");
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_TRUE(g_Host.reports.empty());
    device.Shutdown();
}

TEST_F(VRDeviceTest, AnAbsentDeviceStaysInactive)
{
    Plugin().present = false;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_TRUE(device.IsEnabled());
    EXPECT_FALSE(device.IsActive());
    // The block is filled and the input hub made, whose creation resets the plug-in, but none of
    // the activation events are sent. Enabled and active are therefore separate states.
    EXPECT_EQ(TakeCalls(), (Calls{"fill", "reset"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, AnInitialisedPluginWarnsAtActivationAndGoesOn)
{
    VRDevice device(&definition);
    // Initialised but not enabled, so the plug-in can be initialised before activation, which is
    // the order that brings the warning.
    ASSERT_TRUE(device.Initialize(false));
    EXPECT_EQ(device.InitializePlugin(7), 0);
    EXPECT_TRUE(device.IsInitialized());
    LogCapture log;
    device.SetEnabled(true);
    EXPECT_TRUE(log.Contains("may have created a WindowContext on the wrong adapter"));
    EXPECT_TRUE(device.IsActive());
    // A result other than 0 counts as failure, and it clears the initialised state left by the
    // earlier success.
    Plugin().initializeResult = 5;
    EXPECT_EQ(device.InitializePlugin(1), 5);
    EXPECT_FALSE(device.IsInitialized());
    device.Shutdown();
}

// Runs the same queries before and after activation. The block holds real values the whole time,
// so the empty answers can come only from the active check.
TEST_F(VRDeviceTest, WhileActiveOperationsAnswerNothingBeforeActivation)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(false));
    device.GetBlock().capabilityA = 1;
    device.GetBlock().capabilityD = 1;
    device.GetBlock().deviceInt216 = 9;
    // The pair is a presence flag and a value: value B counts as present with 44.
    device.GetBlock().optionalValues[1] = {1, 44};
    struct Answers
    {
        int32_t entryA, dev216, optionalB;
        bool capA, capC, capD, mirrorDirect, optionalPresent;
        float refresh;
    };
    // One reader for both passes, so the two sets of answers come from identical calls.
    auto read = [&] {
        Answers a{};
        const float position[3] = {2.0f, 0.0f, 0.0f};
        const float scale[3] = {3.0f, 0.0f, 0.0f};
        a.entryA = device.CallDeviceEntryA(1, position, scale);
        a.dev216 = device.GetDeviceInt216();
        a.optionalPresent = device.GetOptionalValueB(a.optionalB);
        a.capA = device.HasCapabilityA();
        a.capC = device.HasCapabilityC();
        a.capD = device.HasCapabilityD();
        a.mirrorDirect = device.CanMirrorDirectly();
        a.refresh = device.GetRefreshRate();
        return a;
    };
    const Answers before = read();
    EXPECT_EQ(before.entryA, 0);
    EXPECT_EQ(before.dev216, 0);
    EXPECT_FALSE(before.optionalPresent);
    EXPECT_EQ(before.optionalB, 0);
    EXPECT_FALSE(before.capA || before.capC || before.capD || before.mirrorDirect);
    EXPECT_EQ(before.refresh, 0.0f);
    // Clears the record, so what is taken next belongs to the two calls below.
    TakeCalls();
    device.FixedUpdate();
    device.SendDeviceEvent7(3);
    EXPECT_TRUE(TakeCalls("event").empty());

    device.SetEnabled(true);
    ASSERT_TRUE(device.IsActive());
    const Answers after = read();
    // The recorder folds texture 1, position 2 and scale 3 into 123, which shows that all three
    // arguments arrived.
    EXPECT_EQ(after.entryA, 123);
    EXPECT_EQ(after.dev216, 9);
    EXPECT_TRUE(after.optionalPresent);
    EXPECT_EQ(after.optionalB, 44);
    EXPECT_TRUE(after.capA && after.capC && after.capD && after.mirrorDirect);
    EXPECT_EQ(after.refresh, 72.0f);
    TakeCalls();
    device.FixedUpdate();
    device.SendDeviceEvent7(3);
    EXPECT_EQ(TakeCalls("event"), (Calls{"event 1 0", "event 7 3"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, TheFramePointsSendTheirEventsAndGraphicsEventsInOrder)
{
    // With a graphics device installed the device also sends graphics VR events, recorded as
    // "gfx"; without one they would be absent from the lists below.
    UseGraphics();
    VRDevice device(&definition);
    SetCurrentVRDevice(&device);
    ASSERT_TRUE(device.Initialize(true));
    device.GetBlock().presentMode = 2;
    // Drops the calls made during activation, so the expected list begins with the first frame.
    TakeCalls();
    // Two frames through the hub's lists, as the player loop runs them.
    for (int frame = 0; frame < 2; ++frame)
    {
        // Goes through the shared hub and not the device's own methods, so the test also covers
        // the device's registration with each list.
        XRFrameCallbacks::Update();
        XRFrameCallbacks::BeforeRender();
        XRFrameCallbacks::AfterRender();
        XRFrameCallbacks::AfterPresent();
    }
    // The second number of most lines is the frame index, 0 in this frame and 1 in the next.
    // Events 2 and 6 always carry 0 here. The step to the next index comes after the present, so
    // all indexed events of one frame agree.
    const Calls oneFrame0 = {"event 0 0", "event 2 0", "gfx 0 0", "event 3 0", "event 6 0",
                             "gfx 2 0",   "event 8 0", "gfx 3 0", "event 9 0"};
    const Calls oneFrame1 = {"event 0 1", "event 2 0", "gfx 0 1", "event 3 1", "event 6 0",
                             "gfx 2 1",   "event 8 1", "gfx 3 1", "event 9 1"};
    Calls expected = oneFrame0;
    expected.insert(expected.end(), oneFrame1.begin(), oneFrame1.end());
    EXPECT_EQ(TakeCalls(), expected);
    // Counts finished frames: two rounds, two steps from the initial 0.
    EXPECT_EQ(device.GetBlock().frameIndex, 2u);
    EXPECT_EQ(device.GetPresentationHandle(), 1); // held from present to the next frame end

    device.Shutdown();
    // Event 2 appears twice because a refresh follows each of the two graphics shutdown events,
    // gfx 5 and gfx 9. In the run without a graphics device neither was sent.
    EXPECT_EQ(TakeCalls(), (Calls{"reset", "gfx 5 0", "event 2 0", "event 12 0", "gfx 9 0", "event 2 0",
                                  "event 16 0"}));
    // The device has left the lists: the points reach nothing.
    XRFrameCallbacks::Update();
    XRFrameCallbacks::BeforeRender();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(VRDeviceTest, EnablingInPortraitTurnsToLandscapeAndBack)
{
    struct Case
    {
        int32_t requested, actual;
        std::vector<int32_t> requests;
    };
    // Each row gives the requested orientation, the actual one, and the requests expected over
    // enabling and disabling. In the first, nothing is requested, so the actual 1 is used: 3 is
    // asked for on enabling and 1 on disabling. In the second, 4 needs no turn and the single
    // request comes from the restore.
    const Case cases[] = {
        {0, 1, {3, 1}},  // portrait: landscape left, then portrait again
        {0, 4, {4}},     // already landscape right; restoring asks for it, none being requested
        {2, 1, {3, 2}},  // the requested orientation counts before the actual one
    };
    for (const Case& c : cases)
    {
        // A fresh record for each row, since requests accumulate and a request also changes the
        // actual orientation.
        g_Host = HostRecord();
        g_Host.requested = c.requested;
        g_Host.actual = c.actual;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(false));
        device.SetEnabled(true);
        // Cleared between enabling and disabling, so the restore has to rely on what the device
        // remembered when it was enabled.
        g_Host.requested = 0;
        device.SetEnabled(false);
        EXPECT_EQ(g_Host.orientationRequests, c.requests) << c.requested << " " << c.actual;
        device.Shutdown();
    }
}

TEST_F(VRDeviceTest, OnlyAChangeOfAKnownUserPresenceIsReported)
{
    // Keeps the aspect ratio out of the reports, so that an empty list speaks for user presence
    // alone.
    Plugin().aspect = std::nanf("");
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_EQ(device.GetUserPresence(), 1);
    EXPECT_TRUE(g_Host.reports.empty()); // the first value follows -1
    device.RefreshUserPresence();
    EXPECT_TRUE(g_Host.reports.empty()); // unchanged
    Plugin().userPresence = 0;
    // Going from 1 to 0 is a change between two known values and is reported once, with 0 * 100 =
    // 0.
    device.RefreshUserPresence();
    EXPECT_EQ(g_Host.reports, (std::vector<std::string>{"vr_user_presence 0"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, MirrorModeAcceptsOneToFiveWhilePresentAndUnlocked)
{
    VRDevice device(&definition);
    // Without a present device the getter answers a fixed 1 and the setter refuses even a valid
    // mode.
    EXPECT_EQ(device.GetMirrorMode(), 1); // no present device
    EXPECT_FALSE(device.SetMirrorMode(3));
    ASSERT_TRUE(device.Initialize(false));
    // The device is not activated in this test; presence is brought up to date by hand, since both
    // mirror calls depend on it.
    device.RefreshUserPresence();
    ASSERT_TRUE(device.IsPresent());
    // The 2 comes from the block as the recorder filled it.
    EXPECT_EQ(device.GetMirrorMode(), 2);
    // The neighbours on both sides of the range are refused and both ends are accepted. A 5 comes
    // last, so it is the mode in force when the lock is tested.
    const std::pair<int32_t, bool> cases[] = {{0, false}, {6, false}, {-1, false}, {1, true}, {5, true}};
    for (const auto& [mode, accepted] : cases)
    {
        EXPECT_EQ(device.SetMirrorMode(mode), accepted) << mode;
        if (accepted)
        {
            EXPECT_EQ(device.GetMirrorMode(), mode);
        }
    }
    device.GetBlock().mirrorModeLocked = 1;
    // 2 is in range, so the refusal is due to the lock, and the mode stays at 5.
    EXPECT_FALSE(device.SetMirrorMode(2));
    EXPECT_EQ(device.GetMirrorMode(), 5);
    device.Shutdown();
}

TEST_F(VRDeviceTest, OcclusionMaskAndFrustumScalesStayAtLeastOne)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    TakeCalls();
    // 0.5 is raised to 1.0 before it is compared with the stored value. The two are equal, so the
    // plug-in is not called.
    device.SetOcclusionMaskScale(0.5f);
    EXPECT_EQ(device.GetOcclusionMaskScale(), 1.0f);
    EXPECT_TRUE(TakeCalls("occlusion").empty()); // unchanged: 1.0 is stored already
    device.SetOcclusionMaskScale(1.5f);
    // This differs from 1.5 by about 0.0000005, which counts as unchanged: the stored value stays
    // and the plug-in hears of one change only.
    device.SetOcclusionMaskScale(1.5000005f);
    EXPECT_EQ(device.GetOcclusionMaskScale(), 1.5f);
    EXPECT_EQ(TakeCalls("occlusion"), (Calls{"occlusion-scale 1.500000"}));
    // NaN fails every ordered comparison, so it needs its own row here; it ends at the minimum of
    // 1.0 and is not stored.
    device.SetOcclusionMaskScale(std::nanf(""));
    EXPECT_EQ(device.GetOcclusionMaskScale(), 1.0f);
    device.SetFrustumScale(0.2f);
    EXPECT_EQ(device.GetFrustumScale(), 1.0f);
    device.SetFrustumScale(2.0f);
    EXPECT_EQ(device.GetFrustumScale(), 2.0f);
    device.Shutdown();
}

TEST_F(VRDeviceTest, ViewportScaleIsClampedAndRefusedWhileCamerasRender)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    TakeCalls();
    struct Case
    {
        float requested, stored;
    };
    // Below the range gives 0, above it gives 1, and NaN ends at 0. Each stored value differs from
    // the one before it, so every step sends an event.
    for (const Case c : {Case{0.5f, 0.5f}, Case{-2.0f, 0.0f}, Case{7.0f, 1.0f}, Case{std::nanf(""), 0.0f}})
    {
        device.SetViewportScale(c.requested);
        EXPECT_EQ(device.GetViewportScale(), c.stored) << c.requested;
    }
    // Event 4 carries the stored scale as the bit pattern of its float: 0.5 is 0x3F000000, or
    // 1056964608, and 1.0 is 0x3F800000, or 1065353216. The events hold the clamped values, not
    // the requested ones.
    EXPECT_EQ(TakeCalls("event 4"), (Calls{"event 4 1056964608", "event 4 0", "event 4 1065353216", "event 4 0"}));
    LogCapture log;
    // Gives the loss of support something to undo: the scale goes from 0.5 back to 1.0, with a
    // warning.
    device.SetViewportScale(0.5f);
    device.SetViewportScaleSupported(false);
    EXPECT_TRUE(log.Contains("RenderViewportScale is not supported on this rendering path"));
    EXPECT_EQ(device.GetViewportScale(), 1.0f);
    // Emptied so that the next check finds the warning of the refused call and not the one already
    // logged.
    log.Clear();
    device.SetViewportScale(0.3f);
    EXPECT_TRUE(log.Contains("RenderViewportScale is not supported on this rendering path"));
    EXPECT_EQ(device.GetViewportScale(), 1.0f);
    device.Shutdown();
}

TEST_F(VRDeviceTest, RenderScaleChangesAskForATextureRebuildWhileActive)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    TakeCalls();
    // A difference of about one float step above 1.0 counts as unchanged and must not trigger a
    // texture rebuild.
    device.SetRenderScale(1.0000001f);
    EXPECT_FALSE(device.IsTextureRebuildRequested());
    device.SetRenderScale(1.5f);
    EXPECT_TRUE(device.IsTextureRebuildRequested());
    // The scale applies to the recorder's base size: 500 * 1.5 = 750 and 400 * 1.5 = 600.
    EXPECT_EQ(device.GetEyeTextureWidth(), 750);
    EXPECT_EQ(device.GetEyeTextureHeight(), 600);
    // Zero, negative and NaN scales are ignored and not clamped, so the earlier 1.5 stays.
    for (float bad : {0.0f, -1.0f, std::nanf("")})
    {
        device.SetRenderScale(bad);
        EXPECT_EQ(device.GetRenderScale(), 1.5f);
    }
    // Five calls were made, but just the step to 1.5 was a real change, so there is one event.
    EXPECT_EQ(TakeCalls("event 13").size(), 1u);
    device.Shutdown();
}

TEST_F(VRDeviceTest, PauseArbitration)
{
    using S = PlayerPauseState;
    struct Case
    {
        bool refuses;
        S current, requested;
        bool allowed;
    };
    // A device that does not refuse lets changes through. One that refuses blocks both pausing and
    // resuming, yet still allows going from paused to paused in the background.
    const Case cases[] = {
        {false, S::kRunning, S::kPaused, true},
        {false, S::kPaused, S::kPausedInBackground, true},
        {true, S::kPaused, S::kPausedInBackground, true}, // 1 to 2 always passes
        {true, S::kRunning, S::kPaused, false},
        {true, S::kPaused, S::kRunning, false},
    };
    for (const Case& c : cases)
    {
        // Set before the device is initialised, because the fill copies it into the block; this is
        // why each row makes its own device.
        Plugin().refusesPause = c.refuses ? 1 : 0;
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        EXPECT_EQ(device.PreventsPause(), c.refuses);
        EXPECT_EQ(device.AllowPauseChange(c.current, c.requested), c.allowed)
            << c.refuses << " " << static_cast<int>(c.current) << " " << static_cast<int>(c.requested);
        device.Shutdown();
    }
}

TEST_F(VRDeviceTest, FocusLossPausesThePlayerAndTellsThePlugin)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    TakeCalls();
    Plugin().lostFocus = 1;
    // The entry is asked at every update, so switching the answer between two updates plays a loss
    // and a return of focus.
    device.UpdateFocus();
    Plugin().lostFocus = 0;
    device.UpdateFocus();
    // The player is paused on the loss and set running again on the return, while the plug-in gets
    // one notice for the whole sequence.
    EXPECT_EQ(g_Host.pauses, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(TakeCalls("paused"), (Calls{"paused-by-device"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, ADisconnectionDeactivatesAndTheReturnAsksForAReload)
{
    // The device sends its reload request to the global manager, so one has to exist before the
    // device returns.
    CreateVRDeviceManager();
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_TRUE(device.IsActive());
    // Presence is read at call time, so the next poll finds the running device gone.
    Plugin().present = false;
    device.PollDevice();
    EXPECT_FALSE(device.IsActive());
    EXPECT_EQ(device.GetDeviceModel(), core::string(""));
    // The disconnection alone requests nothing; the request comes with the return.
    EXPECT_FALSE(GetVRDeviceManager()->IsLoadPending());
    Plugin().present = true;
    device.PollDevice();
    EXPECT_EQ(device.GetDeviceModel(), core::string("Test Model"));
    ASSERT_TRUE(GetVRDeviceManager()->IsLoadPending());
    // The device does not restart itself. It asks the manager to load its own name, enabled, and
    // the request waits for the manager's update.
    EXPECT_EQ(GetVRDeviceManager()->GetRequestedNames(), (std::vector<core::string>{core::string("rec")}));
    EXPECT_TRUE(GetVRDeviceManager()->IsEnableRequested());
    device.Shutdown();
    DestroyVRDeviceManager();
}

TEST_F(VRDeviceTest, ARecreateRequestIsADeactivateActivatePair)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    TakeCalls();
    Plugin().mustRecreate = 1;
    device.PollDevice();
    EXPECT_TRUE(device.IsActive());
    // Event 12 ends the active state and 10, 2 and 11 start it again. Event 16, which a shutdown
    // sends, is absent, so the device is restarted without being shut down.
    EXPECT_EQ(TakeCalls("event"), (Calls{"event 12 0", "event 10 0", "event 2 0", "event 11 0"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, ARefusedAudioOutputWarnsAndKeepsTheStoredId)
{
    g_Host.audio = true;
    // Set on the definition before the device is made, because the output is already applied
    // during initialisation, even for a device that is not enabled.
    definition.audioOutputId = [] { return kHeadphones; };
    g_Host.outputAccepted = false;
    LogCapture log;
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(false));
    EXPECT_EQ(log.Count("XR: Error setting active audio output driver.  Falling back to default."), 1u);
    // Keeping the refused id out of the stored state is what makes a later attempt possible: the
    // devices still count as changed.
    EXPECT_TRUE(device.AudioDevicesChanged()); // the refused id was not stored
    g_Host.outputAccepted = true;
    device.ApplyAudioDevices();
    EXPECT_FALSE(device.AudioDevicesChanged());
    // One call from the initialisation, which was refused, and one from ApplyAudioDevices. Asking
    // whether the devices changed sets nothing.
    EXPECT_EQ(g_Host.outputCalls, 2);
    device.Shutdown();
    // Counted over the whole test, so the refusal and the shutdown together lead to a single
    // switch to the default output.
    EXPECT_EQ(g_Host.defaultOutputCalls, 1);
}

TEST_F(VRDeviceTest, NodeQueriesWithoutEntriesAnswerZero)
{
    VRDevice device(&definition);
    // Starts with nonzero numbers, so the sum is 0 only if the call writes the position even
    // without a plug-in entry.
    float position[3] = {5, 5, 5};
    device.GetNodePosition(position);
    EXPECT_EQ(position[0] + position[1] + position[2], 0.0f);
    EXPECT_EQ(device.GetPluginValueA(), 0);
    EXPECT_EQ(device.CallDeviceEntryD(), 0);
    ASSERT_TRUE(device.Initialize(false));
    TakeCalls();
    device.SendNodeValue(0, 3); // zero values are not sent
    // The device takes the value first and the node second, but the plug-in receives the node
    // first, hence "node-value 3 7" below. The B variant takes a value alone and sends it to node
    // 1.
    device.SendNodeValue(7, 3);
    device.SendNodeValueB(2);
    EXPECT_EQ(TakeCalls("node"), (Calls{"node-value 3 7", "node-value 1 2"}));
    device.Shutdown();
}

TEST_F(VRDeviceTest, RenderThreadEventsReachThePluginWithTheHandleTable)
{
    VRDevice device(&definition);
    // Not enabled: render-thread events are passed on without the device being active.
    ASSERT_TRUE(device.Initialize(false));
    TakeCalls();
    device.HandleRenderThreadEvent(7, 12);
    // An exact match, so it also fails if the handle table is null, since the recorder would then
    // add " no-table".
    EXPECT_EQ(TakeCalls(), (Calls{"gfx 7 12"}));
    device.Shutdown();
}

// On a Metal device the plug-in is handed the device's queue around present as the block's +172
// asks: taken after present (1 or 2), given back before present (1 only); other devices, other
// events and other values leave the device alone.
class OwnershipRecordingDevice : public GfxDeviceNull
{
public:
    GfxDeviceRenderer GetRenderer() const override { return renderer; }
    void AcquireThreadOwnership() override { calls.push_back("acquire"); }
    void ReleaseThreadOwnership() override { calls.push_back("release"); }
    // Public so that each case can pose as another renderer without a class of its own.
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Metal;
    std::vector<std::string> calls;
};

TEST_F(VRDeviceTest, AMetalDeviceIsHandedToThePluginAroundPresentWhenTheBlockAsks)
{
    struct Case
    {
        const char* label;
        GfxDeviceRenderer renderer;
        int32_t sync;
        Calls wanted; // after events 3, 2, 0 in turn
    };
    // The first four rows keep the renderer and vary the block's value; the last keeps the value 1
    // and changes the renderer, so each condition is tested by itself.
    const Case cases[] = {
        {"held from after present to before present", GfxDeviceRenderer::Metal, 1, {"acquire", "release"}},
        {"taken after present only", GfxDeviceRenderer::Metal, 2, {"acquire"}},
        {"not asked", GfxDeviceRenderer::Metal, 0, {}},
        {"another value", GfxDeviceRenderer::Metal, 3, {}},
        {"not a Metal device", GfxDeviceRenderer::Null, 1, {}},
    };
    GfxDevice* previousReal = RealGfxDevicePtr();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Declared before the VR device, so it is destroyed after it and stays valid for as long
        // as the device may use it.
        OwnershipRecordingDevice real;
        real.renderer = c.renderer;
        SetRealGfxDevice(&real);
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(false));
        // Written after the initialisation, since it is set directly in the block and not through
        // the recorder's state.
        device.GetBlock().renderThreadSync = c.sync;
        TakeCalls();
        // For the value 1, event 3 acquires and event 2 releases. Event 0 is sent last to show
        // that it adds nothing to the list.
        device.HandleRenderThreadEvent(3, 1);
        device.HandleRenderThreadEvent(2, 2);
        device.HandleRenderThreadEvent(0, 2);
        EXPECT_EQ(real.calls, c.wanted);
        // The plug-in's render-thread entry still gets every event.
        EXPECT_EQ(TakeCalls("gfx"), (Calls{"gfx 3 1", "gfx 2 2", "gfx 0 2"}));
        // The device is shut down while its graphics device is still installed, and only then is
        // the earlier one put back.
        device.Shutdown();
        SetRealGfxDevice(previousReal);
    }
}
} // namespace

namespace
{
// Two frames and a shutdown through a command-stream client, with and without its render thread:
// the graphics VR events reach the plug-in's render-thread entry in the order they were recorded.
// With eyes, each frame draws its two eyes between the frame begin and the frame end.
std::vector<std::string> GraphicsEventsThroughTheClient(bool threaded, bool eyes = false)
{
    vrtests::ResetPlugin();
    // Set before the client exists, so that its render thread never sees the switch change and
    // every event goes to the locked list.
    Plugin().renderThreadApart = true;
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("rec");
    GfxDeviceNull real;
    GfxDevice* previous = GetGfxDevicePtr();
    {
        // The threaded client gets a command buffer of 64 << 10 = 65536 bytes; the unthreaded one
        // is given 0. It is declared after the device it connects to, so it is destroyed first.
        GfxDeviceClient client(kMemGfxDevice, threaded, threaded ? 64 << 10 : 0);
        EXPECT_TRUE(client.Connect(&real));
        SetGfxDevice(&client);
        VRDevice device(&definition);
        SetCurrentVRDevice(&device);
        EXPECT_TRUE(device.Initialize(true));
        for (int frame = 0; frame < 2; ++frame)
        {
            device.FrameBegin();
            // With eyes false the condition fails at once and the frame has no eye rendering.
            for (int32_t eye = 0; eyes && eye < 2; ++eye)
            {
                device.BeginEyeRender(nullptr, eye, false);
                device.EndEyeRender(eye);
            }
            device.FrameEnd();
            device.BeforePresent();
            device.AfterPresent();
        }
        // The pointer is just a carrier for a number that can be recognised: it comes back as the
        // data of "gfx 6 77" and is not dereferenced by the recorder.
        device.RecreateWindow(reinterpret_cast<void*>(intptr_t(77)));
        device.Shutdown();
        SetCurrentVRDevice(nullptr);
        // Waits until the recorded commands have run, including those of the shutdown. Without it,
        // the last events could still be on their way when the list is taken.
        client.FinishCommands();
        SetGfxDevice(previous);
    }
    std::vector<std::string> calls = vrtests::TakeRenderThreadCalls();
    // Turns renderThreadApart off again, so that later tests find their events in the shared list.
    vrtests::ResetPlugin();
    return calls;
}

TEST(VRDeviceGraphicsEvents, ArriveInCommandOrderWithAndWithoutARenderThread)
{
    // The order is activation (4), two frames of 0, 2 and 3 with the frame index as data, the
    // window change (6), then shutdown (5 and 9). One list serves both runs, so threading must not
    // alter order or content.
    const Calls expected = {"gfx 4 0", "gfx 0 0", "gfx 2 0", "gfx 3 0", "gfx 0 1", "gfx 2 1",
                            "gfx 3 1", "gfx 6 77", "gfx 5 0", "gfx 9 0"};
    EXPECT_EQ(GraphicsEventsThroughTheClient(false), expected);
    EXPECT_EQ(GraphicsEventsThroughTheClient(true), expected);
}

TEST(VRDeviceGraphicsEvents, EyeRenderEventsKeepTheirPlaceInTheStream)
{
    // The data of event 7 is the scale's bit pattern, so the number is built from the hexadecimal
    // form of 1.0.
    const std::string scale = std::to_string(0x3F800000); // viewport scale 1.0
    // Events 7 and 8 come once per frame, before the first eye, although two eyes are drawn. Event
    // 1 follows for each eye with the eye's number, and then the frame continues as it does
    // without eyes.
    const Calls expected = {"gfx 4 0", "gfx 7 " + scale, "gfx 8 0", "gfx 1 0", "gfx 1 1", "gfx 0 0", "gfx 2 0",
                            "gfx 3 0", "gfx 7 " + scale, "gfx 8 1", "gfx 1 0", "gfx 1 1", "gfx 0 1", "gfx 2 1",
                            "gfx 3 1", "gfx 6 77", "gfx 5 0", "gfx 9 0"};
    EXPECT_EQ(GraphicsEventsThroughTheClient(false, true), expected);
    EXPECT_EQ(GraphicsEventsThroughTheClient(true, true), expected);
}
} // namespace
