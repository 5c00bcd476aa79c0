#pragma once
// The layer's debug state ("PostProcessing.dll"): the four monitors, the one full-screen debug view
// asked for this frame and the render texture that view is drawn into.
//
// - Requests last one frame: RequestMonitorPass(kind) and RequestDebugOverlay(view) before the
//   frame; the layer's SetupContext gives the frame size (and clears debugOverlayActive); its chain
//   ends with RenderSpecialOverlays, RenderMonitors and EndFrame, which clears the requests and drops
//   the overlay target when no view was drawn.
// - PushDebugOverlay(cmd, source, sheet, pass): the target is made again (frame-sized 8-bit RGBA,
//   bilinear, clamped, hide flags 61) when missing, lost or of another size, then drawn into.
//   Effects reach it through the context's PushDebugView, asking DebugViewIs first.
// - RenderSpecialOverlays draws depth (pass 0), normals (1), motion vectors (2), non-finite pixels
//   (3) and the colour-blindness simulation (4 + kind) through the debug-overlays program; views 6
//   to 10 belong to the effects, which draw them themselves.
// - RenderMonitors: the requested and supported monitors, with one half-size copy of the frame
//   shared by those that read it; none requested means no sample and no copy.
// - GetCameraFlags: 1 for depth, 2 for normals, 5 for motion vectors.
//
// Safe forms: a frame size below 1 makes a 1-pixel target; the motion-vector view draws nothing on a
// device without motion vectors; a missing debug-overlays program logs
// once and draws no view; a colour-blindness kind outside 0 to 2 draws nothing (logged once).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/DebugMonitors.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
enum class DebugView : std::int32_t
{
    None = 0,
    Depth = 1,
    Normals = 2,
    MotionVectors = 3,
    NonFinitePixels = 4,
    ColorBlindness = 5,
    AmbientOcclusion = 7,
    BloomBuffer = 8,
    BloomThreshold = 9,
    DepthOfField = 10,
};

// The deficiencies the colour-blindness view simulates (its pass is 4 + the value).
enum class ColorBlindnessKind : std::int32_t
{
    Deuteranopia = 0,
    Protanopia = 1,
    Tritanopia = 2,
};

inline constexpr const char* kDebugOverlaysShaderName = "Vantorel/Post Debug Overlays";
inline constexpr const char* kDebugOverlayTargetName = "Debug Overlay Target";
inline constexpr const char* kDebugMonitorsSampleName = "Monitors";
inline constexpr const char* kDebugGBufferKeyword = "SOURCE_GBUFFER";
inline constexpr std::int32_t kDebugOverlayHideFlags = 61;
inline constexpr std::int32_t kDebugOverlayColorBlindPass = 4;
inline constexpr std::int32_t kMonitorKindCount = 4;

struct OverlayOptions : scripting::Object
{
    SCRIPTING_OBJECT(OverlayOptions, scripting::Object)

    bool linearDepth;
    float motionColorIntensity;
    std::int32_t motionGridSize;
    ColorBlindnessKind colorBlindnessKind;
    float colorBlindnessStrength;

    static OverlayOptions* New();
    void Construct();
};

using MonitorMap = scripting::Dictionary<std::int32_t, DebugMonitor*>;

struct EffectDebugLayer : scripting::Object
{
    SCRIPTING_OBJECT(EffectDebugLayer, scripting::Object)

    LuminanceMeterMonitor* lightMeter;
    ChannelHistogramMonitor* histogram;
    LevelWaveformMonitor* waveform;
    ChromaScopeMonitor* vectorscope;
    MonitorMap* monitors;
    std::int32_t frameWidth;
    std::int32_t frameHeight;
    RazezAraruz::RenderTexture* debugOverlayTarget;
    bool debugOverlayActive;
    DebugView debugOverlay;
    OverlayOptions* overlaySettings;

    static EffectDebugLayer* New();

    RazezAraruz::RenderTexture* get_debugOverlayTarget() { return debugOverlayTarget; }
    void set_debugOverlayTarget(RazezAraruz::RenderTexture* value) { debugOverlayTarget = value; }
    bool get_debugOverlayActive() { return debugOverlayActive; }
    void set_debugOverlayActive(bool value) { debugOverlayActive = value; }
    DebugView get_debugOverlay() { return debugOverlay; }
    void set_debugOverlay(DebugView value) { debugOverlay = value; }

    void OnEnable();
    void OnDisable();
    void DestroyOverlayTarget();
    void RequestMonitorPass(MonitorKind kind);
    void RequestDebugOverlay(DebugView view);
    void SetFrameSize(std::int32_t width, std::int32_t height);
    void PushDebugOverlay(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Rendering::RenderTargetIdentifier source,
                          EffectSheet* sheet, std::int32_t pass);
    std::int32_t GetCameraFlags();
    void RenderMonitors(EffectRenderContext* context);
    void RenderSpecialOverlays(EffectRenderContext* context);
    void EndFrame();
    // The monitor of a kind, or null (a kind outside 0 to 3, or before OnEnable).
    DebugMonitor* MonitorOf(MonitorKind kind);
    // Native only: the light meter is requested and supported and the exposure histogram's kernels
    // are among the resources (the layer then makes the histogram).
    bool LightMeterWanted(EffectRenderContext* context);
};
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::DebugView)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::ColorBlindnessKind)
