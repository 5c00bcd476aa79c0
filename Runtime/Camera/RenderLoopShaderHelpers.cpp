/*
 * Chooses which sub-shader and passes a node is drawn with, and writes a light's shadow-mask state
 * and a node's world matrix to the current device. The selection functions only read compiled
 * shader data, tags and quality settings, and answer with an index or a flag. The shadow-mask
 * functions work on two targets: the device's built-in values, skipped when there is no device,
 * and the caller's keyword set, which is updated either way. SetupLightShadowMask joins them, and
 * its call order decides the final state of the shadow-mask keyword.
 */
#include "Runtime/Camera/RenderLoopShaderHelpers.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

namespace
{
// Variants of the shadow-mask slot: the default without a lightmap mask, the default standing in
// for a missing mask, the renderer's mask.
constexpr int32_t kShadowMaskVariantDefault = 0;
constexpr int32_t kShadowMaskVariantMissing = 1;
constexpr int32_t kShadowMaskVariantLightmap = 2;

// Returns null for a null shader, one without a compiled form, or an active index outside the
// list. The sign is tested before the cast, since -1 as size_t would be a huge index.
const ShaderScript::SubShader* ActiveSubShader(const Shader* shader)
{
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return nullptr;
    return form->subShaders[size_t(form->activeSubShader)];
}

TextureID WhiteTextureID()
{
    const Texture2D* white = GetWhiteTexture();
    return white != nullptr ? white->GetTextureID() : kNoTextureID;
}
} // namespace

int32_t SelectReplacementSubShader(const Shader* materialShader, const Shader* replacement,
                                   ShaderTagID tagKey, ShaderTagID tagValue)
{
    // Without a replacement the tag arguments are ignored.
    if (replacement == nullptr)
    {
        const IntShader* form = materialShader != nullptr ? materialShader->GetCompiledForm() : nullptr;
        return form != nullptr ? form->activeSubShader : -1;
    }
    if (tagKey <= 0)
        return 0;
    // No value given: the material shader's own tag decides. With key 5, value 0 and a material
    // tag of 7 under key 5, the replacement is searched for the pair (5, 7). A material without
    // that tag gives -1, and the node is not drawn.
    if (tagValue <= 0)
    {
        const IntShader* form = materialShader != nullptr ? materialShader->GetCompiledForm() : nullptr;
        tagValue = form != nullptr ? IntShaderGetTag(*form, tagKey, true) : kShaderTagNone;
        if (tagValue <= 0)
            return -1;
    }
    return ShaderFindSubShaderWithTag(replacement, tagKey, tagValue);
}

int32_t SelectReplacementSubShaderCached(const Shader* materialShader, const ReplacementShader& replacement,
                                         const ShaderTagMap& tagCache)
{
    if (replacement.shader == nullptr)
        return SelectReplacementSubShader(materialShader, nullptr, kShaderTagNone, kShaderTagNone);
    const auto found = tagCache.find(replacement.tagKey);
    // A missing entry does not end the search: the empty value makes SelectReplacementSubShader
    // ask the material's shader for its tag. An entry with a positive value wins over the shader's
    // tag.
    const ShaderTagID value = found != tagCache.end() ? found->second : kShaderTagNone;
    return SelectReplacementSubShader(materialShader, replacement.shader, replacement.tagKey, value);
}

uint8_t GetQualityPassFlag()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr;
    // Reads as (level present and soft vegetation on) ? 1 : 0, so absent settings or an absent
    // level count as switched off.
    return level != nullptr && level->softVegetation ? 1 : 0;
}

bool IsPassAllowedByQuality(int32_t passIndex, const Shader* materialShader)
{
    const ShaderScript::SubShader* sub = ActiveSubShader(materialShader);
    // Only a pass that is found can be held back; with no active sub-shader or an index outside
    // its passes the answer is true.
    if (sub == nullptr || passIndex < 0 || size_t(passIndex) >= sub->passes.size())
        return true;
    const bool gated = (sub->passes[size_t(passIndex)]->flags & kPassFlagSoftVegetation) != 0;
    // The quality settings are looked up only for a gated pass.
    return !gated || GetQualityPassFlag() != 0;
}

LightBakingInfo GetLightBakingInfo(const ShadowMaskLight& light)
{
    LightBakingInfo info{light.bakeType, light.mixedLightingMode};
    // The area-light test has to come second because it overrides this one: a mixed area light
    // without bake output first becomes realtime, then baked. The mixed lighting mode is passed on
    // unchanged in all cases.
    if (!light.isBaked)
        info.bakeType = kLightBakeTypeRealtime;
    if (light.isAreaLight)
        info.bakeType = kLightBakeTypeBaked;
    return info;
}

void SetLightOcclusionMask(ShadowmaskMode mode, const ShadowMaskLight& light, ShaderKeywordSet& keywords)
{
    if (IsGfxDeviceCreated())
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        float selector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Channel 2 gives (0, 0, 1, 0). The range test keeps -1, or a channel above 3, from
        // writing outside the array and sends it to channel 0.
        selector[light.shadowMaskChannel >= 0 && light.shadowMaskChannel < 4 ? light.shadowMaskChannel : 0] =
            1.0f;
        values.vectors[kBuiltinVectorOcclusionMaskSelector] =
            Vector4f(selector[0], selector[1], selector[2], selector[3]);
        // Marks the built-in values as changed now that the selector is in place.
        values.dirty = 1;
    }
    const LightBakingInfo info = GetLightBakingInfo(light);
    if (info.bakeType == kLightBakeTypeMixed && info.mixedLightingMode == kMixedLightingModeShadowmask)
    {
        ShaderKeywordSetEnable(keywords, kShaderKeywordShadowsShadowmask);
        if (mode == ShadowmaskMode::kDistanceShadowmask)
            ShaderKeywordSetEnable(keywords, kShaderKeywordLightmapShadowMixing);
        return;
    }
    // Both keywords get a definite value on this path, so nothing set for an earlier light stays
    // in the set.
    ShaderKeywordSetDisable(keywords, kShaderKeywordShadowsShadowmask);
    ShaderKeywordSetSet(keywords, kShaderKeywordLightmapShadowMixing, light.occlusionType == 1);
}

void SetShadowMaskTexture(bool useLightmapMask, const LightmapTextureSet& lightmaps, uint32_t lightmapIndex,
                          ShaderKeywordSet& keywords, bool updateKeyword)
{
    const LightmapTextureIDs entry = lightmaps.EntryAt(lightmapIndex);
    TextureID texture = WhiteTextureID();
    int32_t variant = kShadowMaskVariantDefault;
    if (useLightmapMask)
    {
        // The variant tells apart two cases that bind the same white texture: no mask wanted (0)
        // and a mask wanted but absent from the entry (1).
        variant = entry.shadowMask != kNoTextureID ? kShadowMaskVariantLightmap : kShadowMaskVariantMissing;
        if (entry.shadowMask != kNoTextureID)
            texture = entry.shadowMask;
    }
    // The slot's name is the built-in texture flag combined with the slot index.
    if (IsGfxDeviceCreated())
        SetBuiltinTextureSlot(GetGfxDevice().GetBuiltinParamValues().textures[kBuiltinTextureShadowMask],
                              texture, kTexDim2D, variant, 0,
                              int32_t(kFastPropertyNameBuiltinTexture | uint32_t(kBuiltinTextureShadowMask)));
    // The keyword follows the request, not the texture found: a missing mask still enables it, and
    // the shader then samples white.
    if (updateKeyword)
        ShaderKeywordSetSet(keywords, kShaderKeywordShadowsShadowmask, useLightmapMask);
}

void SetupLightShadowMask(ShadowmaskMode mode, const ShadowMaskLight& light,
                          const LightmapTextureSet& lightmaps, uint16_t lightmapIndex,
                          ShaderKeywordSet& keywords)
{
    // This has to run first. It enables the shadow-mask keyword for every mixed shadow-mask light,
    // and the texture call below then sets it again from useLightmapMask. In the reverse order a
    // renderer without a lightmap would keep the keyword on.
    SetLightOcclusionMask(mode, light, keywords);
    const LightBakingInfo info = GetLightBakingInfo(light);
    const bool useLightmapMask = info.bakeType == kLightBakeTypeMixed &&
                                 info.mixedLightingMode == kMixedLightingModeShadowmask &&
                                 lightmapIndex != kLightmapIndexNone;
    SetShadowMaskTexture(useLightmapMask, lightmaps, lightmapIndex, keywords, true);
}

void SetupObjectMatrix(const Matrix4x4f* worldMatrix, uint32_t transformType)
{
    // Tested before the device check, so a null matrix is reported even when no device exists.
    if (worldMatrix == nullptr)
    {
        ErrorString("SetupObjectMatrix: no world matrix given");
        return;
    }
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetWorldMatrixAndType(*worldMatrix, transformType);
}
