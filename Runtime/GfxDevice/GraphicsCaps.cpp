/*
 * Keeps the one record of what the graphics device can do and answers questions about it. A device
 * fills the record from GetGraphicsCaps, then FinishGraphicsCaps marks it as filled and derives
 * the render paths; the support check and the format queries read the result. Format queries test
 * bits in formatCaps and can follow a chain of substitute formats through an installed function
 * pointer, which is the only state here outside the record.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <unistd.h>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
GraphicsFormatFallback g_Fallback = nullptr;

// Text beyond 511 characters is cut off, because vsnprintf stops at the buffer size and still
// terminates the string. A very long driver name therefore shortens the message. The format
// attribute lets the compiler check the arguments against the format text.
__attribute__((format(printf, 1, 2))) core::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return core::string(text);
}

bool IsGraphicsFormat(int format)
{
    return format >= 0 && format < kGraphicsFormatCount;
}

// Here usage is a bit number, not a mask: usage 3 tests the bit that kFormatUsageRender (1 << 3)
// names. The range tests run before the array access and the shift, since shifting a 32-bit value
// by 32 or more is undefined.
bool HasUsage(const GraphicsCaps& caps, int format, int usage)
{
    return IsGraphicsFormat(format) && usage >= 0 && usage < 32 && ((caps.formatCaps[format] >> usage) & 1u);
}

int NextInChain(int format)
{
    // Without an installed function each format has no successor. A successor outside the table is
    // turned into 0 as well, so whoever walks the chain can index with any result.
    const int next = g_Fallback != nullptr ? g_Fallback(format) : 0;
    return IsGraphicsFormat(next) ? next : 0;
}

int PhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot give. The 0 returned then means "not reported",
    // which GraphicsCapsComputeRenderPaths lets pass its memory condition.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // The product is formed in 64 bits because a 32-bit long would overflow at 4 GB. For example,
    // 1048576 pages of 4096 bytes are 2^32 bytes, and the shift by 20 gives 4096 MB.
    return int((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}

// "<what> is required. Your GPU (%s) or <drivers> only supports OpenGL %i.%i".
core::string VersionMessage(const char* what, const char* drivers, const GraphicsCaps& caps)
{
    return Format("%s is required. Your GPU (%s) or %s only supports OpenGL %i.%i", what,
                  caps.rendererString.c_str(), drivers, int(caps.gles.majorVersion),
                  int(caps.gles.minorVersion));
}
} // namespace

GraphicsCaps::GraphicsCaps()
{
    // These starting bits contain neither sampling (bit 0) nor rendering (bit 3), so a device that
    // has reported nothing offers neither, except for the two entries set below.
    for (uint32_t& usages : formatCaps)
        usages = 0x112;
    formatCaps[142] = formatCaps[143] = 0xFFFFFFFFu;
}

core::string GraphicsCaps::CheckGPUSupported() const
{
    if (!hasDevice)
        return core::string(kNoGraphicsDeviceText);
    // The colour space can only be asked of an existing device, so the creation test has to come
    // first. Without one the check runs as for non-linear rendering.
    const bool linear = IsGfxDeviceCreated() && GetGfxDevice().UsesLinearColorSpace();
    return GraphicsCapsCheckRequirements(*this, linear);
}

bool GraphicsCaps::SupportsProgramType(int32_t programType) const
{
    // The count is a plain field that a device fills, so it is held to the array size before it
    // bounds the loop.
    const int count = supportedProgramTypeCount < kMaxSupportedProgramTypes ? supportedProgramTypeCount
                                                                            : kMaxSupportedProgramTypes;
    for (int i = 0; i < count; ++i)
        if (supportedProgramTypes[i] == programType)
            return true;
    return false;
}

void GraphicsCaps::ResetCachedTables()
{
    for (uint32_t& table : cachedTables)
        table = 0;
}

GraphicsCaps& GetGraphicsCaps()
{
    // Made on first use and never destroyed: engine objects torn down by static destructors at exit
    // (a graphics device releasing the identification strings) still reach a live record, whichever
    // of them was made first. A destroyed record would hand its freed strings back a second time.
    alignas(GraphicsCaps) static unsigned char storage[sizeof(GraphicsCaps)];
    static GraphicsCaps* const caps = new (storage) GraphicsCaps();
    return *caps;
}

// Must run after the device has filled its fields: the render paths are computed once, from the
// shaderCaps, formatCaps, maxRenderTargets and renderer found at that moment. A later change to
// one of these needs another call.
void FinishGraphicsCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasDevice = true;
    GraphicsCapsComputeRenderPaths(caps, PhysicalMemoryMB());
}

void GraphicsCapsReleaseStrings(GraphicsCaps& caps)
{
    for (core::string* text : {&caps.rendererString, &caps.vendorString, &caps.versionString,
                               &caps.deviceVersionString, &caps.driverVersionString})
        *text = core::string();
}

core::string GraphicsCapsCheckRequirements(const GraphicsCaps& caps, bool linearColorSpace)
{
    const GfxDeviceRenderer r = caps.renderer;
    // Tested before any version, so a device failing both tests reports the linear-rendering
    // reason. The null renderer is exempt.
    if (!caps.hasSRGBReadWrite && r != GfxDeviceRenderer::Null && linearColorSpace)
        return Format("Your GPU (%s) or driver doesn't support linear rendering",
                      caps.rendererString.c_str());
    // Folds the version into one number for comparing, so 3.1 becomes 31. This orders versions
    // correctly as long as the minor number has a single digit.
    const int version = caps.gles.majorVersion * 10 + caps.gles.minorVersion;
    if (r == GfxDeviceRenderer::OpenGLES20 || r == GfxDeviceRenderer::OpenGLES3)
    {
        // The level picks the minimum version: 1 needs 2.0, 2 needs 3.0, 3 and 4 need 3.1. Any
        // other level, such as the default 0, passes without a version test.
        switch (caps.gles.level)
        {
            case 3:
            case 4:
                if (version < 31)
                    return VersionMessage("OpenGL ES 3.1", "OpenGL ES drivers", caps);
                break;
            case 1:
                if (version < 20)
                    return VersionMessage("OpenGL ES 2.0", "OpenGL ES drivers", caps);
                break;
            case 2:
                // Version 0 has to be caught before the test against 30, which it would also fail,
                // or the message would claim that the GPU only supports OpenGL 0.0.
                if (version == 0)
                    return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3",
                                  caps.rendererString.c_str());
                if (version < 30)
                    return VersionMessage("OpenGL ES 3.0", "OpenGL ES drivers", caps);
                break;
            default:
                break;
        }
    }
    else if (r == GfxDeviceRenderer::OpenGLCore && version < 32)
        return VersionMessage("OpenGL 3.2", "OpenGL drivers", caps);
    return core::string();
}

// The deferred path builds on the pre-pass one, so the order of the two assignments matters. With
// 449 MB reported both are off; with 450 MB, or with 0 for an unknown amount, memory rules out
// neither. Deferred rendering also needs at least four render targets.
void GraphicsCapsComputeRenderPaths(GraphicsCaps& caps, int physicalMemoryMB)
{
    caps.hasPrePassRenderLoop = (caps.shaderCaps & 0x80) != 0 &&
                                (caps.formatCaps[144] & kFormatUsageRender) != 0 &&
                                (physicalMemoryMB == 0 || physicalMemoryMB >= 450);
    // The Metal device's feature-set condition joins this with the Metal device. An OpenGL ES 2.0
    // device may offer several targets through an extension, but its programs write one colour.
    caps.hasDeferredRenderLoop = caps.hasPrePassRenderLoop && caps.maxRenderTargets > 3 &&
                                 caps.renderer != GfxDeviceRenderer::OpenGLES20;
}

// Either table may be null, and its loop is then skipped. Each entry is first assigned, not
// merged, so earlier contents, including the constructor's, are lost; the tables then only add
// bits.
void GraphicsCapsFillFormatCaps(GraphicsCaps& caps, uint32_t baseBits, const uint8_t* textureFormatUsages,
                                const bool* renderTextureFormatSupported)
{
    for (uint32_t& usages : caps.formatCaps)
        usages = baseBits | 0x112;
    // A format's sRGB twin, when it has one, gets the same usages.
    for (int i = 0; textureFormatUsages != nullptr && i < kTextureFormatCount; ++i)
    {
        // Or-ing keeps what another texture format mapped to the same graphics format has already
        // added.
        caps.formatCaps[GetGraphicsFormat(TextureFormat(i), false)] |= textureFormatUsages[i];
        if (const int srgb = GetGraphicsFormat(TextureFormat(i), true); srgb != 0)
            caps.formatCaps[srgb] |= textureFormatUsages[i];
    }
    for (int j = 0; renderTextureFormatSupported != nullptr && j < kRenderTextureFormatCount; ++j)
    {
        if (!renderTextureFormatSupported[j])
            continue;
        caps.formatCaps[GetGraphicsFormatForRenderTextureFormat(j, false)] |= kFormatUsageRender;
        if (const int srgb = GetGraphicsFormatForRenderTextureFormat(j, true); srgb != 0)
            caps.formatCaps[srgb] |= kFormatUsageRender;
    }
}

void SetGraphicsFormatFallback(GraphicsFormatFallback fallback)
{
    g_Fallback = fallback;
}

// The search starts with the format itself, so a format that has the usage is its own answer. A
// usage outside 0 to 31 matches nowhere and ends in 0.
int GraphicsCapsFindFallbackFormat(const GraphicsCaps& caps, int format, int usage)
{
    if (format <= 0 || !IsGraphicsFormat(format))
        return 0;
    // A chain visits each format at most once; a longer walk has come back on itself.
    int current = format;
    for (int step = 0; step < kGraphicsFormatCount && current != 0; ++step)
    {
        if (HasUsage(caps, current, usage))
            return current;
        const int next = NextInChain(current);
        // Catches a chain that returns to its start or a format that names itself. A loop that
        // misses the start, such as 5, 7, 9, 7, is ended by the step limit instead. A next of 0
        // passes this test and ends the loop through its condition.
        if (next == format || next == current)
            return 0;
        current = next;
    }
    return 0;
}

bool GraphicsCapsIsFormatSupported(const GraphicsCaps& caps, int format, int usage, int mode)
{
    if (HasUsage(caps, format, usage))
        return true;
    return mode == 1 && GraphicsCapsFindFallbackFormat(caps, format, usage) != 0;
}

int TextureFormatLinearGraphicsFormat(int textureFormat)
{
    // The range is tested on the plain number, before it is cast to the enumeration and used for
    // the look-up.
    return textureFormat >= 0 && textureFormat < kTextureFormatCount
               ? GetGraphicsFormat(TextureFormat(textureFormat), false)
               : 0;
}

int RenderTextureFormatLinearGraphicsFormat(int renderTextureFormat)
{
    return GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false);
}
