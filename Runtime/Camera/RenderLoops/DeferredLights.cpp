/*
 * Works out how one light of the deferred pass is drawn, mostly as pure functions that turn its
 * type, bake kind and plane crossings into state structs, vectors and matrices.
 * ChooseDeferredLightVolume picks the shape and PlanDeferredLight the states for it, so a caller
 * has to give both the same quad decision, including the fallback for a missing mesh. When the
 * plan is two-pass, SetupLightStencilPrepass must run first and RestoreColorWrites must end it
 * before the light itself is drawn. No state is kept here between calls.
 */
#include "Runtime/Camera/RenderLoops/DeferredLights.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Utilities/CoreString.h"

const char* DeferredLightVolumeMeshName(DeferredLightVolume volume)
{
    switch (volume)
    {
        case DeferredLightVolume::Icosahedron:
            return "icosahedron.fbx";
        case DeferredLightVolume::Icosphere:
            return "icosphere.fbx";
        case DeferredLightVolume::Pyramid:
            return "pyramid.fbx";
        default:
            return nullptr;
    }
}

DeferredLightVolume ChooseDeferredLightVolume(LightType type, bool asQuad, float screenRectHeight)
{
    // The quad decision comes before the type, so a point or spot light that crosses both planes
    // gets no mesh.
    if (asQuad)
        return DeferredLightVolume::ScreenQuad;
    // The limit itself counts as small: a height of 0.25 gives the icosahedron, 0.26 the
    // icosphere.
    if (type == LightType::kPoint)
        return screenRectHeight <= kDeferredSmallLightScreenHeight ? DeferredLightVolume::Icosahedron
                                                                   : DeferredLightVolume::Icosphere;
    if (type == LightType::kSpot)
        return DeferredLightVolume::Pyramid;
    return DeferredLightVolume::ScreenQuad;
}

void WarnMissingLightVolumeMesh(const char* meshName)
{
    core::string text("Light volume mesh '");
    // The name is null for the quad, and a null pointer must not be appended to a string. The text
    // differs only by this name, which is what makes the warning once per mesh.
    text += meshName != nullptr ? meshName : "";
    text += "' is missing; the light is drawn as a screen quad";
    LogMessageOnce(text, kLogModeWarning, 0);
}

bool DeferredLightIsQuad(LightType type, bool crossesNear, bool crossesFar)
{
    // An area light has no volume mesh: it is drawn over its screen rectangle, and its shader must
    // then know that it reads a quad.
    return type == LightType::kDirectional || type == LightType::kArea || (crossesNear && crossesFar);
}

DeferredLightPlan PlanDeferredLight(const DeferredLightPlanInput& input)
{
    DeferredLightPlan plan;
    const bool volumeType = input.type == LightType::kSpot || input.type == LightType::kPoint;
    // A missing mesh acts like crossing both planes: the quad then gets neither the pre-pass nor
    // the inside-the-volume states below.
    plan.asQuad =
        DeferredLightIsQuad(input.type, input.crossesNear, input.crossesFar) || input.volumeMeshMissing;
    // A mixed or baked light between the planes is still drawn as a volume, but in a single pass
    // without the mark.
    plan.twoPass = !plan.asQuad && !input.crossesNear && !input.crossesFar &&
                   input.bakeKind == LightBakeKind::kRealtime && volumeType;

    const uint8_t reference = input.bakeKind == LightBakeKind::kMixedSubtractive
                                  ? uint8_t(kDeferredStencilObject | kDeferredStencilNotLightmapped)
                                  : kDeferredStencilObject;
    GfxStencilState& stencil = plan.stencil;
    stencil.enabled = true;
    // The excluded layer bits are in the mask but not in the reference, so a pixel passes only
    // where they are zero. With excluded bits 0x01 and reference 0x80 the mask is 0x81: a stencil
    // of 0x80 passes and 0x81 fails.
    stencil.readMask = uint8_t(input.excludedLayers | reference);
    stencil.writeMask = 0xFF;
    stencil.func = stencil.backFunc = kDeferredCompareEqual;
    plan.stencilRef = reference;
    if (plan.twoPass)
    {
        // Drawing the light clears the pre-pass mark it tests.
        stencil.readMask = uint8_t(stencil.readMask | kDeferredStencilPrepass);
        stencil.writeMask = kDeferredStencilPrepass;
        // Zero on each outcome, so the mark goes even where the light's own test fails. The next
        // pre-pass inverts this bit and relies on it starting at zero. The write mask protects the
        // object and layer bits.
        stencil.passOp = stencil.failOp = stencil.zFailOp = kDeferredStencilZero;
        stencil.backPassOp = stencil.backFailOp = stencil.backZFailOp = kDeferredStencilZero;
        plan.stencilRef = uint8_t(plan.stencilRef | kDeferredStencilPrepass);
    }

    plan.raster.cullMode = kDeferredCullBack;
    plan.depth.depthWrite = false;
    plan.depth.depthFunc = kDeferredCompareLessEqual;
    if (!plan.asQuad && volumeType && input.crossesNear && !input.crossesFar)
    {
        // The camera is inside the volume: its back faces bound the lit pixels.
        plan.raster.cullMode = kDeferredCullFront;
        // A back face passes where the stored surface is nearer than it, so surfaces beyond the
        // volume stay unlit.
        plan.depth.depthFunc = kDeferredCompareGreater;
    }
    return plan;
}

DeferredBlendFactors DeferredLightBlend(bool hdr)
{
    DeferredBlendFactors factors;
    if (hdr)
    {
        factors.src = 1.0f;
        factors.dst = 1.0f;
    }
    return factors;
}

DeferredStencilPrepass DeferredStencilPrepassStates(uint8_t excludedLayers, uint8_t reference)
{
    DeferredStencilPrepass states;
    states.blend.writeMask[0] = 0;
    // Both faces have to be drawn, because the mark depends on how many of them fail the depth
    // test.
    states.raster.cullMode = kDeferredCullOff;
    states.depth.depthWrite = false;
    states.depth.depthFunc = kDeferredCompareLessEqual;
    GfxStencilState& stencil = states.stencil;
    stencil.enabled = true;
    stencil.readMask = 0xFF;
    stencil.writeMask = kDeferredStencilPrepass;
    // With excluded layers, this skips only a pixel whose whole stencil equals the reference with
    // all the excluded bits added. A pixel with just some of them may still be marked; the light's
    // Equal test then rejects it.
    stencil.func = stencil.backFunc = excludedLayers != 0 ? kDeferredCompareNotEqual : kDeferredCompareAlways;
    stencil.passOp = stencil.backPassOp = kDeferredStencilKeep;
    stencil.failOp = stencil.backFailOp = kDeferredStencilKeep;
    // A surface inside the volume hides only the back face: one invert, and the bit ends set. A
    // surface in front hides both faces: two inverts, and the bit is back at zero. A surface
    // behind the volume hides neither, so the bit is untouched.
    stencil.zFailOp = stencil.backZFailOp = kDeferredStencilInvert;
    states.stencilRef = uint8_t(reference | excludedLayers);
    return states;
}

GfxBlendState DeferredRestoreColorWritesState()
{
    return GfxBlendState();
}

void SetupLightStencilPrepass(GfxDevice& device, const DeferredStencilPrepass& prepass)
{
    device.SetBlendState(device.CreateBlendState(prepass.blend));
    device.SetRasterState(device.CreateRasterState(prepass.raster));
    device.SetDepthState(device.CreateDepthState(prepass.depth));
    device.SetStencilState(device.CreateStencilState(prepass.stencil), prepass.stencilRef);
}

void RestoreColorWrites(GfxDevice& device)
{
    // ExecuteDeferredLightDraw sets stencil, raster and depth again for the light, but not blend,
    // so the closed colour mask is undone here.
    device.SetBlendState(device.CreateBlendState(DeferredRestoreColorWritesState()));
}

GfxStencilState DeferredStencilOffState()
{
    return GfxStencilState();
}

void DeferredLightFadeVectors(const Vector4f& f, float shadowStrength, LightBakeKind bakeKind,
                              Vector4f& lightmapFade, Vector4f& lightShadowData)
{
    const bool mixed = bakeKind != LightBakeKind::kRealtime;
    // The z and w of f go to exactly one of the two vectors. With f = (1, 2, 3, 4) and strength
    // 0.75, a realtime light gets (1, 2, 0, 0) and (0.25, 2, 3, 4); any other bake kind gets (1,
    // 2, 3, 4) and (0.25, 2, 0, 0).
    lightmapFade = Vector4f(f.x, f.y, mixed ? f.z : 0.0f, mixed ? f.w : 0.0f);
    lightShadowData = Vector4f(1.0f - shadowStrength, f.y, mixed ? 0.0f : f.z, mixed ? 0.0f : f.w);
}

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}
Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(x, y, z));
    return m;
}
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    Matrix4x4fMultiply(a, b, out);
    return out;
}
} // namespace

bool DeferredWorldToLight(LightType type, const Matrix4x4f& w, float cookieSize, float cotangent, float range,
                          Matrix4x4f& out)
{
    Matrix4x4f t;
    Matrix4x4SetTranslate(t, Vector3f(0.5f, 0.5f, 0.0f));
    switch (type)
    {
        case LightType::kPoint:
            out = w;
            return true;
        case LightType::kDirectional:
        {
            // A cookie size of 10 maps local x from -5 to 5 onto 0 to 1. Size zero gives scale
            // zero instead of a division by zero, and x and y then map to 0.5 everywhere.
            const float inverse = cookieSize != 0.0f ? 1.0f / cookieSize : 0.0f;
            out = Multiply(Multiply(t, Scale(inverse, inverse, 0.0f)), w);
            return true;
        }
        case LightType::kSpot:
        {
            // Perspective with near 0 and far = range: m22 = -1, m23 = 0, m32 = -1, m33 = 0.
            Matrix4x4f p = Identity();
            p.Get(0, 0) = cotangent;
            p.Get(1, 1) = cotangent;
            p.Get(2, 2) = -1.0f;
            p.Get(2, 3) = 0.0f;
            p.Get(3, 2) = -1.0f;
            p.Get(3, 3) = 0.0f;
            (void)range;
            // With cotangent 1, the light-space point (1, 0, 2) becomes (-1.5, -1, -2, -2), and
            // dividing by w gives x 0.75 and y 0.5. The negative scale cancels the negative w, so
            // x and y are not mirrored.
            out = Multiply(Multiply(Multiply(t, p), Scale(-0.5f, -0.5f, 1.0f)), w);
            return true;
        }
        default:
            return false;
    }
}

Matrix4x4f DeferredLightVolumeMatrix(DeferredLightVolume volume, const Vector3f& position,
                                     const Matrix4x4f& localToWorld, float range, float cotangent)
{
    switch (volume)
    {
        case DeferredLightVolume::Icosahedron:
        case DeferredLightVolume::Icosphere:
        {
            Matrix4x4f m;
            Matrix4x4SetTranslate(m, position);
            Matrix4x4fScale(m, Vector3f(range, range, range));
            return m;
        }
        case DeferredLightVolume::Pyramid:
        {
            // This is the cone's edge at full range, where the projection in DeferredWorldToLight
            // reaches 1: range 10 and cotangent 2 give 5. A zero cotangent flattens the sides to
            // zero.
            const float side = cotangent != 0.0f ? range / cotangent : 0.0f;
            return Multiply(localToWorld, Scale(side, side, range));
        }
        default:
            return Identity();
    }
}

int32_t DeferredShadowTypeForQuality(int32_t lightShadowType, int32_t qualityShadows)
{
    // Quality 1 caps the type: 2 becomes 1, while 0 stays 0. Quality 0 is not treated here;
    // PlanDeferredLightDraw settles that case before calling.
    return qualityShadows == 1 ? std::min(lightShadowType, int32_t(1)) : lightShadowType;
}

bool DeferredReleasesShadowMap(bool stereo, LightType type, bool useCascadedShadowMaps,
                               bool hasLeftoverReceivers)
{
    if (stereo)
        return false;
    // Outside stereo, a map is kept only when leftover receivers remain and the light is not an
    // uncascaded directional one.
    return (type == LightType::kDirectional && !useCascadedShadowMaps) || !hasLeftoverReceivers;
}
