#include "Runtime/Misc/NativePlugins.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
std::vector<int32_t> g_ArrayEvents;
struct DeviceCall
{
    void* device;
    int32_t renderer;
    int32_t event;
};
std::vector<DeviceCall> g_DeviceCalls;
std::vector<int32_t> g_RenderEvents;
std::vector<int> g_DepthDuringRender;

void OnDeviceEventArray(int32_t event)
{
    g_ArrayEvents.push_back(event);
}
void OnPluginDeviceEvent(void* device, int32_t renderer, int32_t event)
{
    g_DeviceCalls.push_back({device, renderer, event});
}
void OnPluginRenderEvent(int32_t eventId)
{
    g_RenderEvents.push_back(eventId);
    g_DepthDuringRender.push_back(static_cast<GfxDeviceNull&>(GetGfxDevice()).GetPluginRenderingDepth());
}
int32_t OnAudioDefinitions(void* out)
{
    *static_cast<int*>(out) = 5;
    return 3;
}

class NativePluginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runtime statics of other test files in this program record into standard containers; the
        // plug-in table itself is under Manager, which stays checked.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        g_ArrayEvents.clear();
        g_DeviceCalls.clear();
        g_RenderEvents.clear();
        g_DepthDuringRender.clear();
        ASSERT_TRUE(
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].RegisterWith(&OnDeviceEventArray));
    }
    void TearDown() override
    {
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].UnregisterWith(&OnDeviceEventArray);
        DestroyGfxDevice();
        ReleaseRuntimeStatics();
        // The records' storage goes with the test.
        std::vector<int32_t>().swap(g_ArrayEvents);
        std::vector<DeviceCall>().swap(g_DeviceCalls);
        std::vector<int32_t>().swap(g_RenderEvents);
        std::vector<int>().swap(g_DepthDuringRender);
    }
};
} // namespace

TEST_F(NativePluginsTest, AnEmptyTableStillReportsDeviceEventsToTheEngineArray)
{
    ASSERT_EQ(GetPluginCount(), 0u);
    SendGraphicsDeviceEventToPlugins(nullptr, GfxDeviceRenderer::Null, GfxDeviceEventType::kInitialize);
    EXPECT_EQ(GetPluginCurrentRenderer(), static_cast<int32_t>(GfxDeviceRenderer::Null));
    SendGraphicsDeviceEventToPlugins(nullptr, GfxDeviceRenderer::Null, GfxDeviceEventType::kShutdown);
    EXPECT_EQ(g_ArrayEvents, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(g_DeviceCalls.empty());

    int definitions = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 0);
    ASSERT_TRUE(InitializeGfxDevice());
    SendRenderEventToPlugins(7);
    EXPECT_EQ(static_cast<GfxDeviceNull&>(GetGfxDevice()).GetCounters().pluginEvents, 0u);
}

TEST_F(NativePluginsTest, RecordsAreCalledInOrderAndRenderEventsNeedADevice)
{
    NativePluginRecord withAll;
    withAll.deviceEvent = &OnPluginDeviceEvent;
    withAll.renderEvent = &OnPluginRenderEvent;
    withAll.audioEffectDefinitions = &OnAudioDefinitions;
    NativePluginRecord deviceOnly;
    deviceOnly.deviceEvent = &OnPluginDeviceEvent;
    NativePluginRecord renderOnly;
    renderOnly.renderEvent = &OnPluginRenderEvent;
    ASSERT_TRUE(RegisterNativePlugin(withAll));
    ASSERT_TRUE(RegisterNativePlugin(deviceOnly));
    ASSERT_TRUE(RegisterNativePlugin(renderOnly));
    EXPECT_EQ(GetPluginCount(), 3u);

    SendRenderEventToPlugins(4); // no device yet
    EXPECT_TRUE(g_RenderEvents.empty());

    ASSERT_TRUE(InitializeGfxDevice());
    int marker = 0;
    SendGraphicsDeviceEventToPlugins(&marker, GfxDeviceRenderer::Null, GfxDeviceEventType::kInitialize);
    ASSERT_EQ(g_DeviceCalls.size(), 2u);
    EXPECT_EQ(g_DeviceCalls[0].device, &marker);
    EXPECT_EQ(g_DeviceCalls[1].event, 0);
    EXPECT_EQ(g_ArrayEvents, (std::vector<int32_t>{0}));

    GfxDeviceNull& device = static_cast<GfxDeviceNull&>(GetGfxDevice());
    SendRenderEventToPlugins(9);
    EXPECT_EQ(g_RenderEvents, (std::vector<int32_t>{9, 9}));
    EXPECT_EQ(g_DepthDuringRender, (std::vector<int>{1, 1}));
    EXPECT_EQ(device.GetPluginRenderingDepth(), 0);
    EXPECT_EQ(device.GetCounters().unmatchedPluginEnds, 0u);

    int definitions = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 3);
    EXPECT_EQ(definitions, 5);
    definitions = 0;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, &definitions), 0);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(3, &definitions), 0);
    EXPECT_EQ(definitions, 0);

    // The release walk frees the table; a later use starts empty.
    ReleaseRuntimeStatics();
    EXPECT_EQ(GetPluginCount(), 0u);
    InitializeRuntimeStatics();
    EXPECT_EQ(GetPluginCount(), 0u);
}
