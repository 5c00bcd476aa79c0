#pragma once
// The debug layer's four monitors ("PostProcessing.dll"): small diagnostic pictures of the frame,
// each drawn into a render texture of its own (`output`) for tools to show.
//
// - DebugMonitor (abstract): `output` and `requested`. IsRequestedAndSupported asks, in this order
//   and stopping at the first no: requested, the device runs compute shaders, not Android on
//   OpenGL ES, and the monitor's programs are among the resources. CheckOutput(width, height) makes
//   a new 8-bit RGBA target (no depth, bilinear, clamped, no mips) when there is none, it was lost,
//   or its size differs, and creates it. OnDisable destroys `output`.
// - ChannelHistogramMonitor (kind 1): 512 x 256, 256 counters of one channel (Channel3, the
//   luminance, by default) gathered from the debug layer's half-size copy of the frame.
// - LuminanceMeterMonitor (kind 0): 512 x 256, the auto-exposure histogram drawn with the exposure
//   range (when auto exposure ran) and the grading curves (when a grading lookup exists).
// - LevelWaveformMonitor (kind 2): 256 levels high, as wide as the frame's aspect gives; one
//   16-byte cell per output pixel in a buffer that only grows, gathered from a reduced copy.
// - ChromaScopeMonitor (kind 3): a size x size chroma grid (256) counted from the half-size copy.
//
// Safe forms: stored widths, heights and sizes below 1 count as 1 (no empty target or buffer); a
// negative exposure is written back as 0; a monitor whose display program is missing logs once and
// leaves its picture as it was, its counters still gathered.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Vantorel::Post
{
enum class MonitorKind : std::int32_t
{
    LightMeter = 0,
    Histogram = 1,
    Waveform = 2,
    Vectorscope = 3,
};

enum class HistogramChannel : std::int32_t
{
    Channel0 = 0,
    Channel1 = 1,
    Channel2 = 2,
    Channel3 = 3,
};

// The monitors' kernels (Tools/PostProcessing/Shaders), found by name.
inline constexpr const char* kMonitorHistogramKernelsName = "Vantorel/Post Monitor Histogram";
inline constexpr const char* kMonitorWaveformKernelsName = "Vantorel/Post Monitor Waveform";
inline constexpr const char* kMonitorVectorscopeKernelsName = "Vantorel/Post Monitor Vectorscope";
inline constexpr const char* kMonitorHistogramClearKernel = "KHistogramClear";
inline constexpr const char* kMonitorHistogramGatherKernel = "KHistogramGather";
inline constexpr const char* kMonitorWaveformClearKernel = "KWaveformClear";
inline constexpr const char* kMonitorWaveformGatherKernel = "KWaveformGather";
inline constexpr const char* kMonitorVectorscopeClearKernel = "KVectorscopeClear";
inline constexpr const char* kMonitorVectorscopeGatherKernel = "KVectorscopeGather";
inline constexpr const char* kMonitorBufferParam = "_MonitorBuffer";
inline constexpr const char* kMonitorSourceParam = "_Source";
inline constexpr const char* kMonitorParamsParam = "_Params";
// The display programs.
inline constexpr const char* kMonitorLightMeterShaderName = "Vantorel/Post Monitor Light Meter";
inline constexpr const char* kMonitorHistogramShaderName = "Vantorel/Post Monitor Histogram Display";
inline constexpr const char* kMonitorWaveformShaderName = "Vantorel/Post Monitor Waveform Display";
inline constexpr const char* kMonitorVectorscopeShaderName = "Vantorel/Post Monitor Vectorscope Display";
inline constexpr const char* kLightMeterGradingKeyword = "COLOR_GRADING_HDR";
inline constexpr const char* kLightMeterExposureKeyword = "AUTO_EXPOSURE";
inline constexpr std::int32_t kMonitorHistogramBins = 256;
inline constexpr std::int32_t kMonitorGroupSize = 16;

struct DebugMonitor;

struct DebugMonitorVirtuals
{
    bool (*ShaderResourcesAvailable)(DebugMonitor*, EffectRenderContext*);
    bool (*NeedsHalfSize)(DebugMonitor*);
    void (*OnEnable)(DebugMonitor*);
    void (*OnDisable)(DebugMonitor*);
    void (*Render)(DebugMonitor*, EffectRenderContext*);
};

struct DebugMonitor : scripting::Object
{
    SCRIPTING_OBJECT(DebugMonitor, scripting::Object)

    RazezAraruz::RenderTexture* output;
    bool requested;

    const DebugMonitorVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<DebugMonitorVirtuals>(this);
    }
    RazezAraruz::RenderTexture* get_output() { return output; }
    bool ShaderResourcesAvailable(EffectRenderContext* context);
    bool NeedsHalfSize() { return Virtuals().NeedsHalfSize(this); }
    void OnEnable() { Virtuals().OnEnable(this); }
    void OnDisable() { Virtuals().OnDisable(this); }
    void Render(EffectRenderContext* context);
    bool IsRequestedAndSupported(EffectRenderContext* context);
    void CheckOutput(std::int32_t width, std::int32_t height);

    bool NeedsHalfSizeBody() { return false; }
    void OnEnableBody() {}
    void OnDisableBody();
};

struct ChannelHistogramMonitor : DebugMonitor
{
    SCRIPTING_OBJECT(ChannelHistogramMonitor, DebugMonitor)

    std::int32_t width;
    std::int32_t height;
    HistogramChannel channel;
    RazezAraruz::ComputeBuffer* bins;

    static ChannelHistogramMonitor* New();
    void Construct();
    bool ShaderResourcesAvailableHistogram(EffectRenderContext* context);
    bool NeedsHalfSizeHistogram() { return true; }
    void OnDisableHistogram();
    void RenderHistogram(EffectRenderContext* context);
};

struct LuminanceMeterMonitor : DebugMonitor
{
    SCRIPTING_OBJECT(LuminanceMeterMonitor, DebugMonitor)

    std::int32_t width;
    std::int32_t height;
    bool showCurves;

    static LuminanceMeterMonitor* New();
    void Construct();
    bool ShaderResourcesAvailableMeter(EffectRenderContext* context);
    void RenderMeter(EffectRenderContext* context);
    // The exposure range drawn for a filtering pair (percent): hi in [1.01, 99], lo in [1, hi - 0.01].
    static RazezAraruz::Vector2 DrawnRange(RazezAraruz::Vector2 filtering);
};

struct LevelWaveformMonitor : DebugMonitor
{
    SCRIPTING_OBJECT(LevelWaveformMonitor, DebugMonitor)

    float exposure;
    std::int32_t height;
    RazezAraruz::ComputeBuffer* buffer;

    static LevelWaveformMonitor* New();
    void Construct();
    bool ShaderResourcesAvailableWaveform(EffectRenderContext* context);
    bool NeedsHalfSizeWaveform() { return true; }
    void OnDisableWaveform();
    void RenderWaveform(EffectRenderContext* context);
    // The picture's width for a frame: floor((width / 2) / (height / 2) x levels) in single
    // precision, at least 1.
    static std::int32_t WidthFor(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t levels);
};

struct ChromaScopeMonitor : DebugMonitor
{
    SCRIPTING_OBJECT(ChromaScopeMonitor, DebugMonitor)

    std::int32_t size;
    float exposure;
    RazezAraruz::ComputeBuffer* buffer;

    static ChromaScopeMonitor* New();
    void Construct();
    bool ShaderResourcesAvailableScope(EffectRenderContext* context);
    bool NeedsHalfSizeScope() { return true; }
    void OnDisableScope();
    void RenderScope(EffectRenderContext* context);
};
} // namespace Vantorel::Post

SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::MonitorKind)
SCRIPTING_DECLARE_VALUE_TYPE(Vantorel::Post::HistogramChannel)
