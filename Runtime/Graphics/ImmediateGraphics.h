#pragma once
// The engine operations behind the scripting calls that draw at once or change the render target:
// procedural draws, render-target setting from script render buffers (validated, with load and store
// actions), the GL clear, pixel-matrix and GPU-projection calls, and the small drawing helpers
// renderers and command buffers share (the blit quad, render targets from surfaces, whether the
// viewport covers the back buffer). Drawing problems are logged; render-target problems come back as
// the message the internal call raises as a System.ArgumentException.
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/CoreString.h"

class GfxDevice;

// The flag of a memoryless surface (its contents never reach memory).
inline constexpr uint32_t kRenderSurfaceMemoryless = 0x20;
// Graphics.DrawMeshInstanced's most instances a call.
inline constexpr int32_t kMaxDrawMeshInstanceCount = 1023;
// The capability bits indirect procedural draws need (compute and indirect arguments).
inline constexpr uint32_t kIndirectDrawShaderCaps = 0x800u | 0x4000u;

// A script's RenderBuffer: the owning render texture's instance ID and the device surface.
struct ScriptingRenderBuffer
{
    int32_t renderTextureInstanceID = 0;
    RenderSurfaceBase* surface = nullptr;
};

// ---- Procedural draws ----

// Graphics.DrawProcedural: vertexCount vertices of the topology without vertex buffers, instanceCount
// times; quads become indexed triangles on devices without quads. Counts one draw call and one batch
// and vertexCount x instanceCount vertices when something was drawn.
void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
// Graphics.DrawProceduralIndirect: the arguments from the buffer at the byte offset.
void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID arguments,
                            uint32_t argumentsOffset);

// ---- Render targets ----

// The first fault of the buffers as the ArgumentException message, "" when they may be set. At most
// kMaxSupportedRenderTargets colour buffers count.
core::string ValidateRenderTargets(const ScriptingRenderBuffer* colors, int32_t colorCount,
                                   const ScriptingRenderBuffer& depth);
// Sets validated buffers as the render target with their load and store actions (per colour buffer,
// and the depth buffer's). A memoryless buffer with a load or store action 0 (load, store) is
// refused: the message, nothing set. Colour buffers past kMaxSupportedRenderTargets are dropped with a
// logged error. "" when set.
core::string SetRenderTargetsWithActions(GfxDevice& device, const ScriptingRenderBuffer* colors,
                                         int32_t colorCount, const ScriptingRenderBuffer& depth,
                                         int32_t mipLevel, int32_t cubemapFace, int32_t depthSlice,
                                         const uint8_t* colorLoadActions, const uint8_t* colorStoreActions,
                                         uint8_t depthLoadAction, uint8_t depthStoreAction);
// Graphics.SetRenderTarget (Internal_SetRTSimple): validates one colour and the depth buffer, then
// sets them with the mip level, cube face and depth slice. The message when refused, else "".
core::string SetRenderTargetSimple(GfxDevice& device, const ScriptingRenderBuffer& color,
                                   const ScriptingRenderBuffer& depth, int32_t mipLevel, int32_t cubemapFace,
                                   int32_t depthSlice);
// Render targets from surfaces (at most kMaxSupportedRenderTargets colours): the surfaces' load and
// store action bytes are taken over and reset to 0.
void SetRenderTargetsFromSurfaces(GfxDevice& device, RenderSurfaceBase* const* colors, int32_t colorCount,
                                  RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubemapFace,
                                  int32_t depthSlice, uint32_t flags);

// ---- GL ----

// GL.Clear: colour (when clearColor) and depth and stencil (when clearDepth) to the colour and depth.
void GLClear(GfxDevice& device, bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth);
// GL.LoadPixelMatrix(left, right, bottom, top): the projection to that pixel matrix and the view to
// identity; in a stereo mode each eye's projection, view and view-projection too.
void GLLoadPixelMatrix(GfxDevice& device, float left, float right, float bottom, float top);
// GL.GetGPUProjectionMatrix: the projection as the device wants it (its depth range; flipped
// vertically when rendering into a texture on a device that does not keep the OpenGL convention).
Matrix4x4f GetGPUProjectionMatrix(GfxDevice& device, const Matrix4x4f& projection, bool renderIntoTexture);

// ---- Shared helpers ----

// One blit quad vertex: position then texture coordinates.
struct BlitQuadVertex
{
    float x, y, z, u, v;
};
// The four vertices (0,0), (0,1), (1,1), (1,0) at depth 0.1, their texture coordinates spanning the
// source rectangle (x, y, width, height); top and bottom swapped when flipped.
void FillBlitQuad(const float sourceRect[4], bool flipped, BlitQuadVertex out[4]);
// Whether the viewport covers the whole back buffer.
bool IsViewportCoveringBackBuffer(GfxDevice& device);
