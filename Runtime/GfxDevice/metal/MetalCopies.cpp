/*
 * Copies textures on the GPU, either with a blit encoder or, when the formats differ and the
 * destination can be rendered to, by drawing a textured quad. MakeTextureCopyPair resolves the two
 * IDs and picks the way, and MetalCopyTextureImpl then clamps the request and runs it slice by
 * slice and level by level. The drawing path shares one MetalFinalBlitter, whose Prepare has to
 * succeed for the destination before MetalBlitTexture uses it. Copies end the current pass first,
 * because a Metal command buffer has one open encoder at a time. Surface resolve, mip generation,
 * plug-in uploads and program labels are handled here too.
 */
#include "Runtime/GfxDevice/metal/MetalCopies.h"

#include <algorithm>
#include <cstring>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

// One float4 carries both position (xy) and texture coordinate (zw), which has to match the
// vertices built in Prepare. The function names are looked up there by string, so rename them in
// both places. The fragment shader samples a plain 2D texture and names no slice or level.
const char kMetalFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData { float4 in_pos [[attribute(0)]]; };\n"
    "struct VProgOutput { float4 out_pos [[position]]; float2 texcoord; };\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment half4 fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    half4 frag_data = tex.sample(blit_tex_sampler, input.texcoord);\n"
    "    return frag_data;\n"
    "}\n";

namespace
{
uint32_t SlicesOf(const mtl::Texture& t)
{
    // A cube counts as its 6 faces, which are addressed as slices; types not listed count as 1.
    switch (t.textureType())
    {
        case mtl::TextureType1DArray:
        case mtl::TextureType2DArray:
            return t.arrayLength();
        case mtl::TextureTypeCube:
            return 6;
        default:
            return 1;
    }
}

bool IsPVRTCPixelFormat(uint32_t format)
{
    return format >= 160 && format <= 167;
}

// Created on first use and shared by all drawn copies; there is no lock around it.
MetalFinalBlitter* g_CopyBlitter = nullptr;
} // namespace

// On failure the returned pair has no source, and that is what callers test. With forceView,
// differing formats go through a view of the destination even if it could be drawn to.
MetalTextureCopyPair MakeTextureCopyPair(TextureID sourceId, TextureID destinationId, bool forceView)
{
    MetalTextureCopyPair pair;
    const MetalTextureEntry* from = MetalTextureLookup(sourceId);
    const MetalTextureEntry* to = MetalTextureLookup(destinationId);
    if (from == nullptr || to == nullptr || !to->texture || !(from->resolvedTexture || from->texture))
        return pair;
    // A resolved texture is preferred, so the copy reads resolved samples when there are any.
    pair.source = from->resolvedTexture ? from->resolvedTexture : from->texture;
    pair.destination = to->texture;
    pair.sliceCount = int32_t(SlicesOf(pair.source));
    // Only levels that both textures have are copied: 10 against 7 gives 7.
    pair.mipCount = int32_t(std::min(pair.source.mipmapLevelCount(), pair.destination.mipmapLevelCount()));
    pair.canBlit = true;
    if (pair.source.pixelFormat() != pair.destination.pixelFormat())
    {
        // Drawing converts the colour values to the destination's format. The views below instead
        // reinterpret its memory in the source's format, so the blit copies raw bits.
        if (MetalIsRenderableColorFormat(pair.destination.pixelFormat()) && !forceView)
            pair.canBlit = false;
        else if (GetGraphicsCapsMetal().hasTextureViews)
        {
            const uint32_t destinationSlices = SlicesOf(pair.destination);
            // With enough slices the view keeps the destination's own type and all its slices: a
            // cube source (6) and an array of 8 give a view over {0, 8}, so any destination slice
            // can still be addressed.
            const bool enough = destinationSlices >= uint32_t(pair.sliceCount);
            pair.destination = pair.destination.newTextureView(
                pair.source.pixelFormat(),
                enough ? pair.destination.textureType() : pair.source.textureType(),
                {0, uint32_t(std::max(pair.mipCount, 1))},
                {0, enough ? destinationSlices : uint32_t(pair.sliceCount)});
        }
        else
            pair.destination = pair.destination.newTextureView(pair.source.pixelFormat());
    }
    // Serves as the smallest copy extent for small levels; the max keeps it at 1 or more.
    pair.blockSize = int32_t(std::max<uint32_t>(MetalPixelFormatBlockSize(pair.source.pixelFormat()), 1));
    return pair;
}

bool MetalFinalBlitter::Prepare(const mtl::Texture& targetTexture)
{
    mtl::Device device = GetAppMetalDevice();
    // Functions and buffers are made once and kept; a missing vertex function makes the next call
    // try again.
    if (!vertexFunction)
    {
        // The - 1 leaves out the string's terminating zero.
        const mtl::Library library =
            CreateMetalLibrary(kMetalFinalBlitSource, sizeof(kMetalFinalBlitSource) - 1, MetalRemapKey());
        vertexFunction = GetShaderFunction(library, "vprog");
        fragmentFunction = GetShaderFunction(library, "fshader");
        // Four corners as x, y, u, v: (-1, 1) takes texture (0, 0) and (1, -1) takes (1, 1). Clip
        // space y points up and texture v points down, so the image stays upright. The indices
        // form the triangles 0-1-2 and 2-3-0.
        static const float kVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
        vertexBuffer = device.newBuffer(sizeof(kVertices), 0);
        indexBuffer = device.newBuffer(sizeof(kIndices), 0);
        if (vertexBuffer.contents() && indexBuffer.contents())
        {
            std::memcpy(vertexBuffer.contents(), kVertices, sizeof(kVertices));
            std::memcpy(indexBuffer.contents(), kIndices, sizeof(kIndices));
        }
    }
    if (!vertexFunction || !fragmentFunction)
        return false;
    // A pipeline is tied to the format of its colour attachment, so only the last format is
    // cached; alternating between two formats rebuilds it each time.
    if (!pipeline || targetTexture.pixelFormat() != pipelineFormat)
    {
        mtl::RenderPipelineDescriptor d =
            MetalClass(MetalClassSlot::RenderPipelineDescriptor).makeRenderPipelineDescriptor();
        if (mtl::RenderPipelineSettings* s = d.settings())
        {
            s->colorAttachments[0].pixelFormat = targetTexture.pixelFormat();
            s->vertexFunction = vertexFunction;
            s->fragmentFunction = fragmentFunction;
            s->vertexDescriptor.attributes[0] = {31, 0, 0};
            s->vertexDescriptor.hasAttribute[0] = true;
            // Has to agree with kVertices, where one vertex is four floats, 16 bytes.
            s->vertexDescriptor.layouts[0] = {16, 1, 1};
            s->vertexDescriptor.hasLayout[0] = true;
            s->hasVertexDescriptor = true;
            s->label = "Final Blit";
        }
        std::string error;
        pipeline = device.newRenderPipelineState(d, &error);
        // A failed build records format 0, and the null pipeline makes the next call build again.
        pipelineFormat = pipeline ? targetTexture.pixelFormat() : 0;
        if (!error.empty())
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error.c_str(), "");
    }
    // MetalBlitTexture takes its destination from here, so call Prepare again whenever the target
    // changes.
    target = targetTexture;
    return true;
}

void MetalBlitTexture(MetalFinalBlitter& blitter, GfxDeviceMetal& device, const mtl::Texture& sourceTexture,
                      uint32_t sourceSlice, uint32_t sourceMip, uint32_t destinationSlice,
                      uint32_t destinationMip, bool aspectFit)
{
    mtl::Texture source = sourceTexture;
    // The shader reads a plain 2D texture, so any other slice, level or type needs a view of
    // exactly one slice and one level.
    if (sourceSlice != 0 || sourceMip != 0 || source.textureType() != mtl::TextureType2D)
    {
        if (!GetGraphicsCapsMetal().hasTextureViews)
        {
            PrintConsole("Metal: device doesn't support creating texture view with specific slice and level, "
                         "skipping blit\n");
            return;
        }
        source = source.newTextureView(source.pixelFormat(), mtl::TextureType2D, {sourceMip, 1},
                                       {sourceSlice, 1});
    }
    // The draw below opens its own render pass, so the current one has to end first.
    device.MetalEndPass(true);
    const mtl::Texture& target = blitter.target;
    // Size of the destination level, never below 1: a width of 100 at level 3 gives 12, and at
    // level 7 the shift gives 0, which becomes 1.
    const uint32_t targetWidth = std::max(1u, target.width() >> destinationMip);
    const uint32_t targetHeight = std::max(1u, target.height() >> destinationMip);
    RectInt fit{0, 0, int32_t(targetWidth), int32_t(targetHeight)};
    if (aspectFit)
        fit = CalculateAspectFitRect(int(source.width()), int(source.height()), int(targetWidth),
                                     int(targetHeight));
    // True only when the fitted rectangle leaves part of the target uncovered.
    const bool viewport =
        fit.x != 0 || fit.y != 0 || fit.width != int32_t(targetWidth) || fit.height != int32_t(targetHeight);
    mtl::RenderPassDescriptor pass =
        MetalClass(MetalClassSlot::RenderPassDescriptor).makeRenderPassDescriptor();
    mtl::RenderPassAttachmentDescriptor color =
        MetalClass(MetalClassSlot::RenderPassColorAttachmentDescriptor).makeAttachmentDescriptor();
    color.setTexture(target);
    color.setSlice(destinationSlice);
    color.setLevel(destinationMip);
    // With bars around the image the clear paints them opaque black. A draw that covers the whole
    // level overwrites everything, so the old contents need not be loaded.
    color.setLoadAction(viewport ? mtl::LoadActionClear : mtl::LoadActionDontCare);
    color.setClearColor({0, 0, 0, 1});
    color.setStoreAction(mtl::StoreActionStore);
    pass.setColorAttachment(0, color);
    MetalCommandState& commands = device.CommandState();
    MetalEnsureCommandBuffer(commands);
    // A compute encoder left open would keep the render encoder from starting on the same command
    // buffer.
    MetalEndComputeEncoder(commands);
    MetalBeginRenderEncoder(commands, pass);
    // A new encoder starts without any of the state set on the previous one, so what the device
    // remembers as set no longer holds.
    device.InvalidateState();
    mtl::RenderCommandEncoder encoder = commands.renderEncoder;
    if (viewport)
        encoder.setViewport({double(fit.x), double(fit.y), double(fit.width), double(fit.height), 0.0, 1.0});
    encoder.setRenderPipelineState(blitter.pipeline);
    encoder.setCullMode(0);
    // Set straight on the encoder, past the recorded buffer bindings; index 0 is the one the
    // vertex descriptor's layout describes.
    encoder.setVertexBuffer(blitter.vertexBuffer, 0, 0);
    encoder.setFragmentTexture(source, 0);
    encoder.drawIndexedPrimitives(3, 6, 0, blitter.indexBuffer, 0, 1, 0, 0);
    MetalEndRenderEncoder(commands, nullptr);
}

MetalFinalBlitter& MetalCopyBlitter()
{
    // The reference stays valid until MetalReleaseCopyBlitter, so do not keep it beyond that.
    if (g_CopyBlitter == nullptr)
        g_CopyBlitter = new MetalFinalBlitter();
    return *g_CopyBlitter;
}

void MetalReleaseCopyBlitter()
{
    delete g_CopyBlitter;
    // Clearing the pointer lets a later copy create a new blitter and makes a second release
    // harmless.
    g_CopyBlitter = nullptr;
}

// ---- Device operations ----

void GfxDeviceMetal::MetalCopyTextureImpl(const MetalTextureCopyPair& pair, uint32_t sourceSlice,
                                          uint32_t sourceMip, mtl::Origin sourceOrigin,
                                          uint32_t destinationSlice, uint32_t destinationMip,
                                          mtl::Origin destinationOrigin, uint32_t sliceCount,
                                          uint32_t mipCount, mtl::Size size, uint32_t minimumExtent)
{
    // Runs before the checks, so even a refused copy ends the current pass.
    MetalEndPass(true);
    if (!pair.source || !pair.destination)
        return;
    // True when the copy leaves out part of the level: at level 2 a 256-wide texture is 64 wide,
    // so a width of 32 or an x of 1 counts as a subregion.
    auto subregion = [&](const mtl::Texture& t, mtl::Origin origin, uint32_t mip)
    {
        return origin.x >= 1 || origin.y >= 1 || size.width < std::max(1u, t.width() >> mip) ||
               size.height < std::max(1u, t.height() >> mip);
    };
    if ((IsPVRTCPixelFormat(pair.source.pixelFormat()) && subregion(pair.source, sourceOrigin, sourceMip)) ||
        (IsPVRTCPixelFormat(pair.destination.pixelFormat()) &&
         subregion(pair.destination, destinationOrigin, destinationMip)))
    {
        PrintConsole("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel "
                     "format\n");
        return;
    }
    // Never past either texture's slices or levels.
    sliceCount =
        std::min({sliceCount, SlicesOf(pair.source) - std::min(sourceSlice, SlicesOf(pair.source)),
                  SlicesOf(pair.destination) - std::min(destinationSlice, SlicesOf(pair.destination))});
    // The inner min keeps the unsigned subtraction from wrapping: first level 12 of a texture with
    // 10 levels leaves 10 - 10 = 0, so nothing is copied. Slices are clamped the same way above.
    mipCount = std::min({mipCount,
                         pair.source.mipmapLevelCount() - std::min(sourceMip, pair.source.mipmapLevelCount()),
                         pair.destination.mipmapLevelCount() -
                             std::min(destinationMip, pair.destination.mipmapLevelCount())});
    // The drawing path covers whole levels and takes no origin or size. CopyTexture and
    // CopyTextureElement, which can reach it, pass zero origins and full level sizes.
    if (!pair.canBlit)
    {
        MetalFinalBlitter& blitter = MetalCopyBlitter();
        if (!blitter.Prepare(pair.destination))
            return;
        // Every slice and level becomes a render pass of its own, while the blit path below uses
        // one encoder for all of them.
        for (uint32_t i = 0; i < sliceCount; ++i)
            for (uint32_t m = 0; m < mipCount; ++m)
                MetalBlitTexture(blitter, *this, pair.source, sourceSlice + i, sourceMip + m,
                                 destinationSlice + i, destinationMip + m, false);
        return;
    }
    mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
    for (uint32_t i = 0; i < sliceCount; ++i)
        for (uint32_t m = 0; m < mipCount; ++m)
        {
            // Size and origins are given at the scale of the first level and halved for each
            // further one. The extent stops at minimumExtent, since block formats copy whole
            // blocks: 16 texels with block size 4 give 16, 8, 4, then 4 again.
            const mtl::Size levelSize{std::max(size.width >> m, minimumExtent),
                                      std::max(size.height >> m, minimumExtent),
                                      std::max(size.depth >> m, 1u)};
            blit.copyFromTexture(
                pair.source, sourceSlice + i, sourceMip + m,
                {sourceOrigin.x >> m, sourceOrigin.y >> m, sourceOrigin.z >> m}, levelSize, pair.destination,
                destinationSlice + i, destinationMip + m,
                {destinationOrigin.x >> m, destinationOrigin.y >> m, destinationOrigin.z >> m});
        }
    // The encoder has to be closed before another can open on this command buffer.
    blit.endEncoding();
}

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    const MetalTextureCopyPair pair = MakeTextureCopyPair(source, destination, false);
    if (!pair.source)
        return;
    // The size is that of level 0; MetalCopyTextureImpl derives the smaller levels from it.
    MetalCopyTextureImpl(pair, 0, 0, {}, 0, 0, {}, uint32_t(pair.sliceCount), uint32_t(pair.mipCount),
                         {pair.source.width(), pair.source.height(), pair.source.depth()},
                         uint32_t(pair.blockSize));
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip,
                                        TextureID destination, int destinationElement, int destinationMip)
{
    const MetalTextureCopyPair pair = MakeTextureCopyPair(source, destination, false);
    // Negative values would turn into huge unsigned ones, and shifting a 32-bit size by 32 or more
    // is undefined, hence the limit on sourceMip.
    if (!pair.source || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 ||
        sourceMip >= 32)
        return;
    const uint32_t extent = uint32_t(pair.blockSize);
    // The size is already that of the chosen level. With a level count of 1 the callee shifts by
    // 0, so it is not reduced twice.
    MetalCopyTextureImpl(pair, uint32_t(sourceElement), uint32_t(sourceMip), {}, uint32_t(destinationElement),
                         uint32_t(destinationMip), {}, 1, 1,
                         {std::max(pair.source.width() >> sourceMip, extent),
                          std::max(pair.source.height() >> sourceMip, extent),
                          std::max(pair.source.depth() >> sourceMip, 1u)},
                         extent);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y,
                                       int width, int height, TextureID destination, int destinationElement,
                                       int destinationMip, int destinationX, int destinationY)
{
    const MetalTextureCopyPair pair = MakeTextureCopyPair(source, destination, false);
    if (!pair.source || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 ||
        x < 0 || y < 0 || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0)
        return;
    // The region is given at the mip's scale: origins and sizes are not shifted again.
    MetalEndPass(true);
    // Refused for any rectangle, even one that covers the whole level.
    if ((IsPVRTCPixelFormat(pair.source.pixelFormat()) || IsPVRTCPixelFormat(pair.destination.pixelFormat())))
    {
        PrintConsole("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel "
                     "format\n");
        return;
    }
    // Pairs that would need drawing copy nothing here, because the drawing path cannot take a
    // rectangle.
    if (!pair.canBlit)
        return;
    mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
    // One slice of one level, passed on unclamped, so the caller has to keep the rectangle inside
    // both levels.
    blit.copyFromTexture(pair.source, uint32_t(sourceElement), uint32_t(sourceMip),
                         {uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1},
                         pair.destination, uint32_t(destinationElement), uint32_t(destinationMip),
                         {uint32_t(destinationX), uint32_t(destinationY), 0});
    blit.endEncoding();
}

// No GPU copy takes place: the destination surface is pointed at the source's resolve texture, or
// at its plain texture if there is none. Both surfaces then refer to the same texture.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* from = MetalSurface(source);
    RenderSurfaceMetal* to = MetalSurface(destination);
    if (from == nullptr || to == nullptr)
        return;
    // The pass's store action resolved the samples already.
    to->texture = from->resolveTexture ? from->resolveTexture : from->texture;
    // Lookups by ID go through the registry, so it has to learn of the new texture as well.
    if (to->textureID != kNoTextureID)
        MetalTextureRegister(to->textureID, to->texture);
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = MetalSurface(surface);
    // Surfaces without the mipmap flag are skipped before the pass is touched, so such a call does
    // not end it.
    if (s == nullptr || !s->texture || !(s->flags & kMetalSurfaceMipmapped))
        return;
    MetalEndPass(true);
    mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
    blit.generateMipmapsForTexture(s->texture);
    blit.endEncoding();
}

// Calls the plug-in twice, with 7 to obtain the bytes and with 8 once the upload is done with
// them. The second call comes even if no data was given, but neither comes when the texture ID is
// unknown.
void GfxDeviceMetal::UpdateTextureFromPlugin(GfxPluginDataCallback callback, TextureUpdateParams* params)
{
    if (callback == nullptr || params == nullptr)
        return;
    const MetalTextureEntry* entry = MetalTextureLookup(TextureID(params->textureID));
    if (entry == nullptr || !entry->texture)
        return;
    mtl::Texture texture = entry->texture;
    const uint32_t pixelFormat = texture.pixelFormat();
    params->format = GetGraphicsFormat(TextureFormat(MetalReadbackTextureFormat(pixelFormat)),
                                       pixelFormat == mtl::PixelFormatRGBA8Unorm_sRGB ||
                                           pixelFormat == mtl::PixelFormatBGRA8Unorm_sRGB);
    params->width = texture.width();
    params->height = texture.height();
    params->bytesPerPixel = MetalPixelFormatBytesPerPixel(pixelFormat);
    // Cleared so that a pointer left from an earlier update is not mistaken for new data.
    params->data = nullptr;
    // The texture's whole first level, whatever the plug-in leaves in the record.
    const TextureID id = TextureID(params->textureID);
    // Taken before the callback, because the plug-in receives the same record and may change it.
    const uint32_t width = params->width;
    const uint32_t height = params->height;
    const uint32_t bytesPerPixel = params->bytesPerPixel;
    callback(7, params);
    // The plug-in's bytes are level 0 in the texture's own layout (nothing for compressed formats),
    // written through the texture layer in the player's colour space.
    const int format = int(MetalReadbackTextureFormat(pixelFormat));
    // The byte count comes from the texture's size and format, not from the plug-in, so data has
    // to hold a full level 0.
    if (params->data != nullptr && bytesPerPixel != 0 && format > 0)
        MetalTextureSubUpload(id, static_cast<const uint8_t*>(params->data),
                              size_t(ComputeImageSize(int(width), int(height), TextureFormat(format))), 0, 0,
                              0, int(width), int(height), format, UsesLinearColorSpace() ? 1 : 0);
    callback(8, params);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The cast is made only when third is 2; other programs are left unnamed.
    GpuProgramMetal* metal =
        program != nullptr && program->third == 2 ? static_cast<GpuProgramMetal*>(program) : nullptr;
    if (metal == nullptr)
        return;
    // The name is stored even where labels are not supported, and a null name becomes an empty
    // one.
    metal->name = name != nullptr ? name : "";
    if (GetGraphicsCapsMetal().hasSetLabel)
    {
        mtl::Function function = metal->GetFunction(MetalRemapKey());
        function.setLabel(metal->name);
        // The patch kernel is a separate function, so it gets the same label on its own.
        mtl::Function kernel = metal->GetPatchKernel();
        kernel.setLabel(metal->name);
    }
}
