/*
 * Holds the list of quality levels and the index of the current one, loads them from current and
 * older data layouts, and pushes the current level's values to the engine. Loaded data goes
 * through Transfer, then CheckConsistency, which guarantees at least one level and values in
 * range, then AwakeFromLoad, which may replace the index with a stored preference and applies the
 * level. Applying goes through a table of optional callbacks shared by the whole program, and
 * until that table is set nothing is pushed. Static initialization also registers a query that
 * lets dynamic resolution read the current level's vertical-sync count.
 */
#include "Runtime/Graphics/QualitySettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

IMPLEMENT_OBJECT_CLASS(QualitySettings, kQualitySettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

namespace
{
// "softVegetation" carries meta flag 0x1 (not shown in the editor's level list).
constexpr uint32_t kMetaHiddenField = 0x1;

// Not owned. While it is null, ApplyCurrentLevel returns without doing anything and AwakeFromLoad
// keeps the serialized index.
const QualitySettingsTargets* gTargets = nullptr;

// Data stored at these versions or lower uses the older layouts.
constexpr int16_t kQualitySettingsLastVersionWithPlatformDefaults = 4;
// The version limits add up: data of version 2 passes all three checks, version 3 the named-level
// and platform-default ones, version 4 only the last.
constexpr int16_t kQualitySettingsLastVersionWithNamedLevels = 3;
constexpr int16_t kQualitySettingsLastVersionWithoutShadowProjection = 2;
// These two are indices into the level list, used when old data lacks the matching field.
constexpr int32_t kOldDefaultStandaloneQuality = 3;
constexpr int32_t kOldDefaultMobileQuality = 2;
// The six levels of version 3 and lower, stored as fields of their own.
const char* const kOldQualityLevelFieldNames[kDefaultQualityLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The cells in which the default levels differ from "Very Low".
struct DefaultLevelCells
{
    const char* name;
    int32_t pixelLightCount;
    int32_t shadows;
    int32_t shadowResolution;
    int32_t shadowCascades;
    float shadowDistance;
    int32_t shadowmaskMode;
    int32_t blendWeights;
    int32_t textureQuality;
    int32_t anisotropicTextures;
    int32_t antiAliasing;
    int32_t vSyncCount;
    bool softParticles;
    bool highEndFeatures; // softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition
    float lodBias;
    int32_t particleRaycastBudget;
};

// The row order is the level index, and it must match kOldQualityLevelFieldNames, because old data
// is read over these defaults by position: "Fastest" lands on "Very Low". ReadPlatformDefaults
// also takes its replacement names from here.
const DefaultLevelCells kDefaultLevels[kDefaultQualityLevelCount] = {
    {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
    {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
    {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, 0.7f, 64},
    {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
    {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
    {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
};

int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

// NaN becomes the lower bound.
float ClampFloat(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// NaN fails the comparison, so it becomes the lower bound as well.
float AtLeast(float value, float low)
{
    return value >= low ? value : low;
}

// 1, 2 or 4: below 1 gives 1, 3 gives 2, above 4 gives 4.
int32_t ClampOneTwoFour(int32_t value)
{
    if (value <= 1)
        return 1;
    if (value >= 4)
        return 4;
    return 2;
}

// Rounds down to a supported sample count, with 0 for no multisampling: 1 gives 0, 3 gives 2, 7
// gives 4 and 16 gives 8.
int32_t ClampSampleCount(int32_t value)
{
    if (value < 2)
        return 0;
    if (value < 4)
        return 2;
    if (value < 8)
        return 4;
    return 8;
}
} // namespace

// Keeps the pointer rather than a copy, so the table must outlive its use here, and later changes
// to the table take effect at the next apply. Passing null turns applying off.
void SetQualitySettingsTargets(const QualitySettingsTargets* targets)
{
    gTargets = targets;
}

const QualitySettingsTargets* GetQualitySettingsTargets()
{
    return gTargets;
}

// Sets only the callbacks that graphics code can serve. Others, such as isPlaying,
// getIntPreference and notifyXRDevice, keep whatever the caller put there. The streaming and
// screen managers are looked up on each call, so the table can be filled before they exist, and a
// call made without them does nothing.
void FillGraphicsQualitySettingsTargets(QualitySettingsTargets& targets)
{
    // The mode is clamped before the cast so that the enum never receives a value outside 0 to 2.
    targets.setAnisotropicFiltering = [](int32_t mode)
    { SetAnisotropicFilteringMode(static_cast<AnisotropicFiltering>(std::clamp(mode, 0, 2))); };
    targets.setGlobalMipmapLimit = [](int32_t limit) { SetMasterTextureLimit(limit, true); };
    targets.setLODParameters = &SetLODGroupParameters;
    targets.setStreamingActive = [](bool active)
    {
        if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
            streaming->SetActive(active);
    };
    targets.setStreamingMemoryBudget = [](float megabytes)
    {
        if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
            streaming->SetMemoryBudget(megabytes);
    };
    targets.getStreamingRenderersPerFrame = []() -> int32_t
    {
        const TextureStreamingManager* streaming = GetTextureStreamingManagerPtr();
        // Clamped levels ask for at least 1, so 0 from a missing manager counts as a difference in
        // ApplyCurrentLevel, and the setter it then calls also does nothing.
        return streaming != nullptr ? streaming->GetRenderersPerFrame() : 0;
    };
    targets.setStreamingRenderersPerFrame = [](int32_t renderers)
    {
        if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
            streaming->SetRenderersPerFrame(renderers);
    };
    targets.reapplyScreenSettings = []()
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->RequestResolutionAgain();
    };
}

// An index out of range gives level 0 instead of failing. Fields without a column in the table
// keep the values the QualitySetting constructor gives them.
QualitySetting MakeDefaultQualityLevel(int32_t index)
{
    if (index < 0 || index >= kDefaultQualityLevelCount)
        index = 0;
    const DefaultLevelCells& cells = kDefaultLevels[index];
    QualitySetting level(cells.name);
    level.pixelLightCount = cells.pixelLightCount;
    level.shadows = cells.shadows;
    level.shadowResolution = cells.shadowResolution;
    level.shadowCascades = cells.shadowCascades;
    level.shadowDistance = cells.shadowDistance;
    level.shadowmaskMode = cells.shadowmaskMode;
    level.blendWeights = cells.blendWeights;
    level.textureQuality = cells.textureQuality;
    level.anisotropicTextures = cells.anisotropicTextures;
    level.antiAliasing = cells.antiAliasing;
    level.vSyncCount = cells.vSyncCount;
    level.softParticles = cells.softParticles;
    level.softVegetation = cells.highEndFeatures;
    level.realtimeReflectionProbes = cells.highEndFeatures;
    level.billboardsFaceCameraPosition = cells.highEndFeatures;
    level.lodBias = cells.lodBias;
    level.particleRaycastBudget = cells.particleRaycastBudget;
    return level;
}

// Brings values from files or scripts into the ranges the rest of the engine is given.
// Out-of-range values are moved to a nearby legal one and not reported, so 3 shadow cascades
// become 2 and 5 antialiasing samples become 4.
void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = ClampInt(shadows, 0, 2);
    shadowResolution = ClampInt(shadowResolution, 0, 3);
    shadowProjection = ClampInt(shadowProjection, 0, 1);
    shadowCascades = ClampOneTwoFour(shadowCascades);
    shadowDistance = AtLeast(shadowDistance, 0.0f);
    shadowNearPlaneOffset = AtLeast(shadowNearPlaneOffset, 0.0f);
    blendWeights = ClampOneTwoFour(blendWeights);
    textureQuality = ClampInt(textureQuality, 0, 10);
    anisotropicTextures = ClampInt(anisotropicTextures, 0, 2);
    antiAliasing = ClampSampleCount(antiAliasing);
    vSyncCount = ClampInt(vSyncCount, 0, 4);
    // Written as a negated comparison so that NaN is caught along with zero and negative values,
    // which keeps the bias strictly positive.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = ClampInt(maximumLODLevel, 0, 7);
    streamingMipmapsMemoryBudget = ClampFloat(streamingMipmapsMemoryBudget, 0.0f, 4096.0f);
    streamingMipmapsMaxLevelReduction = ClampInt(streamingMipmapsMaxLevelReduction, 1, 7);
    streamingMipmapsRenderersPerFrame = std::max(streamingMipmapsRenderersPerFrame, 1);
    streamingMipmapsMaxFileIORequests = std::max(streamingMipmapsMaxFileIORequests, 1);
}

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // The version has to be set before the version check below can compare against it.
    transfer.SetVersion(kQualitySettingVersion);
    // Old layouts matter only when reading data whose fields are matched by type and name, so
    // other transfers compile this branch out.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Version 1 stored v-sync as the bool "syncToVBL"; a level without it keeps its count.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The count changes only when the stored bool disagrees with it. A level that starts
            // at 2 stays at 2 for a stored true and becomes 0 for a stored false, while one that
            // starts at 0 becomes 1 for a stored true.
            const bool before = vSyncCount != 0;
            bool syncToVBL = before;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (syncToVBL != before)
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    // The order of these calls, alignment included, is the serialized layout. Moving, adding or
    // removing one changes the format and needs a matching version step.
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kMetaHiddenField);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    // Pads after the run of one-byte flags so that the integer that follows starts on an aligned
    // offset.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    // Stored after the streaming fields although declared before them.
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QualitySettings(label)
{
}

bool QualitySettings::RegisterQualitySettingsClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

// Discards whatever levels were there and rebuilds the built-in list, so the default index set at
// the end refers to a known set.
void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
        m_QualitySettings.push_back(MakeDefaultQualityLevel(i));
    m_StrippedMaximumLODLevel = 0;
    m_CurrentQuality = kDefaultCurrentQuality;
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kQualitySettingsVersion);
    // Read first because ReadPlatformDefaults may overwrite it further down for old data.
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Version 3 and lower has no level array, only one field for each built-in level. Such
        // data then also passes the platform-default check below, which relies on the list having
        // been filled here.
        if (transfer.IsVersionSmallerOrEqual(kQualitySettingsLastVersionWithNamedLevels))
            ReadNamedLevels(transfer);
        else
        {
            transfer.Transfer(m_QualitySettings, "m_QualitySettings");
            transfer.Align();
        }
        if (transfer.IsVersionSmallerOrEqual(kQualitySettingsLastVersionWithPlatformDefaults))
            ReadPlatformDefaults(transfer);
    }
    else
    {
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Align();
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

// Fills the level list from the fixed fields of old data. The defaults are put in place first, so
// a level or a single value absent from the data keeps its built-in setting.
template <class TransferFunction>
void QualitySettings::ReadNamedLevels(TransferFunction& transfer)
{
    dynamic_array<QualitySetting> levels(kMemTempAlloc);
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
        levels.push_back(MakeDefaultQualityLevel(i));
    // The old field name only locates the data. A name stored inside the level replaces the
    // default one until ReadPlatformDefaults restores it.
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
        transfer.Transfer(levels[size_t(i)], kOldQualityLevelFieldNames[i]);
    if (transfer.IsVersionSmallerOrEqual(kQualitySettingsLastVersionWithoutShadowProjection))
    {
        // This data predates the projection setting, so every level gets mode 0 instead of the
        // default that newer levels start with.
        for (QualitySetting& level : levels)
            level.shadowProjection = 0;
    }
    m_QualitySettings.clear();
    for (QualitySetting& level : levels)
        m_QualitySettings.push_back(level);
}

// Turns the separate per-platform defaults of old data into the single current index. It must run
// after the levels are read, since it inspects their number. The index is not checked here;
// CheckConsistency clamps it later.
template <class TransferFunction>
void QualitySettings::ReadPlatformDefaults(TransferFunction& transfer)
{
    int32_t standaloneDefault = kOldDefaultStandaloneQuality;
    int32_t mobileDefault = kOldDefaultMobileQuality;
    transfer.Transfer(standaloneDefault, "m_DefaultStandaloneQuality");
    transfer.Transfer(mobileDefault, "m_DefaultMobileQuality");
    transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
    // The player runs the mobile default.
    m_CurrentQuality = mobileDefault;
    // A list of exactly the built-in length is taken to be the built-in one and gets the present
    // names, so "Fantastic" becomes "Ultra". A list of any other length keeps its own names.
    if (m_QualitySettings.size() == size_t(kDefaultQualityLevelCount))
    {
        for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
            m_QualitySettings[size_t(i)].name = core::string(kDefaultLevels[i].name);
    }
}

// An empty list gets a single "High" level so that there is something to apply. The index is
// clamped last because its upper bound depends on the final number of levels.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultQualityLevel(kQualityLevelHigh));
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    ClampCurrentIndex();
}

void QualitySettings::ClampCurrentIndex()
{
    // An empty list gives index 0, which GetCurrent still reports as no level.
    const int32_t last = m_QualitySettings.empty() ? 0 : static_cast<int32_t>(m_QualitySettings.size()) - 1;
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, last);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded levels arrive clamped: the loading path runs CheckConsistency before this awake.
    if (gTargets != nullptr && gTargets->getIntPreference != nullptr)
        m_CurrentQuality = gTargets->getIntPreference(kGraphicsQualityPreference, m_CurrentQuality);
    // The preference can hold any integer, for example one saved when the list was longer, so the
    // index is clamped again before use.
    ClampCurrentIndex();
    // With false, ApplyCurrentLevel returns before it looks at the previous index, which is why -1
    // is accepted here.
    ApplyCurrentLevel(-1, false);
}

// Null when the index is outside the list. The pointer refers into the array, so it must not be
// kept across anything that adds, removes or reloads levels.
const QualitySetting* QualitySettings::GetCurrent() const
{
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return nullptr;
    return &m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

float QualitySettings::GetCurrentShadowDistance() const
{
    const QualitySetting* level = GetCurrent();
    return level != nullptr ? level->shadowDistance : 0.0f;
}

// Changes the stored value of the current level only, and does nothing when there is none. No
// callback is run: readers see the new distance the next time they ask. Negative and NaN distances
// become 0.
void QualitySettings::SetCurrentShadowDistance(float distance)
{
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    m_QualitySettings[static_cast<size_t>(m_CurrentQuality)].shadowDistance = AtLeast(distance, 0.0f);
}

// Pushes the current level to the registered callbacks, skipping those that are null. The cheap
// settings are sent on every call. The screen and XR steps run only on request, and they need the
// index of the level being left so that the two can be compared.
void QualitySettings::ApplyCurrentLevel(int32_t previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting* current = GetCurrent();
    if (current == nullptr || gTargets == nullptr)
        return;
    const QualitySetting& level = *current;
    const QualitySettingsTargets& targets = *gTargets;

    if (targets.setAnisotropicFiltering != nullptr)
        targets.setAnisotropicFiltering(level.anisotropicTextures);
    if (targets.setGlobalMipmapLimit != nullptr)
        targets.setGlobalMipmapLimit(level.textureQuality);
    if (targets.setLODParameters != nullptr)
    {
        // While playing, the limit cannot go below the stripped level: a level asking for 0 with 2
        // stripped applies 2. Outside play, or without an isPlaying callback, the level's own
        // value is used.
        const bool playing = targets.isPlaying != nullptr && targets.isPlaying();
        const int32_t maximumLOD =
            playing ? std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel) : level.maximumLODLevel;
        targets.setLODParameters(level.lodBias, maximumLOD);
    }
    if (targets.setStreamingActive != nullptr)
        targets.setStreamingActive(level.streamingMipmapsActive);
    if (targets.setStreamingMemoryBudget != nullptr)
        targets.setStreamingMemoryBudget(level.streamingMipmapsMemoryBudget);
    // Skips the call when the streaming system already has this value. Without a getter there is
    // nothing to compare, so the value is set every time.
    if (targets.setStreamingRenderersPerFrame != nullptr &&
        (targets.getStreamingRenderersPerFrame == nullptr ||
         targets.getStreamingRenderersPerFrame() != level.streamingMipmapsRenderersPerFrame))
        targets.setStreamingRenderersPerFrame(level.streamingMipmapsRenderersPerFrame);

    if (!applyExpensiveChanges)
        return;
    // An invalid index stops only the expensive part, as the cheap settings above have already
    // been applied.
    if (previousIndex < 0 || static_cast<size_t>(previousIndex) >= m_QualitySettings.size())
    {
        ErrorStringMsg(
            "Applying quality level %d with expensive changes needs a valid previous level, not %d.",
            m_CurrentQuality, previousIndex);
        return;
    }
    const QualitySetting& previous = m_QualitySettings[static_cast<size_t>(previousIndex)];
    // Only antialiasing and vertical sync call for the screen settings to be requested again, so
    // switching between levels that share both leaves the screen alone.
    if (previous.antiAliasing == level.antiAliasing && previous.vSyncCount == level.vSyncCount)
        return;
    if (targets.reapplyScreenSettings != nullptr)
        targets.reapplyScreenSettings();
    if (targets.notifyXRDevice != nullptr)
        targets.notifyXRDevice();
}

// Checks the type before the cast and returns null if the manager is absent or of another class,
// so callers that may run before loading should use this one.
QualitySettings* GetQualitySettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerQualitySettings);
    return manager != nullptr && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager)
                                                                : nullptr;
}

namespace
{
// The device's dynamic-resolution records carry the current level's vertical-sync count.
int32_t CurrentLevelVSyncCount()
{
    // Falls back to 0 when no settings are loaded or the index is invalid, so the query can be
    // answered at any time.
    const QualitySettings* settings = GetQualitySettingsPtr();
    const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr;
    return level != nullptr ? level->vSyncCount : 0;
}

// The variable exists for the side effect of its initializer, which runs during static
// initialization. Only a function pointer is handed over there, so the settings manager need not
// exist yet.
[[maybe_unused]] const bool g_VSyncCountQueryInstalled = []
{
    SetDynamicResolutionVSyncCountQuery(&CurrentLevelVSyncCount);
    return true;
}();
} // namespace

// For callers that know the settings are loaded: the result is dereferenced right after the
// assertion, with no fallback for null.
QualitySettings& GetQualitySettings()
{
    QualitySettings* manager = GetQualitySettingsPtr();
    AssertMsg(manager != nullptr, "The quality settings are not loaded");
    return *manager;
}
