/*
 * Prepares shader state for lightmapped renderers: keywords and texture slots per renderer,
 * temporary keyword overrides, and the vectors used to decode lightmap values. Setting up a
 * renderer first writes the keywords from its static and dynamic indices, and textures are bound
 * only if one of those indices is valid and the caller wants more than keywords. Keyword overrides
 * work as a push and pop pair around a caller-owned saved state.
 */
#include "Runtime/Camera/LightmapShaderState.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Lightmaps mode that never combines directionality into the lightmap keyword.
constexpr int32_t kLightmapsModeSeparate = 2;

// The slot gets a name made from its own number combined with the built-in texture flag, so no
// name look-up is needed.
void AssignLightmapTexture(BuiltinShaderParamValues& values, int slot, int32_t textureID)
{
    SetBuiltinTextureSlot(values.textures[slot], textureID, kTexDim2D, 0, 0,
                          int32_t(kFastPropertyNameBuiltinTexture | uint32_t(slot)));
}

int32_t PropertyID(const char* name)
{
    FastPropertyName id;
    FastPropertyNameInit(&id, name);
    return id.index;
}
} // namespace

LightmapTextureSet GetStaticLightmaps(const SharedLightmapSettingsData& settings)
{
    return LightmapTextureSet{settings.bakedLightmapTextures, settings.bakedLightmapTextureCount};
}

LightmapTextureSet GetDynamicLightmaps(const SharedLightmapSettingsData& settings)
{
    return LightmapTextureSet{settings.realtimeLightmapTextures, settings.realtimeLightmapTextureCount};
}

// The value is tested in two ways: exactly 1 is required for the combined directional keyword,
// while any non-zero value binds the dynamic directionality texture.
int32_t GetLightmapDirectionalFlag(const SharedLightmapSettingsData& settings)
{
    return settings.bakeWorkflow;
}

namespace
{
// The keywords of both indices; true when a texture is to be bound.
bool SetRendererLightmapKeywords(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                                 GlobalShaderPassState& context)
{
    const bool hasStatic = IsValidLightmapIndex(indices.staticIndex);
    const bool hasDynamic = IsValidLightmapIndex(indices.dynamicIndex);
    const bool directional = GetLightmapDirectionalFlag(settings) == 1;
    // The three keywords are written whether on or off, so nothing carries over from the renderer
    // before. With a valid static index, an invalid dynamic one, a flag of 1 and mode 0, the
    // combined and static keywords go on and the dynamic one goes off.
    ShaderKeywordSetSet(context.keywords, kShaderKeywordDirLightmapCombined,
                        (hasStatic || hasDynamic) && settings.m_LightmapsMode != kLightmapsModeSeparate &&
                            directional);
    ShaderKeywordSetSet(context.keywords, kShaderKeywordLightmapOn, hasStatic);
    ShaderKeywordSetSet(context.keywords, kShaderKeywordDynamicLightmapOn, hasDynamic);
    return hasStatic || hasDynamic;
}

void BindRendererLightmaps(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                           GfxDevice& device)
{
    const bool hasStatic = IsValidLightmapIndex(indices.staticIndex);
    const bool hasDynamic = IsValidLightmapIndex(indices.dynamicIndex);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Slots of an invalid index keep their earlier textures; the matching keyword is off in that
    // case.
    if (hasStatic)
    {
        values.dirty = 1;
        const LightmapTextureIDs entry = GetStaticLightmaps(settings).EntryAt(indices.staticIndex);
        AssignLightmapTexture(values, kBuiltinTextureLightmap, entry.lightmap);
        AssignLightmapTexture(values, kBuiltinTextureLightmapInd, entry.directional);
    }
    if (hasDynamic)
    {
        const LightmapTextureIDs entry = GetDynamicLightmaps(settings).EntryAt(indices.dynamicIndex);
        AssignLightmapTexture(values, kBuiltinTextureDynamicLightmap, entry.lightmap);
        // With a flag of 0 the directionality slot keeps its old texture, and the combined keyword
        // is off as well.
        if (GetLightmapDirectionalFlag(settings) != 0)
            AssignLightmapTexture(values, kBuiltinTextureDynamicDirectionality, entry.directional);
    }
}
} // namespace

void SetupRendererLightmaps(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                            GlobalShaderPassState& context, bool keywordsOnly)
{
    // The order of the conditions matters: keywords are set in every case, and the device is
    // fetched only once it is known to exist.
    if (SetRendererLightmapKeywords(settings, indices, context) && !keywordsOnly && IsGfxDeviceCreated())
        BindRendererLightmaps(settings, indices, GetGfxDevice());
}

// Uses the device passed in, so the check for a created global device is not needed.
void SetupRendererLightmaps(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                            GlobalShaderPassState& context, bool keywordsOnly, GfxDevice& device)
{
    if (SetRendererLightmapKeywords(settings, indices, context) && !keywordsOnly)
        BindRendererLightmaps(settings, indices, device);
}

// Saves the whole set, then adds the mask's bits without clearing others: 0101 with a mask of 0010
// becomes 0111. The set must outlive the state, which keeps a pointer to it. Nested pushes on one
// set have to be popped in reverse order.
void PushShaderKeywords(ShaderKeywordsSavedState& state, const uint32_t mask[8], ShaderKeywordSet& set)
{
    state.saved = set;
    state.set = &set;
    for (int w = 0; w < 8; ++w)
        set.words[w] |= mask[w];
}

void PopShaderKeywords(ShaderKeywordsSavedState& state)
{
    // Restoring overwrites the complete set, so keyword changes made since the push are lost too.
    // Clearing the pointer afterwards makes a second pop harmless.
    if (state.set != nullptr)
        *state.set = state.saved;
    state.set = nullptr;
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode,
                             ShaderPropertySheet& target)
{
    // Once a frame: the look-ups stay cheaper than a cache that must follow the name registry's life.
    target.SetVector(PropertyID("durez_Lightmap_HDR"), staticDecode.x, staticDecode.y, staticDecode.z,
                     staticDecode.w);
    target.SetVector(PropertyID("durez_DynamicLightmap_HDR"), dynamicDecode.x, dynamicDecode.y,
                     dynamicDecode.z, dynamicDecode.w);
}

void ApplyLightmapDecodeValues(ShaderPropertySheet& target)
{
    // Without lightmap settings the sheet is left as it is, keeping whatever decode values it
    // held.
    if (const LightmapSettings* settings = GetLightmapSettings())
        SetLightmapDecodeValues(GetLightmapDecodeValues(*settings),
                                GetRealtimeLightmapDecodeValues(*settings), target);
}
