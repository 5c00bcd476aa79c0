#pragma once
// RendererTypeUpdateTable: how renderers keep the data that depends on their transform (world matrix,
// previous world matrix, world bounds) current without recomputing it whenever a transform moves.
// Each renderer kind registers one change-interest system with the transform change dispatch, named
// after its kind ("MeshRenderer" ... "IntermediateRenderer"), and an update callback. A renderer
// entering the scene sets its kind's interest on its transform and marks it changed; setters of the
// transform mark it from then on.
//
// Once per frame (the player loop's "PostLateUpdate/UpdateAllRenderers") and before each camera
// culls (RendererRegistryPrepareForCull), UpdateAll hands every changed transform of every kind to
// that kind's update callback, then renderers that moved in the previous update and not since copy
// their world matrix into their previous one (the motion-vector pass relies on it).
// UpdateRendererNow brings a single renderer up to date before one of its getters reads it.
//
// Threads: main thread. The updates run on the calling thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/RendererTypes.h"

class Renderer;
class RendererRegistry;
class TransformChangeDispatch;
struct TransformAccess;

// What an update callback is given besides the transforms: the scene's renderer records (null when
// a single renderer outside the scene is brought up to date), the frame to stamp and the kind's system
// bit. Kinds that need more derive from it and make it with their own job-data callbacks.
struct RendererUpdateJobData
{
    RendererRegistry* scene = nullptr;
    int32_t currentFrame = -1;
    uint64_t systemMask = 0;
};

// A kind's own job data: made on the main thread before its update runs (for one renderer: made for
// that renderer, scene null outside the scene), destroyed after it. Null answers skip the update. The
// table stamps the scene, the frame and the system bit into what they return.
struct RendererJobDataCallbacks
{
    RendererUpdateJobData* (*create)(RendererRegistry& scene, MemLabelId label) = nullptr;
    RendererUpdateJobData* (*createForOne)(RendererRegistry* scene, Renderer& renderer,
                                           MemLabelId label) = nullptr;
    void (*destroy)(RendererUpdateJobData* data, MemLabelId label) = nullptr;
};

// Run once per frame before the updates, with the scene and the current frame.
using RendererFrameHook = void (*)(RendererRegistry& scene, int32_t frame);

// Recomputes the data of the renderers of the kind behind the given transforms (changeBits: per
// transform, the kind's pending bits that were cleared).
using RendererTransformUpdateFunc = void (*)(const RendererUpdateJobData& data, RendererType type,
                                             const TransformAccess* transforms, const uint64_t* changeBits,
                                             size_t count);

// The default update: each renderer of the kind on the transform's game object brings its transform
// data up to date (RendererUpdateTransformData).
void RendererDefaultTransformUpdate(const RendererUpdateJobData& data, RendererType type,
                                    const TransformAccess* transforms, const uint64_t* changeBits,
                                    size_t count);

// One renderer's transform data for frame: Renderer::UpdateTransformInfo, then, on its first update
// of the frame, the previous world matrix takes the matrix it had before (the new one on its first
// update since entering the scene, so it starts without motion) and the renderer is stamped with the
// frame. Further updates in the same frame keep the previous matrix of the frame's start.
void RendererUpdateTransformData(Renderer& renderer, int32_t frame);

class RendererTypeUpdateTable
{
public:
    // Uses dispatch, or the engine's when null.
    explicit RendererTypeUpdateTable(TransformChangeDispatch* dispatch = nullptr);
    // Unregisters every registered system.
    ~RendererTypeUpdateTable();
    RendererTypeUpdateTable(const RendererTypeUpdateTable&) = delete;
    RendererTypeUpdateTable& operator=(const RendererTypeUpdateTable&) = delete;

    // Registers the kind's system for world position, rotation and scale changes. False (logged)
    // for a kind outside the table, a null update, a kind already registered, job-data callbacks
    // without both a create and a destroy, or a full dispatch. Without callbacks the kind's update is
    // given the default job data.
    bool RegisterType(RendererType type, RendererTransformUpdateFunc update, uint64_t extraMask = 0,
                      const RendererJobDataCallbacks* jobData = nullptr);
    void UnregisterType(RendererType type);
    bool IsRegistered(RendererType type) const;
    int32_t GetSystemID(RendererType type) const;
    // The dispatcher systems registered for the renderers' own change type (bit 3, which only marking
    // sets): the renderer kinds' systems.
    uint64_t GetRendererSystemsMask() const { return m_RendererSystemsMask; }

    void SetCurrentFrame(int32_t frame) { m_CurrentFrame = frame; }
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }

    // The kind's frame hook (null removes it); ignored for a kind that is not registered.
    void SetFrameHook(RendererType type, RendererFrameHook hook);
    // Each registered kind's hook, in kind order, with the scene and the current frame.
    void RunFrameHooks(RendererRegistry& scene);

    void UpdateAll();
    void UpdateType(RendererType type);
    // Nothing when the renderer's kind is not registered, when the kind's job data has no
    // single-renderer form, or when its transform carries the kind's interest and has nothing pending
    // for it.
    void UpdateRendererNow(Renderer& renderer);

    // When the renderer is in the scene: the renderer systems' pending bits on its transform (those
    // the transform is interested in), and the transform queued.
    void MarkTransformChanged(Renderer& renderer);
    // The kind's interest on the renderer's transform (setting also marks it changed).
    void SetTypeInterest(Renderer& renderer);
    void ClearTypeInterest(Renderer& renderer);

private:
    struct Entry
    {
        bool registered = false;
        int32_t systemID = -1;
        uint64_t interestMask = 0;
        RendererTransformUpdateFunc update = nullptr;
        RendererFrameHook frameHook = nullptr;
        RendererJobDataCallbacks jobData;
    };
    TransformChangeDispatch& Dispatch() const;
    // The kind's job data for the whole scene (the default one when it has no callbacks), stamped.
    RendererUpdateJobData* MakeJobData(int index, RendererUpdateJobData& fallback);
    void FreeJobData(int index, RendererUpdateJobData* data, const RendererUpdateJobData& fallback);
    void RunType(int index, const RendererUpdateJobData* data);
    // The kind's interest bit on the renderer's transform; false when the kind or transform is missing.
    bool StoreTypeInterest(Renderer& renderer, bool interested);
    void RecomputeSystemsMask();

    TransformChangeDispatch* m_Dispatch;
    Entry m_Entries[kRendererTypeUsedCount];
    uint64_t m_RendererSystemsMask = 0;
    int32_t m_PreviousMatrixFrame = 0;
    int32_t m_CurrentFrame = 0;
    uint32_t m_TypesDone = 0;
};

// The engine's table: created by the renderer class's registration, destroyed by its clean-up; null
// outside. Tests may install their own (null restores none).
RendererTypeUpdateTable* GetRendererUpdateTable();
void SetRendererUpdateTable(RendererTypeUpdateTable* table);
