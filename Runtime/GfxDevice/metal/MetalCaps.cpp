#include "Runtime/GfxDevice/metal/MetalCaps.h"

#include <algorithm>
#include <cctype>

#include "Runtime/GfxDevice/ActiveColorGamut.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatCounts.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool NameHas(const std::string& name, const char* word)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

void FillFormatCaps(const mtl::Device& device, bool f1, bool f7, GraphicsCaps& caps)
{
    uint32_t base = 0x110;
    if (device.supportsTextureSampleCount(2))
        base |= 0x200;
    if (device.supportsTextureSampleCount(4))
        base |= 0x400;
    if (device.supportsTextureSampleCount(8))
        base |= 0x800;
    uint8_t textures[kTextureFormatCount] = {};
    auto mark = [&](int first, int last)
    {
        for (int i = first; i <= last; ++i)
            textures[i] = uint8_t(kFormatUsageSample);
    };
    mark(1, 9);
    mark(13, 22);
    mark(30, 34);
    mark(41, 47);
    mark(62, 63);
    if (f1)
        mark(48, 59);
    bool renderTextures[kRenderTextureFormatCount] = {};
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25})
        renderTextures[i] = true;
    if (f7)
        renderTextures[26] = renderTextures[27] = true;
    GraphicsCapsFillFormatCaps(caps, base, textures, renderTextures);
    for (int format : {32, 41, 42, 44})
        caps.formatCaps[format] &= ~0x10u;
    caps.formatCaps[52] &= ~0x1E10u;
    for (int format : {0, 142, 143, 144, 145})
        caps.formatCaps[format] = base | 0x09;
    for (int format : {92, 93, 94})
        caps.formatCaps[format] |= 0x09;
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        if (GetGraphicsFormatDesc(format).flags & 0x10)
            caps.formatCaps[format] |= 0x80;
}
} // namespace

GraphicsCapsMetal& GetGraphicsCapsMetal()
{
    static GraphicsCapsMetal caps;
    return caps;
}

bool MetalActiveGamutIsWide(GraphicsCaps& caps, int systemVersion)
{
    caps.hasWideColorGamut = MetalSupportsWideColorGamut(systemVersion);
    ResetActiveColorGamutCache();
    return IsActiveColorGamutWide();
}

void FillMetalCaps(const mtl::Device& device, const MetalPlatformInfo& platform, GraphicsCaps& caps,
                   GraphicsCapsMetal& metal)
{
    const std::string name = device.name();
    LogStringMsg("Initializing Metal device caps: %s\n", name.c_str());
    const bool f5 = device.supportsFeatureSet(5);
    const bool f1 = device.supportsFeatureSet(1);
    const bool f4 = device.supportsFeatureSet(4);
    const bool f7 = device.supportsFeatureSet(7);
    const int version = platform.systemVersion;
    const mtl::DeviceProfile* profile = device.profile();

    caps.renderer = GfxDeviceRenderer::Metal;
    caps.rendererString = name.c_str();
    caps.vendorString = "Apple";
    caps.driverVersionString = "Metal";
    caps.deviceVersionString = "Metal";
    caps.versionString = "Metal";
    caps.shaderCaps = 0x0010CEEBu | (f1 ? 0x10u : 0u) | (f7 ? 0x30000u : 0u);
    // Every feature set draws instanced (the shader caps' instancing bit, 0x800).
    caps.hasInstancing = (caps.shaderCaps & 0x800u) != 0;
    caps.activeTier = 1;
    caps.videoMemoryMB = platform.videoMemoryMB;
    caps.usesReverseZ = true;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = 31;
    caps.maxConstantBufferSize = 65536;
    const int maxSize = f4 ? 16384 : f5 ? 8192 : f1 ? 4096 : 16384;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = maxSize;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = f1 ? 8 : 4;
    caps.maxRandomWrites = 8;
    // Vertex functions read buffers from the stage's argument table (31 entries).
    caps.maxVertexProgramBuffers = 31;
    caps.hasAnisoFilter = caps.hasMipMaxLevel = caps.hasMultiSample = caps.hasSeparateMRTBlend = true;
    caps.has32BitIndexBuffer = !(NameHas(name, "intel") && version < 101304);
    caps.hasTimerQuery = false;
    // Command buffers report their completion: GPU sync records are answered from them.
    caps.hasGpuSyncRecords = true;
    caps.hasMemorylessRenderTextures = version >= 100000;
    FillFormatCaps(device, f1, f7, caps);
    caps.hasWideColorGamut = MetalSupportsWideColorGamut(version);
    if (platform.wideColor)
    {
        caps.defaultFormats[0] = 83;
        caps.defaultFormats[1] = 84;
    }
    else
    {
        caps.defaultFormats[0] = 4;
        caps.defaultFormats[1] = 8;
    }
    caps.defaultFormats[2] = 48;
    caps.hasMirrorOnce = false;
    caps.has3DTextures = caps.hasNativeCubeShadowMaps = caps.hasSRGBReadWrite = true;
    caps.supports3DRenderTextures = caps.hasNativeDepthTexture = true;
    caps.hasRenderToCubemap = caps.hasRenderTextureMipMaps = true;
    caps.npot = caps.npotRT = 2;
    caps.meshFlags = 0;
    caps.hasNativeCopyTexture = true;
    caps.copyTextureSupport = 31;
    caps.isGLES = caps.isGLES2 = false;

    metal = GraphicsCapsMetal();
    metal.hasMemorylessDepthFlag = version >= 100000 && f7;
    metal.hasStencilInDepthTexture = metal.hasRawShadowDepthSampling = metal.hasRenderTargetStencil = true;
    metal.hasMipStreaming = metal.hasGraphicsJobs = metal.hasNativeGraphicsJobs = metal.singlePassStereo =
        true;
    static const uint8_t kDimensionMasks[13] = {15, 10, 8, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    std::copy(std::begin(kDimensionMasks), std::end(kDimensionMasks), metal.vertexFormatDimensionMasks);
    metal.hasFamily3v2Features = metal.hasFamily3v2Features2 = metal.hasFamily3v2Features3 = f7;
    metal.lacksFamily3Features = !f7 && !f4;
    metal.hasFamily3v1Features = metal.hasFamily3v1Features2 = f4;
    metal.isOS9OrLater = version >= 90000;
    metal.isBeforeOS8_1 = version < 80100;
    metal.hasSetVertexBufferOffset = profile && profile->hasSetVertexBufferOffset;
    metal.hasTextureViews = profile && profile->hasTextureViews;
    metal.hasSetLabel = profile && profile->hasSetLabel;
    metal.isOS10OrLater = version >= 100000;
    metal.hasFamily1v3Features = version >= 100000 && f5;
    metal.isAMD = NameHas(name, "amd");
    metal.isApple = NameHas(name, "apple");
    metal.isIntel = NameHas(name, "intel");
    metal.isNVIDIA = NameHas(name, "nvidia");
    metal.hasFamily2Features = f1;
}
