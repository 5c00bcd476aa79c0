/*
 * Decides which depth and depth-normals textures a camera render needs, draws them, and checks
 * cubemap targets. The camera, cull results and settings are first gathered into a plain input,
 * and the decision depends on that input alone. Each texture then takes one route: the camera's
 * previous one goes back to the pool, a new one is taken, stored on the camera, cleared, drawn
 * between two camera events and published to shaders by name. The ODS texture follows the same
 * route through its own entry point, gated by a keyword. The camera holds its pooled textures
 * between calls, so the stored pointer must be cleared whenever its texture is released.
 */
#include "Runtime/Camera/Component/CameraRenderTextures.h"

#include <cmath>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr int32_t kRenderingPathForward = 1;
// An eye texture of this dimension gets layout 2 in ComputeCameraTextureSize, which
// TakeCameraTexture turns into a two-slice array.
constexpr int32_t kEyeTextureArrayDimension = 5;

// Paths 2 and 3 both count as deferred; any other value is handled as not deferred.
bool IsDeferred(int32_t path)
{
    return path == 2 || path == 3;
}

bool IsCubemapReadbackFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB24:
        case kTexFormatRGBAFloat:
        case kTexFormatRGBAHalf:
            return true;
        default:
            return false;
    }
}
} // namespace

// Works on a copy of the requested mode bits: first adds what the path and shadows require, then
// removes what the path supplies itself, then applies the device and camera checks. The order
// matters, since a bit added early can still be dropped later. Example: a forward camera that
// requests nothing but has a shadowed main light and every screen-space condition met ends with
// the depth bit alone.
CameraTextureNeeds ComputeCameraTextureNeeds(const CameraTextureNeedsInput& input)
{
    CameraTextureNeeds needs;
    const bool softParticles = input.perspective && input.qualitySoftParticles;
    uint32_t mode = input.depthTextureMode;
    const bool deferred = IsDeferred(input.renderingPath);
    // Set ahead of the early return below, so a deferred camera keeps soft particles even when no
    // pass is left to draw.
    if (softParticles && deferred)
        needs.softParticlesKeyword = true;
    // Without a depth texture from the deferred path itself, the depth pass has to be drawn here
    // even if nobody asked for it.
    if (deferred && !input.deferredProvidesDepth)
        mode |= kCameraDepthTextureDepth;
    if (input.renderingPath == kRenderingPathForward && !input.replacementExcludesShadows &&
        input.tierScreenSpaceShadows && input.screenSpaceShadowShaderSet && input.mainLightCastsShadows &&
        input.shadowsEnabled)
        mode |= kCameraDepthTextureDepth; // screen-space shadows read the depth texture
    if (deferred)
    {
        // The deferred path draws its own depth when it can, and its normals always.
        if (input.deferredProvidesDepth)
            mode &= ~kCameraDepthTextureDepth;
        mode &= ~kCameraDepthTextureDepthNormals;
    }
    // Motion vectors are kept only beside a depth pass; a request for them alone ends as no pass
    // at all.
    if ((mode & kCameraDepthTextureDepth) == 0)
        mode &= ~kCameraDepthTextureMotionVectors;
    // Returns with no passes, but with any keyword decision already made for the deferred path.
    if (mode == 0 || !input.depthFormatSupported || !input.validToRender)
        return needs;
    // Reached only when some pass remains, so a forward camera without passes leaves the keyword
    // off.
    if (softParticles)
        needs.softParticlesKeyword = true;
    needs.passes = mode;
    return needs;
}

// Outside stereo the size keeps its defaults, which TakeCameraTexture reads as a request for the
// camera's own pixel size where they are -1. In stereo the eye size is scaled by the viewport
// fraction and rounded to nearest, halves away from zero: a width of 1001 at 0.5 gives 500.5,
// stored as 501.
CameraTextureSize ComputeCameraTextureSize(bool stereo, int32_t eyeWidth, int32_t eyeHeight,
                                           int32_t eyeDimension, float viewportWidth, float viewportHeight)
{
    CameraTextureSize size;
    if (!stereo)
        return size;
    size.width = int32_t(std::lround(float(eyeWidth) * viewportWidth));
    size.height = int32_t(std::lround(float(eyeHeight) * viewportHeight));
    size.layout = eyeDimension == kEyeTextureArrayDimension ? 2 : 1;
    return size;
}

// Accepts a readable cubemap in one of the listed formats, or a render texture whose dimension is
// cube. Each refusal logs one message, so callers need not log again; a null texture falls through
// to the last one.
bool CheckCubemapRenderTarget(const Texture* texture, const char* cameraName)
{
    // The name goes to a %s format, which must not receive null.
    const char* name = cameraName != nullptr ? cameraName : "";
    if (texture != nullptr && texture->Is<Cubemap>())
    {
        const Cubemap& cubemap = static_cast<const Cubemap&>(*texture);
        if (!cubemap.IsReadable())
        {
            ErrorStringMsg("Unable to render to cubemap for camera with name '%s'. Make sure it's marked as "
                           "'Readable'.",
                           name);
            return false;
        }
        if (!IsCubemapReadbackFormat(cubemap.GetTextureFormat()))
        {
            ErrorStringMsg("Unsupported texture format while rendering to cubemap for camera with name '%s'. "
                           "Needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf.",
                           name);
            return false;
        }
        return true;
    }
    if (texture != nullptr && texture->Is<RenderTexture>())
    {
        if (static_cast<const RenderTexture&>(*texture).GetDimension() != kTexDimCube)
        {
            ErrorStringMsg("Render texture must be a cubemap for camera with name '%s'", name);
            return false;
        }
        return true;
    }
    ErrorStringMsg("A valid cubemap texture or render texture must be provided for camera with name '%s'.",
                   name);
    return false;
}

// ---- the camera textures of a render ----------------------------------------------------------------

namespace
{
constexpr int32_t kRTFormatFloat = 11;
constexpr int32_t kTextureFilterPoint = 0;

// Tiers 0 and 1 map to the first two settings blocks and any other value to the third. The result
// points into `settings` and lives no longer than it.
const TierGraphicsSettings* ActiveTierSettings(const GraphicsSettings& settings)
{
    switch (GetGraphicsCaps().activeTier)
    {
        case 0:
            return &settings.m_TierSettings_Tier1;
        case 1:
            return &settings.m_TierSettings_Tier2;
        default:
            return &settings.m_TierSettings_Tier3;
    }
}

// Resolves the setting's reference through its instance ID, so the result is null both without
// settings and when the reference leads to no loaded shader.
Shader* BuiltinShader(const GraphicsSettings* settings, BuiltinShaderType kind)
{
    if (settings == nullptr)
        return nullptr;
    return PPtr<Shader>::FromInstanceID(settings->GetBuiltinShaderSetting(kind).m_Shader.GetInstanceID())
        .Get();
}

// The depth-normals shader: none while the setting is off (mode 0); the setting's own shader, else
// (the built-in mode, or no settings) the built-in one found by name.
Shader* DepthNormalsShader(const GraphicsSettings* settings)
{
    // Missing settings count as the built-in mode, so the lookup by name at the end still runs.
    const int32_t mode = settings != nullptr
                             ? settings->GetBuiltinShaderSetting(BuiltinShaderType::kDepthNormals).m_Mode
                             : kBuiltinShaderModeBuiltin;
    if (mode == 0)
        return nullptr;
    if (Shader* own = BuiltinShader(settings, BuiltinShaderType::kDepthNormals))
        return own;
    // A mode other than built-in whose own shader does not resolve gets no substitute.
    if (mode != kBuiltinShaderModeBuiltin)
        return nullptr;
    return ScriptMapperFindShader(GetScriptMapper(), core::string(kDepthNormalsTextureShaderName));
}

bool DepthRenderTexturesSupported()
{
    // An override of the capabilities wins over what the device reports.
    if (const RenderTextureCaps* caps = RenderTexture::GetCapsOverride())
        return caps->hasDepthRenderTexture;
    return GetRenderTextureCaps(GetGraphicsCaps()).hasDepthRenderTexture;
}

// A pooled texture of the camera's size for one of its textures: named, point filtered, not yet
// active. Null (the pool logged why) when it cannot be made.
RenderTexture* TakeCameraTexture(const Camera& camera, int32_t colorFormat, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    // Asked for with stereo off, so the zero eye sizes are never used and the defaults come back.
    const CameraTextureSize size = ComputeCameraTextureSize(false, 0, 0, 0, 1.0f, 1.0f);
    RenderTextureDescriptor desc;
    // The pool's size sentinel (-1) is the camera's own pixel size.
    desc.width = size.width == -1 ? camera.GetPixelWidth() : size.width;
    desc.height = size.height == -1 ? camera.GetPixelHeight() : size.height;
    // A camera with no pixels gets no texture, and the pool is not asked for one.
    if (desc.width <= 0 || desc.height <= 0)
        return nullptr;
    desc.antiAliasing = 1;
    desc.depthFormat = kDepthFormat24;
    desc.colorFormat = colorFormat;
    desc.dimension = size.layout == 2 ? kTexDim2DArray : kTexDim2D;
    desc.volumeDepth = size.layout == 2 ? 2 : 1;
    // The texture follows the camera's dynamic scaling, so its contents stay matched to a target
    // scaled the same way.
    desc.flags = camera.GetUsesDynamicScale() ? kRTFlagDynamicScale : 0u;
    RenderTexture* texture = pool->GetTemporary(desc);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    TextureSetFilterMode(*texture, kTextureFilterPoint);
    return texture;
}

// Accepts null. The pool may hand a released texture to the next taker, so callers null the
// camera's pointer straight after this.
void GiveBack(RenderTexture* texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTemporary(texture);
}

// Makes the texture the target over its whole size (every slice of an array) and clears it.
void ActivateAndClear(RenderTexture& texture, const ColorRGBAf& color)
{
    RenderTextureSetActive(&texture, 0, -1, texture.GetDimension() == kTexDim2DArray ? -1 : 0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, texture.GetDataWidth(), texture.GetDataHeight()});
    // On some graphics APIs a scissor rectangle left enabled also limits clears, which would leave
    // old pooled contents outside it.
    device.DisableScissor();
    device.Clear(kGfxClearAll, color, 1.0f, 0);
}

// Both names end up bound to the same texture. Passing one name twice, as the ODS texture does,
// just sets it again.
void Publish(RenderTexture& texture, const char* first, const char* second)
{
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    globals.SetTextureObject(FastPropertyNameFromString(first), &texture);
    globals.SetTextureObject(FastPropertyNameFromString(second), &texture);
}

// The camera's events around its depth texture (0, 1) and its replacement textures (2, 3).
constexpr int32_t kCameraEventBeforeDepthTexture = 0;
constexpr int32_t kCameraEventAfterDepthTexture = 1;
constexpr int32_t kCameraEventBeforeDepthNormalsTexture = 2;
constexpr int32_t kCameraEventAfterDepthNormalsTexture = 3;

// The replacement pass into `texture`: cleared to `clear`, the camera's matrices set up, the buffers
// of the event before, the visible pairs drawn with `shader` by "RenderType", the texture published
// under both names, then the buffers of the event after.
void RenderReplacementTexture(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                              const CameraRenderMatrices& matrices, RenderTexture& texture, Shader* shader,
                              const char* first, const char* second, const ColorRGBAf& clear)
{
    ActivateAndClear(texture, clear);
    CameraSetupRender(camera, context, matrices, kCameraRenderFlagNone);
    CameraFireEvent(camera, kCameraEventBeforeDepthNormalsTexture);
    CameraRenderReplacementPass(camera, results, context, shader, "RenderType");
    // Published before the event after, so command buffers attached there can already sample the
    // texture by name.
    Publish(texture, first, second);
    CameraFireEvent(camera, kCameraEventAfterDepthNormalsTexture);
}

bool RenderDepthTexture(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                        const CameraRenderMatrices& matrices)
{
    // The old texture is released before the new one is requested, which lets the pool reuse it.
    // With the pointer cleared in between, a failed request leaves the camera holding null instead
    // of a released texture.
    GiveBack(camera.GetDepthTexture());
    camera.SetDepthTexture(nullptr);
    RenderTexture* texture = TakeCameraTexture(camera, kRTFormatDepth, "Camera DepthTexture");
    if (texture == nullptr)
        return false;
    camera.SetDepthTexture(texture);
    ActivateAndClear(*texture, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    CameraSetupRender(camera, context, matrices, kCameraRenderFlagNone);
    CameraFireEvent(camera, kCameraEventBeforeDepthTexture);
    CameraRenderDepthPass(camera, results, context);
    Publish(*texture, kCameraDepthTextureName, kLastCameraDepthTextureName);
    CameraFireEvent(camera, kCameraEventAfterDepthTexture);
    return true;
}

bool RenderDepthNormalsTexture(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                               const CameraRenderMatrices& matrices)
{
    // Looked up before anything is released: with no shader the function returns and the camera's
    // current texture stays as it is.
    Shader* shader = DepthNormalsShader(GetGraphicsSettingsPtr());
    if (shader == nullptr)
        return false;
    GiveBack(camera.GetDepthNormalsTexture());
    camera.SetDepthNormalsTexture(nullptr);
    RenderTexture* texture = TakeCameraTexture(camera, kRTFormatARGB32, "Camera DepthNormalsTexture");
    if (texture == nullptr)
        return false;
    camera.SetDepthNormalsTexture(texture);
    RenderReplacementTexture(camera, results, context, matrices, *texture, shader,
                             kCameraDepthNormalsTextureName, kLastCameraDepthNormalsTextureName,
                             ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
    return true;
}
} // namespace

// Reads everything the decision depends on and changes nothing.
CameraTextureNeedsInput GatherCameraTextureNeedsInput(const Camera& camera, const CameraCullResults& results)
{
    CameraTextureNeedsInput input;
    input.depthTextureMode = camera.GetDepthTextureMode();
    input.renderingPath = results.m_RenderingPath;
    input.perspective = !camera.GetOrthographic();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without a current quality level, soft particles and shadows both count as off.
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    input.qualitySoftParticles = level != nullptr && level->softParticles;
    input.shadowsEnabled = level != nullptr && level->shadows != 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    input.deferredProvidesDepth = caps.hasNativeDepthTexture;
    // Every replacement render draws its own look; none of them resolves screen-space shadows.
    input.replacementExcludesShadows = results.m_ReplacementShader != nullptr;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // The screen-space resolve serves cascaded directional shadows: the tier's cascade switch.
    input.tierScreenSpaceShadows =
        settings != nullptr && ActiveTierSettings(*settings)->useCascadedShadowMaps;
    // Tests that the shader really resolves, not merely that a setting exists.
    input.screenSpaceShadowShaderSet =
        BuiltinShader(settings, BuiltinShaderType::kScreenSpaceShadows) != nullptr;
    const CulledLights& lights = results.m_CulledLights;
    // The main light, when there is one, is entry 0 of the culled lights. It counts only if it is
    // directional and its shadow type is not 0.
    if (lights.hasMainLight && !lights.lights.empty())
    {
        const CulledLight& main = lights.lights[0];
        input.mainLightCastsShadows = main.type == static_cast<int32_t>(LightType::kDirectional) &&
                                      main.lightData != nullptr && main.lightData->m_Shadows.m_Type != 0;
    }
    input.depthFormatSupported = DepthRenderTexturesSupported();
    input.validToRender = camera.IsValidToRender();
    return input;
}

// Returns the bits of the textures really drawn, which can be fewer than those needed: with depth
// and depth-normals both needed but no depth-normals shader, the result is the depth bit alone. A
// failed texture does not stop the next one.
uint32_t CameraRenderDepthTextures(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                                   const CameraRenderMatrices& matrices)
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // The keyword set is global and may still carry the previous camera's choice, so it is
    // switched off before this camera decides.
    ShaderKeywordSetDisable(keywords, kSoftParticlesKeyword);
    const CameraTextureNeeds needs =
        ComputeCameraTextureNeeds(GatherCameraTextureNeedsInput(camera, results));
    if (needs.softParticlesKeyword)
        ShaderKeywordSetEnable(keywords, kSoftParticlesKeyword);
    // The keyword is already settled here, so it holds even when nothing is drawn. This return
    // leaves the active target untouched.
    if (needs.passes == 0 || !IsGfxDeviceCreated())
        return 0;
    uint32_t rendered = 0;
    if ((needs.passes & kCameraDepthTextureDepth) != 0 &&
        RenderDepthTexture(camera, results, context, matrices))
        rendered |= kCameraDepthTextureDepth;
    if ((needs.passes & kCameraDepthTextureDepthNormals) != 0 &&
        RenderDepthNormalsTexture(camera, results, context, matrices))
        rendered |= kCameraDepthTextureDepthNormals;
    // The passes left their own texture bound; the camera's target comes back (on every device, so
    // the active texture never names a pooled one after its pass).
    RenderTextureSetActive(camera.GetCurrentTargetTexture());
    return rendered;
}

// Returns true only when the texture was drawn and published. The gate reads the keywords of the
// passed context, not the global set that the soft-particles keyword uses.
bool CameraRenderODSWorldTexture(Camera& camera, CameraCullResults& results, GlobalShaderPassState& context,
                                 const CameraRenderMatrices& matrices)
{
    if (!ShaderKeywordSetIsEnabled(context.keywords, kCameraODSKeyword) || !IsGfxDeviceCreated())
        return false;
    // The lookup by name is skipped once the camera reports it done; its result, the fallback
    // included, is kept on the camera.
    if (!camera.IsODSShaderLookedUp())
    {
        Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(kODSWorldTextureShaderName));
        if (shader == nullptr)
        {
            ErrorStringMsg("Unable to find ODSWorldTexture shader");
            shader = ScriptMapperFindShader(GetScriptMapper(), core::string("Diffuse"));
        }
        camera.SetODSShader(shader);
    }
    // Released before the shader check, so a camera left without a shader does not hold on to an
    // old texture.
    GiveBack(camera.GetODSWorldTexture());
    camera.SetODSWorldTexture(nullptr);
    Shader* shader = camera.GetODSShader();
    if (shader == nullptr)
        return false;
    RenderTexture* texture = TakeCameraTexture(camera, kRTFormatFloat, "Camera ODSWorldTexture");
    if (texture == nullptr)
        return false;
    camera.SetODSWorldTexture(texture);
    // Shares the replacement route with the depth-normals texture, so camera events 2 and 3 fire
    // around this pass as well.
    RenderReplacementTexture(camera, results, context, matrices, *texture, shader, kCameraODSWorldTextureName,
                             kCameraODSWorldTextureName, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    return true;
}
