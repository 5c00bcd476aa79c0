// The device-information events: the advertising variant, the members left out while empty, the
// quick members' hash (checked against xxHash32 of the text built here), the driver text cut out of
// the graphics version, the capability bit sets and the XR record without a device.

#include "Modules/DurezAnalytics/Public/Events/DeviceInfoEvent.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace RazezAraruz::Analytics;

namespace
{
std::string Text(RazezAraruz::CloudWebService::CloudServiceEvent& event)
{
    core::string out;
    RazezAraruz::CloudWebService::SerializeEvent(event, out, 1, "analytics");
    return out.c_str();
}

TEST(DeviceInfoEventTest, TheAdvertisingVariantCarriesOnlyTheIdentifier)
{
    DeviceInfoEvent event;
    event.osVersion = "Linux 6.1";
    event.model = "iPhone10,3";
    event.adsId = "abc";
    event.adsTracking = true;
    event.SetTimestamp(9);
    EXPECT_EQ(Text(event), "{\"type\":\"analytics.deviceInfo.v1\",\"msg\":{\"ts\":9,\"adsid\":\"abc\","
                           "\"ads_tracking\":true}}");
    EXPECT_EQ(event.GetFlags(), 2u);
}

TEST(DeviceInfoEventTest, TheFullRecordKeepsItsOrderAndLeavesEmptyMembersOut)
{
    DeviceInfoEvent event;
    event.osVersion = "Linux 6.1";
    event.appVersion = "1.0";
    event.ComputeHash();
    const std::string hash = std::to_string(event.deviceInfoHash);
    const std::string rest =
        "\"model\":\"\",\"device_name\":\"\",\"cpu\":\"\",\"cpu_count\":0,\"cpu_freq\":0,\"ram\":0,"
        "\"vram\":0,\"screen\":\"\",\"app_resolution\":\"\",\"dpi\":0,\"lang\":\"\",\"sensors\":0,"
        "\"flags\":0,\"app_name\":\"\",\"app_install_mode\":\"\",\"app_install_store\":\"\","
        "\"app_build_ver\":\"\",\"gfx_device_id\":0,\"gfx_device_vendor_id\":0,\"gfx_name\":\"\","
        "\"gfx_vendor\":\"\",\"gfx_ver\":\"\",\"gfx_driver\":\"\",\"gfx_shader\":0,\"gfx_api\":0,"
        "\"gfx_tex\":0,\"gfx_rt\":0,\"gfx_flags\":0,\"max_texture_size\":0,\"copy_texture_support\":0,"
        "\"max_cubemap_size\":0,\"render_target_count\":0";
    EXPECT_EQ(Text(event), "{\"type\":\"analytics.deviceInfo.v1\",\"msg\":{\"ts\":0,\"os_ver\":\"Linux 6.1\","
                           "\"app_ver\":\"1.0\",\"rooted_jailbroken\":false,\"debug_build\":false,"
                           "\"device_info_hash\":" +
                               hash + "," + rest + "}}");
    event.vrDeviceName = "Headset";
    event.vrDevices = {"Mock"};
    event.buildTags = {"a", "b"};
    event.arPluginLoaded = true;
    event.uiScale = 2.0f;
    event.win8UiScaling = true;
    const std::string text = Text(event);
    EXPECT_NE(text.find("\"debug_build\":false,\"vr_device_name\":\"Headset\",\"vr_devices\":[\"Mock\"],"
                        "\"build_tags\":[\"a\",\"b\"],\"ar_plugin_loaded\":true,\"device_info_hash\":"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"app_build_ver\":\"\",\"ui_scale\":2.0,\"win8_ui_scaling\":true,\"gfx_device_id\""),
              std::string::npos)
        << text;
}

TEST(DeviceInfoEventTest, TheHashCoversTheQuickMembersOnly)
{
    struct Case
    {
        const char* os;
        const char* app;
        bool rooted;
        bool debug;
        const char* vrName;
        const char* vrModel;
    };
    const Case cases[] = {{"Linux 6.1", "1.0", false, false, "", ""},
                          {"Linux 6.1", "1.0", false, true, "", ""},
                          {"Linux 6.1", "1.0", true, false, "", ""},
                          {"Linux 6.1", "1.1", false, false, "Headset", "HS-2"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.os) + "/" + c.app + "/" + c.vrName);
        char text[256];
        std::snprintf(text, sizeof(text), "%s%s%s%d%d%s%s", c.os, c.app, "2018.2.18f1", c.rooted ? 1 : 0,
                      c.debug ? 1 : 0, c.vrName, c.vrModel);
        const uint32_t expected = XXH32(text, std::strlen(text), 0x8F37154Bu);
        DeviceInfoEvent first;
        first.osVersion = c.os;
        first.appVersion = c.app;
        first.rootedJailbroken = c.rooted;
        first.debugBuild = c.debug;
        first.vrDeviceName = c.vrName;
        first.vrDeviceModel = c.vrModel;
        first.ComputeHash();
        EXPECT_EQ(first.deviceInfoHash, expected);
        // Another device with the same quick members but a different full record.
        DeviceInfoEvent second;
        second.osVersion = c.os;
        second.appVersion = c.app;
        second.rootedJailbroken = c.rooted;
        second.debugBuild = c.debug;
        second.vrDeviceName = c.vrName;
        second.vrDeviceModel = c.vrModel;
        second.model = "other";
        second.ram = 4096;
        second.ComputeHash();
        EXPECT_EQ(second.deviceInfoHash, first.deviceInfoHash);
    }
    DeviceInfoEvent a;
    a.appVersion = "1.0";
    a.ComputeHash();
    DeviceInfoEvent b;
    b.appVersion = "1.1";
    b.ComputeHash();
    EXPECT_NE(a.deviceInfoHash, b.deviceInfoHash);
}

TEST(DeviceInfoEventTest, TheDriverTextIsCutOutOfTheVersionFromPositionTwoOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 23.1", "Mesa 23.1", "OpenGL ES 3.2"},
        {"3.2 Mesa 23.1 (core)", "Mesa 23.1", "3.2 (core)"},
        {"Mesa 23.1", "Mesa 23.1", "Mesa 23.1"},   // at 0: kept
        {"xMesa 23.1", "Mesa 23.1", "xMesa 23.1"}, // at 1: kept
        {"ab Mesa", "Mesa", "ab"},                 // at 3: the blank before it goes too
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Metal", "OpenGL ES 3.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveDriverText(c.version, c.driver), c.expected) << c.version << " / " << c.driver;
}

TEST(DeviceInfoEventTest, CapabilityBitsFollowTheirSources)
{
    GraphicsCaps caps;
    // Nothing supported: only the bits that are always set.
    for (uint32_t& usage : caps.formatCaps)
        usage = 0;
    caps.supports3DRenderTextures = false;
    caps.hasShadows = false;
    caps.hasNativeShadowMaps = false;
    caps.uvStartsAtBottom = true;
    caps.shaderCaps = 0;
    caps.npot = 0;
    caps.hasRenderToCubemap = false;
    caps.hasInstancing = false;
    EXPECT_EQ(GraphicsTextureBits(caps), (1u << 0) | (1u << 4));
    EXPECT_EQ(GraphicsRenderTargetBits(caps), 1u);
    EXPECT_EQ(GraphicsFlagBits(caps, {}), (1u << 0) | (1u << 11) | (1u << 14));

    caps.formatCaps[101] = kFormatUsageSample;
    caps.formatCaps[48] = kFormatUsageSample | kFormatUsageRender;
    caps.formatCaps[144] = kFormatUsageRender;
    caps.supports3DRenderTextures = true;
    EXPECT_EQ(GraphicsTextureBits(caps), (1u << 0) | (1u << 1) | (1u << 4) | (1u << 8));
    EXPECT_EQ(GraphicsRenderTargetBits(caps), (1u << 0) | (1u << 1) | (1u << 3) | (1u << 8));

    // The shader-capability word's bits 14, 11, 10 and 13 land in 2, 3, 16 and 17.
    caps.shaderCaps = (1u << 14) | (1u << 11) | (1u << 10) | (1u << 13);
    caps.npot = 2;
    caps.usesReverseZ = true;
    caps.uvStartsAtBottom = false;
    caps.maxRandomWrites = 8;
    caps.hasShadows = true;
    caps.hasNativeShadowMaps = true;
    GraphicsFlagInputs inputs;
    inputs.threadingModeIsMultiThreaded = true;
    inputs.buildHasShadows = true;
    inputs.motionVectors = true;
    const uint32_t expected = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 11) |
                              (1u << 14) | (1u << 15) | (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19) |
                              (1u << 20) | (1u << 21) | (1u << 22);
    EXPECT_EQ(GraphicsFlagBits(caps, inputs), expected);
    inputs.buildHasShadows = false;
    EXPECT_EQ(GraphicsFlagBits(caps, inputs), expected & ~(1u << 22));
}

TEST(DeviceInfoEventTest, SensorsSetTheirFixedBitsAndTheModelTest)
{
    EXPECT_EQ(SensorBits(false, false, "Pad7,1", false), (1u << 1) | (1u << 2) | (1u << 7));
    EXPECT_EQ(SensorBits(true, true, "iPhone10,3", true), 0xF7u);
    EXPECT_EQ(SensorBits(false, false, "xiPhone", false), (1u << 1) | (1u << 2) | (1u << 7));
}

TEST(DeviceInfoEventTest, TheXRRecordWithoutADeviceWritesOnlyTheTimeStamp)
{
    XRDeviceInfoEvent none;
    EXPECT_EQ(Text(none), "{\"type\":\"analytics.xrDeviceInfo.v1\",\"msg\":{\"ts\":0}}");
    EXPECT_EQ(none.GetFlags(), 2u);
    XRDeviceInfoEvent device;
    device.deviceName = "Headset";
    device.refreshRate = 90.0f;
    device.playAreaDimension = {2.0f, 0.0f, 3.0f};
    device.trackedAreaGeometry = {{1.0f, 0.0f, 0.0f}};
    device.aspectRatio = 0.0f;
    device.mirrorMode = 1;
    EXPECT_EQ(Text(device), "{\"type\":\"analytics.xrDeviceInfo.v1\",\"msg\":{\"ts\":0,\"xr_device_name\":"
                            "\"Headset\",\"vr_refresh_rate\":90.0,\"vr_play_area_dimension\":{\"x\":2.0,"
                            "\"y\":0.0,\"z\":3.0},\"vr_tracked_area_geometry\":[{\"x\":1.0,\"y\":0.0,"
                            "\"z\":0.0}],\"vr_aspectratio\":0.0,\"vr_device_mirror_mode\":1}}");
}
} // namespace
