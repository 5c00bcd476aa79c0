#pragma once
// CameraIntermediateRendererMap: the process-wide map from a camera's instance ID to the list of
// intermediate renderers submitted for that camera alone (what every camera draws goes to the global
// list, IntermediateRenderers.h). Lists are made on first request, emptied after use and removed
// with their camera. The map takes one slot of the graphics-scene handle table for its lifetime.
//
// The map is a runtime static: engine start-up creates it and shutdown destroys it (and resets the
// graphics-scene handle table). Main thread only; it has no lock.

#include <cstdint>

#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Utilities/HashTable.h"

struct HandleTable;

class CameraIntermediateRendererMap
{
public:
    explicit CameraIntermediateRendererMap(MemLabelId label);
    ~CameraIntermediateRendererMap();
    CameraIntermediateRendererMap(const CameraIntermediateRendererMap&) = delete;
    CameraIntermediateRendererMap& operator=(const CameraIntermediateRendererMap&) = delete;

    IntermediateRendererList& Get(int32_t cameraID);
    IntermediateRendererList* Find(int32_t cameraID) const;
    void Clear(int32_t cameraID, size_t count);
    void ClearAll();
    void Remove(int32_t cameraID);
    size_t GetListCount() const { return m_Lists.size(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    // The handle-table slot index minus 1.
    int32_t GetSceneSlot() const { return m_SceneSlot; }

private:
    MemLabelId m_Label;
    HashTable<int32_t, IntermediateRendererList*> m_Lists;
    int32_t m_SceneSlot = -1;
};

CameraIntermediateRendererMap* GetCameraIntermediateRendererMap();
// The camera's list; made empty and inserted when the camera has none.
IntermediateRendererList& CameraIntermediateRendererMapGet(CameraIntermediateRendererMap& map, int32_t cameraID);
// Cuts the camera's list to count entries (destroying the dropped renderers); nothing without a list.
void CameraIntermediateRendererMapClear(CameraIntermediateRendererMap& map, int32_t cameraID, size_t count);
// Every list to 0 entries; the lists stay.
void CameraIntermediateRendererMapClearAll(CameraIntermediateRendererMap& map);
// Empties and frees the camera's list and forgets the camera; nothing without a list.
void CameraIntermediateRendererMapRemove(CameraIntermediateRendererMap& map, int32_t cameraID);

// The runtime-static callbacks (registered by this unit before main).
void CreateCameraIntermediateRendererMap();
void DestroyCameraIntermediateRendererMap();

// The graphics scene's handle table (slots of scene-level records).
HandleTable& GetGraphicsSceneHandleTable();
