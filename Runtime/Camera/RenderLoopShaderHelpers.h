#pragma once
// Small operations of the render loops while they draw render nodes: the sub-shader of a replacement
// shader chosen by tag, the quality gate of passes, a light's occlusion-mask selector and
// shadow-mask texture for renderers with baked lighting, and a node's world matrix handed to the
// device.
//
// Threads: the thread that records rendering commands; the device writes go to the current device.

#include <cstdint>

#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"

class Shader;
struct Matrix4x4f;

// Index of the sub-shader to draw with, -1 when the node is not drawn: without a replacement the
// material shader's active sub-shader; a replacement with no tag key its first sub-shader; else
// the first sub-shader of the replacement whose tag tagKey has tagValue (tagValue <= 0: the value the
// material shader's active sub-shader has for the key; none -1).
int32_t SelectReplacementSubShader(const Shader* materialShader, const Shader* replacement,
                                   ShaderTagID tagKey, ShaderTagID tagValue);
struct ReplacementShader
{
    const Shader* shader = nullptr;
    ShaderTagID tagKey = kShaderTagNone;
};
// The same with the tag value taken from the material's tag cache (0 when it has no entry).
int32_t SelectReplacementSubShaderCached(const Shader* materialShader, const ReplacementShader& replacement,
                                         const ShaderTagMap& tagCache);

// The current quality level's flag that gates passes (its soft-vegetation switch); 0 without one.
uint8_t GetQualityPassFlag();
// False when pass passIndex of the shader's active sub-shader carries the gate bit and the quality
// flag is 0.
bool IsPassAllowedByQuality(int32_t passIndex, const Shader* materialShader);

// The light as the shadow-mask set-up reads it.
inline constexpr int32_t kLightBakeTypeMixed = 1;
inline constexpr int32_t kLightBakeTypeBaked = 2;
inline constexpr int32_t kLightBakeTypeRealtime = 4;
inline constexpr int32_t kMixedLightingModeShadowmask = 2;
struct ShadowMaskLight
{
    int32_t bakeType = kLightBakeTypeRealtime;
    int32_t mixedLightingMode = 0;
    bool isBaked = false; // has bake output
    bool isAreaLight = false;
    int32_t shadowMaskChannel = -1; // 0..3, -1 none
    int32_t occlusionType = 0;      // 1: mixed with mixed mode 1
};
struct LightBakingInfo
{
    int32_t bakeType = kLightBakeTypeRealtime;
    int32_t mixedLightingMode = 0;
};
// Realtime for a light that is not baked; baked for area lights.
LightBakingInfo GetLightBakingInfo(const ShadowMaskLight& light);

enum class ShadowmaskMode : int32_t
{
    kShadowmask = 0,
    kDistanceShadowmask = 1,
};

// The device's occlusion-mask selector (1 in the light's channel, (1, 0, 0, 0) without one) and the
// keywords "SHADOWS_SHADOWMASK" and "LIGHTMAP_SHADOW_MIXING" for the light.
void SetLightOcclusionMask(ShadowmaskMode mode, const ShadowMaskLight& light, ShaderKeywordSet& keywords);
// Assigns the device's built-in shadow-mask texture: the entry's shadow mask with useLightmapMask
// (the white default when the entry has none), else the white default; with updateKeyword,
// "SHADOWS_SHADOWMASK" := useLightmapMask.
void SetShadowMaskTexture(bool useLightmapMask, const LightmapTextureSet& lightmaps, uint32_t lightmapIndex,
                          ShaderKeywordSet& keywords, bool updateKeyword);
// Both, the lightmap mask used for a mixed shadow-mask light on a lightmapped renderer.
void SetupLightShadowMask(ShadowmaskMode mode, const ShadowMaskLight& light,
                          const LightmapTextureSet& lightmaps, uint16_t lightmapIndex,
                          ShaderKeywordSet& keywords);

// Hands a node's world matrix and transform type to the current device's world-matrix set-up. A null
// matrix is refused with an error; without a device nothing happens.
void SetupObjectMatrix(const Matrix4x4f* worldMatrix, uint32_t transformType);
