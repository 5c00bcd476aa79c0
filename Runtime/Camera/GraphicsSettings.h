#pragma once
// GraphicsSettings: the global game manager (context slot 6) with the project-wide graphics
// configuration read from the player data: the shader each built-in rendering feature uses, the
// per-tier rendering choices, the always-included shaders, the shader variant collections to
// preload, the default sprite material, the custom render pipeline asset, transparency sorting, the
// shader defines per shader compiler and the light-intensity conventions.
//
// Stored form (version 12) after the game-manager base: the eight built-in shader settings in the
// order m_Deferred, m_DeferredReflections, m_ScreenSpaceShadows, m_LegacyDeferred, m_DepthNormals,
// m_MotionVectors, m_LightHalo, m_LensFlare (note: not the memory order), the two reference lists,
// the sprite material, the pipeline, the sort mode and axis, the three tiers, the defines list and
// the two light flags. The remap pass visits every reference.
//
// The checked read applies the light conventions: a light flag that changes refreshes every light
// through the installed light refresh (see SetGraphicsSettingsLightRefresh), and data of version 10
// or lower loads with both flags off.
//
// WarmUpPreloadedShaders warms the preloaded variant collections at graphics initialisation.
// EnsureBuiltinShaderMaterial keeps the hidden material of a built-in shader setting (flares, halos,
// the render loops). The class's initialisation creates the halo manager and then the flare manager
// after the render manager (which lives in static storage, RenderManager.h), through the hooks their
// subsystems install (SetGraphicsSettingsManagerHooks); its cleanup destroys them in reverse. Still
// to come with its subsystem: the default sprite material of an active render pipeline.
//
// Ownership: the manager owns its arrays; references are instance IDs. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GraphicsSettingsTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kGraphicsSettingsClassID = 30;
inline constexpr int16_t kGraphicsSettingsVersion = 12;
// Data stored at this version or lower loads with both light flags off.
inline constexpr int16_t kGraphicsSettingsLastVersionWithoutLightFlags = 10;

// The built-in shader kinds, numbered as the managed BuiltinShaderType.
enum class BuiltinShaderType : int32_t
{
    kDeferred = 0,
    kDeferredReflections = 1,
    kLegacyDeferred = 2,
    kScreenSpaceShadows = 3,
    kDepthNormals = 4,
    kMotionVectors = 5,
    kLightHalo = 6,
    kLensFlare = 7,
};
inline constexpr int32_t kBuiltinShaderTypeCount = 8;

// The stored mode value that selects the engine's built-in shader.
inline constexpr int32_t kBuiltinShaderModeBuiltin = 1;
// The stored mode value that selects the shader the setting names.
inline constexpr int32_t kBuiltinShaderModeCustom = 2;

// One built-in shader choice. In memory the shader comes first; stored, m_Mode comes first.
struct BuiltinShaderSettings
{
    PPtr<ShaderClassKey> m_Shader;
    int32_t m_Mode = kBuiltinShaderModeBuiltin;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    friend bool operator==(const TierGraphicsSettings&, const TierGraphicsSettings&) = default;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A set of shader define bits: one 32-bit word, stored as "fixed_bitset" holding an "Array" of
// "unsigned int" "data" (a count, then the words). A read keeps the first stored word; a stored
// empty array clears the set.
struct ShaderDefineBits
{
    uint32_t word = 0;

    bool Test(uint32_t bit) const { return bit < 32 && (word >> bit & 1u) != 0; }
    void Set(uint32_t bit, bool value = true)
    {
        if (bit < 32)
            word = value ? (word | (1u << bit)) : (word & ~(1u << bit));
    }
    friend bool operator==(const ShaderDefineBits&, const ShaderDefineBits&) = default;

    static const char* GetTypeString() { return "fixed_bitset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    ShaderDefineBits defines_Tier1;
    ShaderDefineBits defines_Tier2;
    ShaderDefineBits defines_Tier3;

    friend bool operator==(const PlatformShaderDefines&, const PlatformShaderDefines&) = default;

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Refreshes every light's derived intensity data after a light convention changed; installed by the
// lights' subsystem (null: no lights to refresh). Main thread.
using GraphicsSettingsLightRefreshFunction = void (*)(bool lightsUseLinearIntensity);
void SetGraphicsSettingsLightRefresh(GraphicsSettingsLightRefreshFunction refresh);
GraphicsSettingsLightRefreshFunction GetGraphicsSettingsLightRefresh();

// The managers the class creates at its initialisation and destroys at its cleanup, supplied by
// their subsystems (a null entry: nothing to do). Installed while the class is initialised, the
// create functions run at once; replaced while initialised, the old destroy functions run first.
// Main thread.
struct GraphicsSettingsManagerHooks
{
    void (*createHaloManager)() = nullptr;
    void (*destroyHaloManager)() = nullptr;
    void (*createFlareManager)() = nullptr;
    void (*destroyFlareManager)() = nullptr;
};
void SetGraphicsSettingsManagerHooks(const GraphicsSettingsManagerHooks* hooks);

class Material;

// Keeps `slot` holding a hidden material (hide flags 61) of the setting's shader: none when the
// shader does not resolve; a shader without sub-shaders, or whose active sub-shader has fewer than
// minimumPasses passes, logs "This custom render path shader needs to have at least <n> passes."
// with the shader as context and leaves the slot alone;
// otherwise an empty slot gets a new material and a material of another shader is switched to it.
void EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, PPtr<Material>& slot, int32_t minimumPasses);

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(GraphicsSettings)
public:
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override = default;

    // The factory with the class initialise and cleanup (the managers of SetGraphicsSettingsManagerHooks).
    static bool RegisterGraphicsSettingsClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();

    // All eight modes 1 (shaders kept), no preloaded collections, tiers zeroed, sort mode 0 with
    // axis (0, 0, 1), both light flags off.
    void Reset() override;

    // The setting of that kind; a kind outside 1-7 gives m_Deferred.
    const BuiltinShaderSettings& GetBuiltinShaderSetting(BuiltinShaderType kind) const;
    BuiltinShaderSettings& GetBuiltinShaderSetting(BuiltinShaderType kind);
    // Its mode (same fallback); backs the managed GetShaderMode.
    int32_t GetBuiltinShaderMode(BuiltinShaderType kind) const
    {
        return GetBuiltinShaderSetting(kind).m_Mode;
    }
    const PPtr<MonoBehaviourClassKey>& GetCustomRenderPipeline() const { return m_CustomRenderPipeline; }
    // Null when skipDefault is set; otherwise m_SpritesDefaultMaterial (no render pipeline offers a
    // material of its own yet).
    PPtr<MaterialClassKey> GetDefaultSpriteMaterial(bool skipDefault) const;

    // Copies the m_ShaderDefinesPerShaderCompiler entry of the device's shader platform into the
    // current platform defines; without one they keep their value. Graphics initialisation.
    void SelectPlatformShaderDefines(int32_t deviceShaderPlatform);
    const PlatformShaderDefines& GetCurrentPlatformShaderDefines() const { return m_CurrentPlatformDefines; }
    // Warms up every preloaded collection that resolves to a loaded or loadable object (graphics
    // initialisation); answers how many were warmed.
    int WarmUpPreloadedShaders();

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }

    // Serialized members, in memory order.
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<PPtr<ShaderClassKey>> m_AlwaysIncludedShaders;
    dynamic_array<PPtr<ShaderVariantCollectionClassKey>> m_PreloadedShaders;
    PPtr<MaterialClassKey> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviourClassKey> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings_Tier1;
    TierGraphicsSettings m_TierSettings_Tier2;
    TierGraphicsSettings m_TierSettings_Tier3;
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;

private:
    // The checked read's light steps: a changed flag is stored and the lights refreshed.
    void ReadLightFlags(bool linearIntensity, bool colorTemperature, bool oldData);

    PlatformShaderDefines m_CurrentPlatformDefines; // not stored
};

// The manager in context slot 6, or null when the slot is empty or holds another class.
GraphicsSettings* GetGraphicsSettingsPtr();
// The same; asserts that it exists.
GraphicsSettings& GetGraphicsSettings();
