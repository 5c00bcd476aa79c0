#pragma once
// RenderManager: the engine-wide registry of enabled cameras and the two per-frame camera walks.
//
// It keeps two lists ordered by camera depth: cameras that draw to the screen and cameras that draw
// into render textures. Insertion goes before the first camera of strictly greater depth, so cameras
// of equal depth keep the order they were added in and a re-added camera moves behind its equals.
// Cameras are held by instance ID and resolved on use; an entry that no longer resolves is skipped.
// While a walk runs (`IsRendering`), additions and removals are queued and applied when it ends,
// removals first.
//
// While a scriptable render pipeline is active the walks do not render cameras one by one: the
// off-screen walk gathers every camera of its list, runs the reflection probes' per-frame update and
// hands the gathered cameras (when there are any) to the pipeline; the on-screen walk hands over the
// cameras of the display asked for (-1: every display) whose display is active (only display 0 is
// on this platform). Neither sets `IsRendering`, so the pipeline's own changes apply at once.
//
// The manager sits below the camera component, so what it needs of a camera (depth, target, whether
// it is active and enabled, how one camera of a walk renders) comes through RenderManagerCameraHooks,
// which the camera component installs when it starts. Without hooks the lists stay empty: every add
// is refused with an error.
//
// The projector set starts empty and stays so unless something inserts a projector; the render-node
// preparation reads it. The render-object behaviours are instance IDs of script behaviours whose
// per-camera callback the script layer runs through the installed invoker; the script behaviours'
// own list (OnRenderObject) is run through the installed list runner.
//
// The process's one render manager lives in static storage. Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "Runtime/Utilities/DynamicArray.h"

class Object;
class Projector;
struct CameraStackState;

// What a frame's rendering did, counted since the start or the last ResetCounters.
struct RenderManagerCounters
{
    uint64_t framesPrepared = 0;
    uint64_t displaysPrepared = 0;
    uint64_t cameraPasses = 0;
    uint64_t camerasRendered = 0;
    uint64_t batchModeUpdates = 0;
    uint64_t offscreenPasses = 0;
};

// Called with the render stage (12: after the halo and lens-flare stage) of each camera a walk renders.
using RenderManagerPostRenderCallback = void (*)(int stage);

// Which walk a camera is rendered from.
enum class RenderManagerWalk : int32_t
{
    kOffscreen = 0,
    kOnScreen = 1,
};

// The camera operations the manager uses; every function is given a resolved camera object.
struct RenderManagerCameraHooks
{
    float (*getDepth)(Object& camera) = nullptr;
    bool (*hasTargetTexture)(Object& camera) = nullptr;
    bool (*isActiveAndEnabled)(Object& camera) = nullptr;
    int (*getTargetDisplay)(Object& camera) = nullptr;
    // Renders a walk's cameras (instance IDs in list order) that are active and enabled and, on
    // screen, on `displayIndex`: grouped into stacks, each made current, culled and rendered.
    // Answers how many rendered.
    uint32_t (*renderWalk)(const int32_t* cameras, size_t count, RenderManagerWalk walk, int displayIndex,
                           RenderManagerPostRenderCallback callback) = nullptr;
    // Whether the camera's depth texture mode asks for motion vectors.
    bool (*wantsMotionVectors)(Object& camera) = nullptr;
    // The current view-projection matrix becomes the previous one.
    void (*copyViewProjectionToPrevious)(Object& camera) = nullptr;
    // The camera's own part of joining a list (its motion-vector state starts over).
    void (*joined)(Object& camera) = nullptr;
    // Whether a scriptable render pipeline is active; while one is, each walk hands its cameras to
    // `renderWithPipeline` (inside a renderer-scene camera pass) instead of rendering them itself.
    // Null: never.
    bool (*pipelineActive)() = nullptr;
    void (*renderWithPipeline)(Object* const* cameras, size_t count) = nullptr;
};
// The table must outlive its installation; null removes it.
void SetRenderManagerCameraHooks(const RenderManagerCameraHooks* hooks);
const RenderManagerCameraHooks* GetRenderManagerCameraHooks();

// Runs once at the end of every off-screen walk, after its cameras (the reflection probes' per-frame
// update, installed by their manager; null: nothing).
using RenderManagerWalkEndHook = void (*)();
void SetRenderManagerOffscreenWalkEndHook(RenderManagerWalkEndHook hook);

// Runs a render-object behaviour's per-camera callback (installed by the script layer).
using RenderObjectCallbackInvoker = void (*)(int32_t behaviourInstanceID);
void SetRenderObjectCallbackInvoker(RenderObjectCallbackInvoker invoker);
// Runs the script layer's own list of render-object behaviours (installed with the script behaviour
// class; null: none), after the behaviours registered here.
using RenderObjectListRunner = void (*)();
void SetRenderObjectListRunner(RenderObjectListRunner runner);

class RenderManager
{
public:
    // Called once before the displays of a frame render.
    void PrepareFrame() { ++m_Counters.framesPrepared; }
    // Called for each active display before its cameras render.
    void PrepareDisplay(int displayIndex);
    // Renders every camera of the off-screen list; answers how many rendered.
    uint32_t RenderOffscreenCameras();
    // Renders the on-screen cameras of a display in depth order; answers how many rendered (under a
    // pipeline: how many were handed to it).
    uint32_t RenderCameras(int displayIndex, RenderManagerPostRenderCallback callback = nullptr);
    // The update that replaces rendering in batch mode (cameras keep their state current).
    void UpdateBatchMode() { ++m_Counters.batchModeUpdates; }

    void AddCamera(Object& camera);
    void RemoveCamera(Object& camera);
    void ApplyPendingCameraChanges();
    bool IsRendering() const { return m_Rendering; }

    // Camera.current: resolved on read, null when none is set or it no longer exists.
    Object* GetCurrentCamera() const;
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Object* camera, CameraStackState* stackState);
    void SetCurrentCamera(Object* camera);
    CameraStackState* GetCurrentStackState() const { return m_CurrentStackState; }
    void SetCurrentStackState(CameraStackState* state) { m_CurrentStackState = state; }

    // The lists as instance IDs in render order.
    const std::list<int32_t>& GetOnScreenCameras() const { return m_OnScreenCameras; }
    const std::list<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    // Camera.GetAllCamerasCount: both lists' entries.
    uint32_t GetCameraCount() const
    {
        return static_cast<uint32_t>(m_OnScreenCameras.size() + m_OffscreenCameras.size());
    }
    // Camera.GetAllCameras: the on-screen list then the off-screen list, resolved cameras only, at
    // most `capacity`; answers the number written.
    size_t GetAllCameras(Object** out, size_t capacity) const;
    // The camera statistics hook: true when an enabled camera carries the statistics flag.
    bool HasCameraRequestingStatistics() const { return false; }

    // The end-of-frame motion-vector step: when a registered active and enabled camera asks for
    // motion vectors, the motion-vector frame advances and every registered camera keeps its current
    // view-projection as the previous one.
    void UpdateMotionVectorFrame();
    uint64_t GetMotionVectorFrame() const { return m_MotionVectorFrame; }
    // The cache trimming step: when enabled, every per-camera render cache is emptied.
    void TrimCameraRenderCaches(bool enabled);

    // The projector set, in the order the projectors joined it (so their render nodes come in an order
    // that does not depend on where they live in memory); a projector is in it at most once.
    const std::vector<Projector*>& GetProjectors() const { return m_Projectors; }
    void AddProjector(Projector* projector);
    void RemoveProjector(Projector* projector);

    void AddRenderObjectBehaviour(int32_t behaviourInstanceID);
    void RemoveRenderObjectBehaviour(int32_t behaviourInstanceID);
    size_t GetRenderObjectBehaviourCount() const { return m_RenderObjectBehaviours.size(); }
    // Runs each registered behaviour's callback from a copy of the list, so callbacks may register or
    // unregister behaviours (for the next render); the list itself stays for the next render. Then
    // the script layer's list runner.
    void InvokeRenderObjectCallbacks();

    const RenderManagerCounters& GetCounters() const { return m_Counters; }
    void ResetCounters() { m_Counters = RenderManagerCounters(); }
    // Empties every list and forgets the current camera (module shutdown, tests).
    void Reset();

private:
    uint32_t RenderList(std::list<int32_t>& list, RenderManagerWalk walk, int displayIndex,
                        RenderManagerPostRenderCallback callback);
    bool IsPipelineActive() const;
    uint32_t RenderWithPipeline(const std::list<int32_t>& list, RenderManagerWalk walk, int displayIndex);
    void InsertByDepth(std::list<int32_t>& list, Object& camera, float depth);
    template <class Function>
    void ForEachRegisteredCamera(Function function) const;

    int32_t m_CurrentCamera = 0;
    CameraStackState* m_CurrentStackState = nullptr;
    std::list<int32_t> m_OnScreenCameras;
    std::list<int32_t> m_OffscreenCameras;
    dynamic_array<int32_t> m_PendingAdditions;
    dynamic_array<int32_t> m_PendingRemovals;
    bool m_Rendering = false;
    std::vector<Projector*> m_Projectors;
    dynamic_array<int32_t> m_RenderObjectBehaviours;
    uint64_t m_MotionVectorFrame = 0;
    RenderManagerCounters m_Counters;
};

RenderManager& GetRenderManager();
