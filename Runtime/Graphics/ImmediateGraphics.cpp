/*
 * Issues draws without vertex buffers, switches render targets, clears and sets pixel matrices
 * directly on the GfxDevice passed in. Both draw calls check the device's capabilities first, then
 * draw and add to the draw statistics, so a refused draw counts nothing. Targets given as script
 * buffers go through ValidateRenderTargets and reach the device only in the last step, so a
 * refusal comes back as text with the old targets still set. The path that takes bare surfaces
 * instead uses up the load and store actions kept on those surfaces. No state is kept here between
 * calls.
 */
#include "Runtime/Graphics/ImmediateGraphics.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Clear flags: colour, depth, stencil.
constexpr uint32_t kClearColor = 1u;
// GLClear never separates these two: clearing depth sets both bits, 2 | 4 = 6.
constexpr uint32_t kClearDepthAndStencil = 2u | 4u;
// Quads of 4 vertices; beyond this many the quad indices need 32 bits.
constexpr int32_t kMax16BitProceduralQuads = 16384;
constexpr float kBlitQuadDepth = 0.1f;

// Reads through the surface without a null check, so callers test buffer.surface first, as
// ValidateRenderTargets does for the depth buffer and each colour.
bool FromScreen(const ScriptingRenderBuffer& buffer)
{
    return buffer.surface->isBackBuffer != 0;
}

bool IsMemoryless(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kRenderSurfaceMemoryless) != 0;
}
} // namespace

void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Counts of 0 and 1 pass without instancing support; only a real repeat needs it.
    if (instanceCount >= 2 && !caps.hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    // A negative count would turn into a huge draw (and vertex count) further down.
    if (vertexCount < 0 || instanceCount < 0)
    {
        ErrorStringMsg("Graphics.DrawProcedural: %d vertices and %d instances cannot be drawn", vertexCount,
                       instanceCount);
        return;
    }
    // Devices without quads draw each quad as two triangles through a shared index buffer: 4
    // vertices become 6 indices. With 10 vertices that is 10 / 4 = 2 quads and 12 indices, and the
    // 2 spare vertices are not drawn.
    if (topology == GfxPrimitiveType::Quads && !caps.hasNativeQuad)
    {
        if (vertexCount < 4)
            return;
        const int32_t quads = vertexCount / 4;
        // 16384 quads use 65536 vertices, numbered 0 to 65535, which is exactly what a 16-bit
        // index can reach. One quad more needs index 65536.
        if (quads > kMax16BitProceduralQuads && !caps.has32BitIndexBuffer)
        {
            ErrorString("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
            return;
        }
        GfxBuffer* indices = GetQuadIndexBuffer(device, uint32_t(quads));
        if (indices == nullptr)
        {
            ErrorString("Unable to create ProceduralQuad Index Buffer");
            return;
        }
        device.DrawIndexedNullGeometry(int(GfxPrimitiveType::Triangles), indices, quads * 6, instanceCount,
                                       0);
    }
    else
        device.DrawNullGeometry(int(topology), vertexCount, instanceCount);
    // Both counts are widened before the product: 100000 vertices times 50000 instances is
    // 5000000000, which does not fit in 32 bits. The vertices are the caller's count, not the 6
    // indices per quad.
    GfxDeviceAddDrawStats(device, 1, 1, uint64_t(vertexCount) * uint64_t(instanceCount));
}

void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID arguments,
                            uint32_t argumentsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both bits must be present, so the masked value is compared with the whole mask; a plain
    // non-zero test would accept a device that has only one of them.
    if ((caps.shaderCaps & kIndirectDrawShaderCaps) != kIndirectDrawShaderCaps)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (arguments == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    // Turning quads into triangles needs the vertex count to size the index buffer, and here that
    // count is in the argument buffer, not in a parameter. So quads are refused instead of
    // converted.
    if (topology == GfxPrimitiveType::Quads && !caps.hasNativeQuad)
    {
        ErrorString("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return;
    }
    device.DrawNullGeometryIndirect(int(topology), arguments, argumentsOffset);
    // The real counts are in the argument buffer and are not read here, so the draw is entered
    // with a single vertex.
    GfxDeviceAddDrawStats(device, 1, 1, 1);
}

// Checks run in a fixed order, because FromScreen reads through the surfaces: the array, then the
// depth surface, then each colour surface before its origin is compared. The first problem found
// decides the message.
core::string ValidateRenderTargets(const ScriptingRenderBuffer* colors, int32_t colorCount,
                                   const ScriptingRenderBuffer& depth)
{
    if (colors == nullptr || colorCount <= 0)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    // Entries past the limit are neither read nor checked. The parameter is a local copy, so the
    // caller still has its full count.
    colorCount = std::min(colorCount, int32_t(kMaxSupportedRenderTargets));
    if (depth.surface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    for (int32_t i = 0; i < colorCount; ++i)
    {
        const ScriptingRenderBuffer& color = colors[i];
        if (color.surface == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        // All colours are compared with the first one, whose surface was already tested when i was
        // 0. Back buffer and render texture surfaces cannot be mixed in one setup, among the
        // colours or between colour and depth.
        if (FromScreen(color) != FromScreen(colors[0]))
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT "
                   "and "
                   "from-Screen RenderBuffers.";
        if (FromScreen(color) != FromScreen(depth))
            return FromScreen(color)
                       ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and "
                         "depth RenderBuffer from RenderTexture"
                       : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and "
                         "color RenderBuffer from RenderTexture";
    }
    return core::string();
}

core::string SetRenderTargetsWithActions(GfxDevice& device, const ScriptingRenderBuffer* colors,
                                         int32_t colorCount, const ScriptingRenderBuffer& depth,
                                         int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice,
                                         const uint8_t* colorLoadActions, const uint8_t* colorStoreActions,
                                         uint8_t depthLoadAction, uint8_t depthStoreAction)
{
    core::string message = ValidateRenderTargets(colors, colorCount, depth);
    if (!message.empty())
        return message;
    // Validation has passed by now, but only for the first kMaxSupportedRenderTargets entries, so
    // the count must be cut before the loop fills the fixed-size setup.
    if (colorCount > int32_t(kMaxSupportedRenderTargets))
    {
        // A setup holds kMaxSupportedRenderTargets colours; the rest were not validated either.
        ErrorStringMsg(
            "Graphics.SetRenderTarget called with %d color RenderBuffers; only the first %d are set.",
            int(colorCount), int(kMaxSupportedRenderTargets));
        colorCount = int32_t(kMaxSupportedRenderTargets);
    }
    // Everything is gathered in this local setup, so the returns below for memoryless buffers
    // leave the device untouched.
    RenderTargetSetup setup;
    for (int32_t i = 0; i < colorCount; ++i)
    {
        // Without an action array each colour falls back to load and store. An array that is given
        // needs an entry for every colour that is set.
        const uint8_t load = colorLoadActions != nullptr ? colorLoadActions[i] : uint8_t(kLoadActionLoad);
        const uint8_t store =
            colorStoreActions != nullptr ? colorStoreActions[i] : uint8_t(kStoreActionStore);
        if (IsMemoryless(colors[i].surface) && (load == 0 || store == 0))
        {
            char text[96];
            std::snprintf(text, sizeof(text),
                          "Memoryless color RenderBuffer with index %d can't be used with load/store action.",
                          int(i));
            return core::string(text);
        }
        setup.color[i] = colors[i].surface;
        setup.colorLoadAction[i] = load;
        setup.colorStoreAction[i] = store;
    }
    if (IsMemoryless(depth.surface) && (depthLoadAction == 0 || depthStoreAction == 0))
        return "Memoryless depth RenderBuffer can't be used with load/store action.";
    setup.colorCount = colorCount;
    setup.depth = depth.surface;
    setup.depthLoadAction = depthLoadAction;
    setup.depthStoreAction = depthStoreAction;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    GfxSetRenderTargets(device, setup);
    return core::string();
}

// Takes no actions of its own: SetRenderTargetsFromSurfaces uses whatever actions are waiting on
// the two surfaces, and sets no flags.
core::string SetRenderTargetSimple(GfxDevice& device, const ScriptingRenderBuffer& color,
                                   const ScriptingRenderBuffer& depth, int32_t mipLevel, int32_t cubemapFace,
                                   int32_t depthSlice)
{
    core::string message = ValidateRenderTargets(&color, 1, depth);
    if (!message.empty())
        return message;
    RenderSurfaceBase* colors[1] = {color.surface};
    SetRenderTargetsFromSurfaces(device, colors, 1, depth.surface, mipLevel, cubemapFace, depthSlice, 0);
    return core::string();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, RenderSurfaceBase* const* colors, int32_t colorCount,
                                  RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubemapFace,
                                  int32_t depthSlice, uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = std::clamp(colorCount, 0, int32_t(kMaxSupportedRenderTargets));
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        // A null colour keeps its slot in the setup with that slot's default actions, so the
        // colours after it do not move down.
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // The actions serve one binding only. Without the reset, the next binding of this surface
        // would repeat them; with it, that binding gets 0 (load, store) unless new ones are set
        // first.
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    GfxSetRenderTargets(device, setup);
}

void GLClear(GfxDevice& device, bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    // Depth alone gives 6, colour alone 1 and both 7. With neither, the device is not called at
    // all. Stencil is cleared to 0.
    const uint32_t flags = (clearColor ? kClearColor : 0u) | (clearDepth ? kClearDepthAndStencil : 0u);
    if (flags != 0)
        device.Clear(flags, color, depth, 0);
}

void GLLoadPixelMatrix(GfxDevice& device, float left, float right, float bottom, float top)
{
    Matrix4x4f pixels;
    Matrix4x4SetOrtho(pixels, left, right, bottom, top, -1.0f, 100.0f);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The view-projection product is formed when the view is set, so the projection goes first.
    device.SetProjectionMatrix(pixels);
    device.SetViewMatrix(identity);
    if (device.GetSinglePassStereoMode() == 0)
        return;
    // Stereo rendering has its own matrices for each eye, so both eyes get the same ones. The view
    // is identity, which makes the view-projection product equal to the projection, and it can be
    // stored without multiplying.
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, pixels);
        device.SetStereoMatrix(eye, kStereoMatrixTypeView, identity);
        device.SetStereoMatrix(eye, kStereoMatrixTypeViewProjection, pixels);
    }
}

Matrix4x4f GetGPUProjectionMatrix(GfxDevice& device, const Matrix4x4f& projection, bool renderIntoTexture)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The device converts the matrix in place, so it works on a copy and the caller's projection
    // stays as it was.
    Matrix4x4f converted = projection;
    device.CalculateDeviceProjectionMatrix(converted, caps.usesOpenGLDepthConvention,
                                           renderIntoTexture && !caps.usesOpenGLDepthConvention);
    return converted;
}

void FillBlitQuad(const float sourceRect[4], bool flipped, BlitQuadVertex out[4])
{
    const float u0 = sourceRect[0];
    const float u1 = sourceRect[0] + sourceRect[2];
    // Flipping swaps only the v coordinates; positions and u stay. The source rectangle (0, 0.25,
    // 1, 0.5) gives bottom 0.25 and top 0.75, or bottom 0.75 and top 0.25 when flipped.
    const float bottom = flipped ? sourceRect[1] + sourceRect[3] : sourceRect[1];
    const float top = flipped ? sourceRect[1] : sourceRect[1] + sourceRect[3];
    out[0] = BlitQuadVertex{0.0f, 0.0f, kBlitQuadDepth, u0, bottom};
    out[1] = BlitQuadVertex{0.0f, 1.0f, kBlitQuadDepth, u0, top};
    out[2] = BlitQuadVertex{1.0f, 1.0f, kBlitQuadDepth, u1, top};
    out[3] = BlitQuadVertex{1.0f, 0.0f, kBlitQuadDepth, u1, bottom};
}

bool IsViewportCoveringBackBuffer(GfxDevice& device)
{
    const RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    if (backBuffer == nullptr)
        return false;
    const RectInt viewport = device.GetViewport();
    // A viewport larger than the back buffer also covers it. Against 1920 x 1080, a viewport at
    // (0, 0) of that size covers; the same size at (1, 0) does not, because column 0 is left out.
    return viewport.x <= 0 && viewport.y <= 0 && viewport.x + viewport.width >= backBuffer->width &&
           viewport.y + viewport.height >= backBuffer->height;
}
