/*
 * Runs one camera frame of lighting in three passes over a private, sorted copy of the opaque
 * queue. PrepareLegacyDeferredQueue fills arrays that share the entry index and sorts only the
 * index array; classification then splits the entries into drawn ones, with a non-zero stencil
 * reference, and leftovers. RenderLegacyDeferredLoop then drives the host in a fixed order,
 * because the lights and the final pass read the textures and stencil that earlier steps wrote.
 * The base and final passes both depend on the order, references and sub-shader indices settled
 * during preparation.
 */
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderLoops/DeferredGBufferPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

namespace
{
// Within the shadow distance: the entry's depth, or its bounds' nearest reach along the view axis.
bool InShadowRange(const LegacyDeferredBaseInput& input, const RenderQueueEntry& entry,
                   const DeferredEntryInfo& info)
{
    if (entry.cameraDepth <= input.shadowDistance)
        return true;
    const Vector3f extents = (info.boundsMax - info.boundsMin) * 0.5f;
    // Projecting the half size on the view axis with absolute values gives how far the box reaches
    // towards the camera, whichever way the axis points. With a shadow distance of 50, a depth of
    // 52, half extents of (1, 1, 3) and an axis of (0, 0, -1), the reach is 3, and 52 - 3 = 49 is
    // in range.
    const Vector3f& a = input.viewAxis;
    const float reach = std::fabs(a.x) * extents.x + std::fabs(a.y) * extents.y + std::fabs(a.z) * extents.z;
    return entry.cameraDepth - reach <= input.shadowDistance;
}

// Relies on the result's box starting inverted, at +infinity for the minimum and -infinity for the
// maximum, so that the first entry merged replaces both corners.
void MergeBounds(const DeferredEntryInfo& info, DeferredClassifyResult& result)
{
    result.receiverBoundsMin = Vector3f(std::min(result.receiverBoundsMin.x, info.boundsMin.x),
                                        std::min(result.receiverBoundsMin.y, info.boundsMin.y),
                                        std::min(result.receiverBoundsMin.z, info.boundsMin.z));
    result.receiverBoundsMax = Vector3f(std::max(result.receiverBoundsMax.x, info.boundsMax.x),
                                        std::max(result.receiverBoundsMax.y, info.boundsMax.y),
                                        std::max(result.receiverBoundsMax.z, info.boundsMax.z));
}
} // namespace

bool LegacyDeferredDistanceSort(int32_t opaqueSortMode, bool hiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hiddenSurfaceRemoval);
}

bool LegacyDeferredLess(const DeferredSortInput& input, uint32_t a, uint32_t b)
{
    const int32_t compared = CompareDeferredEntries(input, a, b, true);
    if (compared != 0)
        return compared < 0;
    // Node order breaks the tie unless both nodes are statically batched: orders 7 and 3 put 7
    // first, while two batched nodes are equal in both directions and keep the order they came in.
    const bool batched = input.keys[a].staticBatchIndex >= 0 && input.keys[b].staticBatchIndex >= 0;
    return !batched && input.keys[a].nodeOrder > input.keys[b].nodeOrder;
}

void SortLegacyDeferredOrder(const DeferredSortInput& input, uint32_t* order, size_t count)
{
    if (order == nullptr || count < 2 || input.entries == nullptr || input.keys == nullptr)
        return;
    // Must be stable, because LegacyDeferredLess reports batched nodes as equal and an unstable
    // sort could shuffle them.
    std::stable_sort(order, order + count,
                     [&input](uint32_t a, uint32_t b) { return LegacyDeferredLess(input, a, b); });
}

void ClassifyLegacyDeferredEntries(const LegacyDeferredBaseInput& input, LegacyDeferredBaseResult& result)
{
    DeferredClassifyResult& classified = result.classified;
    classified.toForward.clear();
    classified.leftoverIndices.clear();
    classified.hasReceivers = false;
    // Inverted infinite bounds stand for no receiver. RenderLegacyDeferredLoop compares the
    // minimum's x with +infinity to see whether an entry was merged, so this start value and that
    // test must change together.
    classified.receiverBoundsMin = Vector3f(__builtin_inff(), __builtin_inff(), __builtin_inff());
    classified.receiverBoundsMax = Vector3f(-__builtin_inff(), -__builtin_inff(), -__builtin_inff());
    // Built before the early returns, because the light pass takes this table even when the queue
    // is empty.
    BuildLightLayerStencilTable(input.lightCullingMaskUnion, classified.lightLayerStencil);
    result.stencilRefs.clear();
    if (input.count == 0 || input.entries == nullptr || input.infos == nullptr)
        return;
    if (!result.stencilRefs.resize(input.count, uint8_t(0)))
    {
        ErrorString("Legacy deferred lighting: no memory for the base pass of the queue");
        return;
    }
    classified.leftoverIndices.reserve(input.count / 16);
    for (size_t k = 0; k < input.count; ++k)
    {
        const uint32_t index = input.order != nullptr ? input.order[k] : uint32_t(k);
        if (index >= input.count)
            continue;
        const RenderQueueEntry& entry = input.entries[index];
        const DeferredEntryInfo& info = input.infos[index];
        const bool receives = info.receivesShadows && InShadowRange(input, entry, info);
        if (!info.hasDeferredSubShader)
        {
            if (receives)
            {
                MergeBounds(info, classified);
                classified.hasReceivers = true;
            }
            classified.leftoverIndices.push_back(index);
            continue;
        }
        // Drawn here: its bounds still bound the receivers of the shadow maps, but only the forward
        // leftovers read maps kept for them.
        if (receives)
            MergeBounds(info, classified);
        // Stored by entry index, not by position in the order. Leftovers keep the 0 from the
        // resize, which tells the passes to skip them.
        result.stencilRefs[index] =
            DeferredGBufferStencilRef(info, classified.lightLayerStencil, input.deviceGlobalStencilBits);
    }
}

DeferredGBufferClear LegacyDeferredNormalsSpecClear(int32_t cameraClearFlags)
{
    DeferredGBufferClear clear;
    const bool colorOnly = cameraClearFlags == kCameraClearNothingButColor;
    // The texture is bound with the camera target's depth, so a camera that clears only colour
    // must keep the depth and stencil already there. Other cameras clear all three.
    clear.clearFlags = colorOnly ? 1u : 7u;
    clear.targetFlags = colorOnly ? 4u : 12u;
    return clear;
}

// Has to agree with the built-in texture the final pass reads when there is no buffer; otherwise
// an unlit pixel would look different in the two cases.
ColorRGBAf LegacyDeferredLightBufferClearColor(bool hdr)
{
    return hdr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

bool RenderLegacyDeferredLights(const LegacyDeferredLightsInput& input, LegacyDeferredLightHost& host)
{
    if (!host.HasLegacyDeferredMaterial())
        return false;
    const ColorRGBAf clear = LegacyDeferredLightBufferClearColor(input.hdr);
    host.FireCameraEvent(kCameraEventBeforeLighting);
    bool hasBuffer = false;
    if (input.lights != nullptr)
    {
        dynamic_array<uint32_t> order(kMemTempAlloc);
        int32_t main = -1;
        // The main light comes back separately, as an index or -1, and is appended after the
        // others: an order of 2, 5 with main 0 becomes 2, 5, 0.
        BuildDeferredLightList(*input.lights, order, main);
        if (main >= 0)
            order.push_back(uint32_t(main));
        for (size_t i = 0; i < order.size(); ++i)
        {
            if (order[i] >= input.lights->lights.size())
                continue;
            if (!hasBuffer && !(hasBuffer = host.CreateLightBuffer(false, clear)))
                break;
            DeferredLightDraw draw = PlanDeferredLightDraw(input.lights->lights[order[i]], input.table,
                                                           input.hdr, input.qualityShadows, input.fade, host);
            draw.mainLight = main >= 0 && i + 1 == order.size();
            host.RenderLegacyDeferredLight(draw);
        }
    }
    // The final pass reads a light buffer even when no light was drawn.
    if (!hasBuffer)
        hasBuffer = host.CreateLightBuffer(true, clear);
    host.FireCameraEvent(kCameraEventAfterLighting);
    return hasBuffer;
}

void PrepareLegacyDeferredQueue(const RenderLoopContext& context,
                                const dynamic_array<RenderQueueEntry>& queue,
                                const LegacyDeferredLoopInput& input, LegacyDeferredQueue& out)
{
    // Copied because sub-shader indices are rewritten below, while the driver still needs the
    // caller's queue unchanged when the loop answers false and it draws forward.
    out.entries.assign(queue.begin(), queue.end());
    const size_t count = out.entries.size();
    // On failure the arrays are emptied together and the function goes on: the loops see zero
    // entries, and classification still resets its results.
    if (!out.keys.resize(count) || !out.infos.resize(count) || !out.order.resize(count) ||
        !out.forms.resize(count, nullptr))
    {
        ErrorString("Legacy deferred lighting: no memory for the queue");
        out.entries.clear();
        out.forms.clear();
        out.keys.clear();
        out.infos.clear();
        out.order.clear();
    }
    const size_t nodeCount = context.nodes != nullptr ? context.nodes->GetNodeCount() : 0;
    for (size_t i = 0; i < out.entries.size(); ++i)
    {
        // Defaults come first, so an entry that leaves the loop early, through a node index out of
        // range or a missing shader form, has no deferred sub-shader and becomes a leftover.
        out.order[i] = uint32_t(i);
        RenderQueueEntry& entry = out.entries[i];
        DeferredEntryInfo& info = out.infos[i];
        info = DeferredEntryInfo();
        out.forms[i] = nullptr;
        out.keys[i] = ForwardEntrySortKey();
        if (entry.nodeIndex >= nodeCount)
            continue;
        const ForwardShaderView view =
            GatherDeferredEntry(context.nodes->GetNode(entry.nodeIndex), entry, input.lighting,
                                input.shaderLookup, input.shaderLookupUserData, out.keys[i], info);
        if (view.form == nullptr)
            continue;
        out.forms[i] = view.form;
        const int32_t index =
            entry.subShaderIndex >= 0
                ? entry.subShaderIndex
                : view.form->pathSubShader[ShaderRenderingPathOfPassType(ShaderPassType::PrePassBase)];
        // Also catches the 0x7FFF marker for no sub-shader: in a shader with 2 sub-shaders it is
        // past the end, so the entry stays a leftover and keeps its own index.
        if (index < 0 || size_t(index) >= view.form->subShaders.size() ||
            view.form->subShaders[size_t(index)] == nullptr)
            continue;
        info.hasDeferredSubShader = true;
        entry.subShaderIndex = int16_t(index);
    }

    DeferredSortInput sort;
    sort.entries = out.entries.data();
    sort.keys = out.keys.data();
    sort.distanceSort = LegacyDeferredDistanceSort(input.opaqueSortMode, input.deviceHiddenSurfaceRemoval);
    SortLegacyDeferredOrder(sort, out.order.data(), out.order.size());

    LegacyDeferredBaseInput base;
    base.entries = out.entries.data();
    base.infos = out.infos.data();
    base.order = out.order.data();
    base.count = out.entries.size();
    base.shadowDistance = input.shadowDistance;
    const float* m = context.worldToCameraMatrix.m_Data;
    // The negated third row of the column-major world-to-camera matrix is the camera's forward
    // direction in world space; an identity matrix gives (0, 0, -1).
    base.viewAxis = Vector3f(-m[2], -m[6], -m[10]);
    base.cameraPosition = context.cameraPosition;
    base.lightCullingMaskUnion = VisibleLightsMaskUnion(input.lights);
    base.deviceGlobalStencilBits = input.globalStencilBits;
    ClassifyLegacyDeferredEntries(base, out.base);
}

namespace
{
// "Deferred NormalsSpec" made and drawn between the G-buffer events; the entries without a legacy
// deferred sub-shader go to the leftovers. False when the texture could not be set up.
bool RenderLegacyDeferredBasePass(LegacyDeferredQueue& prepared, const LegacyDeferredLoopInput& input,
                                  LegacyDeferredLoopHost& host, dynamic_array<RenderQueueEntry>& leftovers)
{
    // Comes before the event and before any leftover is added, so that after a failure the driver
    // can draw the whole queue forward without drawing an object twice.
    if (!host.SetupNormalsSpec(LegacyDeferredNormalsSpecClear(input.cameraClearFlags)))
        return false;
    host.FireCameraEvent(kCameraEventBeforeGBuffer);
    host.DrawBasePass(prepared);
    host.FireCameraEvent(kCameraEventAfterGBuffer);
    for (uint32_t index : prepared.base.classified.leftoverIndices)
        leftovers.push_back(prepared.entries[index]);
    return true;
}

// The camera target drawn over with the light buffer (or its stand-in) between the final-pass events.
void RenderLegacyDeferredFinalPass(const LegacyDeferredQueue& prepared, bool hasLightBuffer,
                                   LegacyDeferredLoopHost& host)
{
    host.BeginFinalPass(hasLightBuffer);
    host.FireCameraEvent(kCameraEventBeforeFinalPass);
    // Set after the event, so that decode values left in the global properties by its command
    // buffers do not reach the draw.
    ApplyLightmapDecodeValues(GetGlobalShaderProperties());
    host.DrawFinalPass(prepared);
    host.FireCameraEvent(kCameraEventAfterFinalPass);
}
} // namespace

bool RenderLegacyDeferredLoop(const RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& queue,
                              dynamic_array<RenderQueueEntry>& leftovers,
                              const LegacyDeferredLoopInput& input, LegacyDeferredLoopHost& host,
                              DeferredLoopOutput& output)
{
    output = DeferredLoopOutput();
    LegacyDeferredQueue prepared(kMemTempAlloc);
    PrepareLegacyDeferredQueue(context, queue, input, prepared);
    host.SetFrameValues();

    if (!RenderLegacyDeferredBasePass(prepared, input, host, leftovers))
        return false;
    RenderTexture* normals = host.NormalsSpecTexture();
    output.depthTexture = normals;
    DeferredClassifyResult& classified = prepared.base.classified;
    // Bounds that any receiver grew (a drawn one too) are grown a little more for the shadow maps.
    if (classified.receiverBoundsMin.x != __builtin_inff())
    {
        // A box from -2 to 3 on x becomes -2.01 to 3.01, which also gives a flat receiver some
        // thickness.
        const Vector3f grow(0.01f, 0.01f, 0.01f);
        classified.receiverBoundsMin = classified.receiverBoundsMin - grow;
        classified.receiverBoundsMax = classified.receiverBoundsMax + grow;
    }

    // The depth the lights read.
    RenderTexture* depthSource = nullptr;
    const bool es2 = input.deviceRenderer == int32_t(GfxDeviceRenderer::OpenGLES20);
    if (es2)
    {
        depthSource = host.RenderDeferredBasePassDepth(prepared);
        output.depthTexture = depthSource;
        output.depthHasOwnBuffer = true;
    }
    const CulledLights* lights = input.lights;
    const bool hasMain = lights != nullptr && lights->hasMainLight && !lights->lights.empty();
    const CulledLight* main = hasMain ? &lights->lights[0] : nullptr;
    const bool mainShadows = main != nullptr && main->type == int32_t(LightType::kDirectional) &&
                             main->lightData != nullptr && main->lightData->m_Shadows.m_Type != 0;
    // Leftover depth is drawn before the depth copy is made; in the other order the copy would
    // lack the objects left to the forward loop.
    if (DeferredDrawsLeftoverDepth(input.deviceSamplesDepth, input.depthTextureMode, mainShadows))
        RenderLeftoverDepth(host, classified.leftoverIndices, prepared.entries, prepared.infos,
                            input.depthTextureMode);
    if (!es2 && DeferredNeedsDepthCopy(input.deviceRenderer))
    {
        if (RenderTexture* copy = host.CreateDeferredDepthTexture())
        {
            output.depthTexture = copy;
            output.depthHasOwnBuffer = true;
        }
    }

    // Light pass.
    host.SetLightPassTextures(depthSource, input.deviceSamplesDepth);
    LegacyDeferredLightsInput lightInput;
    lightInput.lights = lights;
    lightInput.table = classified.lightLayerStencil;
    lightInput.hdr = input.hdr;
    lightInput.qualityShadows = input.qualityShadows;
    lightInput.fade = input.fade;
    const bool hasLightBuffer = RenderLegacyDeferredLights(lightInput, host);
    // Must wait until the lights are drawn, because they use the stencil references written by the
    // base pass.
    if (input.clearStencilAfterLighting)
        host.ClearStencil();

    RenderLegacyDeferredFinalPass(prepared, hasLightBuffer, host);
    if ((input.depthTextureMode & kDepthTextureModeDepthNormals) != 0)
    {
        output.depthNormalsTexture = host.CombineDepthNormals();
        host.RestoreCameraTarget();
    }
    return true;
}
