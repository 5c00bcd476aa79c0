#pragma once
// CanvasBatchIntermediateRenderer: one batch of a screen-space camera or world-space canvas handed to a
// camera for one frame. The camera's render loop culls, sorts and draws it like any renderer: its node
// draws the batch's sub-batches from the canvas buffers with their sheets.
//
// The renderer holds a reference on the canvas buffers and on each sub-batch sheet it copied; it listens
// to its canvas and lets all of them go when the canvas's batches go away. Renderers come from the
// "CanvasBatchIntermediateRenderer" pool (made at start-up, destroyed at shutdown).
//
// Threads: main thread; nodes are drawn on the thread recording rendering commands (the buffers and
// sheets are reference counted for that).

#include <cstdint>

#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/UI/CanvasBatch.h"

class Camera;
class MemoryPool;

namespace UI
{
class Canvas;

// A canvas batch's secondary sorting value, its renderer's sorting-group word: -4096, that is
// 0xFFFFF000 (in no sorting group, order 0).
inline constexpr uint32_t kCanvasBatchSecondarySortingValue = uint32_t(-4096);

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer, public CanvasBatchListener
{
public:
    explicit CanvasBatchIntermediateRenderer(MemLabelId label) : IntermediateRenderer(label) {}
    ~CanvasBatchIntermediateRenderer() override;

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;
    void OnCanvasBatchesGone() override;

    // Takes the batch's sub-batches (a reference on each sheet and on the buffers) and listens to block.
    void TakeBatch(CanvasBatchBlock& block, const CanvasBatch& batch, uint16_t sequence);
    // Drops every reference and stops listening.
    void ReleaseResources();

    const dynamic_array<CanvasSubBatch>& GetSubBatches() const { return m_SubBatches; }
    bool UsesClipRect() const { return m_UsesClipRect; }
    uint16_t GetSequence() const { return m_Sequence; }
    CanvasBuffers* GetBuffers() const { return m_Buffers; }

private:
    CanvasBatchBlock* m_Canvas = nullptr;
    CanvasBuffers* m_Buffers = nullptr;
    uint32_t m_ChannelMask = 0;
    uint32_t m_VertexStride = 0;
    uint16_t m_Sequence = 0;
    bool m_UsesClipRect = false;
    dynamic_array<CanvasSubBatch> m_SubBatches{kMemDynamicArray};
};

// The pool's life (start-up and shutdown; a second creation keeps the first). Destroying it first
// empties the global and the per-camera intermediate renderer lists, which may still hold renderers
// of the pool from the last frame.
void CreateCanvasBatchIntermediateRendererPool();
void DestroyCanvasBatchIntermediateRendererPool();
MemoryPool* GetCanvasBatchIntermediateRendererPool();

// Sets the global "durez_GUIZTestMode" to 4 (less or equal) for canvases drawn by cameras.
void BeginCanvasCameraEmission();
// Emits the canvas's batches (nested canvases at their placeholders) to the list as intermediate
// renderers, numbering them with counter. Nothing when the sorting root's hierarchy bounds are empty.
// Answers how many were added.
uint32_t EmitCanvasToList(Canvas& canvas, IntermediateRendererList& list, uint32_t& counter);
// The same into the camera's own list (the global list for a null camera).
uint32_t EmitCanvasForCamera(Canvas& canvas, Camera* camera, uint32_t& counter);

// The list a camera's renderers go to (the camera's own list by default).
using CanvasCameraListFor = IntermediateRendererList* (*)(Camera& camera, void* userData);
// The emission into cameras: "durez_GUIZTestMode" to 4, then every canvas whose effective mode is
// screen-space camera or world space goes to each camera (display filter -1, or the camera's target
// display equal to it) that is its root's camera, or every camera for a world-space canvas. With
// enabledOnly a camera not added to its manager gets nothing. One counter numbers all renderers.
// listFor null: the cameras' own lists. Answers how many renderers were added.
uint32_t EmitCanvasesForCameras(Canvas* const* canvases, size_t canvasCount, Camera* const* cameras,
                                size_t cameraCount, int32_t displayFilter, bool enabledOnly,
                                CanvasCameraListFor listFor = nullptr, void* userData = nullptr);

} // namespace UI
