/*
 * Maintains a light's reference-counted record: its settings, the values derived from them and the
 * packed m_GpuLight. SetCookie and SetTransformMatrices only store their input, and
 * CheckConsistency only clamps, so RefreshDerivedValues has to follow before m_GpuLight matches.
 * It runs UpdateFinalColor ahead of UpdateGpuLight, because the second packs what the first
 * computes. SharedLightDataMakeUnique gives a writer a record of its own when others hold the same
 * one; the copy shares the falloff table by reference but owns its extra block.
 */
#include "Runtime/Camera/SharedLightData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
LightFalloffTableProvider g_FalloffTableProvider = nullptr;

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

template <class T>
T ClampTo(T value, T lower, T upper)
{
    // A value above the upper bound takes it, then one below the lower bound takes that (NaN stays).
    if (value > upper)
        value = upper;
    if (value < lower)
        value = lower;
    return value;
}

float AtLeast(float value, float lower)
{
    return value < lower ? lower : value;
}

} // namespace

Texture* ResolveLightCookie(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    // An ID that names something other than a texture gives null, so callers treat it like a light
    // without a cookie.
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

// ---- the falloff table ----

void SharedLightData::DurezInputLightFalloffTable::ReleaseSamples()
{
    m_Samples.clear();
}

void SharedLightData::DurezInputLightFalloffTable::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' earlier writes visible before the table is
    // destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    ReleaseSamples();
    delete this;
}

void SetLightFalloffTableProvider(LightFalloffTableProvider provider)
{
    g_FalloffTableProvider = provider;
}

SharedLightData::DurezInputLightFalloffTable* GetDefaultLightFalloffTable()
{
    return g_FalloffTableProvider != nullptr ? g_FalloffTableProvider() : nullptr;
}

void LightFalloffTableAssign(SharedLightData::DurezInputLightFalloffTable*& slot,
                             SharedLightData::DurezInputLightFalloffTable* table)
{
    // Retained before the old one is released: if slot already holds this table with a count of 1,
    // the opposite order would destroy it before it is stored again.
    if (table != nullptr)
        table->Retain();
    SharedLightData::DurezInputLightFalloffTable* old = slot;
    slot = table;
    if (old != nullptr)
        old->Release();
}

// ---- the record ----

SharedLightData::SharedLightData(MemLabelId label)
    : ThreadSharedObject<SharedLightData, SharedObjectDeleteReleaseOp<SharedLightData>>(label),
      m_CommandBuffers(kLightEventCount, label)
{
    // Packs the members' initial values, so m_GpuLight is filled before the first
    // RefreshDerivedValues.
    UpdateGpuLight();
}

// Copies member by member, so a field added to the record must be added here too, or copies made
// by SharedLightDataMakeUnique lose it. The base is built from the label alone and does not take
// over the source's reference count.
SharedLightData::SharedLightData(MemLabelId label, const SharedLightData& source)
    : ThreadSharedObject<SharedLightData, SharedObjectDeleteReleaseOp<SharedLightData>>(label),
      m_LightInstanceID(source.m_LightInstanceID), m_Color(source.m_Color),
      m_CullingMask(source.m_CullingMask), m_Type(source.m_Type), m_Intensity(source.m_Intensity),
      m_Range(source.m_Range), m_AreaSize(source.m_AreaSize), m_SpotAngle(source.m_SpotAngle),
      m_CookieSize(source.m_CookieSize), m_SpotCotangent(source.m_SpotCotangent),
      m_SpotInverseCosine(source.m_SpotInverseCosine), m_RenderMode(source.m_RenderMode),
      m_BakingOutput(source.m_BakingOutput), m_Lightmapping(source.m_Lightmapping),
      m_LightShadowCasterMode(source.m_LightShadowCasterMode), m_HasCookie(source.m_HasCookie),
      m_DrawHalo(source.m_DrawHalo), m_Cookie(source.m_Cookie), m_CookieBinding(source.m_CookieBinding),
      m_ColorTemperature(source.m_ColorTemperature), m_UseColorTemperature(source.m_UseColorTemperature),
      m_Shadows(source.m_Shadows), m_GpuLight(source.m_GpuLight), m_FinalColor(source.m_FinalColor),
      m_AreaRange(source.m_AreaRange), m_CommandBuffers(source.m_CommandBuffers),
      m_LocalToWorld(source.m_LocalToWorld), m_WorldToLocal(source.m_WorldToLocal),
      m_BounceIntensity(source.m_BounceIntensity)
{
    SetExtraBlock(source.m_ExtraBlock);
    LightFalloffTableAssign(m_FalloffTable, source.m_FalloffTable);
}

SharedLightData::~SharedLightData()
{
    SetExtraBlock(nullptr);
    LightFalloffTableAssign(m_FalloffTable, nullptr);
    RemoveAllCommandBuffers();
}

// Resets the settings but leaves the instance ID, transforms, baking output and command buffers as
// they are.
void SharedLightData::ResetToDefaults()
{
    m_Shadows = ShadowSettings();
    SetExtraBlock(nullptr);
    m_Color = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    m_Type = static_cast<int32_t>(LightType::kPoint);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // Derived constants written out by hand, which must follow the defaults above: 30 degrees
    // gives cot(15°) = 3.7320508 and 1 / cos(15°) = 1.0352762, and m_AreaRange below is sqrt(1 /
    // 0.005 - 1) * 0.5 = 7.0534.
    m_SpotCotangent = 3.7320508f;
    m_SpotInverseCosine = 1.0352762f;
    m_RenderMode = 0;
    m_Lightmapping = kLightmappingRealtime;
    m_LightShadowCasterMode = 0;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask = 0xFFFFFFFFu;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_FinalColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    m_AreaRange = 7.0534f;
    m_Cookie = 0;
    m_CookieBinding = TextureBindingInfo();
    m_BounceIntensity = 1.0f;
    AttachFalloffTable();
    UpdateGpuLight();
}

void SharedLightData::AttachFalloffTable()
{
    // Without a provider, or when it returns null, the record keeps the table it already has
    // instead of losing it.
    if (SharedLightData::DurezInputLightFalloffTable* table = GetDefaultLightFalloffTable())
        LightFalloffTableAssign(m_FalloffTable, table);
}

void SharedLightData::CheckConsistency()
{
    // 1. Cookies: a point light keeps only a cube cookie, the others drop one; a spot cookie must be
    // square. A dropped cookie takes its binding with it, so nothing draws with it until the light
    // is given another.
    if (Texture* cookie = ResolveLightCookie(m_Cookie))
    {
        const bool cube = cookie->GetDimension() == kTexDimCube;
        // True when exactly one of the two holds: a point light with a flat texture or another
        // type with a cube. A spot with a flat texture gives false != false and goes on to the
        // square test.
        bool drop = (m_Type == static_cast<int32_t>(LightType::kPoint)) != cube;
        if (!drop && m_Type == static_cast<int32_t>(LightType::kSpot) &&
            cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject(m_LightInstanceID, "%s",
                              "Spotlight cookies must be square (width and height must be equal)");
            drop = true;
        }
        if (drop)
        {
            m_Cookie = 0;
            m_HasCookie = false;
            m_CookieBinding.textureID = kNoTextureID;
        }
    }
    // 2.-3. Type and lightmapping.
    m_Type = std::clamp(m_Type, 0, 3);
    if (m_Lightmapping > kLightmappingRealtime ||
        (m_Lightmapping != kLightmappingMixed && m_Lightmapping != kLightmappingBaked &&
         m_Lightmapping != kLightmappingRealtime))
        m_Lightmapping = kLightmappingRealtime;
    // Comes after both the type clamp and the mode check, so an area light ends up baked whatever
    // was stored.
    if (m_Type == static_cast<int32_t>(LightType::kArea))
        m_Lightmapping = kLightmappingBaked;
    // 4.-6. Sizes (a NaN stays).
    m_Range = AtLeast(m_Range, 0.0f);
    m_Intensity = AtLeast(m_Intensity, 0.0f);
    m_AreaSize.x = AtLeast(m_AreaSize.x, 0.0f);
    m_AreaSize.y = AtLeast(m_AreaSize.y, 0.0f);
    // Half of 1 to 179 degrees lies between 0.5 and 89.5, so neither the sine nor the cosine that
    // RefreshDerivedValues divides by reaches zero.
    m_SpotAngle = AtLeast(m_SpotAngle > 179.0f ? 179.0f : m_SpotAngle, 1.0f);
    m_CookieSize = AtLeast(m_CookieSize, 0.0f);
    // 7. Shadows, the near plane's lower bound from the range as clamped above.
    m_Shadows.m_Strength = ClampTo(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_Shadows.m_Bias = ClampTo(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = ClampTo(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // A range of 5 gives a lower bound of 0.05, and ranges from 10 up give 0.1, the same floor
    // that LocalShadowNearPlane applies.
    m_Shadows.m_NearPlane = ClampTo(m_Shadows.m_NearPlane, std::min(0.01f * m_Range, 0.1f), 10.0f);
    // 8.
    m_BounceIntensity = AtLeast(m_BounceIntensity, 0.0f);
}

void SharedLightData::SetCookie(Texture* texture)
{
    // The ID is kept rather than the pointer, so each later use looks the texture up again.
    m_Cookie = texture != nullptr ? texture->GetInstanceID() : 0;
    GetTextureBindingInfo(m_CookieBinding, texture, false);
}

void SharedLightData::RefreshCookie()
{
    // When the texture cannot be found only the binding is cleared. m_Cookie stays, so a later
    // refresh can bind the texture once the ID resolves again.
    if (Texture* cookie = ResolveLightCookie(m_Cookie))
        GetTextureBindingInfo(m_CookieBinding, cookie, false);
    else
        m_CookieBinding.textureID = kNoTextureID;
}

void SharedLightData::SetTransformMatrices(const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    // The two matrices are stored as given, with no check that one is the inverse of the other.
    m_LocalToWorld = localToWorld;
    m_WorldToLocal = worldToLocal;
}

void SharedLightData::UpdateFinalColor()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool linearIntensity = settings != nullptr && settings->GetLightsUseLinearIntensity();
    const float intensity = m_Intensity;
    // Without linear intensity, or without settings, the intensity is multiplied in before
    // decoding: a channel of 0.5 at intensity 2 decodes 1.0. The linear path decodes 0.5 and then
    // doubles it, and is the only one to apply the colour temperature. Alpha is not decoded in
    // either.
    if (!linearIntensity)
    {
        m_FinalColor =
            ColorRGBAf{DecodeGammaToLinear(m_Color.r * intensity), DecodeGammaToLinear(m_Color.g * intensity),
                       DecodeGammaToLinear(m_Color.b * intensity), m_Color.a * intensity};
        return;
    }
    ColorRGBAf temperature{1.0f, 1.0f, 1.0f, 1.0f};
    if (m_UseColorTemperature)
        ColorFromTemperature(temperature, m_ColorTemperature);
    m_FinalColor = ColorRGBAf{DecodeGammaToLinear(m_Color.r) * temperature.r * intensity,
                              DecodeGammaToLinear(m_Color.g) * temperature.g * intensity,
                              DecodeGammaToLinear(m_Color.b) * temperature.b * intensity,
                              m_Color.a * temperature.a * intensity};
}

void SharedLightData::UpdateGpuLight()
{
    GpuLightRecord& gpu = m_GpuLight;
    ColorRGBAf color = m_FinalColor;
    if (GetShaderActiveColorSpace() != 1) // gamma space: the shaders take encoded colours
    {
        color.r = ShaderLinearToGamma(color.r);
        color.g = ShaderLinearToGamma(color.g);
        color.b = ShaderLinearToGamma(color.b);
    }
    gpu.color = color;
    gpu.type = m_Type;
    const Vector4f position = m_LocalToWorld.GetColumn(3);
    const Vector4f forward = m_LocalToWorld.GetColumn(2);
    // The same 25 / range² factor as in LightAttenuation4: a range of 10 gives 0.25. A zero range
    // yields 0 instead of a division by zero.
    const float invRange25 = m_Range != 0.0f ? 25.0f / (m_Range * m_Range) : 0.0f;
    switch (static_cast<LightType>(m_Type))
    {
        case LightType::kSpot:
            gpu.positionOrDirection = Vector4f(position.x, position.y, position.z, 1.0f);
            gpu.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            gpu.range = m_Range;
            gpu.attenuationScale = invRange25;
            gpu.spotAngle = m_SpotAngle;
            break;
        case LightType::kDirectional:
            // The fourth component tells the two uses apart: 0 for a direction here, 1 for a
            // position in the spot and point cases.
            gpu.positionOrDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            gpu.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            gpu.range = m_Range;
            gpu.attenuationScale = 0.0f;
            gpu.spotAngle = -1.0f;
            break;
        case LightType::kPoint:
            gpu.positionOrDirection = Vector4f(position.x, position.y, position.z, 1.0f);
            gpu.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            gpu.range = m_Range;
            gpu.attenuationScale = invRange25;
            gpu.spotAngle = -1.0f;
            break;
        case LightType::kArea:
            // Uses the reach that RefreshDerivedValues works out from intensity and size, not
            // m_Range.
            gpu.range = m_AreaRange;
            break;
        default:
            ErrorStringObject(m_LightInstanceID, "%s", "Unsupported light type");
            gpu.range = m_Range;
            break;
    }
}

void SharedLightData::RefreshDerivedValues()
{
    UpdateFinalColor();
    const float half = m_SpotAngle * 0.5f * kDegreesToRadians;
    m_SpotCotangent = std::cos(half) / std::sin(half);
    m_SpotInverseCosine = 1.0f / std::cos(half);
    const float extent = std::max(m_AreaSize.x, m_AreaSize.y);
    // The root of this ratio is the r at which intensity / (1 + r²) has dropped to 0.005.
    // Intensity 1 and size 1 by 1 give sqrt(199) * 0.5, about 7.05; an intensity below 0.005 makes
    // the ratio negative, which is held at 0.
    const float ratio = m_Intensity / 0.005f - 1.0f;
    m_AreaRange = std::sqrt(std::max(ratio, 0.0f)) * extent * 0.5f;
    UpdateGpuLight();
}

void SharedLightData::RemoveAllCommandBuffers()
{
    m_CommandBuffers.ClearAll();
}

// Null frees the block. Otherwise vectors must point to kLightExtraBlockVectors entries, which are
// copied into a block owned by this record and reused by later calls.
void SharedLightData::SetExtraBlock(const Vector4f* vectors)
{
    if (vectors == nullptr)
    {
        if (m_ExtraBlock != nullptr)
            FREE_WITH_LABEL(GetMemoryLabel(), m_ExtraBlock);
        m_ExtraBlock = nullptr;
        return;
    }
    if (m_ExtraBlock == nullptr)
    {
        m_ExtraBlock = static_cast<Vector4f*>(
            MALLOC_ALIGNED(GetMemoryLabel(), sizeof(Vector4f) * kLightExtraBlockVectors, alignof(Vector4f)));
        std::memset(static_cast<void*>(m_ExtraBlock), 0, sizeof(Vector4f) * kLightExtraBlockVectors);
    }
    // memcpy must not be given overlapping memory, so passing the record's own block changes
    // nothing.
    if (vectors != m_ExtraBlock)
        std::memcpy(static_cast<void*>(m_ExtraBlock), vectors, sizeof(Vector4f) * kLightExtraBlockVectors);
}

const dynamic_array<float>* SharedLightData::GetFalloffSamples() const
{
    // Points into the shared table, so it is valid only while something still holds that table.
    return m_FalloffTable != nullptr ? &m_FalloffTable->GetSamples() : nullptr;
}

// ---- making and sharing records ----

void SharedLightDataRunCommandBuffers(const SharedLightData& light, int event, uint32_t passMask)
{
    // The event is checked against the count before it is used as an index, and an event without
    // buffers returns before a context is built.
    if (event < 0 || event >= light.m_CommandBuffers.GetEventCount() ||
        light.m_CommandBuffers.GetBuffers(event).empty())
        return;
    CommandBufferPassContext context;
    context.keywords = &GetGlobalShaderKeywords();
    context.properties = &GetGlobalShaderProperties();
    ExecuteCommandBufferEvent(light.m_CommandBuffers, event, passMask, context);
}

SharedLightData* NewSharedLightData(MemLabelId label)
{
    return NEW_WITH_LABEL(SharedLightData, label)(label);
}

// With a count of 1 the caller is the only holder and may write in place. Otherwise its reference
// to the old record is given up, so it must go on with the returned pointer.
SharedLightData* SharedLightDataMakeUnique(SharedLightData* record, MemLabelId label)
{
    if (record == nullptr || record->GetRefCount() == 1)
        return record;
    SharedLightData* copy = NEW_WITH_LABEL(SharedLightData, label)(label, *record);
    // Another holder may have let go meanwhile: the release destroys the old record at zero.
    record->Release();
    return copy;
}

LightBakeOutput GetLightBakeOutput(const SharedLightData& light)
{
    LightBakeOutput out;
    // The stored bake type counts only once the light has been baked; until then the light reports
    // realtime, unless it is an area light.
    out.lightmapBakeType =
        light.m_BakingOutput.isBaked ? light.m_BakingOutput.lightmapBakeType : kLightmappingRealtime;
    out.mixedLightingMode = light.m_BakingOutput.mixedLightingMode;
    if (light.m_Type == static_cast<int32_t>(LightType::kArea))
        out.lightmapBakeType = kLightmappingBaked;
    return out;
}

LightBakeKind GetLightBakeKind(const SharedLightData& light)
{
    const LightBakeOutput output = GetLightBakeOutput(light);
    if (output.lightmapBakeType == kLightmappingBaked)
        return LightBakeKind::kBaked;
    // Mixed lights in any other mixed lighting mode fall through to realtime.
    if (output.lightmapBakeType == kLightmappingMixed && output.mixedLightingMode == 1)
        return LightBakeKind::kMixedSubtractive;
    return LightBakeKind::kRealtime;
}

bool LightHasNonZeroExtent(const SharedLightData& light)
{
    switch (static_cast<LightType>(light.m_Type))
    {
        case LightType::kPoint:
            // A NaN range fails the comparison and so counts as no extent.
            return light.m_Range >= 1e-8f;
        case LightType::kSpot:
            return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
        default:
            return true;
    }
}

// Evaluates 1 / (1 + 25 d² / r²) for four lights at once. Distance 5 with range 10 gives 1 / 7.25,
// about 0.138, and at the range itself 1 / 26, about 0.038, is still left. The squared ranges are
// divisors and must not be zero.
void LightAttenuation4(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + squaredDistances[i] * 25.0f / squaredRanges[i]);
}
