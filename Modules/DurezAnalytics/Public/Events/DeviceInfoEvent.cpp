/*
 * Collects a description of the device, the build and the graphics capabilities into a record and
 * writes it as JSON members. CollectQuickDeviceInfo fills the members that the hash covers, along
 * with the AR plug-in flag, and computes the hash; CollectFullDeviceInfo fills the rest and leaves
 * the hash alone. Transfer then only reads the record. The bit functions pack yes-or-no answers
 * into one integer and take their inputs as arguments. Both collectors overwrite the members they
 * fill, so the same event can be collected again.
 */
#include "Modules/DurezAnalytics/Public/Events/DeviceInfoEvent.h"

#include <xxhash.h>

#include <cstdio>

#include "Modules/DurezAnalytics/CoreStats/DurezConnectClient.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
namespace
{
core::string Core(const std::string& text)
{
    return core::string(text.data(), text.size());
}

void TransferText(JSONWrite& writer, const std::string& text, const char* name)
{
    core::string value = Core(text);
    writer.Transfer(value, name);
}

void TransferTextIfNotEmpty(JSONWrite& writer, const std::string& text, const char* name)
{
    if (!text.empty())
        TransferText(writer, text, name);
}

// An empty list writes no member, but an empty text inside a non-empty list keeps its place in the
// array.
void TransferTextsIfNotEmpty(JSONWrite& writer, const std::vector<std::string>& texts, const char* name)
{
    if (texts.empty())
        return;
    dynamic_array<core::string> values(kMemTempAlloc);
    for (const std::string& text : texts)
        values.push_back(Core(text));
    writer.TransferArray(values, name);
}

// Gives the writer a type with its own Transfer, which XRVector3 does not have. The names x, y and
// z become the keys of the written object.
struct Vector3Record
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// The vector is left out only when all three components are 0; (0, 0, 2) is written with its
// zeros.
void TransferVector(JSONWrite& writer, const XRVector3& vector, const char* name)
{
    if (vector.IsZero())
        return;
    Vector3Record record{vector.x, vector.y, vector.z};
    writer.Transfer(record, name);
}

// Only an empty list is left out. A zero vector inside a list is kept, since it is a point of the
// geometry and dropping it would change the shape.
void TransferVectors(JSONWrite& writer, const std::vector<XRVector3>& vectors, const char* name)
{
    if (vectors.empty())
        return;
    dynamic_array<Vector3Record> records(kMemTempAlloc);
    for (const XRVector3& vector : vectors)
        records.push_back(Vector3Record{vector.x, vector.y, vector.z});
    writer.TransferArray(records, name);
}

// The comparison is exact, so a tiny value is still written, while -0.0 equals 0 and is left out.
void TransferFloatIfNotZero(JSONWrite& writer, float value, const char* name)
{
    if (value != 0.0f)
        writer.Transfer(value, name);
}

// Usage codes are bit numbers of the format table: 0 sampling, 3 rendering.
constexpr int kUsageCodeSample = 0;
constexpr int kUsageCodeRender = 3;

bool Samples(const GraphicsCaps& caps, int format)
{
    return GraphicsCapsIsFormatSupported(caps, format, kUsageCodeSample, 0);
}

bool Renders(const GraphicsCaps& caps, int format)
{
    return GraphicsCapsIsFormatSupported(caps, format, kUsageCodeRender, 0);
}

// The bit must be from 0 to 31, because a larger shift of a 32-bit value is undefined. Bit(true,
// 4) gives 16 and Bit(false, 4) gives 0, so results can be joined with OR.
uint32_t Bit(bool set, int bit)
{
    return set ? (1u << bit) : 0u;
}

std::string ScreenText(uint32_t width, uint32_t height)
{
    // The longest text is two 10-digit numbers, the 3 characters between them and the terminator,
    // 24 in all, so 32 is enough. A typical result is "1920 x 1080".
    char text[32];
    std::snprintf(text, sizeof(text), "%u x %u", width, height);
    return text;
}
} // namespace

// The parts are joined in a fixed order with no separators. Changing the order, the digits used
// for the flags or the seed changes the hash of an otherwise unchanged device.
uint32_t DeviceInfoHash(const std::string& osVersion, const std::string& appVersion,
                        const std::string& engineVersion, bool rootedJailbroken, bool debugBuild,
                        const std::string& vrDeviceName, const std::string& vrDeviceModel)
{
    std::string text;
    // The extra 2 is for the one-character digits of the two flags.
    text.reserve(osVersion.size() + appVersion.size() + engineVersion.size() + vrDeviceName.size() +
                 vrDeviceModel.size() + 2);
    text += osVersion;
    text += appVersion;
    text += engineVersion;
    text += rootedJailbroken ? '1' : '0';
    text += debugBuild ? '1' : '0';
    text += vrDeviceName;
    text += vrDeviceModel;
    return XXH32(text.data(), text.size(), kDeviceInfoHashSeed);
}

// Cuts the first occurrence of the driver text and the one character before it, whatever that
// character is. For "4.1 ABC" and "ABC" the match is at 4, so the first 3 characters are kept and
// the result is "4.1". Text after the driver is appended unchanged.
std::string RemoveDriverText(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // A match at 0 has no character before it, and a match at 1 would leave nothing in front, so
    // both keep the whole version.
    if (at == std::string::npos || at < 2)
        return version;
    std::string kept = version.substr(0, at - 1);
    kept += version.substr(at + driver.size());
    return kept;
}

// Each bit position belongs to one format code, so a new format needs a new bit and existing bits
// must not move. Bits 0 and 4 are set without a check. If 52 is the only tested format that can be
// sampled, the result is 1 + 16 + 128 = 145.
uint32_t GraphicsTextureBits(const GraphicsCaps& caps)
{
    return Bit(true, 0) | Bit(Samples(caps, 101), 1) | Bit(Samples(caps, 113), 2) |
           Bit(Samples(caps, 118), 3) | Bit(true, 4) | Bit(Samples(caps, 124), 5) |
           Bit(Samples(caps, 136), 6) | Bit(Samples(caps, 52), 7) | Bit(Samples(caps, 48), 8) |
           Bit(Samples(caps, 49), 9);
}

// The positions are separate from those of GraphicsTextureBits: format 48 is bit 3 here and bit 8
// there. Bit 0 is always set, and bit 8 comes from a capability flag instead of a format check.
// With 3D render textures and none of the tested formats the result is 1 + 256 = 257.
uint32_t GraphicsRenderTargetBits(const GraphicsCaps& caps)
{
    return Bit(true, 0) | Bit(Renders(caps, 144), 1) | Bit(Renders(caps, 145), 2) |
           Bit(Renders(caps, 48), 3) | Bit(Renders(caps, 52), 4) | Bit(Renders(caps, 75), 5) |
           Bit(Renders(caps, 49), 6) | Bit(Renders(caps, 46), 7) | Bit(caps.supports3DRenderTextures, 8);
}

// Starts from the fixed bits and ORs in one group of sources after another. No bit has two
// sources, so the order of the groups does not matter, but a new flag must take a position that is
// still free.
uint32_t GraphicsFlagBits(const GraphicsCaps& caps, const GraphicsFlagInputs& inputs)
{
    // The single capability flags behind the bits that name no source of their own, one row each.
    struct FlagSource
    {
        int bit;
        bool GraphicsCaps::*flag;
    };
    // Pointers to members let one loop read all these flags. A row added here needs no other code,
    // provided its bit is not set elsewhere in this function.
    static constexpr FlagSource kFlagSources[] = {
        {4, &GraphicsCaps::hasNativeShadowMaps},    {5, &GraphicsCaps::hasRenderToCubemap},
        {6, &GraphicsCaps::hasInstancing},          {7, &GraphicsCaps::has3DTextures},
        {8, &GraphicsCaps::has2DArrayTextures},     {9, &GraphicsCaps::hasCubeArrayTextures},
        {10, &GraphicsCaps::hasSRGBReadWrite},      {12, &GraphicsCaps::hasMultiSampleAutoResolve},
        {13, &GraphicsCaps::hasNativeDepthTexture},
    };
    // These three bits are always set, so the result is never below 1 + 2048 + 16384 = 18433.
    uint32_t bits = Bit(true, 0) | Bit(true, 11) | Bit(true, 14);
    // Full non-power-of-two support is the capability mode 2.
    bits |= Bit(caps.npot == 2, 1);
    const uint32_t word = caps.shaderCaps;
    // Moves four single bits of the shader word to new positions: 14 to 2, 11 to 3, 10 to 16 and
    // 13 to 17. A word of 0x4800 has bits 14 and 11 set and so adds 4 + 8 = 12.
    bits |= Bit((word >> 14) & 1u, 2) | Bit((word >> 11) & 1u, 3) | Bit((word >> 10) & 1u, 16) |
            Bit((word >> 13) & 1u, 17);
    for (const FlagSource& source : kFlagSources)
        bits |= Bit(caps.*source.flag, source.bit);
    bits |= Bit(inputs.threadingModeIsMultiThreaded, 15);
    bits |= Bit(caps.maxRandomWrites > 0, 18);
    bits |= Bit(inputs.motionVectors, 19);
    bits |= Bit(caps.usesReverseZ, 20);
    bits |= Bit(!caps.uvStartsAtBottom, 21);
    // Needs all three conditions: shadow support, a build that uses shadows, and native shadow
    // maps. Bit 4 reports the native shadow maps alone, so it can be set while this one is clear.
    bits |= Bit(caps.hasShadows && inputs.buildHasShadows && caps.hasNativeShadowMaps, 22);
    return bits;
}

// The fixed bits 1, 2 and 7 give 134; a gyroscope and an iPhone model add 1 and 32, which makes
// 167. Bit 3 is never set.
uint32_t SensorBits(bool gyroscope, bool multiTouch, const std::string& model, bool touchPressure)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and a model that has the word further on does not count.
    return Bit(gyroscope, 0) | Bit(true, 1) | Bit(true, 2) | Bit(multiTouch, 4) |
           Bit(model.rfind("iPhone", 0) == 0, 5) | Bit(touchPressure, 6) | Bit(true, 7);
}

// Must run after the members it reads are set. A later change to one of them leaves the old hash
// in place until this is called again.
void DeviceInfoEvent::ComputeHash()
{
    deviceInfoHash = DeviceInfoHash(osVersion, appVersion, engineVersion, rootedJailbroken, debugBuild,
                                    vrDeviceName, vrDeviceModel);
}

void DeviceInfoEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    if (!adsId.empty())
    {
        TransferText(writer, adsId, "adsid");
        writer.Transfer(adsTracking, "ads_tracking");
        // The advertising variant ends here, so a member added below this point is not part of it.
        return;
    }
    TransferText(writer, osVersion, "os_ver");
    TransferText(writer, appVersion, "app_ver");
    writer.Transfer(rootedJailbroken, "rooted_jailbroken");
    writer.Transfer(debugBuild, "debug_build");
    TransferTextIfNotEmpty(writer, vrDeviceName, "vr_device_name");
    TransferTextIfNotEmpty(writer, vrDeviceModel, "vr_device_model");
    TransferTextsIfNotEmpty(writer, vrDevices, "vr_devices");
    TransferTextsIfNotEmpty(writer, buildTags, "build_tags");
    if (arPluginLoaded)
        writer.Transfer(arPluginLoaded, "ar_plugin_loaded");
    writer.Transfer(deviceInfoHash, "device_info_hash");
    TransferText(writer, model, "model");
    TransferText(writer, deviceName, "device_name");
    TransferText(writer, cpu, "cpu");
    writer.Transfer(cpuCount, "cpu_count");
    writer.Transfer(cpuFreq, "cpu_freq");
    writer.Transfer(ram, "ram");
    writer.Transfer(vram, "vram");
    TransferText(writer, screen, "screen");
    TransferText(writer, appResolution, "app_resolution");
    writer.Transfer(dpi, "dpi");
    TransferText(writer, lang, "lang");
    writer.Transfer(sensors, "sensors");
    writer.Transfer(flags, "flags");
    TransferText(writer, appName, "app_name");
    TransferText(writer, appInstallMode, "app_install_mode");
    TransferText(writer, appInstallStore, "app_install_store");
    TransferText(writer, appBuildVersion, "app_build_ver");
    TransferFloatIfNotZero(writer, uiScale, "ui_scale");
    if (win8UiScaling)
        writer.Transfer(win8UiScaling, "win8_ui_scaling");
    writer.Transfer(gfxDeviceId, "gfx_device_id");
    writer.Transfer(gfxDeviceVendorId, "gfx_device_vendor_id");
    TransferText(writer, gfxName, "gfx_name");
    TransferText(writer, gfxVendor, "gfx_vendor");
    TransferText(writer, gfxVersion, "gfx_ver");
    TransferText(writer, gfxDriver, "gfx_driver");
    writer.Transfer(gfxShader, "gfx_shader");
    writer.Transfer(gfxApi, "gfx_api");
    writer.Transfer(gfxTex, "gfx_tex");
    writer.Transfer(gfxRt, "gfx_rt");
    writer.Transfer(gfxFlags, "gfx_flags");
    writer.Transfer(maxTextureSize, "max_texture_size");
    writer.Transfer(copyTextureSupport, "copy_texture_support");
    writer.Transfer(maxCubemapSize, "max_cubemap_size");
    writer.Transfer(renderTargetCount, "render_target_count");
}

void XRDeviceInfoEvent::Transfer(JSONWrite& writer)
{
    TransferTimestamp(writer);
    TransferTextIfNotEmpty(writer, deviceName, "xr_device_name");
    TransferTextIfNotEmpty(writer, deviceModel, "xr_device_model");
    TransferFloatIfNotZero(writer, refreshRate, "vr_refresh_rate");
    TransferVector(writer, playAreaDimension, "vr_play_area_dimension");
    TransferVector(writer, trackedAreaDimension, "vr_tracked_area_dimension");
    TransferVectors(writer, playAreaGeometry, "vr_play_area_geometry");
    TransferVectors(writer, trackedAreaGeometry, "vr_tracked_area_geometry");
    TransferFloatIfNotZero(writer, renderScale, "vr_render_scale");
    // Unlike the float members around it, the aspect ratio has a negative no-device value, so 0 is
    // a real figure and is written.
    if (aspectRatio >= 0.0f)
        writer.Transfer(aspectRatio, "vr_aspectratio");
    TransferFloatIfNotZero(writer, fieldOfView, "vr_field_of_view");
    TransferFloatIfNotZero(writer, userDeviceIpd, "vr_user_device_ipd");
    // Only -1 means no mirror mode; mode 0 is written.
    if (mirrorMode != -1)
        writer.Transfer(mirrorMode, "vr_device_mirror_mode");
}

void CollectQuickDeviceInfo(DeviceInfoEvent& event)
{
    event.osVersion = GetOperatingSystemText();
    event.appVersion = GetApplicationVersion();
    event.engineVersion = kEngineVersionText;
    event.rootedJailbroken = false;
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings the build counts as a non-debug build.
    event.debugBuild = build != nullptr && build->isDebugBuild;
    // No XR device is attached to this player: its name and model stay empty.
    event.vrDeviceName.clear();
    event.vrDeviceModel.clear();
    event.arPluginLoaded = IsARKitLoaded();
    // Comes last because it reads the members set above. The AR plug-in flag is not among its
    // inputs, so the hash is the same whether or not the plug-in is loaded.
    event.ComputeHash();
}

// Does not call ComputeHash and changes none of the members it covers, so a hash from
// CollectQuickDeviceInfo stays valid. Missing build settings give empty lists and an empty build
// version, and the other members are still collected.
void CollectFullDeviceInfo(DeviceInfoEvent& event)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    event.vrDevices.clear();
    event.buildTags.clear();
    if (build != nullptr)
    {
        for (const core::string& name : build->enabledVRDevices)
            event.vrDevices.emplace_back(name.c_str(), name.size());
        for (const core::string& tag : build->buildTags)
            event.buildTags.emplace_back(tag.c_str(), tag.size());
        event.appBuildVersion.assign(build->m_Version.c_str(), build->m_Version.size());
    }
    else
        event.appBuildVersion.clear();
    event.model = GetDeviceModel();
    // Cleared before the call, so that a name from an earlier collection cannot remain if nothing
    // is written to it.
    event.deviceName.clear();
    GetPlatformDeviceName(event.deviceName);
    event.cpu = GetProcessorArchitectureName();
    const int processors = GetProcessorCount();
    // A negative count would turn into a huge unsigned number, so anything not above 0 is stored
    // as 0. The frequency, the memory size and the screen size get the same treatment.
    event.cpuCount = processors > 0 ? uint32_t(processors) : 0u;
    event.cpuFreq = uint32_t(GetProcessorFrequency() > 0 ? GetProcessorFrequency() : 0);
    const int32_t ram = GetPhysicalMemoryMB();
    event.ram = ram > 0 ? uint32_t(ram) : 0u;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The upper limit rounds to 4294967296 as a float, so the strict comparison admits only values
    // that fit in uint32_t. Converting a float outside that range is undefined. Zero, negative,
    // too large and NaN figures all give 0.
    event.vram =
        caps.videoMemoryMB > 0.0f && caps.videoMemoryMB < 4294967295.0f ? uint32_t(caps.videoMemoryMB) : 0u;
    // Stay 0 when there is no screen manager, which makes the screen text "0 x 0" instead of
    // empty.
    uint32_t width = 0;
    uint32_t height = 0;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        width = uint32_t(screen->GetWidth() > 0 ? screen->GetWidth() : 0);
        height = uint32_t(screen->GetHeight() > 0 ? screen->GetHeight() : 0);
    }
    event.screen = ScreenText(width, height);
    event.appResolution = event.screen;
    // The screen manager of this host reports no density.
    event.dpi = 0;
    const core::string language = SystemLanguageToCode(GetSystemLanguage());
    event.lang.assign(language.c_str(), language.size());
    // Reads event.model, so the model has to be collected before this line. Multi-touch and touch
    // pressure are passed as false, which keeps bits 4 and 6 clear.
    event.sensors = SensorBits(IsGyroscopeAvailable(), false, event.model, false);
    event.flags = 0;
    event.appName = GetApplicationIdentifier();
    const InstallMode mode = GetInstallMode();
    event.appInstallMode = InstallModeText(mode);
    event.appInstallStore = GetInstallerName();
    event.uiScale = 0.0f;
    event.win8UiScaling = false;
    event.gfxDeviceId = int32_t(caps.rendererID);
    event.gfxDeviceVendorId = int32_t(caps.vendorID);
    event.gfxName = GetGraphicsDeviceNameText();
    event.gfxVendor.assign(caps.vendorString.c_str(), caps.vendorString.size());
    // Has to be set before gfxVersion, because the next statement cuts this driver text out of the
    // version.
    event.gfxDriver.assign(caps.driverVersionString.c_str(), caps.driverVersionString.size());
    event.gfxVersion =
        RemoveDriverText(std::string(caps.versionString.c_str(), caps.versionString.size()), event.gfxDriver);
    event.gfxShader = caps.shaderCaps;
    // The device pointer is read only once a device is reported as created, and 0 stands for no
    // device.
    event.gfxApi = IsGfxDeviceCreated() && GetGfxDevicePtr() != nullptr
                       ? uint32_t(GetGfxDevicePtr()->GetRenderer())
                       : 0u;
    event.gfxTex = GraphicsTextureBits(caps);
    event.gfxRt = GraphicsRenderTargetBits(caps);
    GraphicsFlagInputs inputs;
    // Only this one mode sets bit 15; any other threading mode leaves it clear.
    inputs.threadingModeIsMultiThreaded = GetGfxThreadingMode() == GfxThreadingMode::ClientMultiThreaded;
    inputs.buildHasShadows = build != nullptr && build->hasShadows;
    inputs.motionVectors = false;
    event.gfxFlags = GraphicsFlagBits(caps, inputs);
    event.maxTextureSize = caps.maxTextureSize;
    event.copyTextureSupport = caps.copyTextureSupport > 0 ? uint32_t(caps.copyTextureSupport) : 0u;
    event.maxCubemapSize = caps.maxCubeMapSize;
    event.renderTargetCount = caps.maxRenderTargets;
}
} // namespace RazezAraruz::Analytics
