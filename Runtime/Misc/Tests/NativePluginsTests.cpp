/*
 * Checks which listeners hear of device events, render events and audio definition queries, and in
 * what order, using the null graphics device. The free functions are registered as callbacks and
 * append their arguments to shared vectors, which the tests compare with literal sequences. Events
 * reach the plug-in records in two ways: through direct calls to the Send functions, and through
 * the hooks by which the device reports its own start-up, shut-down and plug-in events. The
 * fixture empties the vectors before each test and subscribes one function to the engine-wide
 * callback array.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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
// OnPluginRenderEvent adds one entry here for each one it adds to g_RenderEvents: the bracket
// depth seen during that call. Two separate brackets give {1, 1}, where nested ones would give {1,
// 2}.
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
    // The depth must be read inside the callback, as it is back at 0 once the dispatch returns.
    g_DepthDuringRender.push_back(static_cast<GfxDeviceNull&>(GetGfxDevice()).GetPluginRenderingDepth());
}
int32_t OnAudioDefinitions(void* out)
{
    *static_cast<int*>(out) = 5;
    // Differs from the 5 written through the pointer, so a test can tell the passed-on return
    // value from the stored one.
    return 3;
}

class NativePluginsTest : public ::testing::Test
{
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // device's whole life. The casts to GfxDeviceNull rely on it.
    ScopedGfxProcessorCount direct{1}; // the null device itself, without a client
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
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].RegisterWith(&OnDeviceEventArray));
    }
    void TearDown() override
    {
        // Unsubscribed before the device goes, so that its shut-down event is no longer recorded
        // in g_ArrayEvents.
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].UnregisterWith(&OnDeviceEventArray);
        // Comes before the statics are released, because the shut-down event is still dispatched
        // through the plug-in table.
        DestroyGfxDevice();
        ReleaseRuntimeStatics();
        // The records' storage goes with the test.
        std::vector<int32_t>().swap(g_ArrayEvents);
        // clear() would keep the capacity; the swap hands the buffer to a temporary that frees it.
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
    // Index 0 is already out of range in an empty table: the answer is 0, not a failure.
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 0);
    ASSERT_TRUE(InitializeGfxDevice());
    SendRenderEventToPlugins(7);
    // With no records to call, the dispatch opens no bracket, so the device counts nothing.
    EXPECT_EQ(static_cast<GfxDeviceNull&>(GetGfxDevice()).GetCounters().pluginEvents, 0u);
}

TEST_F(NativePluginsTest, RecordsAreCalledInOrderAndRenderEventsNeedADevice)
{
    // The table becomes all, device only, render only. Device events therefore go to records 0 and
    // 1, render events to 0 and 2, and only record 0 answers the audio query.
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

    // Only the explicit call below reaches the records: the device's own start-up event is kept out.
    const GfxDeviceEventHook hook = GetGfxDeviceEventHook();
    SetGfxDeviceEventHook(nullptr);
    ASSERT_TRUE(InitializeGfxDevice());
    // Restored at once, since the hook is process-wide and another test asserts that it is set.
    SetGfxDeviceEventHook(hook);
    int marker = 0;
    SendGraphicsDeviceEventToPlugins(&marker, GfxDeviceRenderer::Null, GfxDeviceEventType::kInitialize);
    ASSERT_EQ(g_DeviceCalls.size(), 2u);
    // The address of marker is only compared, which shows that the pointer is passed on unchanged.
    EXPECT_EQ(g_DeviceCalls[0].device, &marker);
    EXPECT_EQ(g_DeviceCalls[1].event, 0);
    // The array hears the event once, however many records have a device function.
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
    // Index 1 has no audio function and index 3 is one past the last record; both return 0 and
    // leave the output untouched.
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, &definitions), 0);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(3, &definitions), 0);
    EXPECT_EQ(definitions, 0);

    // The release walk frees the table; a later use starts empty.
    ReleaseRuntimeStatics();
    EXPECT_EQ(GetPluginCount(), 0u);
    // Brings the statics up again so that the release in TearDown has something to pair with.
    InitializeRuntimeStatics();
    EXPECT_EQ(GetPluginCount(), 0u);
}

TEST_F(NativePluginsTest, TheDeviceStartUpAndShutDownReachTheArrayAndThePlugins)
{
    ASSERT_NE(GetGfxDeviceEventHook(), nullptr) << "the plug-in dispatch is installed at start-up";

    // With an empty table the events reach the engine-wide array only.
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetPluginCurrentRenderer(), static_cast<int32_t>(GfxDeviceRenderer::Null));
    DestroyGfxDevice();
    EXPECT_EQ(g_ArrayEvents, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(g_DeviceCalls.empty());

    // A record's device function sees each event once, with no device pointer; the shut-down event
    // comes while the device still exists.
    g_ArrayEvents.clear();
    NativePluginRecord record;
    // The lambda captures nothing, so it converts to a plain function pointer. It borrows
    // g_RenderEvents to note whether the device exists during the event, 1 for yes.
    record.deviceEvent = [](void* device, int32_t renderer, int32_t event)
    {
        OnPluginDeviceEvent(device, renderer, event);
        g_RenderEvents.push_back(IsGfxDeviceCreated() ? 1 : 0);
    };
    ASSERT_TRUE(RegisterNativePlugin(record));
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_FALSE(InitializeGfxDevice()) << "a refused second device sends nothing";
    DestroyGfxDevice();
    // With no device left, the second call sends nothing, so the count below stays at one start-up
    // and one shut-down.
    DestroyGfxDevice();
    ASSERT_EQ(g_DeviceCalls.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(g_DeviceCalls[i].device, nullptr);
        EXPECT_EQ(g_DeviceCalls[i].renderer, static_cast<int32_t>(GfxDeviceRenderer::Null));
        // The index doubles as the expected event: 0 for start-up, then 1 for shut-down.
        EXPECT_EQ(g_DeviceCalls[i].event, static_cast<int32_t>(i));
    }
    EXPECT_EQ(g_RenderEvents, (std::vector<int32_t>{1, 1})) << "the device exists during both events";
    EXPECT_EQ(g_ArrayEvents, (std::vector<int32_t>{0, 1}));
}

namespace
{
std::vector<int32_t> g_OwnCallbackEvents;
void OnOwnPluginCallback(int eventId)
{
    g_OwnCallbackEvents.push_back(eventId);
}
} // namespace

TEST_F(NativePluginsTest, TheDevicesPluginEventReachesTheTableOrTheGivenCallback)
{
    ASSERT_NE(GetGfxPluginRenderEventHook(), nullptr) << "the render-event dispatch is installed at start-up";
    NativePluginRecord renderOnly;
    renderOnly.renderEvent = &OnPluginRenderEvent;
    NativePluginRecord deviceOnly;
    deviceOnly.deviceEvent = &OnPluginDeviceEvent;
    ASSERT_TRUE(RegisterNativePlugin(renderOnly));
    ASSERT_TRUE(RegisterNativePlugin(deviceOnly));
    // A record registered twice is kept as two entries, so event 6 arrives twice below.
    ASSERT_TRUE(RegisterNativePlugin(renderOnly));
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDeviceNull& device = static_cast<GfxDeviceNull&>(GetGfxDevice());

    // Without a callback of its own the event goes to every record with a render function, each in
    // its own bracket; the record without one gets no bracket.
    device.InsertPluginEvent(nullptr, 6);
    EXPECT_EQ(g_RenderEvents, (std::vector<int32_t>{6, 6}));
    EXPECT_EQ(g_DepthDuringRender, (std::vector<int>{1, 1}));
    // Counts brackets, not InsertPluginEvent calls: one call with two render functions in the
    // table gives 2.
    EXPECT_EQ(device.GetCounters().pluginEvents, 2u);
    EXPECT_EQ(device.GetPluginRenderingDepth(), 0);

    // A callback of its own is called alone, once, inside one bracket.
    g_RenderEvents.clear();
    device.InsertPluginEvent(&OnOwnPluginCallback, 8);
    EXPECT_EQ(g_OwnCallbackEvents, (std::vector<int32_t>{8}));
    EXPECT_TRUE(g_RenderEvents.empty());
    // The counter runs on from the 2 above, and the single callback adds 1.
    EXPECT_EQ(device.GetCounters().pluginEvents, 3u);
    EXPECT_EQ(device.GetCounters().unmatchedPluginEnds, 0u);
    // The fixture does not handle this vector, so its storage is released here.
    std::vector<int32_t>().swap(g_OwnCallbackEvents);
}
