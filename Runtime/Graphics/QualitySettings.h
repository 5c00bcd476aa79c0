#pragma once
// QualitySettings: the global game manager (context slot 11) with the list of quality levels and
// the index of the current one. A level (QualitySetting) bundles what the renderer, the shadow
// code, the texture, LOD and streaming systems and the screen read.
//
// Life cycle: the class factory makes the manager with no levels; Reset builds the six default
// levels ("Very Low" to "Ultra") with level 5 current; the player data then overwrites them, and
// CheckConsistency clamps every level and the current index into range (an empty list gets the
// default "High" level). Stored form: class version 5 with levels of version 2.
//
// Applying a level pushes its values into their owners through the installed targets
// (SetQualitySettingsTargets); an owner that is absent is skipped. The awake hook reads the player
// preference "DurezGraphicsQuality" through the targets (the stored index when none is installed),
// clamps it and applies the level.
//
// Older data (checked read): version 4 and lower also stored per-platform defaults, of which the
// player takes the mobile one as the current level (six levels then get the default names);
// version 3 and lower stored six levels as fields "Fastest" ... "Fantastic" over the defaults (at
// version 2 and lower with shadowProjection 0); a level of version 1 stored "syncToVBL".
//
// Ownership: the manager owns its levels. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/GraphicsSettingsTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kQualitySettingsClassID = 47;
inline constexpr int16_t kQualitySettingsVersion = 5;
inline constexpr int16_t kQualitySettingVersion = 2;
inline constexpr int32_t kDefaultQualityLevelCount = 6;
inline constexpr int32_t kDefaultCurrentQuality = 5;
// The default level CheckConsistency gives an empty list ("High").
inline constexpr int32_t kQualityLevelHigh = 3;
inline constexpr char kGraphicsQualityPreference[] = "DurezGraphicsQuality";

// One quality level. A freshly constructed level holds the "Very Low" values.
struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0; // 0 none, 1 hard only, 2 hard and soft
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1; // global mipmap limit, 0 full resolution
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f; // megabytes
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    QualitySetting() = default;
    explicit QualitySetting(const char* levelName) : name(levelName) {}

    // Every value into its range (see QualitySettings::CheckConsistency).
    void Clamp();

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The default level of that index (0 "Very Low" ... 5 "Ultra"); "Very Low" outside 0-5.
QualitySetting MakeDefaultQualityLevel(int32_t index);

// What applying a level reaches in other subsystems. Each owner fills its entries when it starts;
// a null entry skips its step. The table stays owned by the installer. Main thread.
struct QualitySettingsTargets
{
    void (*setAnisotropicFiltering)(int32_t mode) = nullptr;
    // The global mipmap limit; the owner reloads the textures it affects.
    void (*setGlobalMipmapLimit)(int32_t limit) = nullptr;
    // Null while there is no LOD manager.
    void (*setLODParameters)(float lodBias, int32_t maximumLODLevel) = nullptr;
    void (*setStreamingActive)(bool active) = nullptr;
    void (*setStreamingMemoryBudget)(float megabytes) = nullptr;
    int32_t (*getStreamingRenderersPerFrame)() = nullptr;
    void (*setStreamingRenderersPerFrame)(int32_t renderers) = nullptr;
    // The screen rebuilds its surfaces with the new sample count and sync.
    void (*reapplyScreenSettings)() = nullptr;
    // Null while there is no XR device.
    void (*notifyXRDevice)() = nullptr;
    bool (*isPlaying)() = nullptr;
    // The integer preference of that key, or defaultValue when it is not set.
    int32_t (*getIntPreference)(const char* key, int32_t defaultValue) = nullptr;
};
void SetQualitySettingsTargets(const QualitySettingsTargets* targets);
const QualitySettingsTargets* GetQualitySettingsTargets();
// Fills the entries whose owners live with the graphics code: the textures' anisotropic filtering mode
// and global mipmap limit, the default LOD manager, the texture streaming manager and the screen's
// re-apply (each reaching the owner that exists at the time of the call). The player fills the rest.
void FillGraphicsQualitySettingsTargets(QualitySettingsTargets& targets);

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(QualitySettings)
public:
    QualitySettings(MemLabelId label, ObjectCreationMode mode);
    ~QualitySettings() override = default;

    static bool RegisterQualitySettingsClass(const char* moduleName = "Core");

    // The six default levels, current level 5, stripped maximum LOD level 0.
    void Reset() override;
    // An empty list gets the default "High" level; every level is clamped; the current index is
    // clamped to the levels.
    void CheckConsistency() override;
    // After loading, runs CheckConsistency first. Then reads the preference (default: the stored
    // index), clamps it, stores it and applies the current level with previous index -1 and no
    // expensive changes.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Pushes the current level into its owners. With applyExpensiveChanges set and a valid
    // previousIndex, a change of anti-aliasing or v-sync against that level re-applies the screen
    // settings (and tells the XR device). Does nothing without levels.
    void ApplyCurrentLevel(int32_t previousIndex, bool applyExpensiveChanges);

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    size_t GetLevelCount() const { return m_QualitySettings.size(); }
    // The current level; null when there are none.
    const QualitySetting* GetCurrent() const;
    float GetCurrentShadowDistance() const;
    // Stores max(distance, 0) into the current level (nothing without levels).
    void SetCurrentShadowDistance(float distance);

    // Serialized members, in memory order.
    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = kDefaultCurrentQuality;

private:
    void ClampCurrentIndex();
    // The checked reads of older layouts (see Transfer).
    template <class TransferFunction>
    void ReadNamedLevels(TransferFunction& transfer);
    template <class TransferFunction>
    void ReadPlatformDefaults(TransferFunction& transfer);
};

// The manager in context slot 11, or null when the slot is empty or holds another class.
QualitySettings* GetQualitySettingsPtr();
// The same; asserts that it exists.
QualitySettings& GetQualitySettings();
