#pragma once
// RenderSettings: the per-scene manager (game-manager slot 24) of the scene-wide look: fog, ambient
// lighting (three colours, an intensity and a baked probe), the subtractive shadow colour, the
// skybox material, halo and flare settings, the default spot cookie, the default reflection with
// its intensity and bounce count, the sun light and the indirect specular colour. At run time it
// turns them into global shader state (built-in vectors, global properties, the fog keywords) and
// derives two values: the final ambient probe and the indirect specular colour.
//
// Stored form (version 9) after the level-manager base: m_Fog (aligned), m_FogColor, m_FogMode,
// m_FogDensity, m_LinearFogStart, m_LinearFogEnd, the three ambient colours, m_AmbientIntensity,
// m_AmbientMode (aligned), m_SubtractiveShadowColor, m_SkyboxMaterial, m_HaloStrength,
// m_FlareStrength, m_FlareFadeSpeed, m_HaloTexture, m_SpotCookie, m_DefaultReflectionMode,
// m_DefaultReflectionResolution, m_ReflectionBounces, m_ReflectionIntensity, m_CustomReflection,
// m_AmbientProbe (27 floats "sh[ 0]".."sh[26]"), m_GeneratedSkyboxReflection, m_Sun,
// m_IndirectSpecularColor, m_UseRadianceAmbientProbe. The checked read upgrades data of versions
// 1 to 8 (see Transfer). The final ambient probe is not stored.
//
// What other subsystems supply comes through seams set at start-up, each null until then:
// - the built-in resource look-up of the default spot cookie ("Soft.psd"), installed by the engine;
// - the lights (the main directional light for GetSunLight, the halo and flare refresh), installed
//   by the lights' subsystem;
// - the default reflection, handed to the reflection probes once they exist (null: kept here only).
//
// Ownership: references are instance IDs; the object owns nothing else. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"

class Texture2D;
class Material;
class Cubemap;

inline constexpr int32_t kRenderSettingsClassID = 104;
inline constexpr int16_t kRenderSettingsVersion = 9;

// The light class comes with the lights' subsystem: the sun is kept as a reference by class name
// ("PPtr<Light>"), resolved only to an Object of that class (GetSunLight).
struct LightClassKey
{
    static constexpr char kClassName[] = "Light";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return FindRuntimeTypeByName(kClassName); }
};

enum AmbientMode : int32_t
{
    kAmbientModeSkybox = 0,
    kAmbientModeTrilight = 1,
    kAmbientModeFlat = 3,
    kAmbientModeCustom = 4,
};

enum FogMode : int32_t
{
    kFogModeNone = 0,
    kFogModeLinear = 1,
    kFogModeExp = 2,
    kFogModeExp2 = 3,
};

// The built-in resource name of the default spot cookie.
inline constexpr char kDefaultSpotCookieName[] = "Soft.psd";
// The generated reflection's resolution limits (the reflection probes' own).
inline constexpr int32_t kMinReflectionResolution = 16;
inline constexpr int32_t kMaxReflectionResolution = 2048;

// The built-in 2D texture of that name, or null; installed by the engine (null: none).
using RenderSettingsBuiltinTextureLookup = Texture2D* (*)(const char* name);
void SetRenderSettingsBuiltinTextureLookup(RenderSettingsBuiltinTextureLookup lookup);

// What the lights' subsystem answers: the light the main-light rule picks among the directional
// lights (null when none), and the halo and flare refresh of every light (mode 0 both, 1 halos only,
// 2 flares only).
struct RenderSettingsLightServices
{
    Object* (*mainDirectionalLight)() = nullptr;
    void (*refreshHalosAndFlares)(int32_t mode) = nullptr;
};
void SetRenderSettingsLightServices(const RenderSettingsLightServices* services);

// Hands the reflection probes the default reflection (null cubemap: none) with its intensity.
using RenderSettingsDefaultReflectionSink = void (*)(Cubemap* cubemap, float intensity);
void SetRenderSettingsDefaultReflectionSink(RenderSettingsDefaultReflectionSink sink);

// Runs at class initialisation and cleanup, after and before this class's own steps: the managers
// of other subsystems the class creates and destroys (the light manager, the reflection probes).
using RenderSettingsClassHook = void (*)();
void SetRenderSettingsClassHooks(RenderSettingsClassHook initialize, RenderSettingsClassHook cleanup);

// 1 - e^(-(density * distance)^2): the squared-exponential fog amount.
float ExpSquaredFogFactor(float density, float distance);

// A probe with its stored form: "SphericalHarmonicsL2" of 27 floats "sh[ 0]".."sh[26]" (red's nine
// coefficients, then green's, then blue's).
struct StoredSphericalHarmonicsL2 : SphericalHarmonicsL2
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_TRANSFER(RenderSettings)
public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override = default;

    // The factory with the class initialise (the renames, the active-scene callback, the class
    // hooks) and cleanup.
    static bool RegisterRenderSettingsClass(const char* moduleName = "Core");
    static void RenderSettingsClassInit();
    static void CleanupClass();

    // The defaults; the spot cookie is the built-in "Soft.psd" (none without the look-up).
    void Reset() override;
    // Fog density and halo strength to 0..1, the reflection resolution to the nearer power of two
    // in 16..2048, the linear fog end past its start, the bounces to 1..5.
    void CheckConsistency() override;
    // From code (mode 0): applies everything when this is the manager in slot 24.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The light defaults, the spot cookie, the ambient probe, fog, the halo texture, the lights'
    // halos and flares, the default reflection and the indirect specular colour, in that order.
    void ApplyAllSettings();
    void RebuildAmbientProbe();
    // The fog built-ins and the fog keywords from m_Fog and m_FogMode.
    void ApplyFogParams();
    void SetFogEnabled(bool enabled);
    // The ambient, indirect specular and shadow-colour built-ins.
    void ApplyAmbientParams();
    void UpdateIndirectSpecularColor();

    // m_Sun when it resolves to a light, else the lights' subsystem's main directional light, else
    // null.
    Object* GetSunLight() const;
    // m_SpotCookie, null when the texture is gone.
    Texture2D* GetDefaultSpotCookie() const;
    Material* GetSkyboxMaterial() const;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    const ColorRGBAf& GetSubtractiveShadowColor() const { return m_SubtractiveShadowColor; }
    bool GetUseRadianceAmbientProbe() const { return m_UseRadianceAmbientProbe; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    bool GetFog() const { return m_Fog; }
    int32_t GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogStartDistance() const { return m_LinearFogStart; }
    float GetFogEndDistance() const { return m_LinearFogEnd; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // The default reflection: the generated one in mode 0, the custom one otherwise.
    Cubemap* GetDefaultReflection() const;

    // Stored members, in memory order.
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    StoredSphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientModeSkybox;
    ColorRGBAf m_SubtractiveShadowColor;
    bool m_UseRadianceAmbientProbe = false;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = kFogModeExp2;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<LightClassKey> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    template <class TransferFunction>
    void UpgradeOldData(TransferFunction& transfer);

    SphericalHarmonicsL2 m_FinalAmbientProbe; // not stored
};

// The manager in slot 24, or null when the slot is empty or holds another class.
RenderSettings* GetRenderSettingsPtr();
// The same; asserts that it exists.
RenderSettings& GetRenderSettings();

// The active-scene callback: applies the settings of the manager in slot 24 (nothing without one).
class DurezScene;
void OnActiveSceneChangedApplyRenderSettings(DurezScene* previous, DurezScene* next);

// Rounds to the nearer power of two (a tie goes to the larger; 0 and below give 0).
int32_t RoundToNearestPowerOfTwo(int32_t value);
