#pragma once
// The device-information events of the connect client.
//
// deviceInfo (saves its block at once): with a non-empty advertising identifier only "adsid" and
// "ads_tracking" (the advertising variant). Otherwise, after "ts": "os_ver", "app_ver",
// "rooted_jailbroken", "debug_build", "vr_device_name" and "vr_device_model" (each only when not
// empty), "vr_devices" and "build_tags" (only when not empty), "ar_plugin_loaded" (only when
// true), "device_info_hash", then the full device record ("model" to "render_target_count"; "ui_scale"
// only when not 0 and "win8_ui_scaling" only when true).
//
// The quick members (the operating system, the application and engine versions, the two build
// flags, the XR device name and model, the AR plug-in flag) are filled first and hashed: xxHash32
// (seed 0x8F37154B) of the text "%s%s%s%d%d%s%s" of os_ver, app_ver, the engine version,
// rooted_jailbroken, debug_build, vr_device_name and vr_device_model. The rest is collected only
// when the client sends the event, so equal quick members give equal hashes whatever the rest is.
//
// xrDeviceInfo (saves its block at once): the XR device's figures, each left out while it has its
// no-device value (empty, 0, the zero vector, -1 for the aspect ratio and the mirror mode).
//
// Threads: built, serialized and destroyed by one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"
#include "Runtime/Utilities/EngineVersion.h"

struct GraphicsCaps;

namespace RazezAraruz::Analytics
{
inline constexpr uint32_t kEventFlagSaveBlock = 2;
inline constexpr uint32_t kDeviceInfoHashSeed = 0x8F37154Bu;

class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    DeviceInfoEvent() : CloudServiceEvent("deviceInfo", kEventFlagSaveBlock) {}
    void Transfer(JSONWrite& writer) override;
    // Hashes the quick members into deviceInfoHash.
    void ComputeHash();

    // The advertising variant.
    std::string adsId;
    bool adsTracking = false;

    // Quick members.
    std::string osVersion;
    std::string appVersion;
    std::string engineVersion{kEngineVersionText}; // hashed, not written
    bool rootedJailbroken = false;
    bool debugBuild = false;
    std::string vrDeviceName;
    std::string vrDeviceModel;
    bool arPluginLoaded = false;
    uint32_t deviceInfoHash = 0;

    // The full record.
    std::vector<std::string> vrDevices;
    std::vector<std::string> buildTags;
    std::string model;
    std::string deviceName;
    std::string cpu;
    uint32_t cpuCount = 0;
    uint32_t cpuFreq = 0;
    uint32_t ram = 0;
    uint32_t vram = 0;
    std::string screen;
    std::string appResolution;
    uint32_t dpi = 0;
    std::string lang;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    std::string appName;
    std::string appInstallMode;
    std::string appInstallStore;
    std::string appBuildVersion;
    float uiScale = 0.0f;
    bool win8UiScaling = false;
    int32_t gfxDeviceId = 0;
    int32_t gfxDeviceVendorId = 0;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    uint32_t gfxShader = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTex = 0;
    uint32_t gfxRt = 0;
    uint32_t gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0;
    int32_t renderTargetCount = 0;
};

struct XRVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

class XRDeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    XRDeviceInfoEvent() : CloudServiceEvent("xrDeviceInfo", kEventFlagSaveBlock) {}
    void Transfer(JSONWrite& writer) override;

    std::string deviceName;
    std::string deviceModel;
    float refreshRate = 0.0f;
    XRVector3 playAreaDimension;
    XRVector3 trackedAreaDimension;
    std::vector<XRVector3> playAreaGeometry;
    std::vector<XRVector3> trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f;
    float fieldOfView = 0.0f;
    float userDeviceIpd = 0.0f;
    int32_t mirrorMode = -1;
};

// xxHash32 (kDeviceInfoHashSeed) of the quick members' text.
uint32_t DeviceInfoHash(const std::string& osVersion, const std::string& appVersion,
                        const std::string& engineVersion, bool rootedJailbroken, bool debugBuild,
                        const std::string& vrDeviceName, const std::string& vrDeviceModel);
// The version text without the driver text: when the driver text occurs at position 2 or later,
// it and the character before it are cut out; otherwise the version is kept whole.
std::string RemoveDriverText(const std::string& version, const std::string& driver);

// The sampling-format bits ("gfx_tex") and render-target bits ("gfx_rt") of the capabilities.
uint32_t GraphicsTextureBits(const GraphicsCaps& caps);
uint32_t GraphicsRenderTargetBits(const GraphicsCaps& caps);

// What "gfx_flags" reads beside the capabilities.
struct GraphicsFlagInputs
{
    bool threadingModeIsMultiThreaded = false; // the device's threading mode code is 2
    bool buildHasShadows = false;              // build settings hasShadows
    bool motionVectors = false;
};
uint32_t GraphicsFlagBits(const GraphicsCaps& caps, const GraphicsFlagInputs& inputs);

// "sensors": bit 0 gyroscope, bits 1, 2 and 7 always set here, bit 4 multi-touch, bit 5 a model
// beginning with "iPhone", bit 6 touch pressure.
uint32_t SensorBits(bool gyroscope, bool multiTouch, const std::string& model, bool touchPressure);

// The quick members from the platform (the XR members stay empty without an XR device), then the
// hash.
void CollectQuickDeviceInfo(DeviceInfoEvent& event);
// The rest of the record from the platform, the build settings, the screen and the graphics
// capabilities.
void CollectFullDeviceInfo(DeviceInfoEvent& event);
} // namespace RazezAraruz::Analytics
