#pragma once
// UI::CanvasManager: the registry of the canvases that sort on their own (root canvases and nested
// canvases that override sorting) and of the renderers whose changes wait for their canvas's next
// update. It keeps the overlay canvases in draw order and connects the canvases to the frame: the
// player loop's canvas slots (rect-transform drives, camera alignment, the per-frame update with the
// managed "SendWillRenderCanvases", the two emissions into cameras), the overlay slot called after
// each display's cameras, and the global per-camera and reset callbacks.
//
// The manager owns no canvas. Canvases reach it through the canvas's CanvasManagerHooks, which the
// manager installs while it exists. What it draws or emits is decided here (which canvases, in which
// order, for which display or camera); the drawing itself is the drawing code's (the overlay pass,
// the camera emission), reached through CanvasDrawingHooks so tests can record it. While the
// manager exists it also keeps the pool of the canvases' intermediate renderers and tells the
// default materials to ask the render pipeline first.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

// Filled by the canvas drawing code; any entry may be null.
struct CanvasDrawingHooks
{
    // Draws the given overlay canvases (in order) into the display.
    void (*renderOverlays)(int displayIndex, Canvas* const* canvases, size_t count) = nullptr;
    // Hands one canvas to one camera as intermediate renderers (camera and world-space canvases).
    // onlyEnabledCameras: the per-frame emission's rule; a camera rendered on request takes it all.
    void (*emitCanvasForCamera)(Canvas& canvas, Camera& camera, bool onlyEnabledCameras) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null puts the drawing
// code's own steps back.
void InstallCanvasDrawingHooks(const CanvasDrawingHooks* hooks);

// The render manager's camera lists an emission visits.
enum CanvasEmissionLists : uint32_t
{
    kCanvasEmitFirstList = 1,  // the on-screen cameras
    kCanvasEmitSecondList = 2, // the off-screen cameras
};

class CanvasManager
{
public:
    CanvasManager() = default;
    virtual ~CanvasManager() = default;
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // No-op when listed. An overlay canvas goes before the first listed canvas whose sorting order is
    // greater than its own (so equal orders keep their arrival order); any other canvas is appended.
    void AddCanvas(Canvas& canvas);
    // Keeps the order of the rest; drops the canvas's pending renderer changes.
    void RemoveCanvas(Canvas& canvas);
    // Overlay, then camera, then world space; camera canvases farther from their camera first;
    // overlay canvases by sorting order; otherwise by instance ID.
    void SortCanvases();
    // The canvas's index in the list, or the list's length when it is not listed.
    int32_t GetRenderOrder(const Canvas& canvas) const;
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    // Remembers the renderer for the canvas's next update; dropped when the canvas's game object is
    // not active in the hierarchy.
    void ReportRendererChange(Canvas* canvas, CanvasRenderer& renderer);
    void ForgetRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void ForgetCanvas(Canvas& canvas);
    bool HasPendingChange(const Canvas& canvas, const CanvasRenderer& renderer) const;
    size_t GetPendingChangeCount(const Canvas& canvas) const;
    // Applies the changes of every renderer waiting for the canvas, then empties its set.
    void ApplyRendererChanges(Canvas& canvas, void (*apply)(CanvasRenderer& renderer));

    // The overlay canvases the display draws, in list order.
    void CollectOverlayCanvases(int displayIndex, std::vector<Canvas*>& out) const;

    // Set once the overlay pass logged its warning; the reset callback clears it.
    bool GetWarned() const { return m_Warned; }
    void SetWarned(bool warned) { m_Warned = warned; }

private:
    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_Changes;
    bool m_Warned = false;
};

// Whether a camera or world-space canvas is drawn by the camera: a world-space canvas by every
// camera, a camera canvas by its own camera only; overlay canvases never.
bool CanvasDrawsToCamera(const Canvas& canvas, const Camera& camera);

// The process's manager (null before CreateCanvasManager and after DestroyCanvasManager). Creating
// it installs the canvas hooks, the frame slots and the global callbacks; destroying it removes them
// first.
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();

// The frame steps the slots run (public for the frame code and tests).
void CanvasUpdateRectTransforms();
void CanvasAlignWithCameras();
void CanvasUpdateCanvases();
void CanvasEmitForCameras(uint32_t lists);
void EmitCanvasesForCamera(Camera& camera);
void CanvasRenderOverlays(int displayIndex);

} // namespace UI
