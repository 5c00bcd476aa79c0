// Device-wide state beside the device: static vertex declarations, the shader time values and the
// frame timing manager.
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Tests/LogCapture.h"

namespace
{
// The time source is a plain function without an argument for its data, so the test passes its
// inputs through this global. They are read at call time, and a change counts from the next
// SetShaderTimeValues(-1.0f) on.
ShaderTimeInputs g_Inputs;
ShaderTimeInputs ReadInputs()
{
    return g_Inputs;
}
} // namespace

TEST(StaticVertexDeclarations, FollowTheDeviceAndLateRegistrations)
{
    LogCapture capture;
    StaticVertexLayout early{0x3u, nullptr};
    StaticVertexLayout late{0x81u, nullptr};
    ASSERT_TRUE(RegisterStaticVertexLayout(&early));
    EXPECT_TRUE(RegisterStaticVertexLayout(&early)); // once only
    EXPECT_FALSE(RegisterStaticVertexLayout(nullptr));

    // This step needs a program without a graphics device: creation then fails with one error and
    // leaves the layout's pointer null.
    EXPECT_FALSE(CreateStaticVertexDeclarations());
    EXPECT_EQ(capture.Count("no graphics device"), 1u);
    EXPECT_EQ(early.declaration, nullptr);

    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(CreateStaticVertexDeclarations());
    ASSERT_NE(early.declaration, nullptr);
    EXPECT_EQ(early.declaration->channelMask, 0x3u);
    // The device's own declaration of the mask's default layout, shared with any other user of it.
    VertexChannelsInfo positionNormal;
    EXPECT_EQ(BuildDefaultVertexChannelsInfo(0x3u, positionNormal), 24u);
    EXPECT_EQ(early.declaration, GetGfxDevice().GetVertexDeclaration(positionNormal));
    EXPECT_FALSE(early.ownsDeclaration);
    VertexDeclaration* const first = early.declaration;
    EXPECT_TRUE(CreateStaticVertexDeclarations());
    EXPECT_EQ(early.declaration, first); // made once

    // The declarations exist by now, so registering a layout also gives it its declaration at
    // once, without another create call.
    ASSERT_TRUE(RegisterStaticVertexLayout(&late));
    ASSERT_NE(late.declaration, nullptr);
    EXPECT_EQ(late.declaration->channelMask, 0x81u);

    // Releasing sets the pointer in each registered layout back to null, so nobody is left holding
    // a stale declaration.
    ReleaseStaticVertexDeclarations();
    EXPECT_EQ(early.declaration, nullptr);
    EXPECT_EQ(late.declaration, nullptr);
    EXPECT_FALSE(HaveStaticVertexDeclarations());

    // Destroying the device takes its declarations with it.
    ASSERT_TRUE(CreateStaticVertexDeclarations());
    DestroyGfxDevice();
    EXPECT_EQ(early.declaration, nullptr);
    EXPECT_FALSE(HaveStaticVertexDeclarations());

    // The layouts are locals and the registry keeps their addresses, so they must leave it before
    // the test returns. Taking one out twice is accepted.
    UnregisterStaticVertexLayout(&early);
    UnregisterStaticVertexLayout(&late);
    UnregisterStaticVertexLayout(&late);
}

TEST(StaticVertexDeclarations, FullRegistryIsRefused)
{
    LogCapture capture;
    StaticVertexLayout layouts[kMaxStaticVertexLayouts + 1];
    // Units of the program may have registered theirs at load.
    const size_t before = GetStaticVertexLayoutCount();
    size_t accepted = 0;
    for (StaticVertexLayout& layout : layouts)
        accepted += RegisterStaticVertexLayout(&layout) ? 1 : 0;
    // The array is one longer than the registry. With 2 layouts registered before, capacity - 2
    // are accepted and 3 refused, which is the before + 1 errors expected below.
    EXPECT_EQ(accepted, kMaxStaticVertexLayouts - before);
    EXPECT_EQ(GetStaticVertexLayoutCount(), kMaxStaticVertexLayouts);
    // Every layout past the registry's room is refused with its own error.
    EXPECT_EQ(capture.Count("the registry is full"), before + 1);
    // This runs over the refused layouts too, which were never in the registry. The room it frees
    // is proved by the registration after it.
    for (StaticVertexLayout& layout : layouts)
        UnregisterStaticVertexLayout(&layout);
    StaticVertexLayout again;
    EXPECT_TRUE(RegisterStaticVertexLayout(&again));
    UnregisterStaticVertexLayout(&again);
}

TEST(ShaderTimeValues, FromTheSourceOrGivenAndNonFiniteRefused)
{
    LogCapture capture;
    SetShaderTimeSource(nullptr);
    // A negative time asks for the source's time. With no source the call still succeeds, logs an
    // error and uses time 0.
    EXPECT_TRUE(SetShaderTimeValues(-1.0f));
    EXPECT_EQ(capture.Count("no time source"), 1u);
    EXPECT_EQ(GetShaderTimeValues().time[1], 0.0f);

    g_Inputs = {8.0, 0.02f, 0.0f};
    SetShaderTimeSource(&ReadInputs);
    ASSERT_TRUE(SetShaderTimeValues(-1.0f));
    const ShaderTimeValues& v = GetShaderTimeValues();
    // From time 8 the four values are 8 / 20, 8, 8 * 2 and 8 * 3. The sine and cosine entries run
    // from an eighth of the time (8 / 8 = 1) up to the full time, and the delta 0.02 is followed
    // by its reciprocal, 50.
    EXPECT_FLOAT_EQ(v.time[0], 0.4f);
    EXPECT_FLOAT_EQ(v.time[1], 8.0f);
    EXPECT_FLOAT_EQ(v.time[2], 16.0f);
    EXPECT_FLOAT_EQ(v.time[3], 24.0f);
    EXPECT_FLOAT_EQ(v.sinTime[0], std::sin(1.0f));
    EXPECT_FLOAT_EQ(v.cosTime[3], std::cos(8.0f));
    EXPECT_FLOAT_EQ(v.deltaTime[0], 0.02f);
    EXPECT_FLOAT_EQ(v.deltaTime[1], 50.0f);
    EXPECT_EQ(v.deltaTime[3], 0.0f); // reciprocal of a zero smooth delta

    // A given time wins over the source's time.
    ASSERT_TRUE(SetShaderTimeValues(2.0f));
    EXPECT_FLOAT_EQ(GetShaderTimeValues().time[1], 2.0f);
    EXPECT_FALSE(SetShaderTimeValues(NAN));
    EXPECT_FALSE(SetShaderTimeValues(INFINITY));
    // The source's own time is checked like a given one, and a refusal leaves the last good values
    // in place.
    g_Inputs.time = INFINITY;
    EXPECT_FALSE(SetShaderTimeValues(-1.0f));
    EXPECT_FLOAT_EQ(GetShaderTimeValues().time[1], 2.0f); // kept
    // The sum over both wordings covers the three refusals above: NaN, infinity, and the infinite
    // source time.
    EXPECT_EQ(capture.Count("non-finite") + capture.Count("not a finite number"), 3u);
    SetShaderTimeSource(nullptr);
}

TEST(FrameTimingManager, LifetimeAndEveryQueryAnswersZero)
{
    LogCapture capture;
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
    FrameTimingManager* manager = CreateFrameTimingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetFrameTimingManager(), manager);
    // There is one manager at a time. A second create returns null, not the existing manager, so
    // callers that want that one use the getter.
    EXPECT_EQ(CreateFrameTimingManager(), nullptr);
    EXPECT_EQ(capture.Count("exists already"), 1u);
    EXPECT_EQ(GetFrameTimingManager(), manager); // the first stays
    EXPECT_EQ(manager->GetState(), 0);
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->FrameStart();
        manager->CaptureFrameTimings();
    }
    FrameTiming timings[4];
    // A marker value: it would change if GetLatestTimings wrote to the array despite answering 0.
    timings[0].cpuFrameTimeMs = 7.0;
    EXPECT_EQ(manager->GetLatestTimings(4, timings), 0u);
    EXPECT_EQ(timings[0].cpuFrameTimeMs, 7.0); // nothing written
    EXPECT_EQ(manager->GetCpuTimerFrequency(), 0u);
    EXPECT_EQ(manager->GetGpuTimerFrequency(), 0u);
    EXPECT_EQ(manager->GetState(), 0);
    DestroyFrameTimingManager();
    // Destroying without a manager is accepted and logs no further "exists already" error.
    DestroyFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
    EXPECT_EQ(capture.Count("exists already"), 1u);
}
