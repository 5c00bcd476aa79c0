/*
 * Holds a scene's fog, ambient light, halo, flare, skybox, reflection and sun settings, and turns
 * them into global shader textures and keywords, device vectors and an ambient probe. Stored data
 * passes through Transfer, which upgrades old versions, and ApplyAllSettings then pushes the
 * result out when the object wakes from code as the current settings or when the active scene
 * changes. Setters and Reset change fields, and apart from SetFogEnabled they leave the pushing to
 * a later call. Lights, reflection probes and built-in textures are reached through installed
 * function pointers, which may be null, so the unit also works without those subsystems.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapSphericalHarmonics.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(RenderSettings, kRenderSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

namespace
{
RenderSettingsBuiltinTextureLookup gBuiltinTextureLookup = nullptr;
// Kept by pointer and not copied: the installed table must stay alive until another one, or null,
// replaces it.
const RenderSettingsLightServices* gLightServices = nullptr;
RenderSettingsDefaultReflectionSink gDefaultReflectionSink = nullptr;
RenderSettingsClassHook gClassInitializeHook = nullptr;
RenderSettingsClassHook gClassCleanupHook = nullptr;

// The default colours are gamma values. They are converted to linear where they are used, by
// GammaToLinearRGB or Linearised, so they must not be converted here as well.
const ColorRGBAf kDefaultAmbientSky(0.212f, 0.227f, 0.259f, 1.0f);
const ColorRGBAf kDefaultAmbientEquator(0.114f, 0.125f, 0.133f, 1.0f);
const ColorRGBAf kDefaultAmbientGround(0.047f, 0.043f, 0.035f, 1.0f);
const ColorRGBAf kDefaultSubtractiveShadow(0.42f, 0.478f, 0.627f, 1.0f);
const ColorRGBAf kDefaultFogColor(0.5f, 0.5f, 0.5f, 1.0f);

// density / sqrt(ln 2) and density / ln 2: the exponential modes' factors.
constexpr float kFogExp2Factor = 1.2011224f;
// These factors suit a shader that raises 2 to a negative power: 2^-(density * d / ln 2) equals
// e^-(density * d), and squaring density * d / sqrt(ln 2) gives the matching form for the squared
// mode. A density of 0.01 becomes about 0.0144 and 0.0120.
constexpr float kFogExpFactor = 1.442695f;

// The built-in vectors this unit writes, found by name in the device's table.
enum RenderSettingsVector
{
    kVectorFogStart,
    kVectorFogEnd,
    kVectorFogDensity,
    kVectorFogParams,
    kVectorFogColor,
    kVectorLightModelAmbient,
    kVectorAmbientSky,
    kVectorAmbientEquator,
    kVectorAmbientGround,
    kVectorIndirectSpecColor,
    kVectorShadowColor,
    kRenderSettingsVectorCount,
};
// Indexed by RenderSettingsVector, so the order must match the enum. An enumerator added without
// its name here leaves a null entry, which BuiltinVectorIndex would hand to strcmp.
constexpr const char* kVectorNames[kRenderSettingsVectorCount] = {
    "durez_FogStart",          "durez_FogEnd",         "durez_FogDensity",
    "durez_FogParams",         "durez_FogColor",       "glstate_lightmodel_ambient",
    "durez_AmbientSky",        "durez_AmbientEquator", "durez_AmbientGround",
    "durez_IndirectSpecColor", "durez_ShadowColor",
};

// The first call looks up the whole set of names and caches the indices for the life of the
// process. A name that the device's table lacks is cached as -1 and is not searched for again.
int BuiltinVectorIndex(RenderSettingsVector which)
{
    static int indices[kRenderSettingsVectorCount];
    static bool resolved = false;
    if (!resolved)
    {
        for (int v = 0; v < kRenderSettingsVectorCount; ++v)
        {
            indices[v] = -1;
            for (int i = 0; i < kBuiltinVectorCount; ++i)
            {
                if (std::strcmp(GetBuiltinVectorParamName(i), kVectorNames[v]) == 0)
                {
                    indices[v] = i;
                    break;
                }
            }
        }
        resolved = true;
    }
    return indices[which];
}

void SetBuiltinVector(BuiltinShaderParamValues& values, RenderSettingsVector which, const Vector4f& value)
{
    const int index = BuiltinVectorIndex(which);
    // A vector that the table does not know is dropped without a message, and the dirty mark is
    // left as it was.
    if (index < 0)
        return;
    values.vectors[index] = value;
    values.dirty = 1;
}

// Nothing is clamped, so channels may come out negative. RebuildAmbientProbe relies on this when
// the sky or ground is darker than the equator.
ColorRGBAf Minus(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

Vector4f ToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// Alpha is copied unchanged, as the gamma curve applies to the colour channels alone.
ColorRGBAf GammaToLinearRGB(const ColorRGBAf& c)
{
    return ColorRGBAf(ShaderGammaToLinear(c.r), ShaderGammaToLinear(c.g), ShaderGammaToLinear(c.b), c.a);
}

// Linear in the linear colour space (1); as it is in gamma space and when the space is unknown.
ColorRGBAf Linearised(const ColorRGBAf& c)
{
    return GetShaderActiveColorSpace() == 1 ? GammaToLinearRGB(c) : c;
}

Texture2D* LookUpBuiltinTexture(const char* name)
{
    // Null until a lookup is installed. Reset then leaves the spot cookie empty, and
    // ApplyAllSettings tries again on its next run.
    return gBuiltinTextureLookup != nullptr ? gBuiltinTextureLookup(name) : nullptr;
}

void SetGlobalTexture(const char* name, const Texture* texture)
{
    GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString(name), texture);
}

// The light values a pass sees when no light set them.
void ApplyGlobalLightDefaults()
{
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    SetGlobalTexture("_LightTexture0", GetWhiteTexture());
    SetGlobalTexture("_ShadowMapTexture", GetWhiteTexture());
    globals.SetFloat(FastPropertyNameFromString("_LightAsQuad"), 0.0f);
    globals.SetVector(FastPropertyNameFromString("_LightPos"), 0.0f, 0.0f, 0.0f, 1.0f);
    globals.SetVector(FastPropertyNameFromString("_LightDir"), 0.0f, 0.0f, 1.0f, 0.0f);
    // Black, so a pass that multiplies by the light colour adds no light, whatever the position
    // and direction above say.
    globals.SetVector(FastPropertyNameFromString("_LightColor"), 0.0f, 0.0f, 0.0f, 0.0f);
    globals.SetVector(FastPropertyNameFromString("durez_Lightmap_HDR"), 0.0f, 0.0f, 0.0f, 0.0f);
    globals.SetVector(FastPropertyNameFromString("durez_DynamicLightmap_HDR"), 0.0f, 0.0f, 0.0f, 0.0f);
}

uint8_t ToByte(float channel)
{
    // The flat cube holds eight bits per channel, so its colours are quantised before projection.
    // The radiance branch of RebuildAmbientProbe works on floats and does not pass through here.
    return UnitFloatToByte(channel);
}

// Projects a cube of flat faces (ARGB32, 2 x 2) onto the probe.
void AddFlatCube(SphericalHarmonicsL2& probe, const ColorRGBAf& sky, const ColorRGBAf& equator,
                 const ColorRGBAf& ground)
{
    struct Face
    {
        Vector3f horizontal, vertical, direction;
        const ColorRGBAf* color;
    };
    // The faces run +X, -X, +Y, -Y, +Z, -Z. The first two vectors are the image's axes on that
    // face and the third is the way the face looks: up takes the sky, down the ground, and the
    // four sides the equator.
    const Face faces[6] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0), &equator},
        {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0), &equator},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), &sky},
        {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0), &ground},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), &equator},
        {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1), &equator},
    };
    constexpr int kSize = 2;
    uint8_t pixels[kSize * kSize * 4];
    for (const Face& face : faces)
    {
        // The byte order must match kTexFormatARGB32 below, with alpha first. Another order would
        // swap channels in the probe.
        const uint8_t argb[4] = {ToByte(face.color->a), ToByte(face.color->r), ToByte(face.color->g),
                                 ToByte(face.color->b)};
        for (int p = 0; p < kSize * kSize; ++p)
            std::memcpy(pixels + p * 4, argb, 4);
        // The image describes the one pixel buffer that the next face overwrites, so a face has to
        // be projected before the loop moves on.
        const ImageReference image = ImageReferenceInit(kSize, kSize, kSize * 4, kTexFormatARGB32, pixels);
        SphericalHarmonicsAddCubemapFace(probe, image, face.horizontal, face.vertical, face.direction, false);
    }
}
} // namespace

void SetRenderSettingsBuiltinTextureLookup(RenderSettingsBuiltinTextureLookup lookup)
{
    gBuiltinTextureLookup = lookup;
}

void SetRenderSettingsLightServices(const RenderSettingsLightServices* services)
{
    gLightServices = services;
}

// Installing a sink does not call it. It gets the reflection at the next ApplyAllSettings.
void SetRenderSettingsDefaultReflectionSink(RenderSettingsDefaultReflectionSink sink)
{
    gDefaultReflectionSink = sink;
}

// The hooks are read when the class is initialised and cleaned up, so they must be installed
// before the class registration runs its initialiser, or the first one is missed.
void SetRenderSettingsClassHooks(RenderSettingsClassHook initialize, RenderSettingsClassHook cleanup)
{
    gClassInitializeHook = initialize;
    gClassCleanupHook = cleanup;
}

// The fogged share of a colour at a distance: 0 at distance zero, rising towards 1. With density
// 0.01 and distance 100, x is 1 and the result is 1 - 1/e, about 0.63.
float ExpSquaredFogFactor(float density, float distance)
{
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}

int32_t RoundToNearestPowerOfTwo(int32_t value)
{
    if (value <= 0)
        return 0;
    // The sums are done in 64 bits because doubling 2^30 would overflow an int32_t.
    int64_t lower = 1;
    while (lower * 2 <= value)
        lower *= 2;
    const int64_t upper = lower * 2;
    // A tie goes up: 96 lies 32 from both 64 and 128 and gives 128, while 95 gives 64. An exact
    // power is at distance zero from itself and is kept.
    const int64_t nearer = (value - lower) < (upper - value) ? lower : upper;
    // The cap is 2^30, the largest power of two an int32_t holds. Values nearer to 2^31 come down
    // to it.
    return int32_t(std::min<int64_t>(nearer, INT32_MAX / 2 + 1));
}

template <class TransferFunction>
void StoredSphericalHarmonicsL2::Transfer(TransferFunction& transfer)
{
    for (size_t i = 0; i < kSHChannelCount * kSHCoefficientCount; ++i)
    {
        char name[8];
        // The names are part of the stored format, including the space that pads one-digit
        // numbers, as in "sh[ 0]". Coefficients run channel by channel: with nine per channel, i =
        // 10 is channel 1, coefficient 1.
        std::snprintf(name, sizeof(name), "sh[%2u]", unsigned(i));
        transfer.Transfer(sh[i / kSHCoefficientCount][i % kSHCoefficientCount], name);
    }
}

// The two probes are cleared here and not in Reset, which leaves them as they are. The colours
// repeat Reset's defaults, so a change to one place belongs in both.
RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    SphericalHarmonicsL2Clear(m_AmbientProbe);
    SphericalHarmonicsL2Clear(m_FinalAmbientProbe);
    m_AmbientSkyColor = kDefaultAmbientSky;
    m_AmbientEquatorColor = kDefaultAmbientEquator;
    m_AmbientGroundColor = kDefaultAmbientGround;
    m_SubtractiveShadowColor = kDefaultSubtractiveShadow;
    m_FogColor = kDefaultFogColor;
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

bool RenderSettings::RegisterRenderSettingsClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &RenderSettings::RenderSettingsClassInit;
    extras.cleanup = &RenderSettings::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void RenderSettings::RenderSettingsClassInit()
{
    // The old name comes first. Transfer reads m_AmbientIntensity, and UpgradeOldData reads
    // m_AmbientLight for version 1 data.
    RegisterRenamedField(kClassName, "m_Ambient", "m_AmbientLight");
    RegisterRenamedField(kClassName, "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    // The light manager and the reflection probes come with their subsystems, through the hook.
    if (gClassInitializeHook != nullptr)
        gClassInitializeHook();
    CallbackArray& changed = GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged];
    // A second initialisation (a test re-registering the class) keeps one registration.
    changed.UnregisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChangedApplyRenderSettings);
    changed.RegisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChangedApplyRenderSettings);
}

void RenderSettings::CleanupClass()
{
    // The reverse of the initialiser's order: the scene callback goes first, so it cannot apply
    // settings to subsystems that the cleanup hook has already shut down.
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        &OnActiveSceneChangedApplyRenderSettings);
    if (gClassCleanupHook != nullptr)
        gClassCleanupHook();
}

// Restores the stored fields alone. Shaders and the device keep the former values until
// ApplyAllSettings runs.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = kDefaultAmbientSky;
    m_AmbientEquatorColor = kDefaultAmbientEquator;
    m_AmbientGroundColor = kDefaultAmbientGround;
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientModeSkybox;
    m_SubtractiveShadowColor = kDefaultSubtractiveShadow;
    m_UseRadianceAmbientProbe = false;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogModeExp2;
    m_FogColor = kDefaultFogColor;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie = PPtr<Texture2D>(LookUpBuiltinTexture(kDefaultSpotCookieName));
    m_HaloTexture = PPtr<Texture2D>();
    m_SkyboxMaterial = PPtr<Material>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_GeneratedSkyboxReflection = PPtr<Cubemap>();
    m_Sun = PPtr<LightClassKey>();
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails every comparison: it is taken as the lower limit.
    auto clampFloat = [](float value, float low, float high)
    { return value >= low ? (value <= high ? value : high) : low; };
    m_FogDensity = clampFloat(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = clampFloat(m_HaloStrength, 0.0f, 1.0f);
    // Rounded first, then clamped, so zero and negative sizes become 0 and end at the lower limit.
    // A stored 100 rounds to 128, as it is 28 away from 128 but 36 from 64.
    m_DefaultReflectionResolution = std::clamp(RoundToNearestPowerOfTwo(m_DefaultReflectionResolution),
                                               kMinReflectionResolution, kMaxReflectionResolution);
    // The small gap keeps the linear fog range above the 0.0001 that ApplyFogParams needs before
    // it divides: start 50 and end 20 give an end of 50.01. Equal values are left alone and
    // handled there.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Settings of a scene that is not the current one must not overwrite the global state. Other
    // wake modes do not apply either; those settings take effect through the active scene
    // callback.
    if (mode == kAwakeFromCode && GetRenderSettingsPtr() == this)
        ApplyAllSettings();
}

// The order of the calls and of the Align steps is the binary layout. Moving, adding or removing a
// field needs a new kRenderSettingsVersion and, where old data must be converted, a step in
// UpgradeOldData.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kRenderSettingsVersion);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    // Colours are stored through StoredColorRGBAf. The copy back is compiled for reading alone, so
    // writing leaves the members untouched.
    auto color = [&transfer](ColorRGBAf& value, const char* name)
    {
        StoredColorRGBAf stored(value.r, value.g, value.b, value.a);
        transfer.Transfer(stored, name);
        if constexpr (TransferFunction::IsReading())
            value = stored;
    };
    color(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    color(m_AmbientSkyColor, "m_AmbientSkyColor");
    color(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    color(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    color(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    color(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe");
    transfer.Align();
    // Upgrading needs the data's version and fields looked up by their former names, so it is
    // limited to type-checked reads. It runs after the current fields are read because it corrects
    // their values.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(kRenderSettingsVersion - 1))
            UpgradeOldData(transfer);
    }
}

// The steps run from oldest to newest and build on each other, so version 1 data passes through
// them all. Their order matters: the intensity is converted to gamma before the colours are
// multiplied by it.
template <class TransferFunction>
void RenderSettings::UpgradeOldData(TransferFunction& transfer)
{
    // Version 1 had one ambient colour: flat ambient.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        StoredColorRGBAf ambient(m_AmbientSkyColor.r, m_AmbientSkyColor.g, m_AmbientSkyColor.b,
                                 m_AmbientSkyColor.a);
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = ambient;
        m_AmbientEquatorColor = ambient;
        m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientModeFlat;
    }
    // Up to version 4 the flat colour was kept as the equator colour.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientModeFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    // Up to version 5 the intensities were linear values.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Trilight data and projects in gamma space keep their ambient intensity. The reflection
        // intensity below is converted in either case.
        if (m_AmbientMode != kAmbientModeTrilight && GetShaderActiveColorSpace() == 1)
            m_AmbientIntensity = ShaderLinearToGamma(m_AmbientIntensity);
        m_ReflectionIntensity = ShaderLinearToGamma(m_ReflectionIntensity);
    }
    // Up to version 6 the colours were scaled by the intensity when used.
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // The intensity goes into the colours once, alpha included: a channel of 0.8 at intensity
        // 0.5 becomes 0.4. RebuildAmbientProbe no longer applies it to these colours, so scaling
        // there too would count it twice.
        for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
            *c = ColorRGBAf(c->r * m_AmbientIntensity, c->g * m_AmbientIntensity, c->b * m_AmbientIntensity,
                            c->a * m_AmbientIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(7))
    {
        // Filled with the current colour first, so that colour survives if the read leaves the
        // value untouched.
        StoredColorRGBAf shadow(m_SubtractiveShadowColor.r, m_SubtractiveShadowColor.g,
                                m_SubtractiveShadowColor.b, m_SubtractiveShadowColor.a);
        transfer.Transfer(shadow, "m_MixedShadowColor");
        m_SubtractiveShadowColor = shadow;
    }
    if (transfer.IsVersionSmallerOrEqual(8))
        m_UseRadianceAmbientProbe = false;
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    return m_SpotCookie.Get();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get();
}

Cubemap* RenderSettings::GetDefaultReflection() const
{
    // Mode 0 selects the reflection generated from the skybox, and any other value the custom
    // cubemap. The result is null when the chosen one is not set.
    return m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.Get() : m_CustomReflection.Get();
}

// The stored sun wins if it passes the class check. Otherwise the light services' main directional
// light is used, and null is returned when there is none to ask. The type record may be null, in
// which case the stored reference is skipped.
Object* RenderSettings::GetSunLight() const
{
    if (!m_Sun.IsNull())
    {
        const RuntimeTypeRecord* lightType = LightClassKey::GetClassRuntimeType();
        if (lightType != nullptr)
        {
            if (Object* sun = CheckObjectClass(ObjectFromInstanceID(m_Sun.GetInstanceID()), lightType))
                return sun;
        }
    }
    if (gLightServices != nullptr && gLightServices->mainDirectionalLight != nullptr)
        return gLightServices->mainDirectionalLight();
    return nullptr;
}

void RenderSettings::ApplyAllSettings()
{
    // Before the graphics start-up made the global shader state there is nothing to write to (the
    // process sheet that stands in for tools is left alone); the derived values are still made.
    const bool globalState = GetGlobalShaderState() != nullptr;
    if (globalState)
        ApplyGlobalLightDefaults();

    // The built-in cookie is put into the member itself, so GetDefaultSpotCookie returns it from
    // here on and a later write stores it.
    if (m_SpotCookie.Get() == nullptr)
        m_SpotCookie = PPtr<Texture2D>(LookUpBuiltinTexture(kDefaultSpotCookieName));

    RebuildAmbientProbe();
    ApplyFogParams();

    if (globalState)
    {
        Texture2D* halo = m_HaloTexture.Get();
        SetGlobalTexture("_HaloFalloff", halo != nullptr ? halo : GetHaloTexture());
    }

    if (gLightServices != nullptr && gLightServices->refreshHalosAndFlares != nullptr)
        gLightServices->refreshHalosAndFlares(0);

    // The reflection probes take the default reflection once they exist.
    if (gDefaultReflectionSink != nullptr)
        gDefaultReflectionSink(GetDefaultReflection(), m_ReflectionIntensity);

    UpdateIndirectSpecularColor();
}

// Fills m_FinalAmbientProbe from the ambient mode and leaves the stored m_AmbientProbe as it is,
// so it can run repeatedly without the scaling adding up.
void RenderSettings::RebuildAmbientProbe()
{
    const bool hasSkybox = m_SkyboxMaterial.Get() != nullptr;
    if (m_AmbientMode == kAmbientModeSkybox && hasSkybox)
    {
        SphericalHarmonicsL2Clear(m_FinalAmbientProbe);
        // The intensity is kept as a gamma value and the probe is linear, so the weight is
        // converted first. An intensity of 1 leaves the probe unchanged.
        SphericalHarmonicsL2AddWeighted(m_FinalAmbientProbe, m_AmbientProbe,
                                        ShaderGammaToLinear(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientModeCustom)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    // Converted whatever the active colour space, unlike Linearised, because the probe is built
    // from linear light.
    const ColorRGBAf sky = GammaToLinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = GammaToLinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = GammaToLinearRGB(m_AmbientGroundColor);
    // Skybox mode arrives here only without a skybox material, and then falls back to the flat sky
    // colour.
    if (m_AmbientMode == kAmbientModeFlat || m_AmbientMode == kAmbientModeSkybox)
    {
        equator = sky;
        ground = sky;
    }
    SphericalHarmonicsL2Clear(m_FinalAmbientProbe);
    if (m_UseRadianceAmbientProbe)
    {
        // The equator colour is the base from every side, and the lights from above and below add
        // just the difference to sky and ground. In flat mode both differences are zero and the
        // base alone remains.
        SphericalHarmonicsL2AddAmbient(m_FinalAmbientProbe, equator);
        SphericalHarmonicsL2AddDirectionalLight(m_FinalAmbientProbe, Vector3f(0, 1, 0), Minus(sky, equator));
        SphericalHarmonicsL2AddDirectionalLight(m_FinalAmbientProbe, Vector3f(0, -1, 0),
                                                Minus(ground, equator));
        return;
    }
    AddFlatCube(m_FinalAmbientProbe, sky, equator, ground);
}

void RenderSettings::ApplyFogParams()
{
    const int32_t mode = m_Fog ? m_FogMode : kFogModeNone;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // Clearing the three keywords first leaves at most one of them on, whatever mode was set
    // before.
    ShaderKeywordSetDisable(keywords, kShaderKeywordFogLinear);
    ShaderKeywordSetDisable(keywords, kShaderKeywordFogExp);
    ShaderKeywordSetDisable(keywords, kShaderKeywordFogExp2);
    if (mode == kFogModeLinear)
        ShaderKeywordSetEnable(keywords, kShaderKeywordFogLinear);
    else if (mode == kFogModeExp)
        ShaderKeywordSetEnable(keywords, kShaderKeywordFogExp);
    else if (mode == kFogModeExp2)
        ShaderKeywordSetEnable(keywords, kShaderKeywordFogExp2);

    // The keywords above are set even without a device; the vectors below live in the device and
    // need one.
    if (!IsGfxDeviceCreated())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (mode == kFogModeNone)
    {
        // With fog off, the linear range starts far away and the densities are zero, so a shader
        // that still reads these values finds next to no fog.
        SetBuiltinVector(values, kVectorFogStart, Vector4f(10000, 10000, 10000, 10000));
        SetBuiltinVector(values, kVectorFogEnd, Vector4f(20000, 20000, 20000, 20000));
        SetBuiltinVector(values, kVectorFogDensity, Vector4f(0, 0, 0, 0));
        SetBuiltinVector(values, kVectorFogParams, Vector4f(0, 0, 0, 0));
    }
    else
    {
        const float start = m_LinearFogStart;
        const float end = m_LinearFogEnd;
        const float density = m_FogDensity;
        SetBuiltinVector(values, kVectorFogStart, Vector4f(start, start, start, start));
        SetBuiltinVector(values, kVectorFogEnd, Vector4f(end, end, end, end));
        SetBuiltinVector(values, kVectorFogDensity, Vector4f(density, density, density, density));
        float z = 0.0f;
        float w = 0.0f;
        if (mode == kFogModeLinear)
        {
            const float range = end - start;
            // Guards the division when start and end meet. Otherwise distance * z + w equals (end
            // - distance) / range: with 0 and 300, z is about -0.0033 and w is 1, which gives 1 at
            // the start, 0.5 at 150 and 0 at the end.
            if (std::fabs(range) > 0.0001f)
            {
                z = -1.0f / range;
                w = end / range;
            }
        }
        SetBuiltinVector(values, kVectorFogParams,
                         Vector4f(density * kFogExp2Factor, density * kFogExpFactor, z, w));
    }
    SetBuiltinVector(values, kVectorFogColor, ToVector(Linearised(m_FogColor)));
}

void RenderSettings::SetFogEnabled(bool enabled)
{
    m_Fog = enabled;
    ApplyFogParams();
}

void RenderSettings::ApplyAmbientParams()
{
    if (!IsGfxDeviceCreated())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const ColorRGBAf sky = Linearised(m_AmbientSkyColor);
    SetBuiltinVector(values, kVectorLightModelAmbient,
                     Vector4f(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f));
    SetBuiltinVector(values, kVectorAmbientSky, ToVector(sky));
    SetBuiltinVector(values, kVectorAmbientEquator, ToVector(Linearised(m_AmbientEquatorColor)));
    SetBuiltinVector(values, kVectorAmbientGround, ToVector(Linearised(m_AmbientGroundColor)));
    // Written without conversion, since UpdateIndirectSpecularColor has already brought it to the
    // active colour space. That method must therefore run before this one for the value to be
    // current.
    SetBuiltinVector(values, kVectorIndirectSpecColor, ToVector(m_IndirectSpecularColor));
    SetBuiltinVector(values, kVectorShadowColor, ToVector(Linearised(m_SubtractiveShadowColor)));
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    if (m_SkyboxMaterial.Get() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
        return;
    }
    float rgb[3];
    for (size_t c = 0; c < 3; ++c)
    {
        // Coefficient 0 is the constant term of the harmonics, so this is the skybox's average
        // colour. It comes from the stored probe, which means the ambient intensity has no effect
        // on it.
        rgb[c] = m_AmbientProbe.sh[c][0] * m_ReflectionIntensity;
        if (GetShaderActiveColorSpace() == 0)
            rgb[c] = ShaderLinearToGamma(rgb[c]);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

RenderSettings* GetRenderSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerRenderSettings);
    return manager != nullptr && manager->Is<RenderSettings>() ? static_cast<RenderSettings*>(manager)
                                                               : nullptr;
}

// For callers that need the settings to exist. Where they may be missing, use GetRenderSettingsPtr
// and test for null, as the scene callback below does.
RenderSettings& GetRenderSettings()
{
    RenderSettings* manager = GetRenderSettingsPtr();
    AssertMsg(manager != nullptr, "The render settings are not loaded");
    return *manager;
}

// The scenes passed in are not used: whatever settings the manager context holds at this moment
// are applied, and without any nothing happens.
void OnActiveSceneChangedApplyRenderSettings(DurezScene* previous, DurezScene* next)
{
    (void)previous;
    (void)next;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplyAllSettings();
}
