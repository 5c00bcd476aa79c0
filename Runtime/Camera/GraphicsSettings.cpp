/*
 * Loads, resets and hands out the project-wide graphics configuration, and links it to the light,
 * halo and flare code through function pointers kept in file-level state. A read runs through
 * Transfer, which passes the two light flags on to ReadLightFlags so that a change reaches the
 * installed light refresh. Class initialisation and cleanup bracket the life of the managers the
 * hooks create, and installing other hooks in between swaps those managers at once. Shader define
 * selection and variant warm-up work on the loaded lists, so they have nothing to act on before a
 * read.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

IMPLEMENT_OBJECT_CLASS(GraphicsSettings, kGraphicsSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

namespace
{
GraphicsSettingsLightRefreshFunction gLightRefresh = nullptr;
// Held by value, so the struct given to SetGraphicsSettingsManagerHooks may go away after the
// call; the functions it points to must stay callable while installed.
GraphicsSettingsManagerHooks gManagerHooks;
// True from InitializeClass to CleanupClass. SetGraphicsSettingsManagerHooks uses it to tell
// whether managers have to be swapped or the hooks merely stored.
bool gClassInitialized = false;

void CreateManagers()
{
    if (gManagerHooks.createHaloManager != nullptr)
        gManagerHooks.createHaloManager();
    if (gManagerHooks.createFlareManager != nullptr)
        gManagerHooks.createFlareManager();
}

void DestroyManagers()
{
    if (gManagerHooks.destroyFlareManager != nullptr)
        gManagerHooks.destroyFlareManager();
    if (gManagerHooks.destroyHaloManager != nullptr)
        gManagerHooks.destroyHaloManager();
}

void RefreshLights(bool linearIntensity)
{
    if (gLightRefresh != nullptr)
        gLightRefresh(linearIntensity);
}
} // namespace

void SetGraphicsSettingsLightRefresh(GraphicsSettingsLightRefreshFunction refresh)
{
    gLightRefresh = refresh;
}

GraphicsSettingsLightRefreshFunction GetGraphicsSettingsLightRefresh()
{
    return gLightRefresh;
}

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    // Closes the run of bool fields, so that whatever is stored next starts on an aligned
    // position.
    transfer.Align();
}

template <class TransferFunction>
void ShaderDefineBits::Transfer(TransferFunction& transfer)
{
    // The bare "Array" node of the stored form; its count is bounded by the read like any array.
    dynamic_array<uint32_t> words(kMemTempAlloc);
    // The word goes through a one-element array, so a write stores a count of 1 and then the word.
    words.push_back(word);
    transfer.TransferSTLStyleArray(words, kNoTransferMetaFlags);
    // Only a read may change the word. Stored words {5, 9} give 5, and the empty check keeps
    // words[0] from being touched when the stored count is 0.
    if constexpr (TransferFunction::IsReading())
        word = words.empty() ? 0u : words[0];
}

template <class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    transfer.Transfer(defines_Tier1, "defines_Tier1");
    transfer.Transfer(defines_Tier2, "defines_Tier2");
    transfer.Transfer(defines_Tier3, "defines_Tier3");
}

// The two reference lists allocate under the object's own label, while the defines list uses
// kMemDynamicArray whatever label is passed.
GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label),
      m_ShaderDefinesPerShaderCompiler(kMemDynamicArray)
{
}

bool GraphicsSettings::RegisterGraphicsSettingsClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &GraphicsSettings::InitializeClass;
    extras.cleanup = &GraphicsSettings::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void GraphicsSettings::InitializeClass()
{
    // The render manager lives in static storage; the halo and flare managers come after it.
    if (gClassInitialized)
        return;
    // Set before the hooks run, so a create hook that reaches InitializeClass again returns early
    // instead of creating the managers twice.
    gClassInitialized = true;
    CreateManagers();
}

void GraphicsSettings::CleanupClass()
{
    // A cleanup without an initialisation, or a second one in a row, does nothing, which keeps
    // create and destroy calls paired.
    if (!gClassInitialized)
        return;
    gClassInitialized = false;
    DestroyManagers();
}

void SetGraphicsSettingsManagerHooks(const GraphicsSettingsManagerHooks* hooks)
{
    if (gClassInitialized)
        DestroyManagers();
    // The table is replaced between the two steps because DestroyManagers needs the old functions
    // and CreateManagers the new ones. Null installs an empty table: existing managers are
    // destroyed and none are created.
    gManagerHooks = hooks != nullptr ? *hooks : GraphicsSettingsManagerHooks();
    if (gClassInitialized)
        CreateManagers();
}

// Works from the setting's shader reference alone; m_Mode plays no part here.
void EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, PPtr<Material>& slot,
                                 int32_t minimumPasses)
{
    // The setting's reference is typed by a class key and can't be dereferenced, so its instance
    // ID is carried over to a PPtr<Shader> that can.
    Shader* shader = PPtr<Shader>::FromInstanceID(setting.m_Shader.GetInstanceID()).Get();
    if (shader == nullptr)
        return;
    const ShaderScript::IntShader* form = shader->GetCompiledForm();
    const int32_t active = ShaderGetActiveSubShaderIndex(shader);
    // The order of the tests matters, as each one makes the next legal: the index is checked for
    // sign and against the count before it is used, and the entry for null before its passes are
    // counted. With minimumPasses 2, a sub-shader of two passes qualifies and one of a single pass
    // does not; a negative minimum counts as 0.
    const bool enoughPasses =
        form != nullptr && !form->subShaders.empty() && active >= 0 &&
        size_t(active) < form->subShaders.size() && form->subShaders[size_t(active)] != nullptr &&
        form->subShaders[size_t(active)]->passes.size() >= size_t(std::max(minimumPasses, 0));
    if (!enoughPasses)
    {
        ErrorStringObject(shader->GetInstanceID(),
                          "This custom render path shader needs to have at least %i passes.",
                          int(minimumPasses));
        return;
    }
    Material* material = slot.Get();
    if (material == nullptr)
    {
        slot = PPtr<Material>(MaterialCreateWithShader(shader, kMaterialInternalHideFlags));
        return;
    }
    // Comparing instance IDs first leaves a material that already uses this shader untouched.
    if (material->m_Shader.GetInstanceID() != shader->GetInstanceID())
        MaterialSetShader(*material, shader);
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    // Relies on the kinds being numbered 0 to 7 without gaps. A kind missing from the lookup's
    // switch would fall back to m_Deferred, and its own mode would not be reset.
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind)).m_Mode = kBuiltinShaderModeBuiltin;
    m_PreloadedShaders.clear();
    m_TierSettings_Tier1 = TierGraphicsSettings();
    m_TierSettings_Tier2 = TierGraphicsSettings();
    m_TierSettings_Tier3 = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    // Assigned directly and not through ReadLightFlags, so no light refresh runs from here.
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Has to come before the light flags, whose handling asks for the version of the data.
    transfer.SetVersion(kGraphicsSettingsVersion);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    // Stored ahead of m_MotionVectors although the members are declared the other way round.
    // Following the declaration here would change the stored layout.
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    transfer.Transfer(m_TierSettings_Tier1, "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings_Tier2, "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings_Tier3, "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");

    if constexpr (TransferFunction::IsReading())
    {
        // Read into locals so a flag that changes can refresh the lights; a missing field keeps
        // the current value.
        bool linearIntensity = m_LightsUseLinearIntensity;
        bool colorTemperature = m_LightsUseColorTemperature;
        transfer.Transfer(linearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(colorTemperature, "m_LightsUseColorTemperature");
        transfer.Align();
        // Data of version 10 counts as old, data of version 11 or 12 does not.
        ReadLightFlags(linearIntensity, colorTemperature,
                       transfer.IsVersionSmallerOrEqual(kGraphicsSettingsLastVersionWithoutLightFlags));
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
        transfer.Align();
    }
}

void GraphicsSettings::ReadLightFlags(bool linearIntensity, bool colorTemperature, bool oldData)
{
    // When both flags change, the refresh runs twice: first while m_LightsUseColorTemperature
    // still has its old value, then with both new values in place.
    if (linearIntensity != m_LightsUseLinearIntensity)
    {
        // Stored before the refresh, so a refresh function that reads the settings back sees the
        // new value.
        m_LightsUseLinearIntensity = linearIntensity;
        RefreshLights(m_LightsUseLinearIntensity);
    }
    if (colorTemperature != m_LightsUseColorTemperature)
    {
        m_LightsUseColorTemperature = colorTemperature;
        // The refresh has no parameter for the colour temperature; it gets the current linear flag
        // again, and the call itself is the notice.
        RefreshLights(m_LightsUseLinearIntensity);
    }
    // Data from before the light conventions existed: both off (the lights were refreshed above
    // with the values read, as the stored data asked).
    if (oldData)
    {
        m_LightsUseLinearIntensity = false;
        m_LightsUseColorTemperature = false;
    }
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSetting(BuiltinShaderType kind) const
{
    switch (kind)
    {
        case BuiltinShaderType::kDeferredReflections:
            return m_DeferredReflections;
        case BuiltinShaderType::kLegacyDeferred:
            return m_LegacyDeferred;
        case BuiltinShaderType::kScreenSpaceShadows:
            return m_ScreenSpaceShadows;
        case BuiltinShaderType::kDepthNormals:
            return m_DepthNormals;
        case BuiltinShaderType::kMotionVectors:
            return m_MotionVectors;
        case BuiltinShaderType::kLightHalo:
            return m_LightHalo;
        case BuiltinShaderType::kLensFlare:
            return m_LensFlare;
        // Sharing the default branch means a reference can be returned even for a number cast from
        // outside the enum, such as 8.
        case BuiltinShaderType::kDeferred:
        default:
            return m_Deferred;
    }
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSetting(BuiltinShaderType kind)
{
    // The cast of this selects the const overload; without it the function would call itself
    // endlessly. Removing const from the result is valid because this overload runs on a non-const
    // object.
    return const_cast<BuiltinShaderSettings&>(
        static_cast<const GraphicsSettings*>(this)->GetBuiltinShaderSetting(kind));
}

PPtr<MaterialClassKey> GraphicsSettings::GetDefaultSpriteMaterial(bool skipDefault) const
{
    if (skipDefault)
        return PPtr<MaterialClassKey>();
    return m_SpritesDefaultMaterial;
}

int GraphicsSettings::WarmUpPreloadedShaders()
{
    int warmed = 0;
    for (const PPtr<ShaderVariantCollectionClassKey>& reference : m_PreloadedShaders)
    {
        ShaderVariantCollection* collection =
            PPtr<ShaderVariantCollection>::FromInstanceID(reference.GetInstanceID()).Get();
        // An entry that does not resolve is skipped and not counted, so three entries with one
        // missing answer 2.
        if (collection == nullptr)
            continue;
        ShaderVariantCollectionWarmUp(*collection);
        ++warmed;
    }
    return warmed;
}

void GraphicsSettings::SelectPlatformShaderDefines(int32_t deviceShaderPlatform)
{
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
    {
        // The first matching entry wins; a later duplicate for the same platform is not reached.
        if (entry.shaderPlatform == deviceShaderPlatform)
        {
            // Copied out of the list, so a later read that rebuilds the list leaves the selected
            // defines as they are until this method runs again.
            m_CurrentPlatformDefines = entry;
            return;
        }
    }
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerGraphicsSettings);
    // The slot hands back a plain Object, and static_cast checks nothing itself, so the class test
    // must come first.
    return manager != nullptr && manager->Is<GraphicsSettings>() ? static_cast<GraphicsSettings*>(manager)
                                                                 : nullptr;
}

GraphicsSettings& GetGraphicsSettings()
{
    GraphicsSettings* manager = GetGraphicsSettingsPtr();
    // Precondition: the settings are loaded. Code that may run earlier uses GetGraphicsSettingsPtr
    // and tests for null.
    AssertMsg(manager != nullptr, "The graphics settings are not loaded");
    return *manager;
}
