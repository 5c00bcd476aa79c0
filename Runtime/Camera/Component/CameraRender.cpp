#include "Runtime/Camera/Component/CameraRender.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraCulling.h"
#include "Runtime/Camera/Component/CameraImageFilters.h"
#include "Runtime/Camera/Component/CameraLegacyDeferredHost.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/Component/CameraStereo.h"
#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Camera/Component/FlareManager.h"
#include "Runtime/Camera/Component/GUILayer.h"
#include "Runtime/Camera/Component/HaloManager.h"
#include "Runtime/Camera/Component/LODGroupSceneHooks.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/Component/SkyboxRendering.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/PerCameraRenderCache.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
MessageIdentifier kPreCullMessage("OnPreCull", kMessageSendToScripts);
MessageIdentifier kPreRenderMessage("OnPreRender", kMessageSendToScripts);
MessageIdentifier kPostRenderMessage("OnPostRender", kMessageSendToScripts);

// The hide-flags bit a camera carries while its "OnPreRender" scripts run.
constexpr uint32_t kHideFlagsInPreRender = 64u;

CameraGlobalCallback g_BeforeRenderCallback = nullptr;

GameObject* CameraGameObject(const Camera& camera)
{
    return camera.GetGameObjectPtr();
}

const char* CameraName(const Camera& camera)
{
    GameObject* gameObject = CameraGameObject(camera);
    return gameObject != nullptr ? gameObject->GetName() : "";
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* gameObject = CameraGameObject(camera))
    {
        MessageData data;
        GameObjectSendMessage(*gameObject, message, data);
    }
}

// Invokes a managed static Camera event with the camera, when the scripting layer runs.
void FireManagedCameraEvent(Camera& camera, ScriptingMethodPtr CoreScriptingClasses::*method)
{
    if (GetScriptingManager() == nullptr)
        return;
    ScriptingMethodPtr target = GetCoreScriptingClasses().*method;
    if (target == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, target);
    ScriptingArgumentsAddManagedObject(invocation.arguments, ManagedObjectForNative(&camera));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

bool CameraIsUsable(const Camera& camera)
{
    GameObject* gameObject = CameraGameObject(camera);
    return gameObject != nullptr && camera.IsActiveAndEnabled();
}

bool OcclusionWanted(const Camera& camera)
{
    return camera.GetUseOcclusionCulling();
}

bool HasIfInactive(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0;
}

// Sets a flag for a scope and clears it on every exit path.
class CameraFlagScope
{
public:
    CameraFlagScope(Camera& camera, void (Camera::*setter)(bool)) : m_Camera(camera), m_Setter(setter)
    {
        (m_Camera.*m_Setter)(true);
    }
    ~CameraFlagScope() { (m_Camera.*m_Setter)(false); }
    CameraFlagScope(const CameraFlagScope&) = delete;
    CameraFlagScope& operator=(const CameraFlagScope&) = delete;

private:
    Camera& m_Camera;
    void (Camera::*m_Setter)(bool);
};

bool DevicePrefersFullClear()
{
    return false;
}

} // namespace

void CameraPrepareCullingParameters(const Camera& camera, int32_t renderingPath, uint32_t cullFlags,
                                    CameraCullingParameters& parameters)
{
    parameters.farPlaneBase = PrepareCameraCullingParameters(camera, parameters.culling);
    parameters.culling.isOcclusionCulling = (cullFlags & kCameraCullOcclusion) != 0;
    parameters.cullShadowCasters = (cullFlags & kCameraCullShadowCasters) != 0;
    parameters.culling.lights.cullShadowCasters = parameters.cullShadowCasters;
    parameters.sceneFlag = (cullFlags & kCameraCullSceneFlag) != 0;
    parameters.stereoCombined = (cullFlags & kCameraCullStereoCombined) != 0;
    parameters.renderingPath = renderingPath;
    parameters.batchSize = 256;
    parameters.qualityAllowsSceneFeature = false;
}

namespace
{
// The pre-cull step: "OnPreCull" and Camera.FireOnPreCull; false when the camera may not be culled.
bool RunPreCull(Camera& camera, uint32_t cullFlags)
{
    RenderManager& manager = GetRenderManager();
    const int32_t current = manager.GetCurrentCameraID();
    SendCameraMessage(camera, kPreCullMessage);
    FireManagedCameraEvent(camera, &CoreScriptingClasses::camera_FireOnPreCull);
    if (manager.GetCurrentCameraID() != current)
        manager.SetCurrentCamera(ObjectFromInstanceID(current));
    return HasIfInactive(cullFlags, kCameraCullIfInactive) || CameraIsUsable(camera);
}

ShadowCullCameraValues ShadowCullValuesFrom(const Camera& camera, const CameraCullingData& data)
{
    ShadowCullCameraValues values;
    values.cameraToWorld = data.cameraToWorld;
    values.cullingWorldToClip = data.shadowWorldToClip;
    values.worldToClip = data.worldToClip;
    values.standardProjection = data.plainProjection;
    values.worldToCamera = data.worldToCamera;
    values.cullingMask = int32_t(data.cameraKey[0]);
    values.position = data.parameters.scene.viewPosition;
    values.up = data.up;
    values.right = data.right;
    values.pixelWidth = data.pixelRect.width;
    values.pixelHeight = data.pixelRect.height;
    values.orthographic = camera.GetOrthographic();
    values.farPlaneBase = data.farPlaneBase;
    std::copy(std::begin(data.shadowCullingPlanes), std::end(data.shadowCullingPlanes),
              std::begin(values.shadowCullingPlanes));
    std::copy(std::begin(data.cameraCullingPlanes), std::end(data.cameraCullingPlanes),
              std::begin(values.cullingPlanes));
    values.projectionNear = data.projectionNear;
    values.projectionFar = data.projectionFar;
    values.cameraNear = data.cameraNear;
    values.cameraFar = data.cameraFar;
    values.fieldOfView = data.parameters.lodParameters.fieldOfView;
    values.aspect = data.aspect;
    std::copy(std::begin(data.rawLayerCullDistances), std::end(data.rawLayerCullDistances),
              std::begin(values.layerCullDistances));
    values.layerCullSpherical = data.layerCullSpherical != 0;
    return values;
}

// The camera's shadow-culling context, built before the cull when the quality level has shadows: the
// light culling then culls the casters of each shadowed light (CullLights), and a light that gets a
// caster record has its shadow index set to it. An earlier cull's caster culling into the same
// results is completed and dropped first (its jobs read the scene input the new cull rebuilds).
void PrepareCameraShadowCasterCulling(const Camera& camera, Shader* replacementShader,
                                      const core::string& replacementTag, CameraCullResults& results)
{
    ForgetShadowCasterCulling(results);
    if (!results.m_CameraParameters.cullShadowCasters)
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    if (level == nullptr || level->shadows == 0 || quality->GetCurrentShadowDistance() <= 0.0f)
        return;
    CameraCullingData& data = results.m_ShadowCullingData;
    if (!PrepareCameraCullingData(camera, data))
        return;
    ReplacementShader replacement;
    replacement.shader = replacementShader;
    replacement.tagKey = replacementTag.empty() ? kShaderTagNone : ShaderTagFromString(replacementTag);
    const float range = std::min(quality->GetCurrentShadowDistance(), camera.GetFar());
    if (!BuildShadowCullContext(&data, ShadowCullValuesFrom(camera, data), replacement, results, range,
                                level->shadowProjection == 1))
        return;
    results.m_ShadowmaskMode = level->shadowmaskMode;
}

// A camera's record for the per-kind culling callbacks: its world-to-camera matrix (made again from
// its transform while implicit), placement, velocity, far clip, type, its LOD measure (the
// orthographic size of an orthographic camera, else the field of view) and, as the flag byte,
// whether it is orthographic; the matrix is its world-to-clip matrix.
void FillCameraCallbackData(const Camera& camera, CullingCallbackData& data)
{
    CullingCamera culling;
    culling.m_CameraType = static_cast<int32_t>(camera.GetCameraType());
    culling.worldToCamera = CameraGetWorldToCameraMatrix(camera);
    if (GameObject* owner = camera.GetGameObjectPtr())
        if (auto* transform = static_cast<Transform*>(GameObjectGetTransform(*owner)))
            TransformGetLocalToWorldMatrix(transform->GetAccess(), culling.localToWorld);
    culling.m_Velocity = camera.GetVelocity();
    culling.lodValue = camera.GetOrthographic() ? camera.GetOrthographicSize() : camera.GetFov();
    culling.m_FarClipPlane = camera.GetFar();
    culling.flag = camera.GetOrthographic();
    FillCameraCullingData(data, culling, camera.GetWorldToClipMatrix());
}

// With occlusion culling asked for and an occlusion module installed, the scene input names the
// camera's view as the module's query context: the module draws the occluders this view draws and
// the culling jobs test the lists against them. A render with a replacement shader draws other
// passes (or none) for the occluders' materials, so it culls by planes alone.
void PrepareCameraOcclusion(const Camera& camera, CameraCullResults& results)
{
    SceneOcclusionView& view = results.m_OcclusionView;
    ReleaseSceneOcclusionView(view);
    CullingParameters& culling = results.m_CameraParameters.culling;
    if (!culling.isOcclusionCulling || results.m_ReplacementShader != nullptr ||
        GetSceneOcclusionInterface() == nullptr)
        return;
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.worldToCamera = camera.GetWorldToCameraMatrix();
    view.input = &results.m_SceneInput;
    view.parameters = &culling.scene;
    results.m_SceneInput.useOcclusion = true;
    results.m_SceneInput.occlusionQueryContext = &view;
}

bool CameraCullCore(Camera& camera, const CullingRequest& request, const core::string& replacementTag,
                    CameraCullResults& results)
{
    if (camera.IsCulling())
    {
        ErrorStringMsg("Recursive culling with the same camera is not possible for camera with name '%s'.",
                       CameraName(camera));
        return false;
    }
    if (!camera.IsValidToRender() || !RunPreCull(camera, request.cullFlags))
        return false;
    CameraFlagScope culling(camera, &Camera::SetIsCulling);
    const int32_t path = CameraLegacyDeferredCulledPath(CameraGetActualRenderingPath(camera));
    CameraPrepareCullingParameters(camera, path, request.cullFlags, results.m_CameraParameters);
    results.m_ReplacementShader = request.replacementShader;
    results.m_ReplacementTag = replacementTag;
    if (request.replacementShader == nullptr)
    {
        results.m_ReplacementShader = camera.GetReplacementShader();
        results.m_ReplacementTag = camera.GetReplacementTag();
    }
    PrepareCameraShadowCasterCulling(camera, results.m_ReplacementShader, results.m_ReplacementTag, results);
    // A scene without renderers (once they are brought up to date) has nothing to cull: the results
    // keep their empty visible lists.
    RendererRegistry& registry = GetRendererRegistry();
    IntermediateRendererList& intermediate = GetIntermediateRenderers();
    // What was submitted for this camera alone (camera-space and world-space canvases among them).
    CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap();
    const IntermediateRendererList* own = map != nullptr ? map->Find(camera.GetInstanceID()) : nullptr;
    RendererRegistryPrepareForCull();
    if (registry.GetNodeCount() != 0 || !intermediate.empty() || (own != nullptr && !own->empty()))
    {
        // The LOD groups choose their levels for this camera; the scene cull reads the choice.
        LODCameraKey key;
        FillCameraKey(camera, key);
        CullingParameters& culling = results.m_CameraParameters.culling;
        ComputeCameraLODs(key, culling.lodParameters, GetLODAnimationStep(), results.m_LODs);
        culling.scene.lodVisibility = results.m_LODs.sets.data();
        PrepareCullingInput(results, registry, &intermediate, own);
        PrepareCameraOcclusion(camera, results);
        CullScene(culling, results);
        // Each kind with culling callbacks hears its visible renderers once, with this camera.
        CullingCallbackData callbackData;
        FillCameraCallbackData(camera, callbackData);
        InvokeCullingCallbacks(results.m_CallbackRenderers, callbackData);
        // Node preparation takes each visible node's fade from the same choice.
        results.m_Visible.lodData.data = &results.m_LODs;
        results.m_Visible.lodData.computeLODFade = &ComputeLODFadeFromResults;
    }
    // The culling groups follow every camera's cull, renderers or not; their events are sent here.
    CullGroupsForCamera(GetCullingGroups(), JobFence(), camera, results.m_CameraParameters.culling.scene,
                        results.m_OcclusionView.queryState);
    // The lists and the groups are culled (both wait for their jobs): the query state is not read again.
    ReleaseSceneOcclusionView(results.m_OcclusionView);
    results.m_RenderingPath = path;
    results.m_IsComplete = true;
    return true;
}
} // namespace

void ResetCameraCullResults(CameraCullResults& results)
{
    ResetCullResults(results);
    results.m_CameraParameters = CameraCullingParameters();
    results.m_ReplacementShader = nullptr;
    results.m_ReplacementTag.clear();
    results.m_RenderingPath = 1;
    results.m_ShadowCullingData = CameraCullingData();
}

bool CameraCull(Camera& camera, Shader* replacementShader, const core::string& replacementTag,
                CameraCullResults& results)
{
    CullingRequest request;
    request.camera = &camera;
    request.replacementShader = replacementShader;
    request.cullFlags = kCameraCullIfInactive | kCameraCullShadowCasters | kCameraCullSceneFlag;
    if (OcclusionWanted(camera))
        request.cullFlags |= kCameraCullOcclusion;
    return CameraCullCore(camera, request, replacementTag, results);
}

bool CameraCull(Camera& camera, CameraCullResults& results, uint32_t extraFlags)
{
    CullingRequest request;
    request.camera = &camera;
    request.cullFlags = extraFlags | kCameraCullShadowCasters | kCameraCullSceneFlag;
    if (OcclusionWanted(camera))
        request.cullFlags |= kCameraCullOcclusion;
    return CameraCullCore(camera, request, core::string(), results);
}

// ---- clears and stages -------------------------------------------------------------------------------

CameraClearValues CameraComputeClearValues(const Camera& camera, bool linearColorSpace,
                                           bool hasSkyboxMaterial, bool prefersFullClear, uint32_t flags)
{
    CameraClearValues values;
    const CameraClearFlags clearFlags = camera.GetClearFlags();
    if (hasSkyboxMaterial && clearFlags == CameraClearFlags::kSkybox)
        values.color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    else
    {
        values.color = camera.GetBackgroundColor();
        if (linearColorSpace)
        {
            values.color.r = ShaderGammaToLinear(values.color.r);
            values.color.g = ShaderGammaToLinear(values.color.g);
            values.color.b = ShaderGammaToLinear(values.color.b);
        }
    }
    switch (clearFlags)
    {
        case CameraClearFlags::kSkybox:
            values.gfxFlags =
                hasSkyboxMaterial && !prefersFullClear ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll;
            break;
        case CameraClearFlags::kSolidColor:
            values.gfxFlags = kGfxClearAll;
            break;
        case CameraClearFlags::kDepth:
            values.gfxFlags = kGfxClearDepth | kGfxClearStencil;
            break;
        default:
            values.gfxFlags = 0;
            break;
    }
    if ((flags & kCameraClearNoDepth) != 0)
        values.gfxFlags &= ~static_cast<uint32_t>(kGfxClearDepth | kGfxClearStencil);
    return values;
}

void ClearCamera(Camera& camera, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    const bool hasSkybox = CameraFindSkyboxMaterial(camera) != nullptr;
    const CameraClearValues values = CameraComputeClearValues(camera, device.UsesLinearColorSpace(),
                                                              hasSkybox, DevicePrefersFullClear(), flags);
    if (values.gfxFlags != 0)
    {
        const RectInt rect = RoundViewportRect(camera.GetRenderRectangle());
        // The scissor bounds the clear to the rectangle and is removed after it.
        device.SetScissorRect(rect);
        device.Clear(values.gfxFlags, values.color, 1.0f, 0);
        device.DisableScissor();
    }
    // An eye drawn through the VR device: what its lenses never show is masked before anything draws.
    if (camera.IsRenderingStereo())
        if (IVRDevice* vr = GetVRDevice())
            vr->DrawOcclusionMesh();
}

void CameraRenderSkybox(Camera& camera)
{
    // Without a skybox material the stage draws nothing (and runs no event lists).
    if (camera.GetClearFlags() != CameraClearFlags::kSkybox)
        return;
    Material* material = CameraFindSkyboxMaterial(camera);
    if (material == nullptr)
        return;
    CameraFireEvent(camera, kSkyboxCameraEventBefore);
    RenderSkybox(material, camera);
    CameraFireEvent(camera, kSkyboxCameraEventAfter);
}

namespace
{
void RunHaloAndFlareStage(Camera& camera, RenderManagerPostRenderCallback postRender)
{
    // Halos after the opaque nodes, then the lens flares when the camera has a flare layer, between
    // the buffers of the camera's two halo-and-flare events.
    CameraFireEvent(camera, kCameraEventBeforeHaloAndLensFlares);
    RenderHalosForCamera(camera);
    RenderFlaresForCamera(camera);
    if (postRender != nullptr)
        postRender(12);
    CameraFireEvent(camera, kCameraEventAfterHaloAndLensFlares);
    GetRenderManager().InvokeRenderObjectCallbacks();
}

void RunGUILayerStage(Camera& camera)
{
    RenderCameraGUILayer(camera);
}

void RunPostRenderStep(Camera& camera, uint32_t flags)
{
    if ((flags & kCameraRenderReplacement) == 0)
    {
        SendCameraMessage(camera, kPostRenderMessage);
        FireManagedCameraEvent(camera, &CoreScriptingClasses::camera_FireOnPostRender);
    }
    // The camera's commands go to the device; waiting for them would stall every camera.
    GetGfxDevice().FlushCommands();
}

// Step 5: "OnPreRender" with the renderer scene in callback mode and hide-flags bit 6 set.
void RunPreRenderCallbacks(Camera& camera)
{
    RendererRegistry& registry = GetRendererRegistry();
    registry.DeferRegistryChanges(true);
    const uint32_t savedHideFlags = camera.GetHideFlags();
    camera.SetHideFlags(savedHideFlags | kHideFlagsInPreRender);
    RenderTexture* target = camera.GetCurrentTargetTexture();
    SendCameraMessage(camera, kPreRenderMessage);
    if (camera.GetCurrentTargetTexture() != target)
        CameraSetupViewport(camera);
    FireManagedCameraEvent(camera, &CoreScriptingClasses::camera_FireOnPreRender);
    camera.SetHideFlags(savedHideFlags & 0x3Fu);
    registry.DeferRegistryChanges(false);
}
} // namespace

void CameraPreRenderSceneUpdate()
{
    // Particle update jobs still running write the bounds and data the renderers are about to read.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncAllSystems();
    RendererRegistry& registry = GetRendererRegistry();
    if (!registry.IsDeferringChanges())
        registry.ApplyDeferredChanges();
    // Moved lights bring their records up to date, then the probe volumes refresh what changed.
    if (LightManager* lights = GetLightManagerPtr())
        lights->UpdateAllChangedLights();
    if (LightProbeProxyVolumeManager* volumes = LightProbeProxyVolumeManager::Get())
        volumes->Update();
}

void SetCameraBeforeRenderCallback(CameraGlobalCallback callback)
{
    g_BeforeRenderCallback = callback;
}

namespace
{
CameraRenderedHook g_CameraRenderedHook = nullptr;
// The camera whose render's set-up the device still holds (CameraStateIsAsItsRenderSetItUp).
const Camera* g_SetUpCamera = nullptr;

// Marks the device as set up for the camera while its perform function runs; a render started
// meanwhile (from a callback) has cleared the mark for good.
struct SetUpMark
{
    SetUpMark(const Camera& camera, bool setUp) { g_SetUpCamera = setUp ? &camera : nullptr; }
    ~SetUpMark() { g_SetUpCamera = nullptr; }
    SetUpMark(const SetUpMark&) = delete;
    SetUpMark& operator=(const SetUpMark&) = delete;
};
} // namespace

bool CameraStateIsAsItsRenderSetItUp(const Camera& camera)
{
    return g_SetUpCamera == &camera;
}

void CameraRender(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                  const CameraRenderMatrices* matrices, uint32_t flags, CameraPerformRenderFunction& perform,
                  RenderManagerPostRenderCallback postRender)
{
    if (!camera.IsValidToRender() || !results.m_IsComplete)
        return;
    if (camera.IsRendering())
    {
        WarningStringMsg(
            "Attempting to render from camera '%s' that is currently being used to render. Create a "
            "copy of the camera (Camera.CopyFrom) if you wish to do this.",
            CameraName(camera));
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Whatever an outer render set up is no longer what the device holds.
    g_SetUpCamera = nullptr;
    RenderManager& manager = GetRenderManager();
    {
        CameraFlagScope rendering(camera, &Camera::SetIsRendering);
        // The temporary pool's stereo usage for this camera's rendering (no stereo device here: 0 unless
        // the camera renders both eyes).
        struct StereoUsageScope
        {
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            int32_t previous = pool != nullptr ? pool->GetCameraStereoUsage() : 0;
            explicit StereoUsageScope(int32_t usage)
            {
                if (pool != nullptr)
                    pool->SetCameraStereoUsage(usage);
            }
            ~StereoUsageScope()
            {
                if (pool != nullptr)
                    pool->SetCameraStereoUsage(previous);
            }
        } stereoUsage(camera.IsRenderingStereo() ? 1 : 0);
        const int32_t previousCurrent = manager.GetCurrentCameraID();
        manager.SetCurrentCamera(&camera);
        if (g_BeforeRenderCallback != nullptr)
            g_BeforeRenderCallback(camera);
        if ((flags & kCameraRenderReplacement) == 0)
            RunPreRenderCallbacks(camera);
        if (!camera.IsValidToRender())
        {
            WarningStringMsg(
                "After executing OnPreRender callback, Camera '%s' is no longer valid to use for "
                "rendering.",
                CameraName(camera));
            manager.SetCurrentCamera(ObjectFromInstanceID(previousCurrent));
            return;
        }
        CameraPreRenderSceneUpdate();
        camera.SetCurrentTargetTexture(camera.GetTargetTexture());
        const CameraRenderMatrices ownMatrices =
            matrices != nullptr ? *matrices : GetCameraRenderMatrices(camera);
        // The depth textures, and the world-position texture of an omni-directional stereo render,
        // come before the main image.
        CameraRenderDepthTextures(camera, results, context, ownMatrices);
        CameraRenderODSWorldTexture(camera, results, context, ownMatrices);
        CameraStackState* stack = manager.GetCurrentStackState();
        camera.SetCurrentTargetTexture(stack != nullptr ? CameraStackStateGetCurrentTarget(*stack)
                                                        : camera.GetTargetTexture());
        CameraSetupRender(camera, context, ownMatrices,
                          (flags & kCameraRenderSetupViewport) != 0 ? kCameraRenderFlagSetupViewport
                                                                    : kCameraRenderFlagNone);
        if (camera.IsValidToRender())
        {
            // A first camera that keeps what is there starts from the final target's contents.
            const CameraClearFlags clear = camera.GetClearFlags();
            bool copied = false;
            if (stack != nullptr && stack->targetType != CameraStackTargetType::kDirectTarget &&
                stack->targetType != CameraStackTargetType::kBackBuffer && stack->firstCamera == &camera &&
                (clear == CameraClearFlags::kDepth || clear == CameraClearFlags::kNothing))
            {
                CameraCopyTargetToIntermediate(camera);
                copied = true;
            }
            {
                SetUpMark mark(camera, !copied && matrices == nullptr && !camera.IsRenderingStereo() &&
                                           (flags & kCameraRenderSetupViewport) != 0);
                perform.Perform(camera, results.m_RenderingPath, results);
            }
            RunPostRenderStep(camera, flags);
        }
        if (HasIfInactive(flags, kCameraRenderIfInactive) || camera.IsActiveAndEnabled())
        {
            if (results.m_ReplacementShader == nullptr)
                RunHaloAndFlareStage(camera, postRender);
            CameraSetupViewport(camera);
            // The final image filters resolve where the camera drew into where its output goes.
            CameraRenderImageEffectsStage(camera, context, ownMatrices, false);
        }
        if (!camera.IsRenderingStereo())
            camera.SetCurrentTargetTexture(camera.GetTargetTexture());
    }
    if (HasIfInactive(flags, kCameraRenderIfInactive) || camera.IsActiveAndEnabled())
    {
        if ((flags & kCameraRenderReplacement) == 0)
            RunGUILayerStage(camera);
        CameraFireEvent(camera, kCameraEventAfterEverything);
        if (g_CameraRenderedHook != nullptr)
            g_CameraRenderedHook();
    }
    camera.ReleaseTemporaryRenderResources();
}

void SetCameraRenderedHook(CameraRenderedHook hook)
{
    g_CameraRenderedHook = hook;
}

CameraRenderedHook GetCameraRenderedHook()
{
    return g_CameraRenderedHook;
}

void CameraRenderWithDefaultFunction(Camera& camera, CameraCullResults& results,
                                     GlobalShaderPassState& context, uint32_t flags,
                                     RenderManagerPostRenderCallback postRender)
{
    CameraRender(camera, results, context, nullptr, flags, CameraDefaultPerformRenderFunction(), postRender);
}

void CameraRenderThroughPipeline(Camera& camera, uint32_t flags, ScriptableRenderCallback callback,
                                 void* callbackData)
{
    if (!camera.IsValidToRender())
        return;
    if (camera.IsRendering())
    {
        WarningStringMsg(
            "Attempting to render from camera '%s' that is current being used for rendering. Create a "
            "copy of the camera (Camera.CopyFrom) if you wish to do this.",
            CameraName(camera));
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    {
        CameraFlagScope rendering(camera, &Camera::SetIsRendering);
        if (g_BeforeRenderCallback != nullptr)
            g_BeforeRenderCallback(camera);
        if (!camera.IsValidToRender())
        {
            WarningStringMsg("After executing OnPreRender callback, camera '%s' is no longer valid to use for "
                             "rendering.",
                             CameraName(camera));
            return;
        }
        CameraPreRenderSceneUpdate();
        Object* const cameras[] = {&camera};
        RenderWithScriptableRenderPipeline(cameras, 1, callback, callbackData);
        if (!camera.IsRenderingStereo())
            camera.SetCurrentTargetTexture(camera.GetTargetTexture());
    }
    if (HasIfInactive(flags, kCameraRenderIfInactive) || camera.IsActiveAndEnabled())
    {
        if ((flags & kCameraRenderReplacement) == 0)
            RunGUILayerStage(camera);
        CameraFireEvent(camera, kCameraEventAfterEverything);
    }
}

// ---- standalone render -------------------------------------------------------------------------------

namespace
{
struct RenderStateSnapshot
{
    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    RenderTexture* activeTexture = nullptr;
    bool invertProjection = false;
    int32_t currentCamera = 0;
    CameraStackState* stackState = nullptr;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};

RenderStateSnapshot TakeRenderStateSnapshot(GfxDevice& device)
{
    RenderStateSnapshot snapshot;
    snapshot.viewport = device.GetViewport();
    snapshot.scissor = device.GetScissorRect();
    snapshot.scissorEnabled = device.IsScissorEnabled();
    snapshot.invertProjection = device.GetInvertProjectionMatrix();
    snapshot.activeTexture = GetActiveRenderTexture();
    RenderManager& manager = GetRenderManager();
    snapshot.currentCamera = manager.GetCurrentCameraID();
    snapshot.stackState = manager.GetCurrentStackState();
    snapshot.world = device.GetWorldMatrix();
    snapshot.view = device.GetViewMatrix();
    snapshot.projection = device.GetProjectionMatrix();
    return snapshot;
}

void RestoreRenderStateSnapshot(GfxDevice& device, const RenderStateSnapshot& snapshot)
{
    RenderManager& manager = GetRenderManager();
    Object* current = ObjectFromInstanceID(snapshot.currentCamera);
    manager.SetCurrentCamera(current, snapshot.stackState);
    // The caller's camera gets its built-in shader values back.
    if (current != nullptr && current->Is<Camera>())
    {
        Camera& camera = static_cast<Camera&>(*current);
        GlobalShaderPassState context;
        CameraSetCameraShaderProps(camera, context, GetCameraRenderMatrices(camera));
    }
    // The caller's target, then its viewport, scissor and matrices over whatever the render left.
    RenderTextureSetActive(snapshot.activeTexture);
    device.SetInvertProjectionMatrix(snapshot.invertProjection);
    device.SetViewport(snapshot.viewport);
    if (snapshot.scissorEnabled)
        device.SetScissorRect(snapshot.scissor);
    else
        device.DisableScissor();
    device.SetProjectionMatrix(snapshot.projection);
    device.SetViewMatrix(snapshot.view);
    device.SetWorldMatrix(snapshot.world);
    SetCameraClipPlaneShaderProps(device);
}
} // namespace

namespace
{
ShaderKeywordSet g_StandaloneRenderKeywords;
} // namespace

void SetCameraStandaloneRenderKeyword(int keyword, bool enabled)
{
    if (keyword < 0 || keyword >= 256)
        return;
    uint32_t& word = g_StandaloneRenderKeywords.words[keyword / 32];
    const uint32_t bit = 1u << (keyword % 32);
    word = enabled ? (word | bit) : (word & ~bit);
}

bool CameraStandaloneRenderHasKeyword(int keyword)
{
    if (keyword < 0 || keyword >= 256)
        return false;
    return (g_StandaloneRenderKeywords.words[keyword / 32] & (1u << (keyword % 32))) != 0;
}

void CameraStandaloneRender(Camera& camera, uint32_t flags, Shader* replacementShader,
                            const core::string& replacementTag, CameraPerformRenderFunction* perform,
                            ScriptableRenderCallback pipelineCallback, void* pipelineCallbackData)
{
    if (camera.IsStandaloneRendering())
        return;
    CameraFlagScope standalone(camera, &Camera::SetIsStandaloneRendering);
    CameraPreRenderSceneUpdate();
    // A camera rendered on request brings the canvases up to date and lets them emit into it.
    const PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    if (slots.E1 != nullptr)
        slots.E1();
    if (slots.E2 != nullptr)
        slots.E2();
    GlobalCallbacksGet()[kGlobalCallbackCameraRender].InvokeAllWith<Camera&>(camera);
    GfxDevice& device = GetGfxDevice();
    const bool keepState = (flags & kCameraRenderStandalone) == 0;
    RenderStateSnapshot snapshot;
    if (keepState)
        snapshot = TakeRenderStateSnapshot(device);
    // The aspect follows the pixel rectangle by itself while it is implicit.
    bool begunFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        begunFrame = true;
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    camera.UpdateVelocity();
    if (IsScriptableRenderPipelineActive())
    {
        CameraSingleStackScope stack(camera);
        CameraRenderThroughPipeline(camera, flags | kCameraRenderIfInactive, pipelineCallback,
                                    pipelineCallbackData);
    }
    else
    {
        CameraSingleStackScope stack(camera);
        CameraCullResults results;
        CameraCull(camera, replacementShader, replacementTag, results);
        const uint32_t renderFlags =
            flags | (replacementShader != nullptr ? (kCameraRenderIfInactive | kCameraRenderReplacement)
                                                  : kCameraRenderIfInactive);
        GlobalShaderPassState context;
        context.keywords = g_StandaloneRenderKeywords;
        CameraRender(camera, results, context, nullptr, renderFlags,
                     perform != nullptr ? *perform : CameraDefaultPerformRenderFunction(), nullptr);
        GetPerCameraRenderCache().Trim(camera.GetInstanceID(), 0);
    }
    if (keepState)
        RestoreRenderStateSnapshot(device, snapshot);
    if (begunFrame)
        device.EndFrame();
}

// ---- the render manager's camera operations ---------------------------------------------------------

namespace
{
Camera& AsCamera(Object& object)
{
    return static_cast<Camera&>(object);
}

// One eye of a stereo camera in the walk: the stack state turns to the eye the device is drawing
// (both eyes' texture for a single pass), then the camera renders with the eye's matrices.
class WalkEyeRenderFunction final : public CameraPerformEyeRenderFunction
{
public:
    explicit WalkEyeRenderFunction(RenderManagerPostRenderCallback callback) : m_Callback(callback) {}
    void Perform(Camera* camera, CameraCullResults* results, uint32_t renderFlags) override
    {
        if (camera == nullptr || results == nullptr)
            return;
        const IVRDevice* vr = GetVRDevice();
        const int eye = vr != nullptr ? vr->GetActiveEye() : 0;
        if (CameraStackState* stack = GetRenderManager().GetCurrentStackState())
            CameraStackStateSetEye(*stack, eye == 1 ? 1 : 0);
        GlobalShaderPassState context;
        const CameraRenderMatrices matrices = GetCameraRenderMatrices(*camera);
        CameraRender(*camera, *results, context, &matrices, renderFlags, CameraDefaultPerformRenderFunction(),
                     m_Callback);
    }

private:
    RenderManagerPostRenderCallback m_Callback;
};

// The cull results of a walk: made for its first camera that culls and reset after each camera (as
// results made per camera would be destroyed there), so that the walk does not make, clear and drop a
// set per camera. A stereo camera culls into results of its own: the walk's are dropped first, so that
// its eyes' cull results find the kept storage free, as they would after a camera's own results.
using WalkCullResults = std::optional<CameraCullResults>;

void RenderCameraFromWalk(Camera& camera, RenderManagerPostRenderCallback callback,
                          WalkCullResults& walkResults)
{
    if (camera.IsActiveAndEnabled() && camera.GetStereoEnabled())
    {
        walkResults.reset();
        // A camera drawn through the VR device culls and renders once per eye (or once for both
        // eyes in a single pass) into the device's eye textures.
        WalkEyeRenderFunction eyes(callback);
        CameraStereoRender(camera, kCameraRenderSetupViewport, 0, eyes);
        if (CameraStackState* stack = GetRenderManager().GetCurrentStackState())
            CameraStackStateSetEye(*stack, 0);
        GetPerCameraRenderCache().Trim(camera.GetInstanceID(), 0);
        return;
    }
    if (!walkResults.has_value())
        walkResults.emplace();
    CameraCullResults& results = *walkResults;
    if (camera.IsActiveAndEnabled())
        CameraCull(camera, results, 0);
    if (camera.IsActiveAndEnabled())
    {
        camera.UpdateVelocity();
        GlobalShaderPassState context;
        CameraRenderWithDefaultFunction(camera, results, context, kCameraRenderSetupViewport, callback);
    }
    GetPerCameraRenderCache().Trim(camera.GetInstanceID(), 0);
    ResetCameraCullResults(results);
}

// The stacks of the outermost walk, kept between frames, one set per kind of walk (main thread).
struct WalkStacks
{
    dynamic_array<CameraStack> offscreen{kMemRenderer};
    dynamic_array<CameraStack> onScreen{kMemRenderer};
    bool inUse = false;
};
RuntimeStatic<WalkStacks> s_WalkStacks(kMemRenderer, "Camera", "CameraWalkStacks");

// One walk: the list's cameras grouped into stacks of neighbours that share a target; each stack
// renders its cameras in order with its state current.
uint32_t RenderCamerasFromWalk(const int32_t* ids, size_t count, RenderManagerWalk walk, int displayIndex,
                               RenderManagerPostRenderCallback callback)
{
    // The outermost walk builds its stacks into storage kept from frame to frame; a walk started
    // while another runs (from a camera's callbacks) builds its own.
    WalkStacks* shared = s_WalkStacks.Get();
    dynamic_array<CameraStack> ownStacks(kMemTempAlloc);
    const bool useShared = shared != nullptr && !shared->inUse;
    dynamic_array<CameraStack>& stacks =
        !useShared ? ownStacks
                   : (walk == RenderManagerWalk::kOffscreen ? shared->offscreen : shared->onScreen);
    struct Lease
    {
        WalkStacks* held;
        explicit Lease(WalkStacks* walk) : held(walk)
        {
            if (held != nullptr)
                held->inUse = true;
        }
        ~Lease()
        {
            if (held != nullptr)
                held->inUse = false;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
    } lease(useShared ? shared : nullptr);
    BuildCameraStacks(ids, count, stacks);
    RenderManager& manager = GetRenderManager();
    uint32_t rendered = 0;
    WalkCullResults walkResults;
    for (size_t i = 0; i < stacks.size(); ++i)
    {
        CameraStackState state;
        CameraStackStateInit(state);
        manager.SetCurrentStackState(&state);
        CameraStackStateBegin(state, stacks[i], i == 0);
        for (int32_t id : stacks[i].cameras)
        {
            Object* object = ObjectFromInstanceID(id);
            if (object == nullptr || !object->Is<Camera>())
                continue;
            Camera& camera = AsCamera(*object);
            if (!camera.IsActiveAndEnabled())
                continue;
            if (walk == RenderManagerWalk::kOnScreen && camera.GetTargetDisplay() != displayIndex)
                continue;
            manager.SetCurrentCamera(&camera);
            CameraStackStateSetCurrentCamera(state, &camera);
            RenderCameraFromWalk(camera, callback, walkResults);
            ++rendered;
        }
        // The stack's cameras are done with the results (and their kept storage).
        walkResults.reset();
        CameraStackStateEndForVR(state);
        CameraStackStateReleaseBuiltins(state);
        manager.SetCurrentStackState(nullptr);
    }
    return rendered;
}

// The current camera's record for the culling callbacks of a renderer made visible to it alone.
bool CurrentCameraCullingData(CullingCallbackData& data)
{
    Object* current = GetRenderManager().GetCurrentCamera();
    if (current == nullptr || !current->Is<Camera>())
        return false;
    FillCameraCallbackData(AsCamera(*current), data);
    return true;
}

// A walk's cameras handed to the active pipeline: the renderer scene brings itself up to date for
// the pass (its pending changes, moved lights, probe volumes), then the pipeline renders them all.
void RenderCamerasWithPipeline(Object* const* cameras, size_t count)
{
    CameraPreRenderSceneUpdate();
    RenderWithScriptableRenderPipeline(cameras, count, nullptr, nullptr);
}

const RenderManagerCameraHooks kCameraHooks = {
    [](Object& camera) { return AsCamera(camera).GetDepth(); },
    [](Object& camera) { return AsCamera(camera).GetTargetTexture() != nullptr; },
    [](Object& camera) { return AsCamera(camera).IsActiveAndEnabled(); },
    [](Object& camera) { return static_cast<int>(AsCamera(camera).GetTargetDisplay()); },
    &RenderCamerasFromWalk,
    [](Object& camera)
    { return (AsCamera(camera).GetDepthTextureMode() & kCameraDepthTextureModeMotionVectors) != 0; },
    [](Object& camera) { AsCamera(camera).CopyCurrentToPreviousViewProjection(); },
    [](Object& camera) { AsCamera(camera).ResetMotionVectorState(); },
    &IsScriptableRenderPipelineActive,
    &RenderCamerasWithPipeline,
};

// The stack code's current camera and stack state are the render manager's.
const CameraStackRenderManagerHooks kStackHooks = {
    []
    {
        Object* current = GetRenderManager().GetCurrentCamera();
        return current != nullptr && current->Is<Camera>() ? &AsCamera(*current) : nullptr;
    },
    [](Camera* camera) { GetRenderManager().SetCurrentCamera(camera); },
    [] { return GetRenderManager().GetCurrentStackState(); },
    [](CameraStackState* state) { GetRenderManager().SetCurrentStackState(state); },
};
} // namespace

void InstallCameraRenderManagerHooks(bool install)
{
    SetRenderManagerCameraHooks(install ? &kCameraHooks : nullptr);
    SetCurrentCameraCullingDataProvider(install ? &CurrentCameraCullingData : nullptr);
    SetCameraStackRenderManagerHooks(install ? &kStackHooks : nullptr);
}

namespace
{
// Installed while the program runs: the camera class is linked into every program that has cameras.
const bool g_HooksInstalled = (InstallCameraRenderManagerHooks(true), true);
} // namespace
