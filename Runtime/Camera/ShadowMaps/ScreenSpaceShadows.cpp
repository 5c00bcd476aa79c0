/*
 * Turns a light's shadow map into a screen-sized mask that receivers sample instead of the map.
 * RenderScreenSpaceShadows drives it all: it fetches the built-in material, takes a temporary mask
 * texture, picks the shader pass, works out a view ray for each screen corner and draws one
 * full-screen quad, or one per eye side by side. The keyword set of the pass context carries state
 * through the steps: it selects the depth map while the mask is drawn and the screen mask
 * afterwards. The material and the warned-once flag are shared between calls in g_State.
 */
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"

#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Light events around the mask.
constexpr int kLightEventBeforeScreenspaceMask = 2;
constexpr int kLightEventAfterScreenspaceMask = 3;
// The pass state's keyword bit of omni-directional stereo rendering.
constexpr int32_t kKeywordStereoCubemapRender = 31;
// Immediate-mode channels: position and texture coordinates 0 to 2.
constexpr uint32_t kChannelPosition = 1u << 0;
constexpr uint32_t kChannelTexCoord0 = 1u << 4;
constexpr uint32_t kChannelTexCoord1 = 1u << 5;
constexpr uint32_t kChannelTexCoord2 = 1u << 6;
// The viewport corners in drawing order.
constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// The material is fetched on demand and dropped by ResetScreenSpaceShadowMaterial. The reported
// flag is never cleared, so the warning appears at most once per run.
struct ScreenSpaceShadowState
{
    PPtr<Material> material;
    bool reported = false;
};
ScreenSpaceShadowState g_State;

struct ScreenSpaceShadowsStatic
{
    ScreenSpaceShadowsStatic()
    {
        // No create callback is given, because the material is only made when first asked for; the
        // other callback drops it again.
        RegisterRuntimeStatic(
            &record, nullptr, [](void*) { ResetScreenSpaceShadowMaterial(); }, -1, nullptr);
    }
    ~ScreenSpaceShadowsStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
ScreenSpaceShadowsStatic g_ScreenSpaceShadowsStatic;

void ReportDisabled()
{
    if (g_State.reported)
        return;
    g_State.reported = true;
    WarningString(kScreenSpaceShadowsDisabledMessage);
}

// Keywords are packed 32 to a word: keyword 37 is bit 5 of word 1.
bool KeywordOn(const ShaderKeywordSet& set, int32_t keyword)
{
    return (set.words[keyword >> 5] & (1u << (keyword & 31))) != 0;
}

void SetKeyword(ShaderKeywordSet& set, int32_t keyword, bool on)
{
    const uint32_t bit = 1u << (keyword & 31);
    uint32_t& word = set.words[keyword >> 5];
    word = on ? (word | bit) : (word & ~bit);
}

// Relies on the receiver keywords being numbered in one unbroken run. A keyword inserted between
// the two ends is cleared here too.
void ClearReceiverKeywords(ShaderKeywordSet& set)
{
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSplitSpheres; ++keyword)
        SetKeyword(set, keyword, false);
}

// Accepts null, so callers need not check whether the light had a map.
void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTemporary(texture);
}

void RunLightEvent(const ShadowMapLightEvents& events, int event)
{
    if (events.events == nullptr || events.passContext == nullptr || event >= events.events->GetEventCount())
        return;
    ExecuteCommandBufferEvent(*events.events, event, 0xFFFFFFFFu, *events.passContext);
}

// Round half up, also for negative values.
int32_t RoundHalfUp(float value)
{
    // 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    return int32_t(std::floor(value + 0.5f));
}

// Null passes are stepped over but still counted, so the result is an index into the subshader's
// own pass list. It is -1 when no pass carries the tag with this value.
int32_t FirstPassWithFilter(const ShaderScript::SubShader& subShader, ShaderTagID tag, const char* value)
{
    const ShaderTagID wanted = ShaderTagFromString(value);
    for (size_t i = 0; i < subShader.passes.size(); ++i)
    {
        const ShaderScript::Pass* pass = subShader.passes[i];
        if (pass == nullptr)
            continue;
        const auto found = pass->tags.find(tag);
        if (found != pass->tags.end() && found->second == wanted)
            return int32_t(i);
    }
    return -1;
}

// Texture coordinate 0 is the position in the mask, 1 the corner's view ray and 2 the second eye's
// ray, sent only when a single draw serves both eyes. The ray arrays must follow the corner order
// of kCorners, since one index picks both; otherwise the interpolated rays would be twisted across
// the screen.
void DrawQuad(GfxDevice& device, ScreenSpaceStereoMode mode, float uLeft, float uRight,
              const Vector3f rays[4], const Vector3f secondEyeRays[4])
{
    const bool bothEyes =
        mode == ScreenSpaceStereoMode::kInstancing || mode == ScreenSpaceStereoMode::kMultiview;
    uint32_t channels = kChannelPosition | kChannelTexCoord0 | kChannelTexCoord1;
    if (bothEyes)
        channels |= kChannelTexCoord2;
    device.ImmediateBegin(GfxPrimitiveType::Quads, channels);
    for (int corner = 0; corner < 4; ++corner)
    {
        const float x = kCorners[corner][0], y = kCorners[corner][1];
        device.ImmediateTexCoord(0, x == 0.0f ? uLeft : uRight, y, 0.0f);
        device.ImmediateTexCoord(1, rays[corner].x, rays[corner].y, rays[corner].z);
        if (bothEyes)
            device.ImmediateTexCoord(2, secondEyeRays[corner].x, secondEyeRays[corner].y,
                                     secondEyeRays[corner].z);
        // Depth 0.1 lies inside the -1 to 100 range of the orthographic projection the caller
        // sets, so the quad is not clipped.
        device.ImmediateVertex(x, y, 0.1f);
    }
    device.ImmediateEnd();
}
} // namespace

bool ScreenSpaceShadowsSupported(const GraphicsCaps& caps)
{
    // The mask takes the size of the view, which is seldom a power of two, hence the npotRT
    // condition.
    return caps.hasNativeShadowMaps && caps.hasShadows && caps.npotRT != 0;
}

bool ScreenSpaceShadowsAvailable(bool checkDistance, bool buildHasShadows, int32_t qualityShadows,
                                 float shadowDistance, const GraphicsCaps& caps)
{
    if (!buildHasShadows || !ScreenSpaceShadowsSupported(caps) || qualityShadows == 0)
        return false;
    return !checkDistance || shadowDistance > 0.0f;
}

// Says whether soft shadows are possible at all, whatever the light asks for. Quality 1 still
// gives shadows but not soft ones, so at least 2 is needed.
bool SoftShadowsAllowed(bool buildHasShadows, bool buildHasSoftShadows, int32_t qualityShadows,
                        float shadowDistance, const ShadowMapDeviceCaps& caps)
{
    return buildHasShadows && buildHasSoftShadows && qualityShadows > 1 && !caps.softShadowsOff &&
           shadowDistance > 0.0f;
}

bool ScreenSpaceShadowSoftFiltering(int32_t lightShadowType, const ShadowMapSettings& settings,
                                    const ShadowMapDeviceCaps& caps)
{
    if (lightShadowType != 2)
        return false;
    // Written as a negated comparison so that a NaN distance is turned down as well as zero and
    // negative ones.
    if (!settings.buildHasShadows || !settings.buildHasSoftShadows || settings.shadows < 2 ||
        !(settings.shadowDistance > 0.0f) || caps.softShadowsOff)
        return false;
    return caps.softShadows;
}

// Row 3 of a projection yields clip w, and ordinary perspective and orthographic matrices have
// zero in its first column. A nonzero value makes w vary with the horizontal position, so depth
// alone no longer tells how far to go along a corner ray, and the pass has to use the inverse
// projection.
bool ScreenSpaceShadowForceInverseProjection(const ScreenSpaceShadowCamera& camera)
{
    return !camera.implicitProjection && camera.projection.Get(3, 0) != 0.0f;
}

// Falls back step by step: soft with inverse projection, then plain soft, then pass 0. Hard
// shadows look for a tagged pass only when the inverse projection is forced and otherwise use pass
// 0, which is also the answer for a missing or uncompiled shader.
int32_t SelectScreenSpaceShadowPass(const Shader* shader, bool soft, bool forceInverseProjection)
{
    const ShaderScript::IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    const int32_t active = ShaderGetActiveSubShaderIndex(shader);
    if (form == nullptr || active < 0 || size_t(active) >= form->subShaders.size() ||
        form->subShaders[size_t(active)] == nullptr)
        return 0;
    const ShaderScript::SubShader& subShader = *form->subShaders[size_t(active)];
    const ShaderTagID tag = ShaderTagFromString(kShadowmapFilterTag);
    int32_t pass = -1;
    if (soft)
    {
        if (forceInverseProjection)
            pass = FirstPassWithFilter(subShader, tag, kShadowmapFilterSoftForceInv);
        if (pass < 0)
            pass = FirstPassWithFilter(subShader, tag, kShadowmapFilterSoft);
    }
    else if (forceInverseProjection)
        pass = FirstPassWithFilter(subShader, tag, kShadowmapFilterHardForceInv);
    return pass < 1 ? 0 : pass;
}

// Gives the vectors from the eye through the four corners, in kCorners order. Without single-pass
// stereo they come from the camera's world-space far corners and eye is ignored. In stereo they
// come from the field of view when the projection is implicit, else from inverting that eye's
// projection matrix.
void ComputeScreenSpaceShadowRays(const ScreenSpaceShadowCamera& camera, ScreenSpaceStereoMode mode,
                                  int32_t eye, Vector3f rays[4])
{
    const float far = camera.farDistance;
    if (mode == ScreenSpaceStereoMode::kOff)
    {
        // Camera space with z pointing forwards.
        Matrix4x4f flip;
        // View space looks down negative z, so z is negated to make the rays point towards
        // positive depth.
        Matrix4x4fSetScale(flip, Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f view;
        Matrix4x4fMultiply(flip, camera.worldToCamera, view);
        for (int corner = 0; corner < 4; ++corner)
            rays[corner] = view.MultiplyPoint3(camera.farCorners[corner]);
        return;
    }
    if (camera.implicitProjection)
    {
        // The factors reduce to half the field of view in radians. With 60 degrees t is about
        // 0.577, so a far distance of 100 and an aspect of 2 give y = 57.7 and x = 115.5.
        const float t = std::tan(camera.fieldOfView / 360.0f * 2.0f * float(M_PI) * 0.5f);
        const float y = far * t, x = camera.aspect * y;
        rays[0] = Vector3f(-x, -y, far);
        rays[1] = Vector3f(x, -y, far);
        rays[2] = Vector3f(x, y, far);
        rays[3] = Vector3f(-x, y, far);
        return;
    }
    Matrix4x4f inverse;
    const bool inverted = Matrix4x4Invert(camera.stereoProjection[eye & 1], inverse);
    for (int corner = 0; corner < 4; ++corner)
    {
        const float cx = kCorners[corner][0] * 2.0f - 1.0f, cy = kCorners[corner][1] * 2.0f - 1.0f;
        const float clip[4] = {cx, cy, 0.95f, 1.0f};
        float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // When the matrix cannot be inverted, out stays zero, and the test of w below turns that
        // into a zero ray.
        for (int row = 0; row < 4 && inverted; ++row)
            for (int column = 0; column < 4; ++column)
                out[row] += inverse.Get(row, column) * clip[column];
        // A w close to zero would blow the division up to infinity, so such a corner gets a zero
        // ray instead.
        rays[corner] = std::fabs(out[3]) <= 1e-7f
                           ? Vector3f(0.0f, 0.0f, 0.0f)
                           : Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    }
}

// Each failure warns through ReportDisabled and returns null, which the caller takes as a light
// without a mask.
Material* GetScreenSpaceShadowMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
    {
        ReportDisabled();
        return nullptr;
    }
    const BuiltinShaderSettings& setting =
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kScreenSpaceShadows);
    if (setting.m_Mode == 0)
    {
        ReportDisabled();
        return nullptr;
    }
    EnsureBuiltinShaderMaterial(setting, g_State.material, 1);
    Material* material = g_State.material.Get();
    if (material == nullptr)
        ReportDisabled();
    return material;
}

void ResetScreenSpaceShadowMaterial()
{
    // Only the reference is dropped; the next GetScreenSpaceShadowMaterial call fills it again.
    g_State.material = PPtr<Material>();
}

// Returns the mask, or null when none could be made. Unless the camera is stereo, the shadow map
// is given back to the pool on every path, so the caller must not use it afterwards; a stereo
// caller keeps it. The mask is itself a temporary texture that is not released here.
RenderTexture* RenderScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, int32_t lightShadowType,
                                        ShadowProjection shadowProjection, RenderTexture* shadowMap,
                                        const ScreenSpaceShadowInput& input)
{
    Material* material = GetScreenSpaceShadowMaterial();
    // Tested before the keywords are touched, both because they live in the pass context and so
    // that this exit leaves them as they were.
    if (material == nullptr || input.passContext == nullptr || !IsGfxDeviceCreated())
    {
        if (!camera.stereo)
            ReleaseToPool(shadowMap);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet& keywords = input.passContext->keywords;

    // The collector pass reads the map with the depth keyword.
    ClearReceiverKeywords(keywords);
    SetKeyword(keywords, kShadowKeywordDepth, true);
    // Split spheres matter only for a light that casts shadows with the stable-fit projection. The
    // value is kept because receivers need the same keyword after the mask is drawn.
    const bool splitSpheres = lightShadowType != 0 && shadowProjection == ShadowProjection::kStableFit;
    SetKeyword(keywords, kShadowKeywordSplitSpheres, splitSpheres);

    // Without stereo the size stays -1 by -1, which leaves the choice to the buffer manager.
    int32_t width = -1, height = -1, volumeDepth = 1;
    uint32_t creationFlags = 0;
    if (camera.stereo)
    {
        const Rectf& rect = camera.normalizedViewport;
        // The viewport is a share of the eye texture: 1001 pixels at a share of 0.5 is 500.5 and
        // rounds to 501.
        width = RoundHalfUp(float(camera.eyeTexture.width) * rect.width);
        height = RoundHalfUp(float(camera.eyeTexture.height) * rect.height);
        // An array eye texture holds one slice per eye, so the mask gets two slices to match.
        if (camera.eyeTexture.dimension == kTexDim2DArray)
        {
            volumeDepth = 2;
            creationFlags = kRTCreate2DArray;
        }
    }
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* mask = pool != nullptr ? pool->GetTemporary(width, height, 0, kRTFormatARGB32, 1,
                                                               creationFlags, 1, 0, volumeDepth)
                                          : nullptr;
    if (mask == nullptr)
    {
        // Nothing to draw into: the light draws without shadows.
        ClearReceiverKeywords(keywords);
        if (!camera.stereo)
            ReleaseToPool(shadowMap);
        return nullptr;
    }
    mask->SetName(kScreenSpaceShadowMapName);
    RenderTextureSetActive(mask, 0, -1, volumeDepth == 2 ? -1 : 0, input.renderTargetFlags);
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    Matrix4x4f ortho;
    // Maps 0 to 1 on both axes onto the whole target, so the values of kCorners serve directly as
    // vertex positions.
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);

    MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ShadowMapTexture"), shadowMap);
    if (KeywordOn(keywords, kKeywordStereoCubemapRender))
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_ODSWorldTexture"),
                                   camera.odsWorldTexture);

    // These commands run before the pass is set, so they cannot replace it ahead of the quad.
    RunLightEvent(input.events, kLightEventBeforeScreenspaceMask);

    const bool soft = ScreenSpaceShadowSoftFiltering(lightShadowType, input.settings, input.caps);
    const bool forceInv = ScreenSpaceShadowForceInverseProjection(camera);
    Shader* shader = MaterialGetShaderOrError(*material);
    const int32_t pass = SelectScreenSpaceShadowPass(shader, soft, forceInv);
    // A copy, so the packed-depth keyword affects this one draw and does not leak into the
    // context's set.
    ShaderKeywordSet passKeywords = keywords;
    const int32_t packedKeyword = ShadowPackedDepthKeyword();
    if (input.packedDepth && packedKeyword >= 0)
        ShaderKeywordSetEnable(passKeywords, packedKeyword);
    MaterialSetPass(device, *material, pass, passKeywords, ShaderGetActiveSubShaderIndex(shader));

    // The rays of each eye, then that eye's matrices for the full-screen quad.
    const int32_t modeValue = device.GetSinglePassStereoMode();
    const ScreenSpaceStereoMode mode =
        modeValue >= 1 && modeValue <= 3 ? ScreenSpaceStereoMode(modeValue) : ScreenSpaceStereoMode::kOff;
    // All stereo modes need rays for both eyes, though only side by side draws twice. Instancing
    // and multiview send both sets with a single quad.
    const int32_t rayEyes = mode == ScreenSpaceStereoMode::kOff ? 1 : 2;
    // The loop below overwrites the stereo matrices with those of the flat quad, so they are saved
    // here and restored after drawing.
    device.SaveStereoMatrices();
    const int savedEyes = device.GetStereoActiveEye();
    Vector3f rays[2][4];
    for (int32_t eye = 0; eye < rayEyes; ++eye)
    {
        ComputeScreenSpaceShadowRays(camera, mode, eye, rays[eye]);
        device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixTypeView, identity);
        device.SetWorldMatrix(identity);
    }
    const int32_t drawEyes = mode == ScreenSpaceStereoMode::kSideBySide ? 2 : 1;
    for (int32_t eye = 0; eye < drawEyes; ++eye)
    {
        float uLeft = 0.0f, uRight = 1.0f;
        if (mode == ScreenSpaceStereoMode::kSideBySide)
        {
            device.SetStereoActiveEye(eye);
            // Eye 0 covers u from 0 to 0.5 and eye 1 from 0.5 to 1, each its own half of the
            // shared texture.
            uLeft = 0.5f * float(eye);
            uRight = uLeft + 0.5f;
        }
        // rays[rayEyes - 1] is the second eye's set in stereo and the only set otherwise, so the
        // unfilled rays[1] is never passed.
        DrawQuad(device, mode, uLeft, uRight, rays[eye], rays[rayEyes - 1]);
    }
    if (mode == ScreenSpaceStereoMode::kSideBySide)
        device.SetStereoActiveEye(savedEyes);
    device.RestoreStereoMatrices();
    // The draw above samples the map, so it goes back to the pool only now.
    if (!camera.stereo)
        ReleaseToPool(shadowMap);

    // Receivers read the mask.
    SetKeyword(keywords, kShadowKeywordSoft, lightShadowType == 2);
    SetKeyword(keywords, kShadowKeywordDepth, false);
    SetKeyword(keywords, kShadowKeywordCube, false);
    SetKeyword(keywords, kShadowKeywordScreen, true);
    SetKeyword(keywords, kShadowKeywordSplitSpheres, splitSpheres);

    // Runs after the keyword switch, so these commands already see the state that receivers are
    // drawn with.
    RunLightEvent(input.events, kLightEventAfterScreenspaceMask);
    return mask;
}
