/*
 * Keeps the current width and height factors and passes them to the device in two ways: as a
 * record in a five-slot ring and as a scale set on each registered surface. SetScaleFactors does
 * both, the record first, while registering a surface applies the current factors to that surface
 * alone. The set holds bare pointers, so a surface has to be unregistered before it is destroyed.
 */
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"

#include <atomic>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<DynamicResolutionScaleManager> s_ScaleManager(kMemManager, "GfxDevice",
                                                            "DynamicResolutionScaleManager", true, 16);

constinit std::atomic<DynamicResolutionVSyncCountQuery> g_VSyncCountQuery{nullptr};

int32_t CurrentVSyncCount()
{
    // The acquire pairs with the release store in the setter; no query installed counts as 0.
    const DynamicResolutionVSyncCountQuery query = g_VSyncCountQuery.load(std::memory_order_acquire);
    return query != nullptr ? query() : 0;
}

bool IsValidFactor(float factor)
{
    // 0.5 and 1 pass; 0, 1.5, infinity and NaN fail.
    return std::isfinite(factor) && factor > 0.0f && factor <= 1.0f;
}
} // namespace

void SetDynamicResolutionVSyncCountQuery(DynamicResolutionVSyncCountQuery query)
{
    g_VSyncCountQuery.store(query, std::memory_order_release);
}

DynamicResolutionScaleManager::DynamicResolutionScaleManager()
{
    // The member initialisers have already run, so slot 0 receives factors 1 and 1 and the index
    // moves to 1.
    WriteHistoryRecord();
}

void DynamicResolutionScaleManager::WriteHistoryRecord()
{
    ScaleRecord& record = m_History[m_HistoryIndex];
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    record.vSyncCount = CurrentVSyncCount();
    // The index names the slot to write next: after slot 4 it returns to 0, so the sixth record
    // overwrites the first.
    m_HistoryIndex = (m_HistoryIndex + 1) % kScaleHistoryLength;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetDynamicResolutionScale(&record);
}

void DynamicResolutionScaleManager::RegisterScaledSurface(GfxDevice& device, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    m_ScaledSurfaces.insert(surface);
    if (IsScaled())
        device.SetRenderSurfaceScale(surface, m_WidthScale, m_HeightScale);
}

void DynamicResolutionScaleManager::UnregisterScaledSurface(RenderSurfaceBase* surface, bool resetScale)
{
    if (surface == nullptr)
        return;
    if (resetScale && IsScaled())
        if (GfxDevice* device = GetGfxDevicePtr())
            device->SetRenderSurfaceScale(surface, 1.0f, 1.0f);
    m_ScaledSurfaces.erase(surface);
}

bool DynamicResolutionScaleManager::SetScaleFactors(float widthScale, float heightScale)
{
    // Both factors are checked before either is stored, so a refused pair leaves the factors, the
    // ring and the surfaces as they were.
    if (!IsValidFactor(widthScale) || !IsValidFactor(heightScale))
    {
        ErrorString("Dynamic resolution scale factors must be above 0 and at most 1");
        return false;
    }
    m_WidthScale = widthScale;
    m_HeightScale = heightScale;
    WriteHistoryRecord();
    // Without a device the new factors are still kept, and surfaces registered later receive them.
    if (GfxDevice* device = GetGfxDevicePtr())
        for (RenderSurfaceBase* surface : m_ScaledSurfaces)
            device->SetRenderSurfaceScale(surface, m_WidthScale, m_HeightScale);
    return true;
}

bool DynamicResolutionScaleManager::IsRegistered(const RenderSurfaceBase* surface) const
{
    return m_ScaledSurfaces.count(const_cast<RenderSurfaceBase*>(surface)) != 0;
}

DynamicResolutionScaleManager* GetDynamicResolutionScaleManager()
{
    return s_ScaleManager.Get();
}

DynamicResolutionScaleManager* GetDynamicResolutionScaleManagerIfCreated()
{
    return s_ScaleManager.GetIfCreated();
}

void ReleaseDynamicResolutionScaleManager()
{
    s_ScaleManager.Release();
}

float DynamicResolutionGetWidthScale()
{
    // Reading a factor can create the manager, and with it the first history record.
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    return manager != nullptr ? manager->GetWidthScale() : 1.0f;
}

float DynamicResolutionGetHeightScale()
{
    DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager();
    return manager != nullptr ? manager->GetHeightScale() : 1.0f;
}
