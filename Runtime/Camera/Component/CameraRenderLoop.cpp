#include "Runtime/Camera/Component/CameraRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraBuiltinTargets.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/Camera/Component/CameraDeferredHost.h"
#include "Runtime/Camera/Component/CameraGrabHooks.h"
#include "Runtime/Camera/Component/CameraImageFilters.h"
#include "Runtime/Camera/Component/CameraLegacyDeferredHost.h"
#include "Runtime/Camera/Component/CameraMotionVectors.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraShadowMapCache.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeData.h"
#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShadowMaps.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
SharedMaterialData* NodeMaterial(const RenderNode& node, int32_t index)
{
    if (node.materialEntry.IsArray())
        return node.materialEntry.entries[index].material;
    return index == 0 ? node.materialEntry.material : nullptr;
}

// Whether two nodes' property sheets hold the same values (both absent counts as the same). Equal
// hashes are confirmed on the flattened contents, so a collision never joins two sheets.
bool SameProperties(const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetHash() != b->GetHash())
        return false;
    const size_t size = a->FlattenedSize();
    if (size != b->FlattenedSize())
        return false;
    dynamic_array<uint8_t> left(kMemTempAlloc);
    dynamic_array<uint8_t> right(kMemTempAlloc);
    left.resize_uninitialized(size);
    right.resize_uninitialized(size);
    a->Flatten(left.data());
    b->Flatten(right.data());
    return std::memcmp(left.data(), right.data(), size) == 0;
}

// The node's own values for the submesh over the pass just set (its renderer's sheet, or the
// material's own sheet: a sprite's texture, a per-material override).
void ApplyNodeProperties(GfxDevice& device, const RenderNode& node, int32_t subMesh)
{
    if (const ShaderPropertySheet* sheet = node.PropertiesFor(subMesh))
        device.ApplyShaderPropertiesCopied(*sheet);
}

Material* MaterialOf(const SharedMaterialData* data)
{
    if (data == nullptr)
        return nullptr;
    PPtr<Material> material;
    material.SetInstanceID(data->builtByInstanceID);
    return material;
}

int32_t QueueOf(const RenderNode& node, int32_t index, const SharedMaterialData* data)
{
    if (node.materialData != nullptr && node.materialData[index].renderQueue != -1)
        return node.materialData[index].renderQueue;
    if (const Material* material = MaterialOf(data))
        return MaterialGetRenderQueue(*material);
    return 2000;
}

// Nothing visible and no projector: the shared scene (and its node memory) is not worth making.
bool HasNodesToDraw(const CullResults& results)
{
    if (!GetRenderManager().GetProjectors().empty())
        return true;
    for (const RenderNodeVisibleList& list : results.m_Visible.lists)
    {
        if (list.size != 0)
            return true;
    }
    return false;
}

void ApplyPassZero(GfxDevice& device, SharedMaterialData* data)
{
    if (Material* material = MaterialOf(data))
    {
        ShaderKeywordSet keywords;
        MaterialSetPass(device, *material, 0, keywords, 0);
    }
}
} // namespace

void CollectRenderLoopItems(const RenderNode* nodes, size_t count, const Vector3f& cameraPosition,
                            dynamic_array<RenderLoopItem>& items)
{
    items.clear();
    for (size_t n = 0; n < count; ++n)
    {
        const RenderNode& node = nodes[n];
        const Vector3f offset = node.worldAABB.m_Center - cameraPosition;
        const int32_t batchCount = int32_t(node.staticBatchSubMeshCount);
        for (int32_t m = 0; m < node.materialCount; ++m)
        {
            RenderLoopItem item;
            item.node = static_cast<int32_t>(n);
            // A statically batched node draws its own sub-meshes of the combined mesh, extra
            // materials on the last of them.
            item.subMesh =
                batchCount == 0 ? m : int32_t(node.staticBatchFirstSubMesh) + std::min(m, batchCount - 1);
            item.material = NodeMaterial(node, m);
            item.queue = QueueOf(node, m, item.material);
            item.sortingKey = node.sortingKey;
            item.distance = Dot(offset, offset);
            items.push_back(item);
        }
    }
}

void SortRenderLoopItems(dynamic_array<RenderLoopItem>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const RenderLoopItem& a, const RenderLoopItem& b)
                     {
                         if (a.queue != b.queue)
                             return a.queue < b.queue;
                         if (a.queue <= kRenderLoopLastOpaqueQueue)
                             return a.distance < b.distance;
                         if (a.sortingKey != b.sortingKey)
                             return a.sortingKey < b.sortingKey;
                         return a.distance > b.distance;
                     });
}

size_t RenderLoopRunLength(const RenderNode* nodes, const dynamic_array<RenderLoopItem>& items, size_t first)
{
    const RenderLoopItem& head = items[first];
    const RenderNodeBatchedDrawCallback batched = nodes[head.node].drawBatched;
    if (batched == nullptr)
        return 1;
    size_t end = first + 1;
    while (end < items.size() && items[end].material == head.material && items[end].queue == head.queue &&
           nodes[items[end].node].drawBatched == batched &&
           SameProperties(nodes[items[end].node].PropertiesFor(items[end].subMesh),
                          nodes[head.node].PropertiesFor(head.subMesh)))
        ++end;
    return end - first;
}

void CameraGetRenderLoopInput(const Camera& camera, RenderLoopCameraInput& out)
{
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.position = camera.GetPosition();
    // An eye of a stereo render is drawn into its eye texture's rectangle (the light scissors scale
    // by it).
    const Rectf rect = camera.GetPixelRect(camera.IsRenderingStereo() && camera.GetStereoEnabled(), false);
    out.targetPixelRect[0] = rect.x;
    out.targetPixelRect[1] = rect.y;
    out.targetPixelRect[2] = rect.width;
    out.targetPixelRect[3] = rect.height;
    out.cameraType = static_cast<int32_t>(camera.GetCameraType());
    out.orthographic = camera.GetOrthographic();
    out.followsDefaultSortMode = camera.GetTransparencySortFromSettings();
    out.cameraSortMode = camera.GetTransparencySortMode();
    out.cameraSortAxis = camera.GetTransparencySortAxis();
    // Without loaded settings their defaults apply: the mode then resolves by projection.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    out.settingsSortMode = settings != nullptr ? settings->m_TransparencySortMode : kTransparencySortDefault;
    out.settingsSortAxis =
        settings != nullptr ? settings->m_TransparencySortAxis : Vector3f(0.0f, 0.0f, 1.0f);
}

SharedRendererScene* CameraSharedScene(const Camera& camera, CameraCullResults& results,
                                       int32_t renderingPath)
{
    // The per-camera geometry of particles, lines and trails, once, before their nodes are built.
    if (results.m_SharedScene == nullptr)
    {
        RendererGeometryContext geometry;
        CameraGetRendererGeometryContext(camera, geometry);
        InvokeRendererGeometryCallbacks(results, geometry);
    }
    return GetSharedRendererScene(results, renderingPath);
}

void RunLeastRenderLoop(Camera& camera, CameraCullResults& results)
{
    ClearCamera(camera, 0);
    if (!HasNodesToDraw(results))
        return;
    SharedRendererScene* scene = CameraSharedScene(camera, results, results.m_RenderingPath);
    if (scene == nullptr)
        return;
    RenderNodeQueue& queue = scene->m_NodeQueue;
    RenderNodeQueueSyncFences(queue);
    const RenderNode* nodes = queue.GetNodes();
    dynamic_array<RenderLoopItem> items(kMemTempAlloc);
    CollectRenderLoopItems(nodes, queue.GetNodeCount(), camera.GetPosition(), items);
    SortRenderLoopItems(items);
    GfxDevice& device = GetGfxDevice();
    dynamic_array<RenderNodeRunItem> run(kMemTempAlloc);
    for (size_t first = 0; first < items.size();)
    {
        const size_t length = RenderLoopRunLength(nodes, items, first);
        const RenderNode& head = nodes[items[first].node];
        ApplyPassZero(device, items[first].material);
        ApplyNodeProperties(device, head, items[first].subMesh);
        if (head.drawBatched != nullptr)
        {
            run.clear();
            for (size_t i = first; i < first + length; ++i)
                run.push_back(RenderNodeRunItem{items[i].node, items[i].subMesh});
            RenderNodeRunOptions options;
            head.drawBatched(device, nodes, run.data(), run.size(), 0xFFFFFFFFu, options);
        }
        else if (head.draw != nullptr)
            head.draw(device, head, items[first].subMesh, 0);
        first += length;
    }
}

namespace
{
// The results' shared scene with its node fences completed; null when nothing is visible.
SharedRendererScene* VisibleScene(Camera& camera, CameraCullResults& results)
{
    if (!HasNodesToDraw(results))
        return nullptr;
    SharedRendererScene* scene = CameraSharedScene(camera, results, 1);
    if (scene != nullptr)
        RenderNodeQueueSyncFences(scene->m_NodeQueue);
    return scene;
}

DepthPassFrame CameraDepthPassFrame(const Camera& camera)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return MakeDepthPassFrame(camera.GetWorldToCameraMatrix(),
                              build == nullptr || build->enableDynamicBatching);
}
} // namespace

void CameraRenderDepthPass(Camera& camera, CameraCullResults& results, const GlobalShaderPassState& passState)
{
    SharedRendererScene* scene = VisibleScene(camera, results);
    if (scene == nullptr)
        return;
    ReplacementShader replacement;
    replacement.shader = results.m_ReplacementShader;
    replacement.tagKey =
        results.m_ReplacementTag.empty() ? kShaderTagNone : ShaderTagFromString(results.m_ReplacementTag);
    RenderDepthPassForScene(scene, replacement, false, passState, CameraDepthPassFrame(camera));
}

void CameraRenderReplacementPass(Camera& camera, CameraCullResults& results,
                                 const GlobalShaderPassState& passState, Shader* replacement, const char* tag)
{
    if (replacement == nullptr)
        return;
    SharedRendererScene* scene = VisibleScene(camera, results);
    if (scene == nullptr)
        return;
    RenderReplacementPassForScene(scene, replacement, tag, passState, CameraDepthPassFrame(camera));
}

namespace
{
// The light textures of lights without a cookie: the render settings' spot cookie for spot lights,
// the built-in falloff texture for point lights (each left empty while it does not exist).
void GetDefaultLightTextures(ForwardLightDefaultTextures& out)
{
    if (Texture2D* attenuation = GetAttenuationTexture())
        GetTextureBindingInfo(out.attenuation, attenuation, false);
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (Texture2D* cookie = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr)
        GetTextureBindingInfo(out.spotCookie, cookie, false);
}

// What the forward loop asks of the camera around its draws.
class CameraForwardLoopHost final : public ForwardLoopHost
{
public:
    explicit CameraForwardLoopHost(Camera& camera) : m_Camera(camera) {}
    void FireCameraEvent(int32_t event) override { CameraFireEvent(m_Camera, event); }
    void ClearTarget() override { ClearCamera(m_Camera, 0); }
    void ApplyFog() override
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->ApplyFogParams();
    }
    void LoadViewMatrix() override
    {
        GfxDevice& device = GetGfxDevice();
        if (!m_HasView)
        {
            m_View = device.GetViewMatrix();
            m_HasView = true;
        }
        device.SetViewMatrix(m_View);
    }
    void RestoreTarget() override { RenderTextureSetActive(m_Camera.GetCurrentTargetTexture()); }

private:
    Camera& m_Camera;
    Matrix4x4f m_View;
    bool m_HasView = false;
};

// The far distance of a projection: the far clip plane of an implicit one, else where the
// matrix puts depth 1 (its perspective or orthographic far plane).
float ProjectionFarDistance(const Camera& camera)
{
    if (camera.GetProjectionMode() != CameraProjectionMode::kCustom)
        return camera.GetFar();
    const Matrix4x4f& p = camera.GetProjectionMatrix();
    const bool perspective = p.Get(3, 2) != 0.0f;
    const float denominator = perspective ? p.Get(2, 2) + 1.0f : p.Get(2, 2);
    if (std::fabs(denominator) <= 1e-7f)
        return camera.GetFar();
    const float far = perspective ? p.Get(2, 3) / denominator : (p.Get(2, 3) - 1.0f) / denominator;
    return std::fabs(far);
}
} // namespace

void FillScreenSpaceShadowCamera(const Camera& camera, ScreenSpaceShadowCamera& out)
{
    // This host has no XR device: the mask is always the camera's own size.
    out.stereo = false;
    out.normalizedViewport = camera.GetNormalizedViewportRect();
    out.implicitProjection = camera.GetProjectionMode() != CameraProjectionMode::kCustom;
    out.projection = camera.GetProjectionMatrix();
    out.fieldOfView = camera.GetFov();
    out.aspect = camera.GetAspect();
    out.farDistance = ProjectionFarDistance(camera);
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int corner = 0; corner < 4; ++corner)
        out.farCorners[corner] = CameraViewportToWorldPoint(
            camera, Vector3f(corners[corner][0], corners[corner][1], out.farDistance));
    out.odsWorldTexture = camera.GetODSWorldTexture();
}

bool CameraRenderShadowMap(void* userData, ShadowedLightEntry& record)
{
    CameraShadowMapHook& hook = *static_cast<CameraShadowMapHook*>(userData);
    if (!RenderForwardShadowMap(hook.source, record))
        return false;
    if (hook.cache != nullptr)
    {
        // A map resolved on screen outside stereo is gone: the mask is kept in its place. In stereo
        // the map is kept for the other eye and the record keeps its mask.
        const bool maskOnly = record.screenSpace && record.shadowMap == nullptr;
        CameraShadowMapCacheEntry entry;
        entry.shadowMap = maskOnly ? record.screenSpaceMask : record.shadowMap;
        if (entry.shadowMap == nullptr)
            return true;
        entry.screenSpace = maskOnly;
        entry.mapTexture = entry.shadowMap->GetTextureID();
        entry.mapDimension = record.screenSpace ? kTexDim2D : record.mapDimension;
        entry.mapWidth = entry.shadowMap->GetDataWidth();
        entry.mapHeight = entry.shadowMap->GetDataHeight();
        std::copy(std::begin(record.worldToShadow), std::end(record.worldToShadow),
                  std::begin(entry.worldToShadow));
        static_assert(sizeof(entry.cascadeBlock) == sizeof(record.splitDistances), "the split distances");
        std::memcpy(entry.cascadeBlock, record.splitDistances, sizeof(entry.cascadeBlock));
        std::copy(std::begin(record.splitSpheres), std::end(record.splitSpheres),
                  std::begin(entry.cascadeSpheres));
        entry.value = record.cascadeCount;
        if (hook.cache->Insert(uint32_t(record.light->lightData->m_LightInstanceID), entry))
        {
            if (maskOnly)
                record.ownsMask = false;
            else
                record.ownsMap = false;
        }
    }
    return true;
}

bool FillCameraShadowMapHook(Camera& camera, CameraCullResults& results, RenderLoopContext& context,
                             CameraShadowMapHook& hook, ScreenSpaceShadowCamera& screenSpaceCamera)
{
    if (!context.hasShadowCullingData)
        return false;
    hook.source.cameraContext = &context.shadowCullingData;
    hook.source.cullRecords = results.m_ShadowCasterRecords.get();
    hook.source.cullRecordCount = results.m_ShadowCasterRecordCount;
    hook.source.casterScene = &results.m_SceneInput;
    hook.source.cameraFar = camera.GetFar();
    hook.source.settings = ReadShadowMapSettings();
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        hook.source.settings.buildHasShadows = build->hasShadows;
        hook.source.settings.buildHasSoftShadows = build->hasSoftShadows;
        hook.source.settings.enableDynamicBatching = build->enableDynamicBatching;
    }
    hook.source.caps = GetShadowMapDeviceCaps(GetGraphicsCaps());
    hook.cache = context.shadowMapCache;
    FillScreenSpaceShadowCamera(camera, screenSpaceCamera);
    hook.source.screenSpaceCamera = &screenSpaceCamera;
    return true;
}

namespace
{
// Something runs at the opaque forward pass's events: the camera's callbacks of kind 1 (fired before
// the pass) or command buffers at either event.
bool RegisteredAtForwardOpaqueEvents(const Camera& camera)
{
    const CommandBufferEventList& buffers = camera.GetRenderEvents();
    for (int32_t event : {kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardOpaque})
    {
        if (event < buffers.GetEventCount() && !buffers.GetBuffers(event).empty())
            return true;
    }
    return camera.HasRenderCallbacks(CameraRenderEvent(1));
}

// Something runs at the after-opaque image-effects stage: its filters or command buffers at its
// two events.
bool RegisteredAtAfterOpaqueStage(const Camera& camera)
{
    if (!camera.GetImageFilters().opaqueImageFilters.empty())
        return true;
    const CommandBufferEventList& buffers = camera.GetRenderEvents();
    for (int32_t event : {kCameraEventBeforeImageEffectsOpaque, kCameraEventAfterImageEffectsOpaque})
    {
        if (event < buffers.GetEventCount() && !buffers.GetBuffers(event).empty())
            return true;
    }
    return false;
}

// The steps of one camera render. Halos, flares and the final image filters run after the loop in
// the camera's render; the skybox is the camera's own stage.
class CameraRenderLoopSteps final : public RenderLoopSteps
{
public:
    // A frame scene was built (its renderers' geometry callbacks ran): the device's state is not
    // taken to be as the render set it up.
    CameraRenderLoopSteps(Camera& camera, CameraCullResults& results, SharedRendererScene* scene)
        : m_Camera(camera), m_Host(camera), m_Results(results), m_Scene(scene), m_StateMoved(scene != nullptr)
    {
    }
    bool GetWireframe() const override { return GetGfxDevice().GetWireframe(); }
    void SetWireframe(bool on) override
    {
        if (GetGfxDevice().GetWireframe() != on)
            GetGfxDevice().SetWireframe(on);
    }
    void RunForwardLoop(RenderLoopContext& context, dynamic_array<RenderQueueEntry>& queue, bool opaque,
                        bool dynamicBatching, bool clearFirst, uint32_t flags) override
    {
        // A pass with nothing to prepare reads no lights, lighting, light textures or shadow hooks:
        // they are not gathered for it. Its events, view loads, clear and fog still run.
        if (ForwardPassPreparesNothing(context, queue))
        {
            // Its view loads put back the view the device holds; only what is registered at its
            // events can move the camera's state.
            if (opaque && RegisteredAtForwardOpaqueEvents(m_Camera))
                m_StateMoved = true;
            ForwardLoopInput input;
            input.renderingPath = m_Results.m_RenderingPath;
            input.host = &m_Host;
            RenderForwardShaderLoop(context, queue, input, opaque, !dynamicBatching, clearFirst, flags);
            return;
        }
        if (opaque)
            m_StateMoved = true;
        RunPreparedForwardLoop(context, queue, opaque, dynamicBatching, clearFirst, flags);
    }
    void RunPreparedForwardLoop(RenderLoopContext& context, dynamic_array<RenderQueueEntry>& queue,
                                bool opaque, bool dynamicBatching, bool clearFirst, uint32_t flags)
    {
        ForwardLoopInput input;
        input.renderingPath = m_Results.m_RenderingPath;
        input.quality = ReadForwardLoopQuality();
        input.host = &m_Host;
        if (m_Scene != nullptr)
        {
            SyncFence(m_Scene->m_PerObjectLightFence);
            input.lights = &m_Scene->m_CulledLights;
            input.lightLists = &m_Scene->m_PerObjectLights;
        }
        // The lighting context (ambient, probes) is read for the queue's objects alone: a pass with
        // nothing queued (most cameras' transparent pass) does not build it.
        if (!queue.empty())
            BuildObjectLightingContext(
                input.lighting,
                MakeObjectLightingSources(m_Scene != nullptr ? m_Scene->m_LightmapSettings : nullptr,
                                          GetRenderSettingsPtr(), GetCurrentLightProbes()));
        input.lightmaps = m_Scene != nullptr ? m_Scene->m_LightmapSettings : nullptr;
        GetDefaultLightTextures(input.defaultTextures);
        input.findCachedShadowMap = &CameraFindCachedShadowMap;
        const BuildSettings* build = GetBuildSettingsPtr();
        if (build != nullptr)
        {
            input.buildHasShadows = build->hasShadows;
            input.buildHasSoftShadows = build->hasSoftShadows;
            input.buildHasLocalLightShadows = build->hasLocalLightShadows;
        }
        const GraphicsCaps& caps = GetGraphicsCaps();
        input.deviceSupportsShadows = caps.hasShadows;
        CameraShadowMapHook hook;
        ScreenSpaceShadowCamera screenSpaceCamera;
        if (FillCameraShadowMapHook(m_Camera, m_Results, context, hook, screenSpaceCamera))
        {
            input.deviceSoftShadowsOff = hook.source.caps.softShadowsOff;
            input.renderShadowMap = &CameraRenderShadowMap;
            input.renderShadowMapUserData = &hook;
        }
        RenderForwardShaderLoop(context, queue, input, opaque, !dynamicBatching, clearFirst, flags);
    }
    void DrawSkybox(RenderLoopContext&) override
    {
        if (m_Camera.GetClearFlags() == CameraClearFlags::kSkybox)
            m_StateMoved = true;
        CameraRenderSkybox(m_Camera);
    }
    bool RunDeferredShadingLoop(RenderLoopContext& context,
                                dynamic_array<RenderQueueEntry>& leftovers) override
    {
        m_StateMoved = true;
        return RunCameraDeferredShadingLoop(m_Camera, m_Results, m_Scene, context, leftovers);
    }
    bool RunLegacyDeferredLoop(RenderLoopContext& context,
                               dynamic_array<RenderQueueEntry>& leftovers) override
    {
        m_StateMoved = true;
        return RunCameraLegacyDeferredLoop(m_Camera, m_Results, m_Scene, context, leftovers);
    }
    void RenderMotionVectors(RenderLoopContext& context) override
    {
        if (m_Camera.GetDepthTextureMode() != 0)
            m_StateMoved = true;
        GlobalShaderPassState passState;
        passState.keywords = GetGlobalShaderKeywords();
        CameraRenderMotionVectors(m_Camera, context, passState);
    }
    void RenderHalos(RenderLoopContext&) override {}
    void SetTemporaryTextureStereo(RenderLoopContext&, bool) override {}
    // The after-opaque filters between the opaque and the transparent geometry (the final ones are
    // the camera render's, after the loop). The stage runs on a pass state of its own and the
    // camera's matrices: the loop is not handed the render's.
    void RenderImageEffects(RenderLoopContext&, bool opaqueOnly) override
    {
        // With nothing registered at the after-opaque stage (no filters, no command buffers at its two
        // events) and the device still holding what the render set up, the stage would fire empty
        // events, run no filter and set the same state up again: it is left out.
        if (opaqueOnly && !m_StateMoved && CameraStateIsAsItsRenderSetItUp(m_Camera) &&
            !RegisteredAtAfterOpaqueStage(m_Camera))
            return;
        GlobalShaderPassState passState;
        CameraRenderImageEffectsStage(m_Camera, passState, GetCameraRenderMatrices(m_Camera), opaqueOnly);
    }
    void LoadCameraMatrices(RenderLoopContext&, bool) override {}

private:
    Camera& m_Camera;
    CameraForwardLoopHost m_Host;
    CameraCullResults& m_Results;
    SharedRendererScene* m_Scene;
    // A step before the after-opaque stage drew, or could have changed the device's state.
    bool m_StateMoved;
};

class DefaultPerformRenderFunction final : public CameraPerformRenderFunction
{
public:
    void Perform(Camera& camera, int32_t, CameraCullResults& results) override
    {
        RunCameraRenderLoop(camera, results);
    }
};
} // namespace

bool CameraFindCachedShadowMap(void*, const RenderLoopContext& context, ShadowedLightEntry& record)
{
    if (context.shadowMapCache == nullptr || record.light == nullptr || record.light->lightData == nullptr)
        return false;
    const CameraShadowMapCacheEntry* entry =
        context.shadowMapCache->Find(uint32_t(record.light->lightData->m_LightInstanceID));
    if (entry == nullptr || entry->shadowMap == nullptr)
        return false;
    // The cache keeps the map: the record binds it without owning it.
    record.shadowMap = entry->shadowMap;
    record.mapTexture = entry->mapTexture;
    record.mapDimension = entry->mapDimension;
    record.mapWidth = entry->mapWidth;
    record.mapHeight = entry->mapHeight;
    record.screenSpace = entry->screenSpace;
    std::copy(std::begin(entry->worldToShadow), std::end(entry->worldToShadow),
              std::begin(record.worldToShadow));
    std::memcpy(record.splitDistances, entry->cascadeBlock, sizeof(record.splitDistances));
    std::copy(std::begin(entry->cascadeSpheres), std::end(entry->cascadeSpheres),
              std::begin(record.splitSpheres));
    record.cascadeCount = std::clamp(entry->value, 1, kShadowCacheCascadeCount);
    const SharedLightData& light = *record.light->lightData;
    record.shadowType = light.m_Shadows.m_Type;
    if (context.hasShadowCullingData)
    {
        Vector4f center;
        float distance = 0.0f;
        float radius = 0.0f;
        GetShadowFadeParams(context.shadowCullingData, center, distance, radius);
        record.lightShadowData = ComputeLightShadowData(context.shadowCullingData.camera.cameraFar,
                                                        light.m_Shadows.m_Strength, distance, radius);
    }
    record.ownsMap = false;
    return true;
}

namespace
{
// What command buffers see of the camera being rendered: its current target (type 2), its depth
// (3) and depth-normals (4) textures, and the targets its loop holds at the moment (the deferred
// G-buffer, CameraBuiltinTargets.h).
void CurrentCameraBuiltinTextures(RenderTexture* out[kCommandBufferBuiltinTextureCount])
{
    Object* current = GetRenderManager().GetCurrentCamera();
    if (current == nullptr || !current->Is<Camera>())
        return;
    const Camera& camera = *static_cast<Camera*>(current);
    for (int32_t type = kBuiltinRTDepthNormals + 1; type <= kBuiltinRTLastBuiltin; ++type)
        out[type] = CameraGetBuiltinTarget(camera, type);
    out[kBuiltinRTCameraTarget] = camera.GetCurrentTargetTexture();
    out[kBuiltinRTDepth] = camera.GetDepthTexture();
    out[kBuiltinRTDepthNormals] = camera.GetDepthNormalsTexture();
}

// Installed while the program runs: the camera layer is linked into every program that renders
// cameras.
const bool g_CommandBufferHooksInstalled =
    (SetCommandBufferFrustumUpdate(&SetCameraClipPlaneShaderProps),
     SetCommandBufferBuiltinTextureSource(&CurrentCameraBuiltinTextures), true);
} // namespace

void CameraFireEvent(Camera& camera, int32_t event)
{
    // The camera's own callbacks by kind, then the command buffers attached at the event.
    switch (event)
    {
        case kCameraEventBeforeForwardOpaque:
            camera.InvokeRenderCallbacks(CameraRenderEvent(1));
            break;
        case kCameraEventBeforeForwardAlpha:
            camera.InvokeRenderCallbacks(CameraRenderEvent(0));
            break;
        case kCameraEventAfterForwardAlpha:
            camera.InvokeRenderCallbacks(CameraRenderEvent(2));
            break;
        default:
            break;
    }
    const CommandBufferEventList& buffers = camera.GetRenderEvents();
    if (event < 0 || event >= buffers.GetEventCount() || buffers.GetBuffers(event).empty())
        return;
    // The buffers' grab passes grab through the camera's own record: one copy per name per rendering.
    GrabCamera grabCamera;
    FillGrabCamera(camera, grabCamera);
    CommandBufferPassContext context;
    context.keywords = &GetGlobalShaderKeywords();
    context.properties = &GetGlobalShaderProperties();
    context.grabs = &camera.GetCommandBufferGrabs();
    context.grabCamera = &grabCamera;
    ExecuteCommandBufferEvent(buffers, event, 0xFFFFFFFFu, context);
}

void CameraGetRendererGeometryContext(const Camera& camera, RendererGeometryContext& out)
{
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.depthMatrix = out.worldToCamera;
    out.orthographic = camera.GetOrthographic();
    // P[1][1] is 1 / tan(fov / 2) for a perspective camera and 1 / size for an orthographic one.
    const float yScale = camera.GetProjectionMatrix().Get(1, 1);
    out.projectionA = yScale != 0.0f ? 2.0f / yScale : 0.0f;
    out.projectionB = 1.0f;
    out.cameraVelocity = camera.GetVelocity();
}

void RunCameraRenderLoop(Camera& camera, CameraCullResults& results)
{
    SharedRendererScene* scene =
        HasNodesToDraw(results) ? CameraSharedScene(camera, results, results.m_RenderingPath) : nullptr;
    const RenderNode* nodes = nullptr;
    size_t count = 0;
    if (scene != nullptr)
    {
        RenderNodeQueueSyncFences(scene->m_NodeQueue);
        nodes = scene->m_NodeQueue.GetNodes();
        count = scene->m_NodeQueue.GetNodeCount();
    }
    RenderLoop& loop = camera.GetRenderLoop();
    // Mode 2 is the render manager's only mode here.
    CreateRenderLoopContext(loop, scene, 2);
    // A render with a replacement shader draws only the materials its tag selects, each with the
    // replacement's sub-shader.
    ReplacementShader replacement;
    replacement.shader = results.m_ReplacementShader;
    if (replacement.shader != nullptr && !results.m_ReplacementTag.empty())
        replacement.tagKey = ShaderTagFromString(results.m_ReplacementTag);
    RenderNodeQueueSource source(nodes, count, replacement);
    RenderLoopFrame frame;
    frame.renderingPath = results.m_RenderingPath;
    CameraGetRenderLoopInput(camera, frame.camera);
    frame.queues.source = &source;
    frame.queues.replacementShader = replacement.shader;
    // The cull's shadow-culling data and parameters are copied at the start of the render; the cache
    // is the camera's.
    frame.shadowCulling = results.m_ShadowCullContext;
    frame.sceneCulling = &results.m_CameraParameters.culling.scene;
    frame.shadowMapCache = &camera.GetShadowMapCache();
    CameraRenderLoopSteps steps(camera, results, scene);
    RunRenderLoop(loop, frame, steps);
    ReleaseRenderLoopContext(loop);
}

CameraPerformRenderFunction& CameraDefaultPerformRenderFunction()
{
    static DefaultPerformRenderFunction function;
    return function;
}
