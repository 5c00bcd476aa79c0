// GPU timer queries of the OpenGL ES device on the driver: the capability follows the context's
// elapsed-time extension, a measurement of real work becomes ready and reads back, and misuse
// (nested measurements, unknown queries, no destination) is refused with a logged error.
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

class TimerQueriesOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 64, 64));
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (!device)
            return;
        device->EndFrame();
        device.reset();
    }
    // Polls with a generous bound; the driver is flushed first so the work is on its way.
    bool WaitUntilReady(TimerQuery query)
    {
        device->Api().GL().glFlush();
        for (int i = 0; i < 2000; ++i)
        {
            if (device->IsTimerQueryReady(query))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;
};

TEST_F(TimerQueriesOnDriver, TheCapabilityFollowsTheContextsExtension)
{
    EXPECT_EQ(GetGraphicsCaps().hasTimerQuery, HasGLExtension(device->Api().Entry(), "GL_EXT_disjoint_timer_query"));
}

TEST_F(TimerQueriesOnDriver, AMeasurementOfRealWorkReadsBack)
{
    if (!GetGraphicsCaps().hasTimerQuery)
        GTEST_SKIP() << "the context has no timer queries";
    LogCapture capture;
    // The measurement starts inside the frame's work, as it does in a real frame (on this driver a
    // query begun before the frame's first command reads back a clock value, not a duration).
    device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    const TimerQuery query = device->BeginTimerQuery();
    ASSERT_NE(query, 0);
    EXPECT_FALSE(device->IsTimerQueryReady(query));  // still measuring
    for (int i = 0; i < 20; ++i)
        device->Clear(kGLClearAll, ColorRGBAf(float(i % 2), 0.5f, 0.0f, 1.0f), 1.0f, 0);
    device->EndTimerQuery();
    ASSERT_TRUE(WaitUntilReady(query));
    uint64_t nanoseconds = 0;
    EXPECT_TRUE(device->GetTimerQueryResult(query, &nanoseconds));
    EXPECT_GT(nanoseconds, 0u);
    EXPECT_LT(nanoseconds, uint64_t(60) * 1000 * 1000 * 1000);

    // Queries after the first get names of their own; deleting leaves the rest.
    const TimerQuery second = device->BeginTimerQuery();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, query);
    device->EndTimerQuery();
    EXPECT_EQ(device->TimerQueryCount(), 2u);
    device->DeleteTimerQuery(query);
    EXPECT_EQ(device->TimerQueryCount(), 1u);
    EXPECT_TRUE(WaitUntilReady(second));
    EXPECT_EQ(capture.Count("OPENGL"), 0u);
    EXPECT_EQ(device->Api().GL().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TimerQueriesOnDriver, MisuseIsRefusedAndLogged)
{
    if (!GetGraphicsCaps().hasTimerQuery)
    {
        LogCapture capture;
        EXPECT_EQ(device->BeginTimerQuery(), 0);
        EXPECT_EQ(capture.Count("this context has no timer queries"), 1u);
        return;
    }
    LogCapture capture;
    const TimerQuery running = device->BeginTimerQuery();
    ASSERT_NE(running, 0);
    EXPECT_EQ(device->BeginTimerQuery(), 0);
    EXPECT_EQ(capture.Count("is still measuring"), 1u);

    uint64_t nanoseconds = 7;
    EXPECT_FALSE(device->GetTimerQueryResult(running, &nanoseconds));  // not ended
    EXPECT_EQ(nanoseconds, 7u);
    EXPECT_FALSE(device->GetTimerQueryResult(running, nullptr));
    EXPECT_EQ(capture.Count("needs somewhere to go"), 1u);

    for (TimerQuery unknown : {TimerQuery(0), TimerQuery(-3), TimerQuery(running + 1000)})
    {
        EXPECT_FALSE(device->IsTimerQueryReady(unknown));
        device->DeleteTimerQuery(unknown);
    }
    EXPECT_EQ(capture.Count("which is not one of this device's"), 6u);
    EXPECT_EQ(device->TimerQueryCount(), 1u);

    // Deleting the running query ends it: a new one may begin.
    device->DeleteTimerQuery(running);
    EXPECT_EQ(device->TimerQueryCount(), 0u);
    device->EndTimerQuery();
    EXPECT_EQ(capture.Count("no timer query is measuring"), 1u);
    const TimerQuery next = device->BeginTimerQuery();
    EXPECT_NE(next, 0);
    device->EndTimerQuery();
    EXPECT_EQ(device->Api().GL().glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
