#pragma once
// UI::Canvas: turns a RectTransform subtree into one drawable unit of interface. Canvases nest: a
// canvas below another enabled canvas is nested and reads most of its values from the root of its
// tree (render mode, scale factor, pixels per unit, display, camera, sorting bucket) and its sorting
// values from its sorting root (the nearest ancestor that overrides sorting, or the root). Root
// canvases and nested canvases that override sorting belong to the canvas manager; the others are
// listed in their parent's nested list.
//
// A screen-space canvas drives its own RectTransform: anchors (0, 0), pivot (0.5, 0.5), a size delta
// of the screen (or its camera's pixel rectangle) divided by the scale factor; an overlay canvas
// sits at the centre of the screen at world scale s, a camera canvas in front of its camera at its
// plane distance. A camera canvas whose camera is gone reads as an overlay canvas everywhere.
//
// Stored form (class version 3), after the behaviour's fields: render mode, camera, plane distance,
// four flags (pixel perfect, receives events, override sorting, override pixel perfect), sorting
// bucket, additional shader channels (aligned), sorting layer ID, sorting order (16 bits), target
// display (8 bits). Files of version 2 or lower read the shader channels as 25. A render mode or a
// channel mask outside the known values is refused at the consistency check with a logged error
// (the defaults are kept); the scale factor and sorting bucket are clamped.
//
// Seams: the canvas manager (registration, the overlay order, the per-canvas change map) is reached
// through CanvasManagerHooks; the batch build, the renderer list and the geometry buffers come with
// the batching code through CanvasBatchHooks. Without them a canvas keeps its own state and lists but
// registers nowhere and builds no batches.
//
// Threads: main thread only; batch jobs read the canvas data behind m_BuildFence.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
struct MessageIdentifier;

inline constexpr int32_t kCanvasClassID = 223;

namespace UI
{
class Canvas;
class CanvasRenderer;
class RectTransform;

enum RenderMode : int32_t
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeScreenSpaceCamera = 1,
    kRenderModeWorldSpace = 2,
};

// Additional vertex channels a canvas's geometry carries.
enum AdditionalCanvasShaderChannels : int32_t
{
    kCanvasChannelsNone = 0,
    kCanvasChannelTexCoord1 = 1,
    kCanvasChannelTexCoord2 = 2,
    kCanvasChannelTexCoord3 = 4,
    kCanvasChannelNormal = 8,
    kCanvasChannelTangent = 16,
    kCanvasChannelsAll = 31,
};
// What a file stored before the channels were kept carries.
inline constexpr int32_t kCanvasLegacyShaderChannels =
    kCanvasChannelTexCoord1 | kCanvasChannelNormal | kCanvasChannelTangent;

// Dirty bits of the canvas data.
enum CanvasDirtyFlags : uint16_t
{
    kCanvasDirtyBatches = 2,
    kCanvasDirtyRenderers = 4,
    kCanvasDirtyAll = kCanvasDirtyBatches | kCanvasDirtyRenderers,
};

// Renderer list, instruction records and dirty bits. The records belong to the geometry code; the
// canvas only counts and releases them through CanvasBatchHooks.
struct CanvasData
{
    Matrix4x4f rootWorldToLocal;
    dynamic_array<CanvasRenderer*> renderers;
    dynamic_array<void*> sourceRecords;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint16_t dirtyFlags = 0;
};

// Output of the batch build: the canvas's own visible bounds, the build fence and the buffers.
struct CanvasBatchData
{
    MinMaxAABB bounds;
    // The batching code's block (UI::CanvasBatchBlock, CanvasBatch.h): batches, sub-batches, buffers.
    void* buffers = nullptr;
    JobFence buildFence;
};

// Filled by the canvas manager when it starts; any entry may be null.
struct CanvasManagerHooks
{
    void (*registerCanvas)(Canvas& canvas) = nullptr;
    void (*unregisterCanvas)(Canvas& canvas) = nullptr;
    // The overlay canvases' order must be computed again.
    void (*resort)() = nullptr;
    // A nested canvas left its parent: the manager forgets its pending changes.
    void (*forgetChanges)(Canvas& canvas) = nullptr;
    // Position in the manager's list; the list length when not listed.
    int32_t (*renderOrder)(const Canvas& canvas) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallCanvasManagerHooks(const CanvasManagerHooks* hooks);

// What a batch build is started with.
struct CanvasBatchRequest
{
    bool screenSpace = false;   // the effective render mode is not world space
    float sortingBucket = 0.1f; // the root's bucket, 0.1 for a stored 0
    int32_t shaderChannels = 0;
    // The instruction records; null when the inherited alpha is not above 0 (no geometry at all).
    const dynamic_array<void*>* records = nullptr;
};

// Filled by the batching code; any entry may be null.
struct CanvasBatchHooks
{
    // Clears the back-references of the listed renderers (their canvas and indices).
    void (*detachRenderers)(Canvas& canvas) = nullptr;
    // Frees one instruction source record.
    void (*releaseSourceRecord)(void* record) = nullptr;
    // Frees the sub-batches and buffers of the batch data.
    void (*releaseBatches)(Canvas& canvas) = nullptr;
    // The frame's steps of UpdateCanvas, in this order.
    void (*takeRendererTransformChanges)(Canvas& canvas) = nullptr;
    void (*rebuildRendererList)(Canvas& canvas) = nullptr;
    void (*applyRendererChanges)(Canvas& canvas) = nullptr;
    void (*buildBatches)(Canvas& canvas, const CanvasBatchRequest& request) = nullptr;
};

void InstallCanvasBatchHooks(const CanvasBatchHooks* hooks);

class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    DECLARE_OBJECT_TRANSFER(Canvas)
public:
    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    // Marks the canvas as going away and tells the hierarchy, so nothing below picks it as parent.
    void WillDestroyComponent() override;

    // "OnRectTransformDimensionsChange" notifications the canvases sent down their hierarchies since
    // start-up (for tests).
    static uint64_t GetDimensionsNotificationCount();

    static bool RegisterCanvasClass();
    static void InitializeClass();
    static void CleanupClass();

    // ---- Effective values ----
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    Canvas& GetSortingRoot();
    const Canvas& GetSortingRoot() const;
    // The root's mode; a camera canvas without a live camera reads as an overlay canvas.
    RenderMode GetRenderMode() const;
    float GetScaleFactor() const;
    float GetReferencePixelsPerUnit() const;
    int32_t GetTargetDisplay() const;
    // The root's camera, resolved (null when it does not resolve).
    Camera* GetWorldCamera() const;
    // The root's bucket as stored (0 means the batching default).
    float GetSortingBucketNormalizedSize() const;
    int32_t GetSortingOrder() const;
    int32_t GetSortingLayerID() const;
    int32_t GetSortingLayerValue() const;
    bool GetPixelPerfect() const;

    // ---- Stored values ----
    RenderMode GetStoredRenderMode() const { return static_cast<RenderMode>(m_RenderMode); }
    float GetStoredScaleFactor() const { return m_ScaleFactor; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetStoredPixelPerfect() const { return m_PixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }
    int32_t GetStoredSortingOrder() const { return m_SortingOrder; }
    int32_t GetStoredTargetDisplay() const { return m_TargetDisplay; }
    float GetStoredSortingBucket() const { return m_SortingBucketNormalizedSize; }
    bool IsBeingDestroyed() const { return m_IsBeingDestroyed; }
    float GetNestedSlot() const { return m_NestedSlot; }
    void SetNestedSlot(float slot) { m_NestedSlot = slot; }
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    CanvasData& GetCanvasData() { return m_CanvasData; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    const Matrix4x4f& GetOverlayProjection() const { return m_OverlayProjection; }

    // ---- Setters (the managed calls' behaviour) ----
    // On the root: stores a changed mode and drives the rect transform again.
    void SetRenderMode(RenderMode mode);
    // On the root: at least 0.0001; a change drives the rect transform and notifies the hierarchy.
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetPixelPerfect(bool value);
    void SetOverridePixelPerfect(bool value);
    void SetPlaneDistance(float value);
    // Nested canvases only; moves the canvas between its parent and the manager.
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int32_t value);
    void SetSortingLayerID(int32_t value);
    void SetAdditionalShaderChannels(int32_t value);
    void SetTargetDisplay(int32_t value);
    void SetWorldCamera(Camera* camera);
    // Clamped to 0..1.
    void SetSortingBucketNormalizedSize(float value);

    // ---- Structure ----
    // Finds the nearest acceptable ancestor canvas and moves this canvas there.
    void ResolveParent();
    // "OnCanvasHierarchyChanged": renderers must be listed again; the parent is looked up again.
    void OnHierarchyChanged();
    void SetDirty(uint16_t flags = kCanvasDirtyAll) { m_CanvasData.dirtyFlags |= flags; }
    uint16_t GetDirtyFlags() const { return m_CanvasData.dirtyFlags; }
    void ClearDirty(uint16_t flags) { m_CanvasData.dirtyFlags &= static_cast<uint16_t>(~flags); }
    void RefreshRootWorldToLocal();
    void SetHierarchyBoundsDirtyUpwards();
    // The union of this canvas's bounds and its nested canvases' (cached).
    const MinMaxAABB& GetHierarchyBounds();
    // The sorting order of the nested canvases before batches are built.
    void SortNestedCanvases();
    // The last overlay projection, recomputed: an orthographic projection of the root display size
    // (z from -1000 to 1000) times the root transform's local-to-world matrix.
    const Matrix4x4f& ComputeOverlayProjection();
    // The size the root draws to: the display's for an overlay canvas, the camera's pixel rectangle
    // for a camera canvas; false when there is no screen.
    bool GetRenderingSize(Vector2f& size) const;

    // The product of the canvas groups from this canvas's transform up to its parent canvas's,
    // times the parent canvas's inherited alpha (1 for a root).
    float GetInheritedAlpha() const;
    float GetCachedInheritedAlpha() const { return m_InheritedAlpha; }

    // Releases the batch data and marks the canvas dirty.
    void DiscardGeneratedGeometry();

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void ClearRendererList();
    void ReleaseBatchData();
    void JoinPlace(Canvas* parent);
    void LeavePlace();
    void SendHierarchyChanged();
    void SendDimensionsChanged();
    void RecomputeSortingLayerValue();

    int32_t m_RenderMode = kRenderModeWorldSpace;
    PPtr<Camera> m_Camera;
    bool m_RecomputeOverlayProjection = true;
    Matrix4x4f m_OverlayProjection;
    CanvasData m_CanvasData;
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas = nullptr;
    float m_NestedSlot = -1.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    bool m_OverrideSorting = false;
    MinMaxAABB m_HierarchyBounds;
    bool m_HierarchyBoundsDirty = true;
    float m_SortingBucketNormalizedSize = 0.0f;
    bool m_IsBeingDestroyed = false;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    float m_PreviousPlaneDistance = 100.0f;
    bool m_PreviousPixelPerfect = false;
    bool m_PreviousOverrideSorting = false;
    float m_PreviousSortingBucket = 0.0f;
    int16_t m_SortingLayerValue = 0;
    dynamic_array<Canvas*> m_NestedCanvases;
    float m_InheritedAlpha = 1.0f; // computed by UpdateCanvas
    friend void UpdateCanvas(Canvas& canvas, bool updateRectTransform);
};

// The nested order's "less than": by sorting layer (except for overlay canvases), then sorting
// order, then slot (a slot of -1 last).
bool CanvasNestedLess(const Canvas* a, const Canvas* b);

// Drives a root screen-space canvas's RectTransform from its screen or camera; recurses into the
// nested canvases.
void UpdateCanvasRectTransform(Canvas& canvas, bool alignWithCamera);
// Puts a camera canvas in front of its camera at its plane distance, with the camera's rotation.
void AlignWithCamera(Canvas& canvas);

// The per-frame update of a canvas registered with the manager: wait for the last build, drive the
// rect transform (when asked), compute the inherited alpha, hand the renderers' changes over, rebuild
// the renderer list when flag 4 is set and start a batch build when flag 2 is set; then the nested
// canvases the same way.
void UpdateCanvas(Canvas& canvas, bool updateRectTransform);

// Numbers every renderer of the canvas's tree with one counter from 0 (the renderers' absolute
// depths): the canvas's own renderers in list order, each nested canvas's tree (in nested order)
// just before the first renderer whose list position is past the nested canvas's slot, the nested
// canvases left over after the last renderer. Returns the count.
using CanvasDepthAssign = void (*)(CanvasRenderer* renderer, int32_t depth, void* userData);
int32_t NumberAbsoluteDepths(Canvas& canvas, CanvasDepthAssign assign, void* userData);

const MessageIdentifier& GetOnCanvasHierarchyChangedMessage();

} // namespace UI
