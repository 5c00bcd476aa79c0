/*
 * Remembers which LightmapSettings and RenderSettings each loaded scene brought, and keeps the
 * current LightmapSettings in step as scenes come and go. Global callbacks drive it: a load
 * records the scene's managers, checks them for conflicts and, if additive, merges the scene's
 * lighting into the current settings; an unload takes that share out and moves the remaining
 * renderers' lightmap indices to match. A change of active scene carries the settings over to the
 * next scene. The records and the conflict warning need the tracker object, while merging and
 * removal work without it.
 */
#include "Runtime/Graphics/Renderers/SceneLightingTracker.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Scene handle -> instance ID of the scene's manager.
using SceneManagerMap = HashTable<int32_t, int32_t, IntegerHash>;

// The maps hold instance IDs rather than pointers, so a manager destroyed in the meantime is
// looked up as null instead of dangling. A scene has an entry in a map only if it brought that
// kind of manager.
struct SceneLightingTracker
{
    SceneManagerMap renderSettings{kMemHashMap};
    SceneManagerMap lightmapSettings{kMemHashMap};
};

SceneLightingTracker* g_Tracker = nullptr;

// Index of LightmapSettings in the scene's level-manager list.
constexpr size_t kSceneLightmapSettingsIndex = 2;

const char* LightmapsModeName(int32_t mode)
{
    return mode == 0 ? "Non-Directional" : "Directional";
}

// A queue item may carry the object itself or just its ID. The result can be null when the ID is
// not loaded, so callers test it.
Object* ResolveItem(const AwakeQueueItem& item)
{
    return item.object != nullptr ? item.object : InstanceIDMapFind(item.instanceID);
}

// The first match in queue order wins and later objects of the same class are ignored. Null means
// the list holds none.
template <class T>
T* FirstOfClass(const dynamic_array<AwakeQueueItem>& list)
{
    for (const AwakeQueueItem& item : list)
        if (Object* object = ResolveItem(item))
            if (object->Is<T>())
                return static_cast<T*>(object);
    return nullptr;
}

// ID 0 stands for no object and skips the lookup. The class check makes the cast valid even if the
// ID names some other kind of object.
template <class T>
T* Resolve(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDMapFind(instanceID) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// A repeated scene handle overwrites its earlier entry. A null manager adds nothing, which keeps
// the map sizes equal to the number of scenes that brought one.
void Record(SceneManagerMap& map, int32_t scene, const Object* manager)
{
    if (manager != nullptr)
        map.FindOrInsert(scene).first->second = manager->GetInstanceID();
}

bool HasLightingData(LightmapSettings& settings)
{
    const EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(settings);
    return !settings.GetLightmaps().empty() || !mapping.m_Systems.empty() || !mapping.m_Probesets.empty();
}

// The additively loaded scene's lighting data join the current settings.
void MergeLoadedLighting(int32_t scene, LightmapSettings& loaded, LightmapSettings& current,
                         const dynamic_array<BaseRenderer*>& renderers)
{
    if (HasLightingData(loaded))
    {
        // A differing mode does not stop the merge: the current mode stays in force and the loaded
        // lightmaps are still appended.
        if (loaded.GetLightmapsMode() != current.GetLightmapsMode())
            WarningStringMsg(
                "The loaded level has a different lightmaps mode than the current one. Current: %s. "
                "Loaded: %s. Will use: %s.",
                LightmapsModeName(current.GetLightmapsMode()), LightmapsModeName(loaded.GetLightmapsMode()),
                LightmapsModeName(current.GetLightmapsMode()));
        EnlightenSceneMapping& currentMapping = *GetEnlightenSceneMapping(current);
        EnlightenSceneMapping& loadedMapping = *GetEnlightenSceneMapping(loaded);
        // The indices move first; a refused append leaves them past the list, where they read as
        // no lightmap.
        ShiftRendererLightmapIndices(renderers.data(), renderers.size(),
                                     LightmapIndexShift{0, int32_t(current.GetLightmaps().size())},
                                     LightmapIndexShift{0, int32_t(currentMapping.m_SystemAtlases.size())});
        // No terrain module exists here, so there is no terrain list to hand on.
        const dynamic_array<LightmapData>& lightmaps = loaded.GetLightmaps();
        // The shift above had to read the list size before this call. With 3 lightmaps present, a
        // loaded renderer's index 0 became 3, the slot the first appended map takes; read
        // afterwards, the size would already include the new maps.
        AppendLightmaps(current, scene, lightmaps.data(), int32_t(lightmaps.size()));
        if (!loadedMapping.m_Systems.empty() || !loadedMapping.m_Probesets.empty())
        {
            // A mapping without ranges gets one for this scene before it is joined, because
            // unloading later finds the scene's share by its range.
            if (loadedMapping.GetSceneRanges().empty())
                loadedMapping.ResetMappingRanges(scene);
            currentMapping.AppendSceneMapping(scene, loadedMapping);
        }
    }
    // The last additively loaded scene with probes provides them.
    if (Object* probes = GetLightProbesObject(loaded))
        if (GetLightProbesProbeCount(*probes) != 0)
            current.SetLightProbes(PPtr<Object>(probes));
}

void CollectRenderers(const dynamic_array<AwakeQueueItem>& list, dynamic_array<BaseRenderer*>& output)
{
    for (const AwakeQueueItem& item : list)
        if (Object* object = ResolveItem(item))
            if (object->Is<Renderer>())
                output.push_back(static_cast<Renderer*>(object));
}

// Ties the tracker's lifetime to the runtime's static set-up and clean-up. Constructing this
// object only registers the two callbacks; the tracker is made when the first of them runs. The
// record is registered by address, so it must stay in place until the destructor unregisters it.
struct SceneLightingTrackerStatic
{
    SceneLightingTrackerStatic()
    {
        RegisterRuntimeStatic(
            &record, [](void*) { CreateSceneLightingTracker(); },
            [](void*) { DestroySceneLightingTracker(); }, 0, nullptr);
    }
    ~SceneLightingTrackerStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
SceneLightingTrackerStatic g_TrackerStatic;
} // namespace

// Calling it again while the tracker exists returns true without registering the handlers twice.
// False means at least one registration was refused, though the tracker itself has been created.
bool CreateSceneLightingTracker()
{
    if (g_Tracker != nullptr)
        return true;
    g_Tracker = new SceneLightingTracker();
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    bool registered = callbacks[kGlobalCallbackSceneUnloaded].RegisterWith<int32_t>(&OnLightingSceneUnloaded);
    // The call stands left of && so that it runs even when an earlier registration failed; the
    // other way round, one failure would skip the rest.
    registered = callbacks[kGlobalCallbackDidAwakeScene].RegisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
                     &OnLightingSceneLoaded) &&
                 registered;
    registered = callbacks[kGlobalCallbackActiveSceneChanged].RegisterWith<DurezScene*, DurezScene*>(
                     &OnLightingActiveSceneChanged) &&
                 registered;
    registered =
        callbacks[kGlobalCallbackSceneTrackingReset].RegisterWith(&ClearSceneLightingTracker) && registered;
    return registered;
}

// Each handler is unregistered with the same signature it was registered with, before the tracker
// is deleted. A new callback in CreateSceneLightingTracker needs its counterpart here.
void DestroySceneLightingTracker()
{
    if (g_Tracker == nullptr)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackSceneUnloaded].UnregisterWith<int32_t>(&OnLightingSceneUnloaded);
    callbacks[kGlobalCallbackDidAwakeScene].UnregisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &OnLightingSceneLoaded);
    callbacks[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(
        &OnLightingActiveSceneChanged);
    callbacks[kGlobalCallbackSceneTrackingReset].UnregisterWith(&ClearSceneLightingTracker);
    delete g_Tracker;
    g_Tracker = nullptr;
}

bool IsSceneLightingTrackerCreated()
{
    return g_Tracker != nullptr;
}

void OnLightingSceneLoaded(int32_t scene, AwakeFromLoadQueue& queue, int32_t loadMode)
{
    LightmapSettings* loaded = FirstOfClass<LightmapSettings>(queue.GetList(kAwakeQueueGameManagers));
    if (g_Tracker != nullptr)
    {
        Record(g_Tracker->lightmapSettings, scene, loaded);
        Record(g_Tracker->renderSettings, scene,
               FirstOfClass<RenderSettings>(queue.GetList(kAwakeQueueGameManagers)));
        // Runs after both records are made, so the scene just loaded is part of the comparison.
        CheckMultiSceneLighting();
    }
    LightmapSettings* current = GetLightmapSettings();
    switch (SceneLoadMode(loadMode))
    {
        case SceneLoadMode::kSingle:
        case SceneLoadMode::kFirstScene:
            // A scene that is not additive has nothing to merge: the current settings' ranges are
            // reset to belong to this scene, so that its unload can find them.
            if (current != nullptr)
                ResetSceneRanges(*current, scene);
            break;
        case SceneLoadMode::kAdditive:
        case SceneLoadMode::kAdditiveAwake:
            // If the loaded settings are already the current ones, merging would append their
            // lightmaps to themselves and shift the renderers past their own maps.
            if (loaded != nullptr && current != nullptr && loaded != current)
            {
                dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
                CollectRenderers(queue.GetList(kAwakeQueueOtherComponents), renderers);
                MergeLoadedLighting(scene, *loaded, *current, renderers);
            }
            break;
        default:
            break;
    }
    // Comes after the merge, and for each load mode, so the GI module sees the current settings
    // with the new scene's data already in them.
    if (IEnlighten* gi = GetIEnlighten())
        gi->LoadSceneGI(scene, loadMode);
}

// Works in the order records, realtime mapping, baked lightmaps, renderer indices. The two
// removals report how far later indices have to move, and the renderers are adjusted once for both
// at the end.
void OnLightingSceneUnloaded(int32_t scene)
{
    if (g_Tracker != nullptr)
    {
        g_Tracker->lightmapSettings.Erase(scene);
        g_Tracker->renderSettings.Erase(scene);
    }
    LightmapSettings* current = GetLightmapSettings();
    if (current == nullptr)
        return;
    EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*current);
    LightmapIndexShift realtime;
    const int32_t range = mapping.FindSceneRange(scene);
    // A negative range means the scene had no realtime data; the realtime shift then keeps its
    // default and the GI module is not called.
    if (range >= 0)
    {
        realtime = mapping.RemoveSceneMapping(range);
        if (IEnlighten* gi = GetIEnlighten())
            gi->LoadGIData(scene, false, "");
    }
    const LightmapIndexShift baked = RemoveSceneLightmaps(*current, scene);
    // With nothing to shift, the search through all loaded renderers is skipped.
    if (baked.shift == 0 && realtime.shift == 0)
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(Renderer::GetClassRuntimeType(), objects, ObjectSortMode::kUnsorted);
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    renderers.reserve(objects.size());
    // Persistent objects are stored assets rather than scene instances, so their saved indices are
    // left alone.
    for (Object* object : objects)
        if (object != nullptr && !object->IsPersistent() && object->Is<Renderer>())
            renderers.push_back(static_cast<Renderer*>(object));
    // Closes the gap left by the scene. If it held baked maps 0 and 1 and another scene held 2 and
    // 3, that scene's renderers must now point at 0 and 1.
    ShiftRendererLightmapIndices(renderers.data(), renderers.size(), baked, realtime);
}

// Assigns the previous scene's settings to the next scene's, so lighting merged so far is not lost
// with the switch. Nothing happens unless both scenes exist and both have a LightmapSettings.
void OnLightingActiveSceneChanged(DurezScene* previous, DurezScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    LightmapSettings* from =
        Resolve<LightmapSettings>(previous->GetLevelManager(kSceneLightmapSettingsIndex));
    LightmapSettings* to = Resolve<LightmapSettings>(next->GetLevelManager(kSceneLightmapSettingsIndex));
    if (from != nullptr && to != nullptr)
        AssignLightmapSettings(*to, *from);
}

// Forgets the recorded scenes but keeps the tracker and its callbacks, so later loads are recorded
// as before.
void ClearSceneLightingTracker()
{
    if (g_Tracker == nullptr)
        return;
    g_Tracker->lightmapSettings.clear();
    g_Tracker->renderSettings.clear();
}

// Counts the ways the tracked scenes disagree and logs one warning if the composed message is not
// empty. Each group of counts stays at zero until at least two scenes have the manager concerned.
void CheckMultiSceneLighting()
{
    if (g_Tracker == nullptr)
        return;
    const int32_t sceneCount = int32_t(g_Tracker->lightmapSettings.size());
    int32_t autoCount = 0;
    int32_t differentGI = 0;
    if (sceneCount >= 2)
    {
        bool first = true;
        bool firstRealtimeGI = false;
        for (const auto& entry : g_Tracker->lightmapSettings)
        {
            LightmapSettings* settings = Resolve<LightmapSettings>(entry.second);
            const SharedLightmapSettingsData* data =
                settings != nullptr ? settings->GetSharedData() : nullptr;
            if (data == nullptr)
                continue;
            const bool realtimeGI = IsRealtimeGIEnabled(data->m_GISettings);
            // The first entry with readable data is the reference and the others are compared with
            // it. The map's order decides which that is: on, off, off counts 2, while off, on, off
            // counts 1, so only zero against non-zero is independent of the order.
            if (first)
                firstRealtimeGI = realtimeGI;
            else if (realtimeGI != firstRealtimeGI)
                ++differentGI;
            first = false;
            if (data->bakeWorkflow == 0)
                ++autoCount;
        }
    }
    int32_t differentSky = 0;
    if (g_Tracker->renderSettings.size() >= 2)
    {
        const RenderSettings* current = GetRenderSettingsPtr();
        // With no current render settings the ID is 0, so each tracked scene with a loaded skybox
        // counts as different.
        const int32_t currentSky = current != nullptr ? current->m_SkyboxMaterial.GetInstanceID() : 0;
        for (const auto& entry : g_Tracker->renderSettings)
        {
            const RenderSettings* settings = Resolve<RenderSettings>(entry.second);
            // Scenes without a skybox are not a conflict. The second test also passes over an ID
            // that is set but whose material cannot be resolved.
            if (settings == nullptr || settings->m_SkyboxMaterial.GetInstanceID() == 0 ||
                settings->m_SkyboxMaterial.Get() == nullptr)
                continue;
            if (settings->m_SkyboxMaterial.GetInstanceID() != currentSky)
                ++differentSky;
        }
    }
    const core::string message =
        ComposeMultiSceneLightingWarning(sceneCount, autoCount, differentGI, differentSky);
    // The text goes through "%s" so that a percent sign in it is not taken as a format specifier.
    if (!message.empty())
        LogStringWithMode(kLogModeWarning | kLogModeDontExtractStackTrace, __LINE__, 0, "%s",
                          message.c_str());
}

// Scenes that brought only RenderSettings are not counted.
size_t GetTrackedLightingSceneCount()
{
    return g_Tracker != nullptr ? g_Tracker->lightmapSettings.size() : 0;
}

// Null covers three cases: no tracker, a scene with no entry, and an entry whose object no longer
// exists.
LightmapSettings* GetTrackedLightmapSettings(int32_t scene)
{
    if (g_Tracker == nullptr)
        return nullptr;
    auto found = g_Tracker->lightmapSettings.Find(scene);
    return found != g_Tracker->lightmapSettings.end() ? Resolve<LightmapSettings>(found->second) : nullptr;
}

RenderSettings* GetTrackedRenderSettings(int32_t scene)
{
    if (g_Tracker == nullptr)
        return nullptr;
    auto found = g_Tracker->renderSettings.Find(scene);
    return found != g_Tracker->renderSettings.end() ? Resolve<RenderSettings>(found->second) : nullptr;
}
