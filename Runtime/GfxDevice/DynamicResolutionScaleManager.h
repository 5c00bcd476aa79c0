#pragma once
// DynamicResolutionScaleManager: the global width and height factors that render surfaces marked as
// dynamically scalable (kSurfaceCreateDynamicScale) follow, the set of those surfaces, and a ring of
// the last scale records handed to the device. The factors start at 1 and the player never changes
// them, so scalable surfaces keep their full size; registration, the history record and the device
// calls still happen.
//
// The device receives a record by address (SetDynamicResolutionScale); a threaded client forwards the
// pointer, so the ring keeps each record alive for the next four updates, long enough for the render
// thread to read it.
//
// One instance, a lazily created runtime static (memory label Manager), made on first use and freed
// by the runtime-static release. Creation may happen on any thread (the static's spin lock guards
// it); everything else is the main thread's.

#include <cstddef>
#include <cstdint>
#include <set>

class GfxDevice;
struct RenderSurfaceBase;

// The current quality level's vertical-sync count, which the quality settings (above the device)
// install when their unit starts; without one the records carry 0.
using DynamicResolutionVSyncCountQuery = int32_t (*)();
void SetDynamicResolutionVSyncCountQuery(DynamicResolutionVSyncCountQuery query);

// What the device receives: the factors and the current quality level's vertical-sync count.
struct ScaleRecord
{
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int32_t vSyncCount = 0;
};

inline constexpr uint32_t kScaleHistoryLength = 5;

class DynamicResolutionScaleManager
{
public:
    // Factors 1 and 1, then the first history record, passed to the current device (when one exists).
    DynamicResolutionScaleManager();
    DynamicResolutionScaleManager(const DynamicResolutionScaleManager&) = delete;
    DynamicResolutionScaleManager& operator=(const DynamicResolutionScaleManager&) = delete;

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }

    // Called by the device base for every scalable surface it makes: kept in the set, and given the
    // factors through the device when they differ from 1.
    void RegisterScaledSurface(GfxDevice& device, RenderSurfaceBase* surface);
    // Called when such a surface goes. With resetScale and factors other than 1 the surface is first
    // given 1 and 1 through the current device.
    void UnregisterScaledSurface(RenderSurfaceBase* surface, bool resetScale);

    // Stores new factors (each finite, above 0 and at most 1; others are refused with a logged error
    // and false), writes a history record and applies the factors to every registered surface through
    // the current device.
    bool SetScaleFactors(float widthScale, float heightScale);

    bool IsRegistered(const RenderSurfaceBase* surface) const;
    size_t GetScaledSurfaceCount() const { return m_ScaledSurfaces.size(); }
    uint32_t GetHistoryIndex() const { return m_HistoryIndex; }
    const ScaleRecord& GetHistoryRecord(uint32_t index) const
    {
        return m_History[index % kScaleHistoryLength];
    }

private:
    bool IsScaled() const { return m_WidthScale != 1.0f || m_HeightScale != 1.0f; }
    void WriteHistoryRecord();

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    std::set<RenderSurfaceBase*> m_ScaledSurfaces;
    ScaleRecord m_History[kScaleHistoryLength];
    uint32_t m_HistoryIndex = 0;
};

// The instance, made on first use; null only when it cannot be made (logged).
DynamicResolutionScaleManager* GetDynamicResolutionScaleManager();
// The instance when it exists; never makes it.
DynamicResolutionScaleManager* GetDynamicResolutionScaleManagerIfCreated();
// Destroys the instance (a later use makes it again); for the runtime-static release and tests.
void ReleaseDynamicResolutionScaleManager();
float DynamicResolutionGetWidthScale();
float DynamicResolutionGetHeightScale();
