/*
 * Makes, tracks and frees the device surfaces behind render textures and binds them as the
 * device's targets. Loading or the setters fill a descriptor; creation checks it against the
 * device's capabilities, picks samples, formats and texture IDs, and makes the colour, resolved
 * colour and depth surfaces. Shared state ties the objects together: a list of render textures, a
 * map from surface to owner, a memory total and the active texture. Binding ends in
 * ApplyRenderTargetSetup, which resolves multisampled targets before the device leaves them.
 * Release unbinds a bound texture before its surfaces are destroyed.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/HashTable.h"

IMPLEMENT_OBJECT_CLASS(RenderTexture, kRenderTextureClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

// Warnings name the render texture they are about.
#define RenderTextureWarning(instanceId, ...)                                                                \
    LogStringWithMode(kLogModeWarning, __LINE__, (instanceId), __VA_ARGS__)

namespace
{
constexpr int kMaxSamples = 32;
constexpr int kUsageRender = 3;
constexpr int kUsageRandomWrite = 8;
constexpr int kGraphicsFormatD16 = 90;
constexpr int kGraphicsFormatD24S8 = 92;
constexpr int kGraphicsFormatD32S8 = 94;

// Colour-surface flags the device reads.
constexpr uint32_t kColorMipChain = 0x2, kColorSRGB = 0x4, kColorRandomWrite = 0x10, kColorNoTexture = 0x40,
                   kColorAutoMips = 0x80, kColorDynamicScale = 0x100, kColorVRUsage = 0x200,
                   kColorVRDevice = 0x400, kColorMemoryless = 0x2000, kColorBindMS = 0x4000,
                   kColorNotDefault = 0x8000;
// The depth set shares some bits with the colour set but not all. The no-texture bit is 0x40 in
// both, which lets the failure test in CreateWithSurfaces use one literal for either.
// kDepthVRDevice (0x600) already contains kDepthVRUsage (0x200).
constexpr uint32_t kDepthShadowmap = 0x8, kDepthExtraFlag = 0x20, kDepthNoTexture = 0x40,
                   kDepthDynamicScale = 0x100, kDepthVRUsage = 0x200, kDepthVRDevice = 0x600,
                   kDepthNone = 0x1000, kDepthMemoryless = 0x2000, kDepthBindMS = 0x4000,
                   kDepthNotDefault = 0x8000;

// Multiplies the low 32 bits of the address by an odd constant, modulo 2^32, so different low
// halves give different hashes. Addresses that differ only in their upper half collide and are
// told apart by the key itself.
struct SurfaceHash
{
    uint32_t operator()(const RenderSurfaceBase* surface) const
    {
        return uint32_t(reinterpret_cast<uintptr_t>(surface)) * 1419247029u;
    }
};
using SurfaceOwnerMap = HashMap<const RenderSurfaceBase*, RenderTexture*, SurfaceHash>;

// Its slot array is freed whenever it empties, so no memory outlives the last render texture. Made on
// first use and never destroyed: render textures torn down at exit (a pool held by a static, destroyed
// after this map was made) still reach a live map; a destroyed one would hand its freed slots back a
// second time.
SurfaceOwnerMap& SurfaceOwners()
{
    alignas(SurfaceOwnerMap) static unsigned char storage[sizeof(SurfaceOwnerMap)];
    static SurfaceOwnerMap* const map = new (storage) SurfaceOwnerMap{kMemRenderer};
    return *map;
}

// Has to run before a surface is destroyed: a later surface at the same address would otherwise be
// answered with the old owner.
void ForgetSurfaceOwner(const RenderSurfaceBase* surface)
{
    SurfaceOwnerMap& map = SurfaceOwners();
    map.Erase(surface);
    if (map.size() == 0)
        map.clear();
}

RenderTexture* g_ListHead = nullptr;
// The texture last passed to RenderTextureSetActive, null for the back buffer.
// RenderTextureSetRenderTargets does not change it, so it can differ from what the device has
// bound.
RenderTexture* g_Active = nullptr;
// Sum of the m_MemorySize of the textures with surfaces: CreateWithSurfaces adds and
// DestroySurfaces subtracts the same stored number, so later changes to a descriptor cannot
// unbalance it.
uint64_t g_MemoryTotal = 0;
RenderTextureCameraHooks g_CameraHooks;
const RenderTextureCaps* g_CapsOverride = nullptr;

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Without a format table this answers false, while PickSupportedGraphicsFormat then accepts the
// first format of its chain. Graphics format 0 counts as unsupported.
bool FormatHasUsage(const RenderTextureCaps& caps, int graphicsFormat, int usage)
{
    return caps.formats != nullptr && graphicsFormat != 0 &&
           GraphicsCapsIsFormatSupported(*caps.formats, graphicsFormat, usage, 0);
}

// The first depth graphics format of the chain for depthFormat that the device supports for usage
// (the first of the chain when the capabilities hold no format table); 0 when none is.
int PickSupportedGraphicsFormat(const RenderTextureCaps& caps, int depthFormat, int usage)
{
    // A 16-bit request may end up with more depth bits but not the other way round: the 24-bit
    // chain does not hold D16. Any value other than kDepthFormat16 takes the second chain, so
    // callers deal with kDepthFormatNone first.
    const int chain16[] = {kGraphicsFormatD16, kGraphicsFormatD24S8, kGraphicsFormatD32S8};
    const int chain24[] = {kGraphicsFormatD24S8, kGraphicsFormatD32S8};
    const int* chain = depthFormat == kDepthFormat16 ? chain16 : chain24;
    const int count = depthFormat == kDepthFormat16 ? 3 : 2;
    for (int i = 0; i < count; ++i)
    {
        if (caps.formats == nullptr || FormatHasUsage(caps, chain[i], usage))
            return chain[i];
    }
    return 0;
}

// Whether the device can make a render target of that size (both sides within its maximum).
bool FitsRenderTargetSize(const RenderTextureCaps& caps, int width, int height)
{
    return width <= caps.maxRenderTextureSize && height <= caps.maxRenderTextureSize;
}

// Only the two default formats depend on the device; any other value passes through unchanged.
int ResolveFormat(int format, const RenderTextureCaps& caps)
{
    if (format == kRTFormatDefault)
        return caps.defaultColorFormat;
    if (format == kRTFormatDefaultHDR)
        return caps.defaultHDRColorFormat;
    return format;
}

// The usage index to ask the format table about for a sample count: 2, 4 and 8 have their own, and
// any other count, 1 included, asks for plain rendering.
int UsageForSamples(int samples)
{
    switch (samples)
    {
        case 2:
            return 9;
        case 4:
            return 10;
        case 8:
            return 11;
        default:
            return kUsageRender;
    }
}

int ColorBytesPerPixel(int renderTextureFormat)
{
    const int graphics = GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false);
    return graphics != 0 ? GetGraphicsFormatBlockSize(graphics) : 4;
}

// Answers the override itself when one is set; otherwise fills storage and answers a reference to
// it. The caller's storage therefore has to live as long as the reference is used.
const RenderTextureCaps& CurrentCaps(RenderTextureCaps& storage)
{
    if (g_CapsOverride != nullptr)
        return *g_CapsOverride;
    storage = GetRenderTextureCaps(GetGraphicsCaps());
    return storage;
}
} // namespace

// Condenses the device's capabilities into the fields that validation and creation read. The
// result keeps a pointer to caps for format queries, so caps must outlive it. Several answers rest
// on one device feature: native depth textures decide depth textures, shadow maps and depth
// sampling alike.
RenderTextureCaps GetRenderTextureCaps(const GraphicsCaps& caps)
{
    RenderTextureCaps rt;
    rt.maxRenderTextureSize = caps.maxRenderTextureSize;
    rt.npotRT = caps.npotRT;
    rt.hasRenderToCubemap = caps.hasRenderToCubemap;
    rt.hasDepthCubemap = caps.hasRenderToCubemap && caps.hasNativeDepthTexture && !caps.isGLES2;
    rt.hasCubemapArray = caps.hasCubeArrayTextures;
    rt.has2DArray = caps.maxTextureArraySlices > 1;
    rt.hasVolumeTextures = caps.has3DTextures;
    rt.has3DRenderTarget = caps.supports3DRenderTextures;
    rt.hasDepthRenderTexture = caps.hasNativeDepthTexture;
    rt.hasNativeShadowMap = caps.hasNativeDepthTexture;
    rt.hasRenderTextureMipMaps = caps.hasRenderTextureMipMaps;
    rt.hasMSAA = caps.hasMultiSample;
    rt.hasImplicitResolve = caps.hasMultiSampleAutoResolve;
    rt.hasMemorylessMSAA = caps.hasMemorylessRenderTextures;
    rt.canSampleDepth = caps.hasNativeDepthTexture;
    rt.hasDynamicResolution = caps.hasDynamicResolution;
    rt.formats = &caps;
    rt.defaultColorFormat = caps.defaultColorFormat;
    rt.defaultHDRColorFormat = caps.defaultHDRColorFormat;
    return rt;
}

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    g_CameraHooks = hooks;
}

// Answers false without a hook or a current camera and then leaves both outputs untouched. Either
// output may be null.
bool RenderTextureGetCurrentCameraRects(Rectf* pixelRect, Rectf* normalizedRect)
{
    Rectf pixel, normalized;
    if (g_CameraHooks.currentCameraRects == nullptr || !g_CameraHooks.currentCameraRects(&pixel, &normalized))
        return false;
    if (pixelRect != nullptr)
        *pixelRect = pixel;
    if (normalizedRect != nullptr)
        *normalizedRect = normalized;
    return true;
}

// Repairs values without refusing or logging: sizes and depth rise to at least 1 and samples are
// held to 1 to 32. Depth and shadow formats lose their mip flag. The cube's height is set last,
// from the width already raised, so a cube of 0 by 64 becomes 1 by 1.
void SanitizeRenderTextureDesc(RenderTextureDescriptor& d)
{
    d.width = std::max(d.width, 1);
    d.height = std::max(d.height, 1);
    d.volumeDepth = std::max(d.volumeDepth, 1);
    d.antiAliasing = std::clamp(d.antiAliasing, 1, kMaxSamples);
    if (d.colorFormat == kRTFormatDepth || d.colorFormat == kRTFormatShadowmap)
        d.flags &= ~uint32_t(kRTFlagMipMap);
    if (d.dimension == kTexDimCube)
        d.height = d.width;
}

// Refuses with a logged error what the device cannot make and adjusts what it can do without. The
// adjustments are written into d as they happen, so a descriptor refused by a later check may
// already have a smaller size or fewer memoryless flags.
bool ValidateRenderTextureDesc(RenderTextureDescriptor& d, const RenderTextureCaps& caps, int32_t instanceID)
{
    if (d.width < 1 || d.height < 1)
    {
        ErrorStringObject(instanceID, "RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (d.dimension == kTexDimCube &&
        (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height) || d.width != d.height))
    {
        ErrorStringObject(
            instanceID,
            "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // Halves both sides until they fit, which only power-of-two sizes allow. With a maximum of
    // 4096, 16384 by 1024 becomes 8192 by 512 and then 4096 by 256, with no message.
    while (!FitsRenderTargetSize(caps, d.width, d.height))
    {
        if (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height))
        {
            ErrorStringObject(instanceID, "RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // The halving stops at 4, so with a maximum below 4 the loop would not end.
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject(instanceID,
                              "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                              caps.maxRenderTextureSize);
            return false;
        }
        d.width = std::max(d.width / 2, 4);
        d.height = std::max(d.height / 2, 4);
    }
    // Support is checked for the format the device will really use, while the message gives the
    // number as it stands in the descriptor.
    const int format = ResolveFormat(d.colorFormat, caps);
    const int graphics = GetGraphicsFormatForRenderTextureFormat(format, false);
    if (!FormatHasUsage(caps, graphics, kUsageRender))
    {
        ErrorStringObject(instanceID, "RenderTexture.Create failed: format unsupported - %s (%d).",
                          GetGraphicsFormatName(graphics).c_str(), d.colorFormat);
        return false;
    }
    if ((d.flags & kRTFlagRandomWrite) != 0 && !FormatHasUsage(caps, graphics, kUsageRandomWrite))
    {
        ErrorStringObject(instanceID,
                          "RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                          GetGraphicsFormatName(graphics).c_str(), d.colorFormat);
        return false;
    }
    if ((!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height)) && caps.npotRT == 0)
    {
        ErrorStringObject(instanceID, "RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    const bool depthColor = d.colorFormat == kRTFormatDepth || d.colorFormat == kRTFormatShadowmap;
    const char* dimensionError = nullptr;
    if (d.dimension == kTexDimCube && (!caps.hasRenderToCubemap || (depthColor && !caps.hasDepthCubemap)))
        dimensionError = "RenderTexture.Create failed: cubemap not supported.";
    else if (d.dimension == kTexDimCubeArray && !caps.hasCubemapArray)
        dimensionError = "RenderTexture.Create failed: CubeArray textures are not supported.";
    else if (d.dimension == kTexDim2DArray && !caps.has2DArray)
        dimensionError = "RenderTexture.Create failed: 2DArray textures are not supported.";
    else if (d.dimension == kTexDim3D &&
             (!caps.hasVolumeTextures || (!caps.has3DRenderTarget && (d.flags & kRTFlagRandomWrite) == 0)))
        dimensionError = "RenderTexture.Create failed: volume texture not supported.";
    if (dimensionError != nullptr)
    {
        ErrorStringObject(instanceID, "%s", dimensionError);
        return false;
    }
    // From here on, conflicts over memoryless storage drop a flag instead of failing the creation.
    // Random writes win over memoryless colour, with a warning.
    if ((d.flags & kRTFlagRandomWrite) != 0 && (d.memoryless & kRTMemorylessColor) != 0)
    {
        RenderTextureWarning(instanceID,
                             "RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color "
                             "are not compatible, excluding RenderTextureMemoryles.Color.");
        d.memoryless &= ~uint32_t(kRTMemorylessColor);
    }
    // Memoryless colour is dropped without a message for more than one sample. Memoryless MSAA is
    // the reverse: it stays only with more than one sample and device support, so antiAliasing 1
    // clears it.
    if ((d.memoryless & kRTMemorylessColor) != 0 && d.antiAliasing > 1)
        d.memoryless &= ~uint32_t(kRTMemorylessColor);
    if ((d.memoryless & kRTMemorylessMSAA) != 0 && !(d.antiAliasing > 1 && caps.hasMemorylessMSAA))
        d.memoryless &= ~uint32_t(kRTMemorylessMSAA);
    // The same condition as ColorNeedsDepth: on such a device the depth surface is the texture's
    // content. A 2D shadow map without a depth format is therefore given 16 bits, while a 3D
    // texture is refused when it has or needs depth.
    const bool needsDepth = (d.colorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap) ||
                            (d.colorFormat == kRTFormatDepth && caps.hasDepthRenderTexture);
    if (d.dimension == kTexDim3D)
    {
        if (d.depthFormat != kDepthFormatNone || needsDepth)
        {
            ErrorStringObject(instanceID,
                              "RenderTexture.Create failed: 3D textures with depth are not supported.");
            return false;
        }
    }
    else if (d.depthFormat == kDepthFormatNone && needsDepth)
    {
        RenderTextureWarning(instanceID,
                             "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a "
                             "depth buffer. Changing to a 16 bit depth buffer.");
        d.depthFormat = kDepthFormat16;
    }
    if (d.colorFormat == kRTFormatShadowmap)
        d.shadowSamplingMode = 0;
    return true;
}

// Estimates one sample per pixel; GetRuntimeMemorySize multiplies by the sample count. Colour is
// counted for each slice or cube face, and a mip chain adds a third (1/4 + 1/16 + ...); depth is
// added once. At 1024 by 1024 with 4-byte colour, mips and 24-bit depth: 4194304 + 1398101 +
// 4194304 = 9786709 bytes. The 64-bit product keeps large sizes from overflowing.
uint64_t RenderTextureDescMemorySize(const RenderTextureDescriptor& d, const RenderTextureCaps& caps)
{
    const uint64_t pixels =
        uint64_t(uint32_t(std::max(d.width, 0))) * uint64_t(uint32_t(std::max(d.height, 0)));
    const bool depthOnly = (d.colorFormat == kRTFormatShadowmap || d.colorFormat == kRTFormatDepth) &&
                           (caps.hasNativeShadowMap || caps.hasDepthRenderTexture);
    uint64_t bytes =
        depthOnly ? 0 : pixels * uint64_t(ColorBytesPerPixel(ResolveFormat(d.colorFormat, caps)));
    if (d.dimension == kTexDim3D || d.dimension == kTexDim2DArray || d.dimension == kTexDimCubeArray)
        bytes *= uint64_t(std::max(d.volumeDepth, 1));
    else if (d.dimension == kTexDimCube)
        bytes *= 6;
    if ((d.flags & kRTFlagMipMap) != 0 && caps.hasRenderTextureMipMaps)
        bytes += bytes / 3;
    const uint64_t depthBytes[] = {0, 2, 4};
    if (d.depthFormat >= 0 && d.depthFormat <= 2)
        bytes += pixels * depthBytes[d.depthFormat];
    return bytes;
}

// ---- the global list ----

void LinkRenderTexture(RenderTexture* texture)
{
    // The constructor and AwakeFromLoad both link the texture; without this test the second call
    // would make the head point to itself and loop the list.
    if (texture->m_Listed)
        return;
    texture->m_ListNext = g_ListHead;
    texture->m_ListPrevious = nullptr;
    if (g_ListHead != nullptr)
        g_ListHead->m_ListPrevious = texture;
    g_ListHead = texture;
    texture->m_Listed = true;
}

void UnlinkRenderTexture(RenderTexture* texture)
{
    if (!texture->m_Listed)
        return;
    // A texture without a predecessor is the head, so the head moves on instead. Clearing m_Listed
    // lets a second call, from the destructor after MainThreadCleanup, do nothing.
    if (texture->m_ListPrevious != nullptr)
        texture->m_ListPrevious->m_ListNext = texture->m_ListNext;
    else
        g_ListHead = texture->m_ListNext;
    if (texture->m_ListNext != nullptr)
        texture->m_ListNext->m_ListPrevious = texture->m_ListPrevious;
    texture->m_ListPrevious = texture->m_ListNext = nullptr;
    texture->m_Listed = false;
}

// ---- the object ----

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    // The depth ID is taken once here and given back in the destructor, so it stays the same when
    // surfaces are released and made again.
    m_DepthTextureID = AcquireTextureID();
    LinkRenderTexture(this);
}

// The pool drops its node first, while this object is still whole. The surfaces, the list and
// g_Active follow, so that none of them keeps a pointer to freed memory. The depth ID is
// unregistered before it is given back for reuse.
RenderTexture::~RenderTexture()
{
    if (m_TemporaryPool != nullptr)
        m_TemporaryPool->ForgetTexture(*this);
    DestroySurfaces();
    UnlinkRenderTexture(this);
    if (g_Active == this)
        g_Active = nullptr;
    if (m_DepthTextureID != kNoTextureID)
    {
        UnregisterTextureID(m_DepthTextureID);
        GiveBackTextureID(m_DepthTextureID);
        m_DepthTextureID = kNoTextureID;
    }
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    // Five flags are stored as separate bools instead of the raw bit word. Other bits, such as
    // random write or eye texture, are not stored, and reading leaves them as they were in m_Desc.
    // The two arrays have to stay in the same order.
    const uint32_t bits[] = {kRTFlagMipMap, kRTFlagAutoGenerateMips, kRTFlagSRGB, kRTFlagDynamicScale,
                             kRTFlagBindMS};
    const char* const names[] = {"m_MipMap", "m_GenerateMips", "m_SRGB", "m_UseDynamicScale", "m_BindMS"};
    for (int i = 0; i < 5; ++i)
    {
        bool value = (m_Desc.flags & bits[i]) != 0;
        transfer.Transfer(value, names[i]);
        if constexpr (TransferFunction::IsReading())
            m_Desc.flags = value ? (m_Desc.flags | bits[i]) : (m_Desc.flags & ~bits[i]);
    }
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
}

// Derived classes (custom render textures) call the base transfer from their own unit.
INSTANTIATE_TRANSFER(RenderTexture)

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Stored values index the format tables later: out-of-range ones are refused with the setters'
    // messages and the defaults kept.
    const RenderTextureDescriptor defaults;
    if (m_Desc.colorFormat < 0 || m_Desc.colorFormat > kRTFormatLast)
    {
        ErrorString("Invalid RenderTextureFormat!");
        m_Desc.colorFormat = defaults.colorFormat;
    }
    if (m_Desc.depthFormat < 0 || m_Desc.depthFormat > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        m_Desc.depthFormat = defaults.depthFormat;
    }
    if (m_Desc.dimension < kTexDim2D || m_Desc.dimension > kTexDimCubeArray)
    {
        ErrorStringObject(
            GetInstanceID(),
            "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray "
            "are supported)",
            m_Desc.dimension);
        m_Desc.dimension = defaults.dimension;
    }
    // Runs after the range checks, since it compares the format and dimension; the resolved format
    // and texel size are then worked out from the repaired values.
    SanitizeRenderTextureDesc(m_Desc);
    ResolveColorFormat();
    if (IsDepthFormat())
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    LinkRenderTexture(this);
    UpdateTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::MainThreadCleanup()
{
    // A temporary destroyed by someone other than its pool leaves the pool first.
    if (m_TemporaryPool != nullptr)
        m_TemporaryPool->ForgetTexture(*this);
    // Release comes before the camera hooks and the unlinking, so a bound target is switched to
    // the back buffer while the texture can still be found. The hooks then let the camera code
    // drop its own pointers to this texture.
    Release();
    if (g_CameraHooks.forgetRenderTexture != nullptr)
        g_CameraHooks.forgetRenderTexture(this);
    if (g_CameraHooks.clearCurrentCameraTarget != nullptr)
        g_CameraHooks.clearCurrentCameraTarget(this);
    UnlinkRenderTexture(this);
    if (m_DepthTextureID != kNoTextureID)
        UnregisterTextureID(m_DepthTextureID);
    Super::MainThreadCleanup();
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    RenderTextureCaps storage;
    return size_t(RenderTextureDescMemorySize(m_Desc, CurrentCaps(storage)) *
                  uint64_t(std::max(m_Desc.antiAliasing, 1)));
}

int RenderTexture::GetSliceCount() const
{
    if (m_Desc.dimension == kTexDim3D || m_Desc.dimension == kTexDim2DArray ||
        m_Desc.dimension == kTexDimCubeArray)
        return m_Desc.volumeDepth;
    return m_Desc.dimension == kTexDimCube ? 6 : 1;
}

// Which flag counts depends on the format: depth formats ask for memoryless depth, the others for
// memoryless colour.
bool RenderTexture::IsMemoryless() const
{
    return (m_Desc.memoryless & (IsDepthFormat() ? kRTMemorylessDepth : kRTMemorylessColor)) != 0;
}

void RenderTexture::UnloadFromGfxDevice(bool)
{
    Release();
}

// The pointer is kept, not the contents: caps must stay alive until another override or null is
// set.
void RenderTexture::SetCapsOverride(const RenderTextureCaps* caps)
{
    g_CapsOverride = caps;
}

const RenderTextureCaps* RenderTexture::GetCapsOverride()
{
    return g_CapsOverride;
}

void RenderTexture::ResolveColorFormat()
{
    RenderTextureCaps storage;
    m_ResolvedColorFormat = ResolveFormat(m_Desc.colorFormat, CurrentCaps(storage));
}

// A zero width or height leaves the old texel size and sets one mip level, which avoids dividing
// by zero. For 256 by 128 the texel size is 1/256 by 1/128.
void RenderTexture::UpdateTexelSizeAndMips(bool mipChain)
{
    m_MipCount = 1;
    if (m_Desc.width != 0 && m_Desc.height != 0)
    {
        SetStoredTexelSize(1.0f / float(m_Desc.width), 1.0f / float(m_Desc.height));
        if (mipChain)
            m_MipCount = CalculateMipMapCount3D(m_Desc.width, m_Desc.height, 1);
    }
}

bool RenderTexture::ColorNeedsDepth(const RenderTextureCaps& caps) const
{
    return (m_Desc.colorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap) ||
           (m_Desc.colorFormat == kRTFormatDepth && caps.hasDepthRenderTexture);
}

bool RenderTexture::Create()
{
    return CreateWithSurfaces(nullptr, nullptr, false);
}

// Makes the surfaces in a fixed order: validation, sample count, texture IDs, colour, resolved
// colour, depth, then registration. Each stage uses the results of the one before; the IDs, for
// instance, depend on the accepted samples. Surfaces handed in become this texture's own once
// stored and are destroyed with it, also when a later step fails. An already created texture
// answers true and ignores them.
bool RenderTexture::CreateWithSurfaces(RenderSurfaceBase* externalColor, RenderSurfaceBase* externalDepth,
                                       bool skipValidation)
{
    if (IsCreated())
        return true;
    if (!IsGfxDeviceCreated())
    {
        ErrorStringObject(GetInstanceID(), "RenderTexture.Create failed: no graphics device");
        return false;
    }
    // Clears any leftover surfaces and sets m_MemorySize to zero, so that a failure further down
    // has nothing to subtract from the total.
    DestroySurfaces();
    RenderTextureCaps storage;
    const RenderTextureCaps& caps = CurrentCaps(storage);
    if (!skipValidation && !ValidateRenderTextureDesc(m_Desc, caps, GetInstanceID()))
        return false;
    GfxDevice& device = GetGfxDevice();
    ResolveColorFormat();
    const RenderTextureDescriptor& d = m_Desc;
    // A size that is not a power of two needs npotRT of 2 or more for mips, though validation
    // already lets it through from 1. At 1 the texture is made without its mip chain.
    const bool pow2 = IsPowerOfTwo(d.width) && IsPowerOfTwo(d.height);
    bool mipChain =
        (d.flags & kRTFlagMipMap) != 0 && caps.hasRenderTextureMipMaps && (pow2 || caps.npotRT >= 2);

    // Sample count.
    const bool sRGB = (d.flags & kRTFlagSRGB) != 0 && GetShaderActiveColorSpace() == 1 &&
                      m_ResolvedColorFormat != caps.defaultHDRColorFormat;
    // The sRGB variant is taken only with the flag set, active colour space 1 and a format other
    // than the default HDR one. Samples are then checked against this exact variant.
    const int colorGraphics = GetGraphicsFormatForRenderTextureFormat(m_ResolvedColorFormat, sRGB);
    int samples = std::clamp(d.antiAliasing, 1, kMaxSamples);
    // With a depth buffer, colour and depth must both support the sample count, so it is halved
    // until both do. A request for 8 on a device that supports 4 for both fails at 8 and is
    // accepted at 4. Dimensions that cannot be multisampled go straight to 1.
    if (d.depthFormat != kDepthFormatNone)
    {
        const bool canSample = caps.hasMSAA && (d.dimension == kTexDim2D ||
                                                (d.dimension == kTexDim2DArray && caps.hasMSAA2DArray));
        int accepted = 1;
        for (int s = canSample ? samples : 1; s > 1; s /= 2)
        {
            const int usage = UsageForSamples(s);
            if (PickSupportedGraphicsFormat(caps, d.depthFormat, usage) != 0 &&
                FormatHasUsage(caps, colorGraphics, usage))
            {
                accepted = s;
                break;
            }
        }
        samples = accepted;
    }
    const bool msaa = samples > 1;
    // A multisampled texture gets no mip chain, whatever its flag says; m_MipCount follows from
    // this below.
    if (msaa)
        mipChain = false;
    const bool implicitResolve = (d.dimension == kTexDim2D && caps.hasImplicitResolve) ||
                                 (d.dimension == kTexDim2DArray && caps.hasImplicitResolve2DArray) ||
                                 (d.flags & kRTFlagBindMS) != 0;
    const bool needsResolved = msaa && !implicitResolve;

    // Texture IDs.
    const bool needsDepth = ColorNeedsDepth(caps);
    // The main ID goes to the surface shaders sample: depth for a depth or shadow format, colour
    // when it has one sample or resolves implicitly, else the resolved copy. A 4-sample 2D colour
    // texture without implicit resolve or kRTFlagBindMS gets m_TexID on the resolved surface, and
    // its multisampled surface has no ID.
    TextureID colorID = kNoTextureID, resolvedID = kNoTextureID, depthID = kNoTextureID;
    if (needsDepth)
    {
        // Multisampled depth takes the main ID only when a flag asks for it; without one, none of
        // the surfaces carries m_TexID.
        if (!msaa || (d.flags & (kRTFlagBindMS | kRTFlagAllowMSAADepthTexture)) != 0)
            depthID = m_TexID;
    }
    else
    {
        if (!msaa || implicitResolve)
            colorID = m_TexID;
        else
            resolvedID = m_TexID;
        // Beside a colour texture, depth is sampled through its own second ID. It is bound on
        // request, and without a request for single-sample 2D or 2D array targets when the device
        // can sample depth; arrays for VR also qualify with implicit resolve.
        bool bindDepth = (d.flags & kRTFlagBindDepthAsTexture) != 0;
        if (d.depthFormat != kDepthFormatNone && caps.canSampleDepth)
            bindDepth = bindDepth || (d.dimension == kTexDim2D && !msaa) ||
                        (d.dimension == kTexDim2DArray && (!msaa || (implicitResolve && d.vrUsage != 0)));
        if (bindDepth)
            depthID = m_DepthTextureID;
    }
    m_DepthBoundAsTexture = depthID == m_DepthTextureID && depthID != kNoTextureID;

    // Colour surface.
    uint32_t colorFlags = 0;
    if (mipChain)
        colorFlags |= kColorMipChain;
    if (sRGB)
        colorFlags |= kColorSRGB;
    if ((d.flags & kRTFlagRandomWrite) != 0)
        colorFlags |= kColorRandomWrite;
    if ((d.flags & kRTFlagAutoGenerateMips) != 0)
        colorFlags |= kColorAutoMips;
    if ((d.flags & kRTFlagDynamicScale) != 0 && caps.hasDynamicResolution)
        colorFlags |= kColorDynamicScale;
    if (d.vrUsage != 0)
        colorFlags |= kColorVRUsage;
    if (m_AllocateColorWithVRDevice)
        colorFlags |= kColorVRDevice;
    if ((d.memoryless & (kRTMemorylessColor | kRTMemorylessMSAA)) != 0)
        colorFlags |= kColorMemoryless;
    if ((d.flags & kRTFlagBindMS) != 0)
        colorFlags |= kColorBindMS;
    if ((d.flags & kRTFlagDefault) == 0)
        colorFlags |= kColorNotDefault;
    // A multisampled surface without an ID still needs real storage, since it is drawn into and
    // resolved. The bit is therefore left out for it and set for depth formats, whose colour
    // surface holds nothing.
    if ((colorID == kNoTextureID && !msaa) || needsDepth)
        colorFlags |= kColorNoTexture;
    // A surface handed in is used only if it has storage of its own (no 0x40 bit); its texture ID
    // is then replaced by the one chosen above.
    if (externalColor != nullptr && (externalColor->flags & kColorNoTexture) == 0)
    {
        m_ColorSurface = externalColor;
        m_ColorSurface->textureID = colorID;
    }
    else
        m_ColorSurface = device.CreateRenderColorSurface(colorID, d.width, d.height, samples, d.volumeDepth,
                                                         d.dimension, colorGraphics, colorFlags);
    // The resolved copy has the same size, format and flags as the colour surface but one sample.
    if (needsResolved && (d.flags & kRTFlagNoResolvedColor) == 0)
        m_ResolvedColorSurface = device.CreateRenderColorSurface(
            resolvedID, d.width, d.height, 1, d.volumeDepth, d.dimension, colorGraphics, colorFlags);

    // Depth surface.
    uint32_t depthFlags = 0;
    if (d.colorFormat == kRTFormatShadowmap)
        depthFlags |= kDepthShadowmap;
    if ((d.flags & kRTFlagDepthSurfaceFlag) != 0)
        depthFlags |= kDepthExtraFlag;
    if ((d.memoryless & kRTMemorylessDepth) != 0)
        depthFlags |= kDepthMemoryless;
    if ((d.flags & kRTFlagDynamicScale) != 0 && caps.hasDynamicResolution)
        depthFlags |= kDepthDynamicScale;
    // Unlike the colour flags, depth takes the VR device bits only when vrUsage is set as well.
    if (d.vrUsage != 0)
        depthFlags |= m_AllocateDepthWithVRDevice ? kDepthVRDevice : kDepthVRUsage;
    if (d.depthFormat == kDepthFormatNone)
        depthFlags |= kDepthNone;
    if (depthID == kNoTextureID && d.depthFormat == kDepthFormatNone)
        depthFlags |= kDepthNoTexture;
    m_MultisampledDepthTexture = false;
    if ((d.flags & kRTFlagBindMS) != 0 || (msaa && (d.flags & kRTFlagBindDepthAsTexture) != 0))
    {
        depthFlags |= kDepthBindMS;
        m_MultisampledDepthTexture = true;
    }
    if ((d.flags & kRTFlagDefault) == 0)
        depthFlags |= kDepthNotDefault;
    // Asked again with the accepted sample count, so the format may be a later one in the chain
    // than at one sample. Format 0 goes with a surface without depth.
    const int depthGraphics = d.depthFormat != kDepthFormatNone
                                  ? PickSupportedGraphicsFormat(caps, d.depthFormat, UsageForSamples(samples))
                                  : 0;
    if (externalDepth != nullptr)
    {
        m_DepthSurface = externalDepth;
        m_DepthSurface->textureID = depthID;
    }
    else
        // A 2D array's depth has as many slices as its colour, or its later slices could not be
        // drawn into with depth.
        m_DepthSurface = device.CreateRenderDepthSurface(depthID, d.width, d.height, samples, d.dimension,
                                                         depthGraphics, depthFlags,
                                                         d.dimension == kTexDim2DArray ? d.volumeDepth : 1);

    // 0x40 asked for is a surface without storage; 0x40 not asked for is one the device could not make.
    auto failed = [](const RenderSurfaceBase* surface, uint32_t asked) {
        return surface == nullptr ||
               ((surface->flags & kSurfaceCreateNativeFailed) != 0 && (asked & 0x40) == 0);
    };
    // Surfaces handed in are judged by their own flags, because the flags worked out here were not
    // used to make them. On failure all three surfaces go together, so no half-made texture
    // remains.
    if (failed(m_ColorSurface, externalColor != nullptr ? externalColor->flags : colorFlags) ||
        failed(m_DepthSurface, externalDepth != nullptr ? externalDepth->flags : depthFlags) ||
        (m_ResolvedColorSurface != nullptr && failed(m_ResolvedColorSurface, colorFlags)))
    {
        ErrorStringObject(GetInstanceID(), "RenderTexture.Create failed");
        DestroySurfaces();
        return false;
    }

    // Counted only after every surface has succeeded. The size is stored so that DestroySurfaces
    // subtracts this same number, even if the capabilities override has changed by then.
    m_MemorySize = RenderTextureDescMemorySize(m_Desc, caps);
    g_MemoryTotal += m_MemorySize;
    RegisterTextureID(m_TexID);
    if (m_DepthBoundAsTexture)
        RegisterTextureID(m_DepthTextureID);
    const char* name = GetName();
    device.SetRenderSurfaceName(m_ColorSurface, name);
    device.SetRenderSurfaceName(m_DepthSurface, name);
    for (RenderSurfaceBase* surface : {m_ColorSurface, m_ResolvedColorSurface, m_DepthSurface})
    {
        // Lets RenderTextureFindSurfaceOwner lead from any surface bound on the device back to
        // this texture.
        if (surface != nullptr)
            SurfaceOwners().FindOrInsert(surface).first->second = this;
    }
    TextureStoreColorSpace(*this, sRGB ? 1 : 0);
    // Uses the mip chain really made, not the flag. It has to come before ApplySettings, which
    // reads m_MipCount to decide whether the sampler settings include mips.
    UpdateTexelSizeAndMips(mipChain);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    // All surfaces leave the owner map before the first is destroyed, so no lookup made meanwhile
    // can lead back to this texture.
    for (RenderSurfaceBase* surface : {m_ColorSurface, m_ResolvedColorSurface, m_DepthSurface})
    {
        if (surface != nullptr)
            ForgetSurfaceOwner(surface);
    }
    // The minimum keeps the unsigned total from wrapping below zero. With m_MemorySize then zero,
    // a second call subtracts nothing.
    g_MemoryTotal -= std::min(g_MemoryTotal, m_MemorySize);
    m_MemorySize = 0;
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        // The camera code hears of each surface before the device destroys it. Without a device
        // the pointer is still cleared, so the texture counts as having no surface.
        if (g_CameraHooks.forgetSurface != nullptr)
            g_CameraHooks.forgetSurface(*surface);
        if (IsGfxDeviceCreated())
            GetGfxDevice().DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::Release()
{
    if (!IsCreated())
        return;
    // Looks for a reason to unbind first, and one warning is enough. g_Active covers the usual
    // case; the scan of the device's targets finds surfaces bound through
    // RenderTextureSetRenderTargets, which leaves g_Active alone.
    bool warned = false;
    if (g_Active == this)
    {
        RenderTextureWarning(GetInstanceID(),
                             "Releasing render texture that is set to be RenderTexture.active!");
        warned = true;
    }
    else if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        for (int i = 0; i < kMaxSupportedRenderTargets && !warned; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            if (active != nullptr &&
                (active == m_ColorSurface || active == m_ResolvedColorSurface || active == m_DepthSurface))
            {
                RenderTextureWarning(
                    GetInstanceID(),
                    "Releasing render texture that has a target bound as an active color surface!");
                warned = true;
            }
        }
        if (!warned && m_DepthSurface != nullptr && device.GetActiveRenderDepthSurface() == m_DepthSurface)
        {
            RenderTextureWarning(
                GetInstanceID(),
                "Releasing render texture that has a target bound as an active depth surface!");
            warned = true;
        }
    }
    // Binding the back buffer has to come before the surfaces go: the device would otherwise keep
    // destroyed ones as its targets. It also lets ApplyRenderTargetSetup find this texture as
    // their owner and resolve it.
    if (warned)
        RenderTextureSetActive(nullptr);
    DestroySurfaces();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        if (m_ColorSurface != nullptr)
            device.DiscardContents(m_ColorSurface);
        if (m_ResolvedColorSurface != nullptr)
            device.DiscardContents(m_ResolvedColorSurface);
    }
    if (depth && m_DepthSurface != nullptr)
        device.DiscardContents(m_DepthSurface);
}

void RenderTexture::GenerateMips()
{
    if (m_ColorSurface == nullptr)
    {
        ErrorStringObject(GetInstanceID(),
                          "RenderTexture.GenerateMips failed: render texture is not rendered into "
                          "yet, or does not have a color surface.");
        return;
    }
    if ((m_Desc.flags & kRTFlagMipMap) == 0)
    {
        ErrorStringObject(
            GetInstanceID(),
            "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to "
            "true).");
        return;
    }
    // Textures that generate mips automatically refuse a manual call, so a script has to switch
    // that off before creation.
    if ((m_Desc.flags & kRTFlagAutoGenerateMips) != 0)
    {
        ErrorStringObject(GetInstanceID(),
                          "RenderTexture.GenerateMips failed:  mipmaps for this render texture are "
                          "generated automatically (set autoGenerateMips to false to disable that "
                          "behavior).");
        return;
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().GenerateMips(m_ColorSurface);
}

// A negative origin shortens the rectangle before moving to zero, so the far edge stays put: x -10
// with width 100 becomes x 0 with width 90, then 64 in a texture 64 wide. A rectangle wholly
// outside ends with width or height 0, which GrabScreen skips.
void RenderTexture::ClipRect(int& x, int& y, int& width, int& height) const
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::clamp(width, 0, std::max(m_Desc.width - x, 0));
    height = std::clamp(height, 0, std::max(m_Desc.height - y, 0));
}

void RenderTexture::GrabScreen(int x, int y, int width, int height)
{
    if (!Create())
        return;
    // The grab goes into the single-sample copy when there is one, since that is the surface
    // shaders read.
    RenderSurfaceBase* target = m_Desc.antiAliasing > 1 && m_ResolvedColorSurface != nullptr
                                    ? m_ResolvedColorSurface
                                    : m_ColorSurface;
    if (target == nullptr || !IsGfxDeviceCreated())
        return;
    ClipRect(x, y, width, height);
    if (width > 0 && height > 0)
        GetGfxDevice().GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
}

// Keeps the flip in the sign of the stored texel height: positive with flip, negative without.
// Answers true only when this call turned a negative height positive. Devices whose texture
// coordinates start at the bottom need no sign and are left as they are.
bool RenderTexture::SetFlipTexelSign(bool flip)
{
    if (GetGraphicsCaps().uvStartsAtBottom)
        return false;
    float width = 0, height = 0;
    GetTexelSize(width, height);
    const bool wasNegative = height < 0;
    SetStoredTexelSize(width, flip ? std::fabs(height) : -std::fabs(height));
    return flip && wasNegative;
}

// Rounds up, so a scaled target does not lose its last partial pixel: 1001 at 0.5 is 500.5 and
// gives 501. Without the flag or device support the scale is ignored.
int RenderTexture::GetScaledWidth(float widthScale) const
{
    RenderTextureCaps storage;
    if ((m_Desc.flags & kRTFlagDynamicScale) == 0 || !CurrentCaps(storage).hasDynamicResolution)
        return m_Desc.width;
    return int(std::ceil(float(m_Desc.width) * widthScale));
}

int RenderTexture::GetScaledHeight(float heightScale) const
{
    RenderTextureCaps storage;
    if ((m_Desc.flags & kRTFlagDynamicScale) == 0 || !CurrentCaps(storage).hasDynamicResolution)
        return m_Desc.height;
    return int(std::ceil(float(m_Desc.height) * heightScale));
}

// Anisotropy is forced to 0 for depth formats, for textures whose depth is sampled and for eye
// textures, even before creation. The depth ID gets the same settings as the main one but without
// mips.
void RenderTexture::ApplySettings()
{
    if (IsDepthFormat() || m_DepthBoundAsTexture || (m_Desc.flags & kRTFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
    if (!IsCreated())
        return;
    const bool npot = !IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height);
    ApplySettingsFor(m_TexID, m_MipCount > 1, npot);
    if (m_DepthBoundAsTexture)
        ApplySettingsFor(m_DepthTextureID, false, npot);
}

// ---- setters ----

bool RenderTexture::RefuseIfCreated(const char* message)
{
    // Guards the setters: the surfaces were made from the descriptor, and changing it afterwards
    // would leave the two disagreeing. A true answer means the error is logged and the setter must
    // return without writing.
    if (!IsCreated())
        return false;
    ErrorStringObject(GetInstanceID(), "%s", message);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseIfCreated("Setting width of already created render texture is not supported!"))
        return;
    // Stored without a range check; the texel size skips zero, and validation refuses sizes below
    // 1 at creation.
    m_Desc.width = width;
    UpdateTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseIfCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(
            GetInstanceID(),
            "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
            "supported)",
            dimension);
        return;
    }
    // The equal-value test comes first, so setting the current value again on a created texture is
    // silent instead of an error. SetWidth and SetHeight lack this test and refuse even an
    // unchanged value.
    if (dimension == m_Desc.dimension ||
        RefuseIfCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth ||
        RefuseIfCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Only the lower bound is checked here; a value above 32 stays in the descriptor and is
    // clamped when the surfaces are made.
    if (samples < 1)
    {
        ErrorStringObject(GetInstanceID(), "Invalid antiAliasing value (must be at least 1)");
        return;
    }
    if (samples == m_Desc.antiAliasing ||
        RefuseIfCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseIfCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    RenderTextureCaps storage;
    // On a device without render texture mips the flag is cleared even when true was asked for, so
    // the flag and m_MipCount agree.
    const bool set = mipMap && CurrentCaps(storage).hasRenderTextureMipMaps;
    m_Desc.flags = set ? (m_Desc.flags | kRTFlagMipMap) : (m_Desc.flags & ~uint32_t(kRTFlagMipMap));
    UpdateTexelSizeAndMips(set);
}

namespace
{
void SetFlag(uint32_t& flags, uint32_t bit, bool value)
{
    flags = value ? (flags | bit) : (flags & ~bit);
}
} // namespace

void RenderTexture::SetAutoGenerateMips(bool value)
{
    if (((m_Desc.flags & kRTFlagAutoGenerateMips) != 0) == value ||
        RefuseIfCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagAutoGenerateMips, value);
}

void RenderTexture::SetSRGBReadWrite(bool value)
{
    if (((m_Desc.flags & kRTFlagSRGB) != 0) == value ||
        RefuseIfCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagSRGB, value);
}

void RenderTexture::SetEnableRandomWrite(bool value)
{
    if (((m_Desc.flags & kRTFlagRandomWrite) != 0) == value ||
        RefuseIfCreated("Setting random write mode of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagRandomWrite, value);
}

void RenderTexture::SetBindMS(bool value)
{
    if (m_Desc.dimension != kTexDim2D && m_Desc.dimension != kTexDim2DArray)
    {
        ErrorStringObject(GetInstanceID(), "Invalid operation for this texture type");
        return;
    }
    if (((m_Desc.flags & kRTFlagBindMS) != 0) == value ||
        RefuseIfCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagBindMS, value);
}

void RenderTexture::SetColorFormat(int format)
{
    if (format < 0 || format > kRTFormatLast)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseIfCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    ResolveColorFormat();
    if (IsDepthFormat() || (m_Desc.flags & kRTFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_Desc.depthFormat ||
        RefuseIfCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDepth(int bits)
{
    // Rounds up to a format: 0 or less gives none, 1 to 16 give 16 bits, and 17 or more give
    // kDepthFormat24, so 32 also ends there.
    SetDepthFormat(bits <= 0 ? kDepthFormatNone : bits <= 16 ? kDepthFormat16 : kDepthFormat24);
}

void RenderTexture::SetDescriptor(const RenderTextureDescriptor& desc)
{
    if (RefuseIfCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // Both formats are checked before anything is copied, so a refused descriptor leaves the old
    // one whole. An accepted one gains kRTFlagCreatedFromScript, whatever its own flags said.
    if (desc.colorFormat < 0 || desc.colorFormat > kRTFormatLast)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (desc.depthFormat < 0 || desc.depthFormat > kDepthFormat24)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    m_Desc = desc;
    m_Desc.flags |= kRTFlagCreatedFromScript;
    ResolveColorFormat();
    UpdateTexelSizeAndMips((m_Desc.flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetVRUsage(int usage)
{
    if (RefuseIfCreated("Setting XR usage of already created render texture is not supported!"))
        return;
    m_Desc.vrUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eyeTexture)
{
    if (RefuseIfCreated("Setting eye texture of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagEyeTexture, eyeTexture);
    if (eyeTexture)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetAllocateWithVRDevice(bool color, bool depth)
{
    // Both choices are checked before either is stored, so a refusal changes neither.
    if (color != m_AllocateColorWithVRDevice &&
        RefuseIfCreated("Setting allocate color with VR device of already created render texture is not "
                        "supported!"))
        return;
    if (depth != m_AllocateDepthWithVRDevice &&
        RefuseIfCreated("Setting allocate depth with VR device of already created render texture is not "
                        "supported!"))
        return;
    m_AllocateColorWithVRDevice = color;
    m_AllocateDepthWithVRDevice = depth;
}

void RenderTexture::SetUseDynamicScale(bool dynamicScale)
{
    if (RefuseIfCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagDynamicScale, dynamicScale);
}

// Changes sampling only, so it works on a created texture and is applied at once. Other formats
// ignore it silently.
void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != kRTFormatShadowmap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetCreateOnFirstUse(bool onFirstUse)
{
    SetFlag(m_Desc.flags, kRTFlagCreatedFromScript, onFirstUse);
}

// Brings a texture from the pool back to fresh settings, so nothing the last user set carries
// over. With createOnFirstUse the old contents are discarded too. The texel height is made
// positive again in case SetFlipTexelSign left it negative.
void RenderTexture::ResetForTemporaryReuse(bool createOnFirstUse)
{
    m_TextureSettings.m_FilterMode = kTexFilterBilinear;
    m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.m_MipBias = 0.0f;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    ApplySettings();
    SetCreateOnFirstUse(createOnFirstUse);
    if (createOnFirstUse)
        DiscardContents(true, true);
    float width = 0, height = 0;
    GetTexelSize(width, height);
    SetStoredTexelSize(width, std::fabs(height));
}

// Tells the device which surfaces enter or leave the pool. Depth is reported only when the
// descriptor has a depth format, with 24 bits counted as depth and stencil; the surface pointer is
// passed either way.
void RenderTexture::NotifySurfacesPooled(bool pooled)
{
    if (!IsCreated() || !IsGfxDeviceCreated())
        return;
    uint32_t kinds = 0;
    if (m_ColorSurface != nullptr)
        kinds |= kPooledSurfaceColor;
    if (m_ResolvedColorSurface != nullptr)
        kinds |= kPooledSurfaceResolvedColor;
    if (m_DepthSurface != nullptr && m_Desc.depthFormat != kDepthFormatNone)
        kinds |= m_Desc.depthFormat == kDepthFormat24 ? kPooledSurfaceDepthStencil : kPooledSurfaceDepth;
    GfxDevice& device = GetGfxDevice();
    if (pooled)
        device.OnSurfacesPooled(kinds, m_ColorSurface, m_ResolvedColorSurface, m_DepthSurface);
    else
        device.OnSurfacesUnpooled(kinds, m_ColorSurface, m_ResolvedColorSurface, m_DepthSurface);
}

// ---- process-wide ----

bool RegisterRenderTextureClass(const char* moduleName)
{
    return RenderTexture::RegisterClass(moduleName, NoReferencesRegistrationExtras());
}

RenderTexture* RenderTextureFindSurfaceOwner(const RenderSurfaceBase* surface)
{
    const auto found = SurfaceOwners().Find(surface);
    return found != SurfaceOwners().end() ? found->second : nullptr;
}

void RenderTextureSetActive(RenderTexture* texture)
{
    RenderTextureSetActive(texture, 0, -1, 0, 0);
}

void RenderTextureSetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice)
{
    RenderTextureSetActive(texture, mipLevel, cubemapFace, depthSlice, 0);
}

// Tries to create a texture that has no surfaces yet and answers null when that fails, so callers
// then treat it as no texture at all.
RenderTexture* RenderTextureEnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated())
        texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

RenderSurfaceBase* RenderTextureResolvedSurface(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->resolveSurface != nullptr ? surface->resolveSurface : surface;
}

void RenderTextureResolve(RenderTexture& texture)
{
    if (texture.GetResolvedColorSurface() != nullptr && texture.GetColorSurface() != nullptr &&
        IsGfxDeviceCreated())
        GetGfxDevice().ResolveColorSurface(texture.GetColorSurface(), texture.GetResolvedColorSurface());
}

bool RenderTextureNeedsFlippedRendering(const RenderTexture& texture)
{
    return (texture.GetDescriptor().flags & kRTFlagDefault) != 0 && !GetGraphicsCaps().uvStartsAtBottom;
}

namespace
{
// Request bits 2 and 3 move down to bits 0 and 1, and bits 4 and 5 keep their place. Bit 3 is set
// for kRTRequestResolveBound. Without that flag, a request of 0x24 gives 0x21.
uint32_t SetupFlagsFromRequest(uint32_t request)
{
    uint32_t flags = (request >> 2) & 0x3u;
    if ((request & kRTRequestResolveBound) != 0)
        flags |= 1u << 3;
    flags |= request & 0x30u;
    return flags;
}

// Takes a surface's load and store actions into a setup slot and clears them for the next use,
// unless the surface keeps them.
void TakeActions(RenderSurfaceBase& surface, bool forceDontCare, uint8_t& load, uint8_t& store)
{
    load = forceDontCare ? uint8_t(kLoadActionDontCare) : surface.loadAction;
    store = surface.storeAction;
    // The actions serve one set-up: unless the surface keeps them, the next binding finds both at
    // 0.
    if ((surface.flags & kSurfaceKeepActions) == 0)
    {
        surface.loadAction = 0;
        surface.storeAction = 0;
    }
}

// Counts the halvings of the longer side down to 1, plus the full size: 300 by 200 goes 150, 75,
// 37, 18, 9, 4, 2, 1 and has 9 levels.
int MipLevelsForSize(int width, int height)
{
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

// Rounds the edges and takes the size from them, so neighbouring rectangles meet without a gap or
// overlap. With x 0.4 and width 10.3 the edges become 0 and 11; a neighbour starting at 10.7 also
// starts at 11. Rounding the width alone would give 10.
RectInt RoundRect(const Rectf& rect)
{
    RectInt r;
    r.x = int32_t(std::floor(rect.x + 0.5f));
    r.y = int32_t(std::floor(rect.y + 0.5f));
    r.width = int32_t(std::floor(rect.x + rect.width + 0.5f)) - r.x;
    r.height = int32_t(std::floor(rect.y + rect.height + 0.5f)) - r.y;
    return r;
}

void ApplyRenderTargetSetup(GfxDevice& device, const RenderTargetSetup& setup, RenderTexture* texture,
                            uint32_t requestFlags)
{
    // 1. Multisampled targets being left are resolved.
    if ((setup.flags & (1u << 5)) == 0)
    {
        // Has to run before the new targets are set, while the device can still say what is bound.
        // Surfaces without an owner, such as the back buffer's, are passed over.
        RenderSurfaceBase* bound[kMaxSupportedRenderTargets] = {};
        const int boundCount = device.GetActiveRenderTargets(bound, nullptr);
        for (int i = 0; i < boundCount; ++i)
        {
            RenderSurfaceBase* surface = bound[i];
            if (surface == nullptr)
                continue;
            const bool stays = std::find(setup.color, setup.color + setup.colorCount, surface) !=
                               setup.color + setup.colorCount;
            // A surface that stays bound is not resolved, since drawing into it goes on, unless
            // bit 3 of the flags asks for it.
            if (stays && (setup.flags & (1u << 3)) == 0)
                continue;
            RenderTexture* owner = RenderTextureFindSurfaceOwner(surface);
            if (owner != nullptr && owner->GetDescriptor().antiAliasing >= 2 &&
                (owner->GetDescriptor().flags & (kRTFlagNoResolvedColor | kRTFlagBindMS)) == 0)
                RenderTextureResolve(*owner);
        }
    }
    // 2. The targets.
    GfxSetRenderTargets(device, setup);
    // 3. Target size at the mip level.
    const RenderSurfaceBase* first =
        setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    // The shift is held to 31 because a larger one is undefined for an int, and each side stays at
    // least 1: 1024 by 4 at level 3 is 128 by 1.
    const int shift = std::clamp(setup.mipLevel, 0, 31);
    int width = first != nullptr ? std::max(first->width >> shift, 1) : 1;
    int height = first != nullptr ? std::max(first->height >> shift, 1) : 1;
    if (first != nullptr && (first->flags & kSurfaceCreateDynamicScale) != 0)
    {
        // No dynamic resolution on this host: the scale factors are 1.
        const float widthScale = 1.0f, heightScale = 1.0f;
        width = int(std::ceil(float(width) * widthScale));
        height = int(std::ceil(float(height) * heightScale));
    }
    // 4. Viewport.
    if ((requestFlags & kRTRequestNoViewport) == 0)
    {
        // A texture outside stereo gets the whole mip level. In stereo it gets the camera's
        // normalized rectangle scaled to that level: x 0.5 and width 0.5 on a target 2048 wide
        // give 1024 to 2048. The back buffer takes the camera's pixel rectangle. Without a camera,
        // the texture's data size or the screen size serves instead.
        const RenderBufferManager* pool = GetRenderBufferManagerPtr();
        const int32_t stereo = pool != nullptr ? pool->GetCameraStereoUsage() : 0;
        Rectf pixel, normalized;
        RectInt viewport;
        if (texture != nullptr && stereo == 0)
            viewport = RectInt{0, 0, width, height};
        else if (RenderTextureGetCurrentCameraRects(&pixel, &normalized))
        {
            if (texture == nullptr || stereo == 0)
                viewport = RoundRect(pixel);
            else
                viewport =
                    RoundRect(Rectf(normalized.x * float(width), normalized.y * float(height),
                                    normalized.width * float(width), normalized.height * float(height)));
        }
        else if (texture != nullptr)
            viewport = RectInt{0, 0, texture->GetDataWidth(), texture->GetDataHeight()};
        else if (const ScreenManager* screen = GetScreenManagerPtr())
            viewport = RectInt{0, 0, screen->GetWidth(), screen->GetHeight()};
        else
            viewport = RectInt{0, 0, width, height};
        device.SetViewport(viewport);
    }
    // 6. Vertical flip.
    device.SetInvertProjectionMatrix(texture != nullptr && RenderTextureNeedsFlippedRendering(*texture));
}
} // namespace

// Binds a texture, or the back buffer for null, as the single colour target with its depth. A
// texture that cannot be created is treated as null, so the back buffer is bound in its place.
void RenderTextureSetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice,
                            uint32_t flags)
{
    texture = RenderTextureEnsureCreated(texture);
    // Stored before the device check, because GetActiveRenderTexture answers from it while there
    // is no device.
    g_Active = texture;
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTargetSetup setup;
    setup.colorCount = 1;
    RenderSurfaceBase* color =
        texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth =
        texture != nullptr ? texture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    setup.color[0] = color;
    setup.depth = depth;
    // A texture is bound keeping its contents (its surfaces' one-use actions serve set-ups from surfaces).
    setup.colorLoadAction[0] = (flags & kRTRequestColorDontCare) != 0 ? kLoadActionDontCare : kLoadActionLoad;
    setup.depthLoadAction = (flags & kRTRequestDepthDontCare) != 0 ? kLoadActionDontCare : kLoadActionLoad;
    setup.colorStoreAction[0] = kStoreActionStore;
    setup.depthStoreAction = kStoreActionStore;
    setup.mipLevel = 0;
    // Levels past the chain are held to the last one: level 9 of a texture with 5 levels binds
    // level 4. Negative levels bind 0.
    if (texture != nullptr && texture->GetMipmapCount() > 1 && mipLevel >= 0)
        setup.mipLevel = std::min(mipLevel, texture->GetMipmapCount() - 1);
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = SetupFlagsFromRequest(flags);
    // With no surface at all the previous targets stay bound, although g_Active has already
    // changed.
    if (setup.color[0] == nullptr && setup.depth == nullptr)
        return;
    ApplyRenderTargetSetup(device, setup, texture, flags);
}

// Binds surfaces directly; texture only guides the viewport and the flip. Too many targets are cut
// to the device's limit and a negative count becomes none, each with a logged error, and the
// answer is still true. The surfaces' own load and store actions are used here, unlike in
// RenderTextureSetActive.
bool RenderTextureSetRenderTargets(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                   RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice,
                                   uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    const int limit = std::clamp(GetGraphicsCaps().maxRenderTargets, 1, kMaxSupportedRenderTargets);
    if (colorCount < 0)
    {
        ErrorStringMsg("SetRenderTargets: %d colour targets is negative; none are set", colorCount);
        colorCount = 0;
    }
    if (colorCount > limit)
    {
        ErrorStringMsg(
            "SetRenderTargets: %d colour targets requested, the device has %d; the rest are dropped",
            colorCount, limit);
        colorCount = limit;
    }
    RenderTargetSetup setup;
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr ? colors[i] : nullptr;
        if (surface == nullptr)
            surface = device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
            TakeActions(*surface, (flags & kRTRequestColorDontCare) != 0, setup.colorLoadAction[i],
                        setup.colorStoreAction[i]);
    }
    if (depth == nullptr)
        depth = device.GetBackBufferDepthSurface();
    setup.depth = depth;
    if (depth != nullptr)
        TakeActions(*depth, (flags & kRTRequestDepthDontCare) != 0, setup.depthLoadAction,
                    setup.depthStoreAction);
    // The first target decides the mip range, or depth when there are no colours. The limit comes
    // from its size, not from the levels it was made with; back buffers use level 0.
    const RenderSurfaceBase* first = colorCount > 0 ? setup.color[0] : depth;
    if (first == nullptr || first->isBackBuffer)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::clamp(mipLevel, 0, MipLevelsForSize(first->width, first->height) - 1);
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = SetupFlagsFromRequest(flags);
    ApplyRenderTargetSetup(device, setup, texture, flags);
    return true;
}

RenderTexture* GetActiveRenderTexture()
{
    return GetActiveRenderTexture(0);
}

// Asks the device instead of g_Active, so targets bound as bare surfaces are found too. The owner
// map turns the surface into its texture; the back buffer normally has no owner and gives null.
RenderTexture* GetActiveRenderTexture(int index)
{
    if (!IsGfxDeviceCreated())
        return index == 0 ? g_Active : nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(index);
    // A depth-only target binds no colour: its depth surface names it.
    if (surface == nullptr && index == 0 && device.GetActiveRenderTargetCount() <= 1)
        surface = device.GetActiveRenderDepthSurface();
    if (surface == nullptr)
        surface = device.GetBackBufferColorSurface();
    return surface != nullptr ? RenderTextureFindSurfaceOwner(surface) : nullptr;
}

void ReleaseAllRenderTextures()
{
    // Unbinding first spares the active texture its warning in Release. Release keeps the texture
    // in the list, so stepping through m_ListNext still works; the objects remain and can be
    // created again.
    RenderTextureSetActive(nullptr);
    for (RenderTexture* texture = g_ListHead; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

uint64_t GetRenderTextureMemoryTotal()
{
    return g_MemoryTotal;
}

// Resolves straight between the colour surfaces of two textures, leaving the source's own resolved
// copy alone. Does nothing while either has no colour surface.
void RenderTextureResolveInto(RenderTexture& source, RenderTexture& destination)
{
    if (source.GetColorSurface() != nullptr && destination.GetColorSurface() != nullptr &&
        IsGfxDeviceCreated())
        GetGfxDevice().ResolveColorSurface(source.GetColorSurface(), destination.GetColorSurface());
}

void RenderTextureSetAsTextureProperty(RenderTexture& texture, int32_t nameId, ShaderPropertySheet& sheet)
{
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    sheet.SetTextureAndScaleOffset(TexturePropertyName{nameId, -1, -1, -1}, &texture, scale, offset);
}
