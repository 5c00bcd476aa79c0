// The null device: valid under any call order (a seeded random walk over every operation, creation
// and destruction included, with the invariants checked after each step), the lifecycle errors, the
// stand-in without a device, the GPU check and the upload step.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <random>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/LogCapture.h"

namespace
{
// Holds the sum of the event IDs, not a count of calls, and keeps its value from test to test, so
// a test that reads it must zero it first.
int g_PluginEventsSeen = 0;
// Starts at -1, which no depth can be, so a callback that never ran differs from one that ran at
// depth 0.
int g_PluginDepthSeen = -1;

// Receives the event ID alone and so finds the device through GetGfxDevice. The cast is unchecked
// and needs the null device to be the current one while the callback runs.
void PluginEvent(int eventId)
{
    g_PluginEventsSeen += eventId;
    g_PluginDepthSeen = static_cast<GfxDeviceNull&>(GetGfxDevice()).GetPluginRenderingDepth();
}

// Gives each test a device of its own. The member direct is built before SetUp and destroyed after
// TearDown, so the processor count holds while the device is created and while it is destroyed.
class GfxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(InitializeGfxDevice()); }
    void TearDown() override { DestroyGfxDevice(); }
    ScopedGfxProcessorCount direct{1}; // the null device itself, without a client
    // The static_cast has no check behind it: it is right because direct makes InitializeGfxDevice
    // create the null device itself.
    GfxDeviceNull& Device() { return static_cast<GfxDeviceNull&>(GetGfxDevice()); }
};
} // namespace

// Without a current device nothing can render; the current device's own answer counts otherwise.
TEST(GfxDeviceCanRender, FalseWithoutADeviceElseTheCurrentDevicesAnswer)
{
    struct NotReady final : GfxDeviceNull
    {
        bool CanRender() override { return false; }
    };
    GfxDevice* saved = GetGfxDevicePtr();
    SetGfxDevice(nullptr);
    EXPECT_FALSE(GfxDeviceCanRender());
    NotReady notReady;
    SetGfxDevice(&notReady);
    EXPECT_FALSE(GfxDeviceCanRender());
    GfxDeviceNull ready;
    SetGfxDevice(&ready);
    EXPECT_TRUE(GfxDeviceCanRender());
    // Both devices live on the stack of this test, so the earlier pointer has to be back before
    // they go out of scope; otherwise the current device would be a dangling pointer.
    SetGfxDevice(saved);
}

TEST_F(GfxDeviceTest, FramesPresentsAndQueriesOfTheNullDevice)
{
    GfxDeviceNull& device = Device();
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(&CurrentGfxDevice(), GetGfxDevicePtr());
    EXPECT_EQ(device.GetRenderer(), GfxDeviceRenderer::Null);
    EXPECT_TRUE(device.IsValidState());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_TRUE(device.CanRender());
    EXPECT_TRUE(GfxDeviceCanRender());
    EXPECT_EQ(device.GetPresentQuery(), GfxPresentQuery::PresentAfterDraw);
    // Pins the number behind the enumerator, so reordering the enum fails here even where the
    // names still match.
    EXPECT_EQ(static_cast<int>(device.GetPresentQuery()), 1);
    EXPECT_TRUE(device.IsReadyForNewFrame());
    EXPECT_FALSE(device.IsThreaded());

    device.EndFrame(); // nothing open: nothing happens
    EXPECT_FALSE(device.IsInsideFrame());
    device.BeginFrame();
    device.BeginFrame(); // already open
    EXPECT_TRUE(device.IsInsideFrame());
    // Presenting is independent of the frame bracket: this call falls inside an open frame and the
    // one below after its end, and both count, which gives 2 presents for 1 frame.
    device.PresentFrame();
    device.EndFrame();
    device.EndFrame();
    device.PresentFrame();
    // A reference to the live counters, not a copy: the checks further down read it again after
    // more calls without fetching it anew.
    const GfxDeviceNullCounters& counters = device.GetCounters();
    EXPECT_EQ(counters.framesBegun, 1u);
    EXPECT_EQ(counters.framesEnded, 1u);
    EXPECT_EQ(counters.presents, 2u);

    device.FinishCommands();
    device.WaitOnPendingJobFences();
    device.InvalidateState();
    device.FlushCommands();
    EXPECT_EQ(counters.finishes, 1u);
    EXPECT_EQ(counters.jobWaits, 1u);
    EXPECT_EQ(counters.invalidations, 1u);
    EXPECT_EQ(counters.flushes, 1u);

    device.SetUsesLinearColorSpace(true);
    device.SetSRGBWrite(true);
    EXPECT_TRUE(device.UsesLinearColorSpace());
    EXPECT_TRUE(device.GetSRGBWrite());
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().drawCalls, 0u);
}

TEST_F(GfxDeviceTest, BadArgumentsAreRefusedAndStateIsKept)
{
    LogCapture capture;
    GfxDeviceNull& device = Device();
    // Display 2 is accepted and -1 refused, so the getter must still give 2: a refused call leaves
    // the last good value in place.
    device.SetActiveDisplay(2);
    device.SetActiveDisplay(-1);
    EXPECT_EQ(device.GetActiveDisplay(), 2);
    device.SetStereoActiveEye(1);
    device.SetStereoActiveEye(2);
    device.SetStereoActiveEye(-1);
    EXPECT_EQ(device.GetStereoActiveEye(), 1);

    // One of the three calls reaches the device. A negative value in either argument stops the
    // step before it is counted and logs one message, hence 1 step and 2 messages.
    AsyncUploadTimeSlicedUpdate(2, 4);
    AsyncUploadTimeSlicedUpdate(-1, 4);
    AsyncUploadTimeSlicedUpdate(2, -4);
    EXPECT_EQ(device.GetCounters().uploadSteps, 1u);
    EXPECT_EQ(capture.Count("must not be negative"), 2u);

    device.InsertPluginEvent(nullptr, 3);
    EXPECT_EQ(capture.Count("null callback"), 1u);
    EXPECT_EQ(device.GetCounters().pluginEvents, 0u);
    EXPECT_EQ(capture.Count("display -1 does not exist"), 1u);
    EXPECT_EQ(capture.Count("is neither 0 nor 1"), 2u);
}

TEST_F(GfxDeviceTest, PluginEventRunsInsideTheBracketAndUnmatchedEndsAreHarmless)
{
    GfxDeviceNull& device = Device();
    // The globals outlive a test, and the random walk adds to them as well, so both are put back
    // before the event is sent.
    g_PluginEventsSeen = 0;
    g_PluginDepthSeen = -1;
    device.InsertPluginEvent(&PluginEvent, 7);
    // Starting from 0, a sum of 7 means that the callback ran exactly once with its ID; a second
    // run would give 14.
    EXPECT_EQ(g_PluginEventsSeen, 7);
    EXPECT_EQ(g_PluginDepthSeen, 1);
    EXPECT_EQ(device.GetPluginRenderingDepth(), 0);
    // An end without a begin is counted, but the depth stays at 0 instead of going to -1.
    device.AfterPluginRender();
    EXPECT_EQ(device.GetPluginRenderingDepth(), 0);
    EXPECT_EQ(device.GetCounters().unmatchedPluginEnds, 1u);
    EXPECT_EQ(device.GetCounters().pluginEvents, 1u);
}

// Uses TEST and not the fixture, because it has to start without a device, which SetUp would have
// created.
TEST(GfxDeviceLifetime, CreationErrorsStandInAndGpuCheck)
{
    ScopedGfxProcessorCount direct(1);
    // A test before this one in the process may have met the stand-in already, which reports once
    // until a device exists: a device set and cleared starts the rule afresh.
    {
        GfxDeviceNull reset;
        SetGfxDevice(&reset);
        SetGfxDevice(nullptr);
    }
    LogCapture capture;
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(std::string(GetGraphicsCaps().CheckGPUSupported().c_str()), kNoGraphicsDeviceText);
    // Without a device the caller reaches an inert stand-in; one error until a device exists.
    GetGfxDevice().BeginFrame();
    GetGfxDevice().PresentFrame();
    GetGfxDevice().EndFrame();
    AsyncUploadTimeSlicedUpdate(2, 4); // no device: nothing runs
    EXPECT_EQ(capture.Count("no graphics device has been created"), 1u);

    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(capture.Count("exists already"), 1u);
    EXPECT_TRUE(GetGraphicsCaps().CheckGPUSupported().empty());
    EXPECT_NE(&GetGfxDevice(), nullptr);
    EXPECT_EQ(static_cast<GfxDeviceNull&>(GetGfxDevice()).GetCounters().framesBegun, 0u);
    DestroyGfxDevice();
    // Destroying twice is allowed; the second call finds no device and changes nothing.
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_FALSE(GetGraphicsCaps().CheckGPUSupported().empty());
    GetGfxDevice().FinishCommands();
    // The device that existed in between made the report due again, so the count goes from 1 to 2.
    EXPECT_EQ(capture.Count("no graphics device has been created"), 2u);
}

TEST(GfxDeviceLifetime, AnyCallOrderKeepsTheDeviceConsistent)
{
    ScopedGfxProcessorCount direct(1);
    LogCapture capture; // the walk makes refused calls on purpose
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing step number
    // leads to the same sequence of calls on the next run.
    std::mt19937 random(20261216);
    uint64_t begunSeen = 0;
    for (int step = 0; step < 5000; ++step)
    {
        // Fetched anew in each step, since cases 0 and 1 replace or destroy the device. After case
        // 1 the reference may dangle, so the checks below go through GetGfxDevicePtr instead.
        GfxDevice& device = GetGfxDevice();
        switch (random() % 18)
        {
            case 0:
                InitializeGfxDevice();
                break;
            case 1:
                DestroyGfxDevice();
                break;
            case 2:
                device.BeginFrame();
                break;
            case 3:
                device.EndFrame();
                break;
            case 4:
                device.PresentFrame();
                break;
            case 5:
                device.FinishCommands();
                break;
            case 6:
                device.WaitOnPendingJobFences();
                break;
            case 7:
                device.InvalidateState();
                break;
            case 8:
                device.HandleInvalidState();
                break;
            case 9:
                device.ResetFrameStats();
                break;
            case 10:
                device.SetSRGBWrite(random() % 2 == 0);
                break;
            case 11:
                // Gives -1 to 2, so the valid eyes 0 and 1 are mixed with a refused value on
                // either side.
                device.SetStereoActiveEye(static_cast<int>(random() % 4) - 1);
                break;
            case 12:
                device.SetActiveDisplay(static_cast<int>(random() % 4) - 1);
                break;
            case 13:
                AsyncUploadTimeSlicedUpdate(static_cast<int>(random() % 5) - 1, 4);
                break;
            case 14:
                device.BeforePluginRender();
                break;
            case 15:
                device.AfterPluginRender();
                break;
            case 16:
                device.InsertPluginEvent(random() % 2 == 0 ? nullptr : &PluginEvent, 1);
                break;
            case 17:
                device.FlushCommands();
                break;
        }
        if (GfxDeviceNull* null = static_cast<GfxDeviceNull*>(GetGfxDevicePtr()))
        {
            const GfxDeviceNullCounters& c = null->GetCounters();
            ASSERT_TRUE(c.framesBegun == c.framesEnded || c.framesBegun == c.framesEnded + 1)
                << "step " << step;
            // Ties the flag to the counters: inside a frame exactly when one more frame was begun
            // than ended, for example 3 begun and 2 ended.
            ASSERT_EQ(null->IsInsideFrame(), c.framesBegun == c.framesEnded + 1) << "step " << step;
            ASSERT_GE(null->GetPluginRenderingDepth(), 0);
            ASSERT_TRUE(null->GetStereoActiveEye() == 0 || null->GetStereoActiveEye() == 1);
            ASSERT_GE(null->GetActiveDisplay(), 0);
            // Adds the running total of the device after each step, so this is no number of
            // frames: 2 frames begun and seen over 3 steps add 6. It serves just to show that it
            // is not zero.
            begunSeen += c.framesBegun;
        }
    }
    EXPECT_GT(begunSeen, 0u); // the walk did open frames on real devices
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
}
