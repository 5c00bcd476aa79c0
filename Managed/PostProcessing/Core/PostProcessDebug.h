#pragma once
// The debug component ("PostProcessing.dll", "Rendering/Post-process Debug", 1002): each frame it
// asks the watched layer for the monitors whose flags are set and for one debug view, shows the
// monitors' pictures on screen left to right from x = 5 (5 apart, a monitor without a picture takes
// no room), and copies the layer's debug view onto the camera image through a buffer the camera runs
// after its image effects (event 19). The copy is recorded after rendering, so it shows the next
// frame.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectDebugLayer.h"
#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr const char* kDebugMenuPath = "Rendering/Post-process Debug";
inline constexpr std::int32_t kDebugMenuOrder = 1002;
inline constexpr const char* kDebugOverlayBufferName = "Post Debug Overlay";
inline constexpr std::int32_t kEventAfterImageEffects = 19;
inline constexpr float kMonitorSpacing = 5.0f;

struct PostProcessDebug : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PostProcessDebug, RazezAraruz::MonoBehaviour)

    PostProcessLayer* watchedLayer;
    PostProcessLayer* lastLayer;
    bool lightMeter;
    bool histogram;
    bool waveform;
    bool vectorscope;
    DebugView debugView;
    RazezAraruz::Camera* currentCamera;
    RazezAraruz::Rendering::CommandBuffer* overlayCommand;

    void OnEnable();
    void OnDisable();
    void Reset();
    void Update();
    void UpdateStates();
    void OnPostRender();
    void OnGUI();
    // Draws the monitor's picture at the rectangle's corner in its own size and moves the rectangle
    // right past it; nothing without the flag or a picture.
    void DrawMonitor(RazezAraruz::Rect& rect, DebugMonitor* monitor, bool enabled);
    // Native only: DrawMonitor's layout. True when the monitor is drawn: `rect` then has the picture's
    // size (the place to draw) and `next` the rectangle for the following monitor; false leaves both
    // as `rect` was.
    static bool LayOutMonitor(RazezAraruz::Rect& rect, DebugMonitor* monitor, bool enabled, RazezAraruz::Rect& next);
    // The watched layer is a live object and enabled.
    bool LayerActive();
};
} // namespace Vantorel::Post
