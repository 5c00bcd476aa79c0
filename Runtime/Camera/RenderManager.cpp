/*
 * Keeps the registered cameras in two depth-sorted ID lists and drives the per-frame walks over
 * them through function pointers that other code installs. A walk either passes a copy of a list
 * to the renderWalk hook or, while a pipeline is active, gathers resolved cameras and hands them
 * to renderWithPipeline. RenderList holds m_Rendering up around the hook call, which makes
 * AddCamera and RemoveCamera queue their work; ApplyPendingCameraChanges then replays it through
 * those same two methods. The projector set, the behaviour list and the motion-vector frame share
 * the object but take no part in that queueing.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/PerCameraRenderCache.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Not owned. Only joined, pipelineActive and renderWithPipeline are tested for null before a call;
// the other entries are called directly, so an installed table has to fill them.
const RenderManagerCameraHooks* g_CameraHooks = nullptr;
RenderObjectCallbackInvoker g_RenderObjectInvoker = nullptr;
RenderObjectListRunner g_RenderObjectListRunner = nullptr;
RenderManagerWalkEndHook g_OffscreenWalkEndHook = nullptr;

void RemoveAll(dynamic_array<int32_t>& list, int32_t id)
{
    // std::remove only moves the kept IDs forward, and erase then cuts off the leftover tail. An
    // ID that is not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The outermost walk's copy of its list, kept between frames (main thread).
struct WalkList
{
    // Holds IDs rather than pointers, so a camera destroyed between two frames leaves nothing
    // dangling here.
    dynamic_array<int32_t> cameras{kMemRenderer};
};
RuntimeStatic<WalkList> s_WalkList(kMemRenderer, "Camera", "RenderManagerWalkList");

// Clears `rendering` when a walk ends by any path.
struct RenderingScope
{
    explicit RenderingScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~RenderingScope() { m_Flag = false; }
    // A copy would lower the flag when it was destroyed, in the middle of the walk.
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;
    bool& m_Flag;
};
} // namespace

void SetRenderManagerCameraHooks(const RenderManagerCameraHooks* hooks)
{
    g_CameraHooks = hooks;
}

const RenderManagerCameraHooks* GetRenderManagerCameraHooks()
{
    return g_CameraHooks;
}

void SetRenderObjectCallbackInvoker(RenderObjectCallbackInvoker invoker)
{
    g_RenderObjectInvoker = invoker;
}

void SetRenderObjectListRunner(RenderObjectListRunner runner)
{
    g_RenderObjectListRunner = runner;
}

void RenderManager::PrepareDisplay(int displayIndex)
{
    if (displayIndex < 0)
    {
        ErrorStringMsg("RenderManager::PrepareDisplay: display %d does not exist", displayIndex);
        return;
    }
    ++m_Counters.displaysPrepared;
}

// Linear search for the first resolvable camera of greater depth. With depths 0, 1, 1, 5 a new
// camera of depth 1 lands just before the 5, and with no greater depth it goes to the end. Uses
// g_CameraHooks unchecked, so the caller must have tested it.
void RenderManager::InsertByDepth(std::list<int32_t>& list, Object& camera, float depth)
{
    auto position = list.begin();
    for (; position != list.end(); ++position)
    {
        Object* other = ObjectFromInstanceID(*position);
        if (other == nullptr)
            continue;
        if (g_CameraHooks->getDepth(*other) > depth)
            break;
    }
    list.insert(position, camera.GetInstanceID());
}

// Adding also serves as re-adding: list and position are chosen from the target texture and depth
// at this moment. Nothing sorts the lists later, so a camera whose depth or target changes keeps
// its old place until it is added again.
void RenderManager::AddCamera(Object& camera)
{
    if (g_CameraHooks == nullptr)
    {
        ErrorStringMsg("RenderManager::AddCamera: no camera support is installed");
        return;
    }
    const int32_t id = camera.GetInstanceID();
    if (m_Rendering)
    {
        // The latest request wins: an ID leaves the removal queue when it enters the addition
        // queue, and RemoveCamera does the reverse, so no ID sits in both. A repeated addition is
        // harmless, because the replay takes the camera out of the lists before inserting it.
        RemoveAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    // Both lists are searched because the camera may have gained or lost its target texture since
    // it was last added; otherwise it could end up in both.
    m_OnScreenCameras.remove(id);
    m_OffscreenCameras.remove(id);
    std::list<int32_t>& list =
        g_CameraHooks->hasTargetTexture(camera) ? m_OffscreenCameras : m_OnScreenCameras;
    InsertByDepth(list, camera, g_CameraHooks->getDepth(camera));
    // Reached when the camera really enters a list, so for a queued addition the hook runs at the
    // replay and not at the original call.
    if (g_CameraHooks->joined != nullptr)
        g_CameraHooks->joined(camera);
}

void RenderManager::RemoveCamera(Object& camera)
{
    const int32_t id = camera.GetInstanceID();
    // Clearing both queues first cancels an addition still waiting and keeps the ID from being
    // queued for removal twice.
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    if (m_Rendering)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    m_OnScreenCameras.remove(id);
    m_OffscreenCameras.remove(id);
    // The current camera falls back to the first on-screen entry, or to 0 when that list is empty.
    // The ID is stored unresolved, so GetCurrentCamera may still answer null for it.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

// Must run with m_Rendering false; otherwise AddCamera and RemoveCamera would just queue the IDs
// again.
void RenderManager::ApplyPendingCameraChanges()
{
    dynamic_array<int32_t> removals;
    // Swapped into a local because RemoveCamera edits the pending lists, which would upset a loop
    // running over them. The additions below are swapped out for the same reason.
    removals.swap(m_PendingRemovals);
    for (int32_t id : removals)
    {
        if (Object* camera = ObjectFromInstanceID(id))
            RemoveCamera(*camera);
        else
        {
            // A camera destroyed meanwhile: its entries go without resolving it.
            m_OnScreenCameras.remove(id);
            m_OffscreenCameras.remove(id);
        }
    }
    dynamic_array<int32_t> additions;
    additions.swap(m_PendingAdditions);
    for (int32_t id : additions)
    {
        // A camera destroyed while its addition waited is dropped silently.
        if (Object* camera = ObjectFromInstanceID(id))
            AddCamera(*camera);
    }
}

Object* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCamera != 0 ? ObjectFromInstanceID(m_CurrentCamera) : nullptr;
}

void RenderManager::SetCurrentCamera(Object* camera, CameraStackState* stackState)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
    m_CurrentStackState = stackState;
}

// Leaves the stack state as it was, unlike the overload that takes one.
void RenderManager::SetCurrentCamera(Object* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

uint32_t RenderManager::RenderList(std::list<int32_t>& list, RenderManagerWalk walk, int displayIndex,
                                   RenderManagerPostRenderCallback callback)
{
    if (g_CameraHooks == nullptr)
        return 0;
    // A copy of the list: changes made while the walk runs are queued until it ends anyway. The
    // outermost walk copies into storage kept from frame to frame; a nested one into its own.
    WalkList* shared = m_Rendering ? nullptr : s_WalkList.Get();
    dynamic_array<int32_t> own(kMemTempAlloc);
    dynamic_array<int32_t>& cameras = shared != nullptr ? shared->cameras : own;
    cameras.resize(0);
    for (int32_t id : list)
        cameras.push_back(id);
    uint32_t rendered = 0;
    {
        RenderingScope scope(m_Rendering);
        rendered = g_CameraHooks->renderWalk(cameras.data(), cameras.size(), walk, displayIndex, callback);
    }
    // Pending changes are applied after the scope above has closed; inside it the flag would still
    // be up and the replay would queue everything anew.
    m_Counters.camerasRendered += rendered;
    ApplyPendingCameraChanges();
    return rendered;
}

void SetRenderManagerOffscreenWalkEndHook(RenderManagerWalkEndHook hook)
{
    g_OffscreenWalkEndHook = hook;
}

// Both pipeline entries must be present, so RenderWithPipeline can call renderWithPipeline without
// testing it.
bool RenderManager::IsPipelineActive() const
{
    return g_CameraHooks != nullptr && g_CameraHooks->pipelineActive != nullptr &&
           g_CameraHooks->renderWithPipeline != nullptr && g_CameraHooks->pipelineActive();
}

uint32_t RenderManager::RenderWithPipeline(const std::list<int32_t>& list, RenderManagerWalk walk,
                                           int displayIndex)
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    for (int32_t id : list)
    {
        Object* camera = ObjectFromInstanceID(id);
        if (camera == nullptr)
            continue;
        if (walk == RenderManagerWalk::kOnScreen)
        {
            const int display = g_CameraHooks->getTargetDisplay(*camera);
            // Only display 0 is active here.
            if ((displayIndex != -1 && display != displayIndex) || display != 0)
                continue;
        }
        cameras.push_back(camera);
    }
    // Here the hook runs before the pipeline gets the cameras, and it runs even when none were
    // gathered.
    if (walk == RenderManagerWalk::kOffscreen && g_OffscreenWalkEndHook != nullptr)
        g_OffscreenWalkEndHook();
    if (!cameras.empty())
        g_CameraHooks->renderWithPipeline(cameras.data(), cameras.size());
    return static_cast<uint32_t>(cameras.size());
}

uint32_t RenderManager::RenderOffscreenCameras()
{
    ++m_Counters.offscreenPasses;
    if (IsPipelineActive())
        return RenderWithPipeline(m_OffscreenCameras, RenderManagerWalk::kOffscreen, 0);
    // Without a hook table this answers 0, yet the walk-end hook below still runs. The pipeline
    // branch above returns early because RenderWithPipeline has already called that hook.
    const uint32_t rendered = RenderList(m_OffscreenCameras, RenderManagerWalk::kOffscreen, 0, nullptr);
    if (g_OffscreenWalkEndHook != nullptr)
        g_OffscreenWalkEndHook();
    return rendered;
}

uint32_t RenderManager::RenderCameras(int displayIndex, RenderManagerPostRenderCallback callback)
{
    // The value -1 has a meaning only under a pipeline; without one it falls through to the error
    // below.
    if (displayIndex >= -1 && IsPipelineActive())
    {
        ++m_Counters.cameraPasses;
        return RenderWithPipeline(m_OnScreenCameras, RenderManagerWalk::kOnScreen, displayIndex);
    }
    if (displayIndex < 0)
    {
        ErrorStringMsg("RenderManager::RenderCameras: display %d does not exist", displayIndex);
        return 0;
    }
    // Counted before the display test, so a pass for display 1 raises the counter although it
    // renders nothing.
    ++m_Counters.cameraPasses;
    // Only display 0 is active on this platform.
    if (displayIndex != 0)
        return 0;
    return RenderList(m_OnScreenCameras, RenderManagerWalk::kOnScreen, displayIndex, callback);
}

size_t RenderManager::GetAllCameras(Object** out, size_t capacity) const
{
    size_t written = 0;
    for (const std::list<int32_t>* list : {&m_OnScreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            // Tested before each write, so a capacity of 0 never touches `out`, which may then be
            // null.
            if (written == capacity)
                return written;
            if (Object* camera = ObjectFromInstanceID(id))
                out[written++] = camera;
        }
    }
    return written;
}

template <class Function>
void RenderManager::ForEachRegisteredCamera(Function function) const
{
    for (const std::list<int32_t>* list : {&m_OnScreenCameras, &m_OffscreenCameras})
    {
        for (int32_t id : *list)
        {
            if (Object* camera = ObjectFromInstanceID(id))
                function(*camera);
        }
    }
}

// Works in two passes, since one camera that wants motion vectors makes all registered cameras
// store their matrix, inactive ones included. The frame number advances once per call at most,
// however many cameras ask.
void RenderManager::UpdateMotionVectorFrame()
{
    if (g_CameraHooks == nullptr)
        return;
    bool wanted = false;
    ForEachRegisteredCamera(
        [&](Object& camera)
        {
            wanted = wanted ||
                     (g_CameraHooks->isActiveAndEnabled(camera) && g_CameraHooks->wantsMotionVectors(camera));
        });
    if (!wanted)
        return;
    ++m_MotionVectorFrame;
    ForEachRegisteredCamera([](Object& camera) { g_CameraHooks->copyViewProjectionToPrevious(camera); });
}

void RenderManager::TrimCameraRenderCaches(bool enabled)
{
    if (enabled)
        GetPerCameraRenderCache().TrimAll(0);
}

void RenderManager::AddProjector(Projector* projector)
{
    if (projector != nullptr &&
        std::find(m_Projectors.begin(), m_Projectors.end(), projector) == m_Projectors.end())
        m_Projectors.push_back(projector);
}

void RenderManager::RemoveProjector(Projector* projector)
{
    m_Projectors.erase(std::remove(m_Projectors.begin(), m_Projectors.end(), projector), m_Projectors.end());
    // Swapping with an empty temporary gives the storage back, which clear() is not bound to do.
    if (m_Projectors.empty())
        std::vector<Projector*>().swap(m_Projectors); // the set is nearly always empty: hold no memory
}

void RenderManager::AddRenderObjectBehaviour(int32_t behaviourInstanceID)
{
    if (std::find(m_RenderObjectBehaviours.begin(), m_RenderObjectBehaviours.end(), behaviourInstanceID) ==
        m_RenderObjectBehaviours.end())
        m_RenderObjectBehaviours.push_back(behaviourInstanceID);
}

void RenderManager::RemoveRenderObjectBehaviour(int32_t behaviourInstanceID)
{
    RemoveAll(m_RenderObjectBehaviours, behaviourInstanceID);
}

void RenderManager::InvokeRenderObjectCallbacks()
{
    if (g_RenderObjectInvoker != nullptr && !m_RenderObjectBehaviours.empty())
    {
        dynamic_array<int32_t> behaviours(kMemTempAlloc);
        // The copy fixes who is called in this round: a behaviour unregistered by an earlier
        // callback still gets its call, and a newly registered one waits for the next round.
        behaviours.assign(m_RenderObjectBehaviours.begin(), m_RenderObjectBehaviours.end());
        for (int32_t id : behaviours)
            g_RenderObjectInvoker(id);
    }
    if (g_RenderObjectListRunner != nullptr)
        g_RenderObjectListRunner();
}

// Leaves the installed hooks, the counters and the motion-vector frame number as they are.
void RenderManager::Reset()
{
    m_OnScreenCameras.clear();
    m_OffscreenCameras.clear();
    m_PendingAdditions.clear();
    m_PendingRemovals.clear();
    m_Projectors.clear();
    m_RenderObjectBehaviours.clear();
    m_CurrentCamera = 0;
    m_CurrentStackState = nullptr;
    m_Rendering = false;
}

RenderManager& GetRenderManager()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static RenderManager manager;
    return manager;
}
