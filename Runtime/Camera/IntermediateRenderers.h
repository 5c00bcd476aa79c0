#pragma once
// IntermediateRendererList: renderers made for one frame only (meshes drawn from scripts, canvas
// batches), with their world bounds. The list owns its renderers: shrinking it (Resize, Clear)
// destroys the renderers of the dropped entries. After culling a list is marked culled and refuses
// further renderers. Main thread.
//
// One global list holds what every camera draws (GetIntermediateRenderers); the per-camera lists live
// in the CameraIntermediateRendererMap (CameraIntermediateRenderers.h).

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/DynamicArray.h"

// A renderer of one frame. It is allocated under the label it is constructed with; the list that
// holds it destroys and frees it under that label.
class IntermediateRenderer
{
public:
    explicit IntermediateRenderer(MemLabelId label) : m_MemLabel(label) {}
    virtual ~IntermediateRenderer() = default;
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }

private:
    MemLabelId m_MemLabel;
};

// Destroys the renderer and frees it under its label.
void DestroyIntermediateRenderer(IntermediateRenderer* renderer);

struct IntermediateRendererEntry
{
    IntermediateRenderer* renderer = nullptr;
};

class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Resize(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    // Takes the renderer. A culled list refuses it with an error and destroys it; false then.
    bool Add(IntermediateRenderer* renderer, const AABB& bounds);
    // Destroys the renderers of entries at or past count; new entries hold no renderer.
    void Resize(size_t count);
    // Releases every entry and accepts renderers again.
    void Clear()
    {
        Resize(0);
        m_Culled = false;
    }
    // Frees the storage of both arrays (the list must be empty).
    void FreeStorage();
    void SetCulled(bool culled) { m_Culled = culled; }
    bool IsCulled() const { return m_Culled; }
    IntermediateRenderer* GetRenderer(size_t index) const { return m_Entries[index].renderer; }
    const AABB& GetBounds(size_t index) const { return m_Bounds[index]; }

private:
    dynamic_array<IntermediateRendererEntry> m_Entries{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    bool m_Culled = false;
};

// The list of the scene's intermediate renderers.
IntermediateRendererList& GetIntermediateRenderers();
