#pragma once
// The deferred shading loop's rules, kept apart from the device work so that each one can be checked
// alone: the order the opaque queue is drawn in, the classification of its entries into the G-buffer
// or the forward leftovers, the light-layer stencil table, the G-buffer's targets, clears and stencil
// marks, the light list's order and the decisions around the depth textures.
//
// Stencil bits shared by the G-buffer, light and reflection passes: 0x80 a deferred object, 0x40 an
// object that is not lightmapped, 0x10 the light volumes' pre-pass mark, bits 0-3 the light layers.
//
// Threads: everything here is a plain function over its arguments; the sort and the classification
// run on worker jobs over data the main thread no longer changes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

struct CulledLights;

inline constexpr uint8_t kDeferredStencilObject = 0x80;
inline constexpr uint8_t kDeferredStencilNotLightmapped = 0x40;
inline constexpr uint8_t kDeferredStencilPrepass = 0x10;
inline constexpr uint8_t kDeferredStencilLayerBits = 0x0F;
inline constexpr int32_t kDeferredLightLayerBitCount = 4;

// The engine's compare and stencil-operation codes the passes use.
enum DeferredCompare : int32_t
{
    kDeferredCompareLess = 2,
    kDeferredCompareEqual = 3,
    kDeferredCompareLessEqual = 4,
    kDeferredCompareGreater = 5,
    kDeferredCompareNotEqual = 6,
    kDeferredCompareAlways = 8,
};
enum DeferredStencilOp : int32_t
{
    kDeferredStencilKeep = 0,
    kDeferredStencilZero = 1,
    kDeferredStencilReplace = 2,
    kDeferredStencilInvert = 5,
};
enum DeferredCull : int32_t
{
    kDeferredCullOff = 0,
    kDeferredCullFront = 1,
    kDeferredCullBack = 2,
};

// Which stencil bit (0-3) each of the 32 layers lights through; -1: none.
struct LightLayerStencilTable
{
    uint32_t layerMask = 0;
    int8_t bits[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t layerCount = 0;
};
// The layers of the mask in increasing order take bits 3, 2, 1, 0; the fifth and later get none.
void BuildLightLayerStencilTable(uint32_t layerMask, LightLayerStencilTable& table);
// The stencil bits of the layers a light's culling mask leaves out (0 for a mask of all layers).
uint8_t GetExcludedLayerStencilBits(uint32_t lightCullingMask, const LightLayerStencilTable& table);

// Where the shadow mask of shadow-mask mixed lighting goes.
enum class DeferredShadowMaskMode : uint8_t
{
    None = 0,
    // Written into the fifth G-buffer target.
    InGBuffer = 1,
    // Needed, but the device has 4 or fewer render targets: lightmapped objects go forward.
    TooFewTargets = 2,
};
DeferredShadowMaskMode ChooseDeferredShadowMaskMode(bool directionalShadowMask, bool localShadowMask,
                                                    int32_t maxRenderTargets);

// The opaque order of the deferred queue, over an index array into the entries (the keys are per
// entry, gathered once: static batches and lightmaps).
struct DeferredSortInput
{
    const RenderQueueEntry* entries = nullptr;
    const ForwardEntrySortKey* keys = nullptr;
    bool distanceSort = true;
};
// The keys the deferred orders share (the first differing one decides): -1 entry a first, 1 entry b
// first, 0 equal in all of them. staticBatchEnds: two statically batched entries of one material,
// batch and first sub-mesh are equal whatever their other keys (the legacy deferred order).
int32_t CompareDeferredEntries(const DeferredSortInput& input, uint32_t a, uint32_t b, bool staticBatchEnds);
struct DeferredEntryLess
{
    const DeferredSortInput* input;
    bool operator()(uint32_t a, uint32_t b) const;
};
// Sorts order (indices into input.entries) with the pass sort, depth budget the count.
void SortDeferredOrder(const DeferredSortInput& input, uint32_t* order, size_t count);

// What the classification reads of an entry beyond the entry itself.
struct DeferredEntryInfo
{
    // The entry's sub-shader (its replacement's, or its shader's deferred one) exists.
    bool hasDeferredSubShader = false;
    bool receivesShadows = false;
    bool hasBakedLightmap = false;
    // A baked or a real-time lightmap.
    bool hasLightmap = false;
    bool hasShadowCaster = false;
    ObjectProbeMode probeMode = ObjectProbeMode::AmbientOnly;
    int32_t layer = 0;
    Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Vector3f boundsMax{0.0f, 0.0f, 0.0f};
};
// Lightmapping as the G-buffer marks it: no baked lightmap and probe mode below 2.
inline bool DeferredObjectIsNotLightmapped(const DeferredEntryInfo& info)
{
    return !info.hasBakedLightmap && int32_t(info.probeMode) < 2;
}

struct DeferredClassifyInput
{
    const RenderQueueEntry* entries = nullptr;
    const DeferredEntryInfo* infos = nullptr;
    const uint32_t* order = nullptr;
    size_t count = 0;
    float shadowDistance = 0.0f;
    // The camera's view axis (unit, world space) and position: the nearest depth of a box.
    Vector3f viewAxis{0.0f, 0.0f, 1.0f};
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    bool mainLightMixed = false;
    DeferredShadowMaskMode shadowMaskMode = DeferredShadowMaskMode::None;
    // The layers at least one light leaves out (LightsCullingMaskUnion): only deferred layers among
    // them get stencil bits.
    uint32_t lightCullingMaskUnion = 0xFFFFFFFFu;
};
struct DeferredClassifyResult
{
    explicit DeferredClassifyResult(MemLabelId label) : toForward(label), leftoverIndices(label) {}
    // One byte per entry: bit 0 an entry with a deferred sub-shader sent forward.
    dynamic_array<uint8_t> toForward;
    // Entries for the forward leftovers, in the sorted order.
    dynamic_array<uint32_t> leftoverIndices;
    Vector3f receiverBoundsMin{__builtin_inff(), __builtin_inff(), __builtin_inff()};
    Vector3f receiverBoundsMax{-__builtin_inff(), -__builtin_inff(), -__builtin_inff()};
    bool hasReceivers = false;
    uint32_t deferredLayerMask = 0;
    LightLayerStencilTable lightLayerStencil;
};
// Nearest depth of a box along the view axis, from the camera.
float DeferredBoundsNearestDepth(const Vector3f& min, const Vector3f& max, const Vector3f& axis,
                                 const Vector3f& cameraPosition);
void ClassifyDeferredEntries(const DeferredClassifyInput& input, DeferredClassifyResult& result);
// Leftover receivers' bounds grown by 0.01 on each side before the shadow maps are prepared.
void GrowDeferredReceiverBounds(DeferredClassifyResult& result);

// The G-buffer's targets (0-4): built-in type, colour format, read-write mode, existence.
inline constexpr int32_t kDeferredGBufferMaxTargets = 5;
inline constexpr int32_t kDeferredLightBufferTarget = 3;
struct DeferredGBufferTargetDesc
{
    bool exists = false;
    // The camera's own target is this one (target 3 of an HDR camera: the light buffer).
    bool isCameraTarget = false;
    int32_t builtinType = 0;
    int32_t colorFormat = 0;
    int32_t readWrite = 0;
};
DeferredGBufferTargetDesc DeferredGBufferTarget(int32_t index, bool hdr, DeferredShadowMaskMode shadowMask,
                                                bool supportsFormat75);
// The G-buffer's bytes per pixel (the colour targets the loop creates).
int32_t DeferredGBufferBytesPerPixel(bool hdr, DeferredShadowMaskMode shadowMask);

// The G-buffer's clear and bind flags: colour, depth and stencil, except for a camera whose clear
// flags are 4, whose G-buffer clears colour only.
struct DeferredGBufferClear
{
    uint32_t clearFlags = 7;
    uint32_t targetFlags = 1u | 12u;
};
inline constexpr int32_t kCameraClearNothingButColor = 4;
DeferredGBufferClear DeferredGBufferClearFor(int32_t cameraClearFlags);

// The G-buffer's stencil state and a draw's reference.
GfxStencilState DeferredGBufferStencilState();
uint8_t DeferredGBufferStencilRef(const DeferredEntryInfo& info, const LightLayerStencilTable& table,
                                  uint8_t deviceGlobalBits);

// The light list's order: indices into the cull's lights of the visible lights other than the main
// one, in record order, then the main light's (when the cull has one, at index 0).
void BuildDeferredLightList(const CulledLights& lights, dynamic_array<uint32_t>& order, int32_t& mainLight);

// Step before the lights: the leftovers' depth is drawn into the G-buffer depth when the device
// samples its depth buffer and the camera wants depth or the main light casts shadows.
bool DeferredDrawsLeftoverDepth(bool deviceSamplesDepth, uint32_t cameraDepthTextureMode,
                                bool mainLightShadows);
// A leftover is drawn into that depth: every one when the camera wants a depth texture, else the
// shadow receivers whose shader has a shadow caster.
bool DeferredLeftoverDrawsDepth(uint32_t cameraDepthTextureMode, const DeferredEntryInfo& info);
inline constexpr uint32_t kDepthTextureModeDepth = 1;
// The leftovers that go into that depth (DeferredLeftoverDrawsDepth), handed to the host's
// DrawLeftoverDepth in one go (with `all` when the camera wants a depth texture); none, no call.
template <class Host>
void RenderLeftoverDepth(Host& host, const dynamic_array<uint32_t>& leftoverIndices,
                         const dynamic_array<RenderQueueEntry>& entries,
                         const dynamic_array<DeferredEntryInfo>& infos, uint32_t cameraDepthTextureMode)
{
    dynamic_array<RenderQueueEntry> depthEntries(kMemTempAlloc);
    const bool all = (cameraDepthTextureMode & kDepthTextureModeDepth) != 0;
    for (uint32_t index : leftoverIndices)
    {
        if (DeferredLeftoverDrawsDepth(cameraDepthTextureMode, infos[index]))
            depthEntries.push_back(entries[index]);
    }
    if (!depthEntries.empty())
        host.DrawLeftoverDepth(depthEntries, all);
}
// The built-in keyword of a camera rendering in HDR: the passes that read or write its light buffer
// take it as the sum of the lights rather than exp2 of minus it.
inline constexpr int32_t kHDROnKeyword = 23;

inline constexpr uint32_t kDepthTextureModeDepthNormals = 2;
// "Deferred Depth" holds a copy of the G-buffer depth on these devices (OpenGL ES 3 and OpenGL core).
bool DeferredNeedsDepthCopy(int32_t deviceRenderer);

// The four corners of a screen quad (x, y, w, h in viewport units), in the drawn order.
void DeferredScreenQuadCorners(const float rect[4], float corners[4][2]);
// Each corner's ray: the camera-space position (z pointing forwards) of that viewport point at
// distance z in front of the camera, for a perspective or an orthographic projection. False (the
// rays zero) when the projection cannot be inverted or has no depth along its view axis.
bool DeferredScreenQuadRays(const Matrix4x4f& projection, const float rect[4], float z, Vector3f rays[4]);
