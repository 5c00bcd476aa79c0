/*
 * Keeps one separately allocated renderer list per camera ID and ties the map that owns them to
 * engine start-up and shutdown. A namespace-scope object registers the create and destroy
 * callbacks, and the free functions forward to the map. The map borrows a slot from a handle table
 * that is set up on first request, so the map has to go before the table does.
 */
#include "Runtime/Camera/CameraIntermediateRenderers.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/HandleTable.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
CameraIntermediateRendererMap* g_Map = nullptr;
HandleTable g_SceneHandles;
// Tells whether the table is initialised; shutdown clears it, so a later request sets the table up
// again.
bool g_SceneHandlesReady = false;

void CreateStatic(void*)
{
    CreateCameraIntermediateRendererMap();
}

void DestroyStatic(void*)
{
    DestroyCameraIntermediateRendererMap();
}

struct MapStaticRegistration
{
    MapStaticRegistration() { RegisterRuntimeStatic(&record, &CreateStatic, &DestroyStatic, 0, nullptr); }
    RuntimeStaticRecord record;
} g_MapRegistration;

void FreeList(IntermediateRendererList* list, MemLabelId label)
{
    // The list was built by placement new in labelled memory, so its destructor is run by hand and
    // the memory returned under the same label.
    list->FreeStorage();
    list->~IntermediateRendererList();
    FreeWithLabel(list, label);
}
} // namespace

HandleTable& GetGraphicsSceneHandleTable()
{
    if (!g_SceneHandlesReady)
    {
        HandleTableInit(&g_SceneHandles, kMemRenderer);
        g_SceneHandlesReady = true;
    }
    return g_SceneHandles;
}

CameraIntermediateRendererMap::CameraIntermediateRendererMap(MemLabelId label) : m_Label(label), m_Lists(label)
{
    // Storing the index minus 1 makes index 0 read as -1, which the destructor takes as no slot to
    // free.
    m_SceneSlot = int32_t(HandleTableAllocateIndex(&GetGraphicsSceneHandleTable())) - 1;
}

CameraIntermediateRendererMap::~CameraIntermediateRendererMap()
{
    // The table holds bare pointers, so clearing it alone would leak the lists.
    for (auto& entry : m_Lists)
        FreeList(entry.second, m_Label);
    m_Lists.clear();
    if (m_SceneSlot >= 0)
        HandleTableFree(&GetGraphicsSceneHandleTable(), uint32_t(m_SceneSlot + 1));
}

IntermediateRendererList* CameraIntermediateRendererMap::Find(int32_t cameraID) const
{
    const auto it = m_Lists.find(cameraID);
    return it == m_Lists.end() ? nullptr : it->second;
}

IntermediateRendererList& CameraIntermediateRendererMap::Get(int32_t cameraID)
{
    if (IntermediateRendererList* list = Find(cameraID))
        return *list;
    void* memory = AllocateWithLabel(sizeof(IntermediateRendererList), 16, m_Label, kAllocateOptionNone, __FILE__,
                                     __LINE__);
    // Being allocated on its own, a list keeps its address when the table grows; the reference
    // holds until the camera is removed or the map destroyed.
    IntermediateRendererList* list = new (memory) IntermediateRendererList();
    m_Lists.insert(cameraID, list);
    return *list;
}

void CameraIntermediateRendererMap::Clear(int32_t cameraID, size_t count)
{
    if (IntermediateRendererList* list = Find(cameraID))
        list->Resize(count);
}

void CameraIntermediateRendererMap::ClearAll()
{
    for (auto& entry : m_Lists)
        entry.second->Resize(0);
}

void CameraIntermediateRendererMap::Remove(int32_t cameraID)
{
    IntermediateRendererList* list = Find(cameraID);
    if (list == nullptr)
        return;
    // The entry goes before the memory, so the map at no point holds a pointer to a freed list.
    m_Lists.erase(cameraID);
    FreeList(list, m_Label);
}

CameraIntermediateRendererMap* GetCameraIntermediateRendererMap()
{
    return g_Map;
}

IntermediateRendererList& CameraIntermediateRendererMapGet(CameraIntermediateRendererMap& map, int32_t cameraID)
{
    return map.Get(cameraID);
}

void CameraIntermediateRendererMapClear(CameraIntermediateRendererMap& map, int32_t cameraID, size_t count)
{
    map.Clear(cameraID, count);
}

void CameraIntermediateRendererMapClearAll(CameraIntermediateRendererMap& map)
{
    map.ClearAll();
}

void CameraIntermediateRendererMapRemove(CameraIntermediateRendererMap& map, int32_t cameraID)
{
    map.Remove(cameraID);
}

void CreateCameraIntermediateRendererMap()
{
    if (g_Map == nullptr)
        g_Map = NEW_WITH_LABEL(CameraIntermediateRendererMap, kMemRenderer)(kMemRenderer);
}

void DestroyCameraIntermediateRendererMap()
{
    if (g_Map != nullptr)
    {
        // Deleted before the handle table, because the map's destructor gives its slot back
        // through GetGraphicsSceneHandleTable, which would otherwise initialise a destroyed table
        // anew.
        DeleteWithLabel(g_Map, kMemRenderer);
        g_Map = nullptr;
    }
    // The table goes whole: its storage is freed and its free list emptied.
    if (g_SceneHandlesReady)
    {
        HandleTableDestroy(&g_SceneHandles);
        g_SceneHandlesReady = false;
    }
}
