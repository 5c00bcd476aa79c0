/*
 * Draws the source into a pooled temporary render texture sized like the destination, then moves
 * the result over with CopyTextureMip. ConvertTexture makes its refusals first and takes the
 * temporary last, so one release at the end is enough. The helpers before it map the destination's
 * texture format to a render-texture format and ask the device whether it can be rendered.
 * DrawSource then blits once for a two-dimensional source or once per chosen face for a cube,
 * while SRGBWriteScope holds the device's write state.
 */
#include "Runtime/Graphics/TextureConvert.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Graphics.CopyTexture's support flag for render texture to texture copies.
constexpr int kCopyTextureRenderTextureToTexture = 0x10;

// Reads the format through the two classes that carry one; another kind yields kTexFormatNone,
// which RenderTextureFormatFor then has to map or refuse.
int TextureFormatOf(const Texture& texture)
{
    if (texture.Is<Texture2D>())
        return static_cast<const Texture2D&>(texture).GetTextureFormat();
    if (texture.Is<SlicedTexture>())
        return static_cast<const SlicedTexture&>(texture).GetTextureFormat();
    return kTexFormatNone;
}

// The render-texture format that renders the texture format, or kRenderTextureFormatNone.
int RenderTextureFormatFor(int textureFormat)
{
    // Only 1 to 63 go on to the lookup. Format 64, for example, gives kRenderTextureFormatNone
    // here, and ConvertTexture then reports it as unsupported.
    if (textureFormat <= 0 || textureFormat >= 64)
        return kRenderTextureFormatNone;
    const int graphicsFormat = GetGraphicsFormat(TextureFormat(textureFormat), false);
    return graphicsFormat != 0 ? GraphicsFormatGetRenderTextureFormat(graphicsFormat)
                               : kRenderTextureFormatNone;
}

// kRenderTextureFormatNone fails the upper bound, so the result of RenderTextureFormatFor can be
// passed in without a test of its own.
bool CanRenderInto(int renderTextureFormat)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kRenderTextureFormatNone)
        return false;
    const int graphicsFormat = GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false);
    // The usage is a bit number (3, rendering), not the usage mask.
    return graphicsFormat != 0 && GraphicsCapsIsFormatSupported(GetGraphicsCaps(), graphicsFormat, 3, 0);
}

// What is drawn into the temporary for a cube source: every face, one face, or a refusal.
enum class CubeDraw
{
    kAllFaces,
    kOneFace,
    // Also the starting value for a two-dimensional source, where it only means that no cube face
    // is drawn; ConvertTexture turns it into an error for other sources alone.
    kRefused,
};

// The sRGB-write state is the temporary's while the source is drawn, and given back on every path.
class SRGBWriteScope
{
public:
    // The old state is read in the initializer list, before the body overwrites it.
    SRGBWriteScope(GfxDevice& device, bool sRGB) : m_Device(device), m_Saved(device.GetSRGBWrite())
    {
        device.SetSRGBWrite(sRGB);
    }
    ~SRGBWriteScope() { m_Device.SetSRGBWrite(m_Saved); }
    // A copy would restore the saved state a second time, possibly after someone else has changed
    // it.
    SRGBWriteScope(const SRGBWriteScope&) = delete;
    SRGBWriteScope& operator=(const SRGBWriteScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};

// True only when each blit succeeded. A cube source runs over the half-open range from first to
// end: kOneFace with srcElement 4 gives 4 to 5, a single pass, and kAllFaces gives 0 to 6.
bool DrawSource(Texture& src, int srcElement, RenderTexture& temporary, CubeDraw cubeDraw)
{
    if (src.GetDimension() == kTexDim2D)
    {
        Material* material = GetBlitMaterial(BlitMaterialKind::kCopy);
        return material != nullptr && BlitTextureWithMaterial(src, &temporary, -1, 0, *material, 0);
    }
    Material* material = GetBlitMaterial(BlitMaterialKind::kConvertTexture);
    if (material == nullptr)
        return false;
    // Looked up at each call, so a re-created name registry gets the ID it hands out now.
    const int32_t faceIndex = FastPropertyNameFromString("_faceIndex");
    const int first = cubeDraw == CubeDraw::kAllFaces ? 0 : srcElement;
    const int end = cubeDraw == CubeDraw::kAllFaces ? 6 : srcElement + 1;
    bool drawn = true;
    for (int face = first; face < end; ++face)
    {
        // The material is shared by the passes, so the face must be set again before each blit.
        MaterialSetFloatProperty(*material, faceIndex, float(face));
        // The blit stands left of the && so that a failed face does not keep the later ones from
        // being drawn.
        drawn = BlitTextureWithMaterial(src, &temporary, face, 0, *material, 0) && drawn;
    }
    return drawn;
}
} // namespace

bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    const int id = src != nullptr ? src->GetInstanceID() : 0;
    if ((GetGraphicsCaps().copyTextureSupport & kCopyTextureRenderTextureToTexture) == 0)
    {
        ErrorStringObject(id, "Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    // Runs before the argument check, so it has to test dst for null itself.
    if (dst != nullptr && dst->Is<RenderTexture>())
    {
        ErrorStringObject(id, "Graphics.ConvertTexture called with a RenderTexture destination.  Please use "
                              "Graphics.Blit instead.");
        return false;
    }
    // Refuses null textures, which makes the dereferences below valid, and creates a
    // render-texture source that does not exist yet.
    if (!CopyTextureCheckElementAndMip(src, srcElement, 0, dst, dstElement, 0))
        return false;
    const int dstFormat = TextureFormatOf(*dst);
    const int renderFormat = RenderTextureFormatFor(dstFormat);
    if (!CanRenderInto(renderFormat))
    {
        ErrorStringObject(
            id,
            "Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the "
            "device does not support this format as a rendertarget format.",
            dstFormat);
        return false;
    }
    // Only two-dimensional and cube sources can be drawn; a cube only into a cube or a cube array.
    const int srcDimension = src->GetDimension();
    const int dstDimension = dst->GetDimension();
    CubeDraw cubeDraw = CubeDraw::kRefused;
    if (srcDimension == kTexDimCube && dstDimension == kTexDimCube)
        cubeDraw = CubeDraw::kAllFaces;
    else if (srcDimension == kTexDimCube && dstDimension == kTexDimCubeArray)
        cubeDraw = CubeDraw::kOneFace;
    if (srcDimension != kTexDim2D && cubeDraw == CubeDraw::kRefused)
    {
        ErrorStringObject(id,
                          "Graphics.ConvertTexture called with unsupported source and destination texture "
                          "types (src=%i dst=%i)",
                          srcDimension, dstDimension);
        return false;
    }
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || !IsGfxDeviceCreated())
        return false;

    // One value sets both the temporary's flag and the write state during the draw, so the two
    // agree.
    const bool sRGB = dst->GetActiveColorSpace() == 1;
    RenderTextureDescriptor desc;
    desc.width = dst->GetDataWidth();
    desc.height = dst->GetDataHeight();
    desc.depthFormat = kDepthFormatNone;
    desc.colorFormat = renderFormat;
    desc.antiAliasing = 1;
    // kRefused can only mean a two-dimensional source at this point; the other refused pairs have
    // returned.
    desc.dimension = cubeDraw == CubeDraw::kRefused ? kTexDim2D : kTexDimCube;
    desc.flags = (sRGB ? kRTFlagSRGB : 0u) | (dst->HasMipMap() ? kRTFlagMipMap : 0u);
    RenderTexture* temporary = pool->GetTemporary(desc);
    if (temporary == nullptr)
        return false;
    {
        // The inner block gives the write state back before mips are generated and copied.
        SRGBWriteScope scope(GetGfxDevice(), sRGB);
        DrawSource(*src, srcElement, *temporary, cubeDraw);
    }
    // A two-dimensional temporary holds the image as its element 0.
    const int temporaryElement = desc.dimension == kTexDimCube ? srcElement : 0;
    if (dst->HasMipMap())
    {
        // The draw filled only mip 0; the others must be derived from it before the loop copies
        // them.
        temporary->GenerateMips();
        // The destination's chain may be shorter than the temporary's: with 7 and 5 mips, levels 0
        // to 4 are copied.
        const int mips = std::min(temporary->GetMipmapCount(), dst->GetMipmapCount());
        for (int mip = 0; mip < mips; ++mip)
            CopyTextureMip(temporary, temporaryElement, mip, dst, dstElement, mip);
    }
    else
        CopyTextureMip(temporary, temporaryElement, 0, dst, dstElement, 0);
    pool->ReleaseTemporary(temporary);
    return true;
}
