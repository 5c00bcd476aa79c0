#include "Runtime/Graphics/LightmapSettings.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(LightmapSettings, kLightmapSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

namespace
{
LightmapBakeTypeSupportQuery g_BakeTypeSupport = nullptr;

LightmapTextureIDs* CopyTable(const LightmapTextureIDs* table, uint32_t count)
{
    if (table == nullptr || count == 0)
        return nullptr;
    LightmapTextureIDs* copy = new LightmapTextureIDs[count];
    std::memcpy(static_cast<void*>(copy), table, sizeof(LightmapTextureIDs) * count);
    return copy;
}
} // namespace

SharedLightmapSettingsData* SharedLightmapSettingsDataCreate(MemLabelId label)
{
    void* memory = MALLOC_ALIGNED(label, sizeof(SharedLightmapSettingsData), 16);
    if (memory == nullptr)
        return nullptr;
    SharedLightmapSettingsData* data = new (memory) SharedLightmapSettingsData();
    data->label = label;
    return data;
}

SharedLightmapSettingsData* SharedLightmapSettingsDataCopy(const SharedLightmapSettingsData& source)
{
    SharedLightmapSettingsData* copy = SharedLightmapSettingsDataCreate(source.label);
    if (copy == nullptr)
        return nullptr;
    copy->runtimeSetting = source.runtimeSetting;
    copy->m_LightmapsMode = source.m_LightmapsMode;
    copy->hasShadowMask = source.hasShadowMask;
    copy->lightmapTextures = CopyTable(source.lightmapTextures, source.lightmapTextureCount);
    copy->lightmapTextureCount = copy->lightmapTextures != nullptr ? source.lightmapTextureCount : 0;
    copy->secondTextures = CopyTable(source.secondTextures, source.secondTextureCount);
    copy->secondTextureCount = copy->secondTextures != nullptr ? source.secondTextureCount : 0;
    copy->m_GISettings = source.m_GISettings;
    return copy;
}

void SharedLightmapSettingsDataDestroy(SharedLightmapSettingsData& data)
{
    delete[] data.lightmapTextures;
    delete[] data.secondTextures;
    data.lightmapTextures = data.secondTextures = nullptr;
    data.lightmapTextureCount = data.secondTextureCount = 0;
}

void SharedLightmapSettingsDataRelease(SharedLightmapSettingsData* data)
{
    if (data == nullptr)
        return;
    // acq_rel: the last holder sees every write the others made before letting go.
    if (data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = data->label;
    SharedLightmapSettingsDataDestroy(*data);
    data->~SharedLightmapSettingsData();
    FREE_WITH_LABEL(label, data);
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(SharedLightmapSettingsDataCreate(kMemDefault))
{
}

LightmapSettings::~LightmapSettings()
{
    LightmapSettingsReleaseSharedData(*this);
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // The fields' stored form comes with the lighting code.
    Super::Transfer(transfer);
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    LightmapSettingsMakeSharedDataUnique(*this);
    if (m_SharedData != nullptr)
        ResetGISettings(m_SharedData->m_GISettings);
}

void LightmapSettingsReleaseSharedData(LightmapSettings& settings)
{
    SharedLightmapSettingsData* data = settings.m_SharedData;
    settings.m_SharedData = nullptr;
    SharedLightmapSettingsDataRelease(data);
}

void LightmapSettingsMakeSharedDataUnique(LightmapSettings& settings)
{
    SharedLightmapSettingsData* data = settings.m_SharedData;
    if (data == nullptr)
    {
        settings.m_SharedData = SharedLightmapSettingsDataCreate(kMemDefault);
        return;
    }
    if (data->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSettingsData* copy = SharedLightmapSettingsDataCopy(*data);
    if (copy == nullptr)
        return;
    settings.m_SharedData = copy;
    SharedLightmapSettingsDataRelease(data);
}

EnlightenSceneMapping* GetEnlightenSceneMapping(LightmapSettings& settings)
{
    return &settings.m_EnlightenSceneMapping;
}

bool RegisterLightmapSettingsClass(const char* moduleName)
{
    return LightmapSettings::RegisterClass(moduleName);
}

void SetLightmapBakeTypeSupportQuery(LightmapBakeTypeSupportQuery query)
{
    g_BakeTypeSupport = query;
}

bool IsLightmapBakeTypeSupported(int32_t bakeType)
{
    return g_BakeTypeSupport == nullptr || g_BakeTypeSupport(bakeType);
}

bool IsRealtimeGIEnabled(const GISettings& settings)
{
    return IsLightmapBakeTypeSupported(kLightmapBakeTypeRealtime) && settings.m_EnableRealtimeLightmaps;
}

bool IsRealtimeEnvironmentLighting(const GISettings& settings)
{
    return IsRealtimeGIEnabled(settings) &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

GISettings* GetCurrentGISettings()
{
    Object* manager = GetManagerFromContext(kManagerLightmapSettings);
    if (manager == nullptr || !manager->Is<LightmapSettings>())
        return nullptr;
    LightmapSettings& settings = *static_cast<LightmapSettings*>(manager);
    LightmapSettingsMakeSharedDataUnique(settings);
    SharedLightmapSettingsData* data = settings.GetSharedData();
    return data != nullptr ? &data->m_GISettings : nullptr;
}
