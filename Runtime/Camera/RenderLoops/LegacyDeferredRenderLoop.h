#pragma once
// The legacy deferred lighting loop (rendering path 2): a base pass writes every object's normals and
// specular power into "Deferred NormalsSpec", a light pass adds every visible light into a light
// buffer read from that texture and the depth buffer, and a final pass draws every object again
// reading the light buffer. Objects whose shaders have no legacy deferred sub-shader go back to the
// driver as leftovers for the forward loop.
//
// This file holds the loop's rules: the queue's order, the base pass's choice of leftovers, shadow
// receivers and stencil references, the targets' clears and the light pass's order, light buffer
// and per-light draw plans. Each light is planned with the deferred shading loop's light rules
// (DeferredLights.h), which the two paths share. What touches the device goes through
// LegacyDeferredLightHost, which the camera code fills and tests record.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

struct CulledLights;
class RenderTexture;

// The passes the loop draws: type 6 ("PREPASSBASE") in the base pass, 7 ("PREPASSFINAL") in the final
// pass. A shader without a legacy deferred sub-shader keeps this index for it.
inline constexpr int32_t kLegacyDeferredBasePassType = 6;
inline constexpr int32_t kLegacyDeferredFinalPassType = 7;
inline constexpr int32_t kLegacyDeferredNoSubShader = 0x7FFF;
// The camera's built-in temporary textures: "Deferred NormalsSpec" and the light buffer.
inline constexpr int32_t kLegacyDeferredNormalsSpecType = 7;
inline constexpr int32_t kLegacyDeferredLightBufferType = 8;
inline constexpr const char* kLegacyDeferredNormalsSpecName = "Deferred NormalsSpec";
inline constexpr const char* kLegacyDeferredLightBufferName = "Light Buffer";
inline constexpr const char* kLegacyDeferredFakeLightBufferName = "Fake Light Buffer";
inline constexpr const char* kLegacyDeferredBasePassDepthName = "Deferred BasePassDepth";
// The light buffer made when no light was drawn.
inline constexpr int32_t kLegacyDeferredFakeLightBufferSize = 16;
// The legacy deferred material needs a pass for LDR (0) and one for HDR (1).
inline constexpr int32_t kLegacyDeferredMinimumPasses = 2;

// The distance part of the order: the camera's opaque sort mode 1, or mode 0 on a device without
// hidden-surface removal.
bool LegacyDeferredDistanceSort(int32_t opaqueSortMode, bool hiddenSurfaceRemoval);

// Entry a before entry b (indices): the deferred order's keys (CompareDeferredEntries), in which two
// statically batched nodes of one material, batch and first sub-mesh are equal, then the nodes' batch
// order (ForwardEntrySortKey's nodeOrder) descending.
bool LegacyDeferredLess(const DeferredSortInput& input, uint32_t a, uint32_t b);
// Sorts `order` (entry indices) with LegacyDeferredLess; entries equal in every key keep their order.
void SortLegacyDeferredOrder(const DeferredSortInput& input, uint32_t* order, size_t count);

// What the base pass reads: the deferred classification's input (hasDeferredSubShader tells whether the
// entry's shader has a legacy deferred sub-shader; the lights' mask union is the layers at least one
// light leaves out; the mixed-light and shadow-mask fields are not read), with the device's global
// stencil bits.
struct LegacyDeferredBaseInput : DeferredClassifyInput
{
    uint8_t deviceGlobalStencilBits = 0;
};
struct LegacyDeferredBaseResult
{
    explicit LegacyDeferredBaseResult(MemLabelId label) : classified(label), stencilRefs(label) {}
    // The leftovers in the sorted order, the receiver bounds, hasReceivers and the light-layer table.
    DeferredClassifyResult classified;
    // One per entry: the base pass's stencil reference (0 for a leftover).
    dynamic_array<uint8_t> stencilRefs;
};
// The base pass's choices: an entry without a legacy deferred sub-shader is a leftover, and a
// leftover that receives shadows (within the shadow distance) grows the receiver bounds and sets
// hasReceivers; a drawn entry that receives shadows grows the bounds only. A drawn entry's reference
// is 0x80, with 0x40 when it is not lightmapped, the bit of its layer and the device's global bits.
void ClassifyLegacyDeferredEntries(const LegacyDeferredBaseInput& input, LegacyDeferredBaseResult& result);

// "Deferred NormalsSpec"'s clear and bind: colour, depth and stencil to (0, 0, 0, 0), 1 and 0 with
// target flags 12, or colour only with target flags 4 for a camera whose clear flags are 4.
DeferredGBufferClear LegacyDeferredNormalsSpecClear(int32_t cameraClearFlags);
// The light buffer starts at white for an LDR camera and at black for an HDR one; without a light
// buffer the final pass reads the built-in texture of the same colour.
ColorRGBAf LegacyDeferredLightBufferClearColor(bool hdr);

// What the light pass asks of the camera.
class LegacyDeferredLightHost : public DeferredVolumeMeshSource
{
public:
    // The graphics settings' legacy deferred material exists with at least two passes.
    virtual bool HasLegacyDeferredMaterial() = 0;
    virtual void FireCameraEvent(int32_t event) = 0;
    // Creates the light buffer (the camera's size, or 16 x 16 for the fake one), binds its colour with
    // the camera target's depth and clears its colour only to `clear`; false when it cannot be made.
    virtual bool CreateLightBuffer(bool fake, const ColorRGBAf& clear) = 0;
    // One light into the light buffer: its shadows, the stencil pre-pass when planned, then pass 1 of
    // the legacy deferred material for an HDR camera or pass 0 with the plan's states.
    virtual void RenderLegacyDeferredLight(const DeferredLightDraw& draw) = 0;
};

struct LegacyDeferredLightsInput
{
    const CulledLights* lights = nullptr;
    LightLayerStencilTable table;
    bool hdr = false;
    int32_t qualityShadows = 0;
    Vector4f fade{0.0f, 0.0f, 0.0f, 0.0f};
};
// The light pass: nothing without the material (no light buffer: answers false). Otherwise camera
// event 6, every visible light in the cull's order with the main light last (the light buffer made
// before the first), the fake light buffer when no light was drawn, and camera event 7. Answers
// whether a light buffer exists.
bool RenderLegacyDeferredLights(const LegacyDeferredLightsInput& input, LegacyDeferredLightHost& host);

// --- the whole frame ---------------------------------------------------------------------------------

// The sorted queue the three passes walk: entries (their subShaderIndex set to the legacy deferred
// sub-shader where they have one), the per-entry sort keys and classification input, the order, the
// base pass's choices and stencil references.
struct LegacyDeferredQueue
{
    explicit LegacyDeferredQueue(MemLabelId label)
        : entries(label), forms(label), keys(label), infos(label), order(label), base(label)
    {
    }
    dynamic_array<RenderQueueEntry> entries;
    // Per entry: its shader's runtime form (null: none).
    dynamic_array<const ShaderScript::IntShader*> forms;
    dynamic_array<ForwardEntrySortKey> keys;
    dynamic_array<DeferredEntryInfo> infos;
    dynamic_array<uint32_t> order;
    LegacyDeferredBaseResult base;
};

// What the loop asks of the camera besides the light pass. Each pass walks queue.order and draws the
// entries that have a legacy deferred sub-shader (base.stencilRefs non-zero) with the passes of type 6
// (base pass, each with its reference) or type 7 (final pass).
class LegacyDeferredLoopHost : public LegacyDeferredLightHost
{
public:
    // "durez_LightmapFade", "durez_ShadowFadeCenterAndType" and "durez_Ambient" for the frame.
    virtual void SetFrameValues() = 0;
    // Creates "Deferred NormalsSpec" (type 7, the camera's size, point filtering), binds it with the
    // camera target's depth and clears it; false when it cannot be made.
    virtual bool SetupNormalsSpec(const DeferredGBufferClear& clear) = 0;
    virtual RenderTexture* NormalsSpecTexture() = 0;
    virtual void DrawBasePass(const LegacyDeferredQueue& queue) = 0;
    // OpenGL ES 2.0: the queue's depth into "Deferred BasePassDepth", its texture.
    virtual RenderTexture* RenderDeferredBasePassDepth(const LegacyDeferredQueue& queue) = 0;
    virtual void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool all) = 0;
    // "Deferred Depth" from the camera target's depth; null when none is made.
    virtual RenderTexture* CreateDeferredDepthTexture() = 0;
    // "_CameraDepthTexture" and "_LastCameraDepthTexture" (the depth source, only with `depth`) and
    // "_CameraNormalsTexture" and "_LastCameraNormalsTexture" ("Deferred NormalsSpec").
    virtual void SetLightPassTextures(RenderTexture* depthSource, bool depth) = 0;
    virtual void ClearStencil() = 0;
    // Binds and clears the camera target and sets "_LightBuffer" (the light buffer, or the built-in
    // white texture for LDR and black for HDR without one).
    virtual void BeginFinalPass(bool hasLightBuffer) = 0;
    virtual void DrawFinalPass(const LegacyDeferredQueue& queue) = 0;
    virtual RenderTexture* CombineDepthNormals() = 0;
    virtual void RestoreCameraTarget() = 0;
};

struct LegacyDeferredLoopInput
{
    // Null: the shader's own form.
    ForwardShaderLookupFunc shaderLookup = nullptr;
    void* shaderLookupUserData = nullptr;
    ObjectLightingContext lighting;
    const CulledLights* lights = nullptr;
    bool hdr = false;
    int32_t cameraClearFlags = 1;
    uint32_t depthTextureMode = 0;
    bool clearStencilAfterLighting = false;
    bool deviceSamplesDepth = true;
    int32_t deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES3);
    int32_t opaqueSortMode = 0;
    bool deviceHiddenSurfaceRemoval = false;
    float shadowDistance = 0.0f;
    uint8_t globalStencilBits = 0;
    int32_t qualityShadows = 0;
    Vector4f fade{0.0f, 0.0f, 0.0f, 0.0f};
};

// Copies and sorts the queue and makes the base pass's choices (no drawing).
void PrepareLegacyDeferredQueue(const RenderLoopContext& context,
                                const dynamic_array<RenderQueueEntry>& queue,
                                const LegacyDeferredLoopInput& input, LegacyDeferredQueue& out);

// The whole frame: the base pass between camera events 4 and 5, the leftovers appended to
// `leftovers`, "Deferred BasePassDepth" on OpenGL ES 2.0 (the depth output, with its own buffer), the
// leftovers' depth, "Deferred Depth" where the device needs it, the light pass, the stencil cleared
// when the camera asks, the final pass between events 8 and 9, and the depth-normals combine. False
// (nothing drawn, no leftovers) when "Deferred NormalsSpec" cannot be made: the driver then draws the
// opaque queue forward.
bool RenderLegacyDeferredLoop(const RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue,
                              dynamic_array<RenderQueueEntry>& leftovers,
                              const LegacyDeferredLoopInput& input, LegacyDeferredLoopHost& host,
                              DeferredLoopOutput& output);
