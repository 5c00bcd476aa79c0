/*
 * Runs a camera's deferred frame: G-buffer, leftover depth, reflections, lights and final pass,
 * with the host doing the drawing and receiving the camera events. RenderDeferredShadingLoop fixes
 * the order, and RenderDeferredLights turns each listed light into a self-contained draw through
 * PlanDeferredLightDraw. ExecuteDeferredLightDraw is the device side of such a draw, including its
 * optional stencil pre-pass. The G-buffer classification links the stages: its leftovers go back
 * to the caller and its layer stencil table decides which pixels each light skips.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"

uint32_t VisibleLightsMaskUnion(const CulledLights* lights)
{
    // Without lights the union is 0, the same as having no layers lit.
    if (lights == nullptr)
        return 0;
    // The union function takes one contiguous array, so the visible lights are gathered into a
    // temporary one first.
    dynamic_array<CulledLight> visible(kMemTempAlloc);
    for (const CulledLight& light : lights->lights)
    {
        if (light.visible)
            visible.push_back(light);
    }
    return LightsCullingMaskUnion(visible.data(), visible.size());
}

namespace
{
const CulledLight* MainLight(const CulledLights* lights)
{
    // The main light is the first entry, but only when the flag says so. The pointer refers into
    // the list and is valid only while the list is unchanged.
    return lights != nullptr && lights->hasMainLight && !lights->lights.empty() ? &lights->lights[0]
                                                                                : nullptr;
}
} // namespace

DeferredLightDraw PlanDeferredLightDraw(const CulledLight& light, const LightLayerStencilTable& table,
                                        bool hdr, int32_t qualityShadows, const Vector4f& fade,
                                        DeferredVolumeMeshSource& meshes)
{
    DeferredLightDraw draw;
    // The draw borrows the light, so it must not outlive the culled list.
    draw.light = &light;
    const SharedLightData* data = light.lightData.get();
    // The shared data's type wins over the culled light's copy, which serves only when there is no
    // shared data.
    const LightType type = LightType(data != nullptr ? data->m_Type : light.type);
    DeferredLightPlanInput input;
    input.type = type;
    input.crossesNear = light.intersectsNear;
    input.crossesFar = light.intersectsFar;
    input.bakeKind = light.bakeKind;
    input.excludedLayers = GetExcludedLayerStencilBits(light.cullingMask, table);
    // Decided before the mesh lookup, so a light that is a quad anyway asks for no mesh and raises
    // no warning.
    const bool quad = DeferredLightIsQuad(type, light.intersectsNear, light.intersectsFar);
    draw.volume = ChooseDeferredLightVolume(type, quad, light.screenRects[0].height);
    if (draw.volume != DeferredLightVolume::ScreenQuad && !meshes.HasVolumeMesh(draw.volume))
    {
        // The warning has to come before the volume is reset, since the mesh name is derived from
        // it. Setting the flag and the volume together keeps the plan's quad states in step with
        // the shape drawn.
        WarnMissingLightVolumeMesh(DeferredLightVolumeMeshName(draw.volume));
        input.volumeMeshMissing = true;
        draw.volume = DeferredLightVolume::ScreenQuad;
    }
    draw.plan = PlanDeferredLight(input);
    draw.lightAsQuad = draw.plan.asQuad ? 1.0f : 0.0f;
    draw.blend = DeferredLightBlend(hdr);
    // The pre-pass gets the same excluded bits as the light's own stencil test; in a single-pass
    // draw the prepass member keeps its defaults.
    if (draw.plan.twoPass)
        draw.prepass = DeferredStencilPrepassStates(input.excludedLayers, draw.plan.prepassReference);
    const float strength = data != nullptr ? data->m_Shadows.m_Strength : 1.0f;
    DeferredLightFadeVectors(fade, strength, light.bakeKind, draw.lightmapFade, draw.lightShadowData);
    // Each condition can turn shadows off alone, giving type 0. The quality function below
    // therefore only sees a quality other than 0.
    const bool shadowed =
        qualityShadows != 0 && light.needsShadows && light.shadowIndex != -1 && data != nullptr;
    draw.shadowType = shadowed ? DeferredShadowTypeForQuality(data->m_Shadows.m_Type, qualityShadows) : 0;
    // These stand when there is no shared data, and for an area light, whose DeferredWorldToLight
    // returns false without writing its output.
    Matrix4x4fSetIdentity(draw.worldToLight);
    Matrix4x4fSetIdentity(draw.volumeMatrix);
    if (data == nullptr)
        return draw;
    // An area light has its own range field; the choice feeds both the attenuation term and the
    // matrices below.
    const float range = type == LightType::kArea ? data->m_AreaRange : data->m_Range;
    const Vector3f position = data->m_LocalToWorld.GetPosition();
    const Vector3f direction = data->m_LocalToWorld.GetAxisZ();
    // w is the inverse squared range: range 10 gives 0.01. A range of zero or less gives 0 instead
    // of dividing by zero.
    draw.lightPos =
        Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f);
    draw.lightDir = Vector4f(direction.x, direction.y, direction.z, 0.0f);
    // The colour as the shaders take it (gamma-encoded while rendering in gamma space).
    const ColorRGBAf& color = data->m_GpuLight.color;
    draw.lightColor = Vector4f(color.r, color.g, color.b, color.a);
    draw.hasWorldToLight = DeferredWorldToLight(type, data->m_WorldToLocal, data->m_CookieSize,
                                                data->m_SpotCotangent, range, draw.worldToLight);
    draw.volumeMatrix =
        DeferredLightVolumeMatrix(draw.volume, position, data->m_LocalToWorld, range, data->m_SpotCotangent);
    return draw;
}

void RenderDeferredLights(const CulledLights& lights, const LightLayerStencilTable& table, bool hdr,
                          int32_t qualityShadows, const Vector4f& fade, DeferredLoopHost& host)
{
    dynamic_array<uint32_t> order(kMemTempAlloc);
    int32_t main = -1;
    // Fills the list of lights to draw and the main light's index; a negative index means there is
    // no main light to draw.
    BuildDeferredLightList(lights, order, main);
    host.FireCameraEvent(kCameraEventBeforeLighting);
    // The host is passed twice over: as the source that knows which volume meshes exist, and as
    // the receiver of the finished draw.
    for (uint32_t index : order)
        host.RenderDeferredLight(
            PlanDeferredLightDraw(lights.lights[index], table, hdr, qualityShadows, fade, host));
    if (main >= 0)
    {
        // Planned like the others but drawn after them and flagged, so the host can tell it apart.
        DeferredLightDraw draw =
            PlanDeferredLightDraw(lights.lights[size_t(main)], table, hdr, qualityShadows, fade, host);
        draw.mainLight = true;
        host.RenderDeferredLight(draw);
    }
    host.FireCameraEvent(kCameraEventAfterLighting);
}

void ExecuteDeferredLightDraw(GfxDevice& device, const DeferredLightDraw& draw, bool frontFaceInverted,
                              DeferredLightDrawer& drawer)
{
    const DeferredLightPlan& plan = draw.plan;
    if (plan.twoPass)
    {
        // The pass is applied before the pre-pass states so that those states are the ones in
        // force for the marking draw.
        drawer.ApplyStencilPass();
        SetupLightStencilPrepass(device, draw.prepass);
        drawer.DrawLightVolume(draw);
        // Needed before the light pass, or its draw could meet the closed colour mask of target 0.
        RestoreColorWrites(device);
    }
    drawer.ApplyLightPass(draw);
    // Set after ApplyLightPass so that the plan's stencil, raster and depth states are the last
    // ones set before the draw.
    device.SetStencilState(device.CreateStencilState(plan.stencil), plan.stencilRef);
    device.SetRasterState(device.CreateRasterState(plan.raster));
    device.SetDepthState(device.CreateDepthState(plan.depth));
    // The plan culls back faces, and with inverted winding the screen quad would count as one and
    // vanish. Culling is forced off for this draw only, and -1 lifts the override again.
    const bool forceCullOff = plan.asQuad && frontFaceInverted;
    if (forceCullOff)
        device.SetForceCullMode(kDeferredCullOff);
    drawer.DrawLightVolume(draw);
    if (forceCullOff)
        device.SetForceCullMode(-1);
}

DeferredLoopOutput RenderDeferredShadingLoop(const RenderLoopContext& context,
                                             const dynamic_array<RenderQueueEntry>& queue,
                                             dynamic_array<RenderQueueEntry>& leftovers,
                                             const DeferredLoopInput& input, DeferredLoopHost& host)
{
    DeferredLoopOutput output;
    // Without the deferred shading material nothing is drawn and nothing is left over.
    if (!host.HasDeferredMaterial())
        return output;

    const CulledLights* lights = input.lights;
    const CulledLight* main = MainLight(lights);
    // Works on a copy: the three fields set below are derived from the lights and replace whatever
    // the caller put there.
    DeferredGBufferInput gbufferInput = input.gbuffer;
    gbufferInput.mainLightMixed = main != nullptr && main->bakeKind == LightBakeKind::kMixedSubtractive;
    gbufferInput.shadowMaskMode =
        lights != nullptr ? ChooseDeferredShadowMaskMode(lights->directionalShadowMask,
                                                         lights->localShadowMask, input.maxRenderTargets)
                          : DeferredShadowMaskMode::None;
    // With no lights the union is 0 and the shadow mask mode is None, so the G-buffer stage still
    // gets defined values.
    gbufferInput.lightCullingMaskUnion = VisibleLightsMaskUnion(lights);

    DeferredGBufferLoop gbuffer(kMemTempJobAlloc);
    DeferredGBufferPrepare(gbuffer, context, queue, gbufferInput);
    // An HDR light buffer starts with the objects' indirect light itself.
    if (input.hdr)
        ShaderKeywordSetEnable(gbuffer.keywords, kHDROnKeyword);

    DeferredGBufferSetup setup;
    for (int32_t i = 0; i < kDeferredGBufferMaxTargets; ++i)
        setup.targets[i] =
            DeferredGBufferTarget(i, input.hdr, gbufferInput.shadowMaskMode, input.supportsFormat75);
    setup.clear = DeferredGBufferClearFor(input.cameraClearFlags);
    setup.hdr = input.hdr;
    if (!host.SetupGBuffer(setup))
    {
        // The failure path syncs as well, before the local gbuffer is destroyed on return. The
        // caller gets a default output, its leftovers list is untouched, and no camera event has
        // been fired.
        DeferredGBufferSync(gbuffer);
        host.ReleaseTemporaries();
        return output;
    }
    host.FireCameraEvent(kCameraEventBeforeGBuffer);
    DeferredGBufferSync(gbuffer);
    DeferredGBufferExecuteJobs(gbuffer, host.Device());
    host.FireCameraEvent(kCameraEventAfterGBuffer);
    // This is the default result; it stays in place when no copy is needed or when creating one
    // returns null.
    output.depthTexture = host.GBufferTexture(0);

    DeferredGBufferAppendLeftovers(gbuffer, leftovers);
    GrowDeferredReceiverBounds(gbuffer.classification);

    const bool mainShadows = main != nullptr && main->needsShadows;
    // The leftovers' depth comes before the copy step, so a depth texture created below is made
    // after these objects were drawn.
    if (DeferredDrawsLeftoverDepth(input.deviceSamplesDepth, input.depthTextureMode, mainShadows))
        RenderLeftoverDepth(host, gbuffer.classification.leftoverIndices, gbuffer.entries, gbuffer.infos,
                            input.depthTextureMode);
    if (DeferredNeedsDepthCopy(input.deviceRenderer))
    {
        if (RenderTexture* copy = host.CreateDeferredDepthTexture())
        {
            output.depthTexture = copy;
            output.depthHasOwnBuffer = true;
        }
    }
    // Comes after the depth steps and before the reflections and lights, which read the G-buffer.
    host.SetGBufferTextures(input.deviceSamplesDepth);
    if (host.HasDeferredReflections())
        host.RenderReflections();
    if (lights != nullptr)
        RenderDeferredLights(*lights, gbuffer.classification.lightLayerStencil, input.hdr,
                             input.qualityShadows, input.fade, host);
    else
    {
        // Without a light list the events still fire as a pair, so work hooked to them runs in
        // either case.
        host.FireCameraEvent(kCameraEventBeforeLighting);
        host.FireCameraEvent(kCameraEventAfterLighting);
    }

    // An HDR camera's light buffer is its own target: only the events run.
    host.FireCameraEvent(kCameraEventBeforeFinalPass);
    if (!input.hdr)
        host.FinalPass();
    host.FireCameraEvent(kCameraEventAfterFinalPass);
    if ((input.depthTextureMode & kDepthTextureModeDepthNormals) != 0)
        output.depthNormalsTexture = host.CombineDepthNormals();
    // The camera target comes back only after the final pass and the depth-normals step; the
    // temporaries go last, once no stage here needs them.
    host.RestoreCameraTarget(input.clearStencilAfterLighting);
    host.ReleaseTemporaries();
    return output;
}
