/*
 * Draws four small diagnostic pictures of the current frame, each into a render texture its
 * monitor owns, and registers the monitor types with the scripting runtime. A caller reaches a
 * monitor through a table of function pointers: IsRequestedAndSupported decides whether it can
 * run, Render does the work, and OnDisable gives the GPU objects back. Histogram, waveform and
 * vectorscope share one path: size the output, clear a counter buffer, fill it from the half-size
 * frame copy with a compute kernel, then draw the counters with a display program. The light meter
 * gathers nothing and draws the histogram already held in the context. The render bodies reach
 * into the context's resources without testing them, so they rely on the availability check having
 * passed for the same context.
 */
#include "Managed/PostProcessing/Core/DebugMonitors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/PostProcessing/Core/AutoExposure.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

namespace
{
// No monitor picture or counter grid is made larger than a side the devices can hold.
constexpr std::int32_t kMaxMonitorExtent = 2048;

// Brings a stored size into 1 to 2048, so 0 or -5 gives 1 and 5000 gives 2048. The upper limit
// also bounds the cell counts computed later: 2048 x 2048 is 4,194,304, well inside 32 bits.
std::int32_t Extent(std::int32_t stored)
{
    return std::clamp(stored, 1, kMaxMonitorExtent);
}

// Number of compute groups of `size` that cover `extent`, rounded up so that a partial last group
// is still dispatched: 540 over 16 is 33.75 and gives 34. Rounding down would leave the last 12
// rows out.
std::int32_t Groups(std::int32_t extent, std::int32_t size)
{
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(extent) / static_cast<double>(size)));
}

// A reference can be non-null and still stand for an object whose conversion to bool says no, so
// both are asked, null first.
bool Alive(RA::Object* object)
{
    return object != nullptr && RA::Object::op_Implicit(object);
}

// The half-size copy's extent: the frame's halved in integer arithmetic, at least 1 (the debug
// layer makes the copy of this size).
std::int32_t Half(std::int32_t extent)
{
    return std::max(extent / 2, 1);
}

// The display program's sheet, or null (logged once per monitor kind) when the resources lack it.
EffectSheet* DisplaySheet(EffectRenderContext* context, RA::Shader* shader, bool& logged, const char* what)
{
    if (Alive(shader))
        return context->sheets->GetSheetOf(shader);
    // `logged` refers to one of the file-level flags below, so the message appears once per
    // monitor kind however many frames or monitors come here.
    if (!logged)
    {
        logged = true;
        RA::Debug::LogError(reinterpret_cast<scripting::Object*>(scripting::StringNew(
            (std::string("The ") + what + " monitor's display program is missing; its picture is not drawn.")
                .c_str())));
    }
    return nullptr;
}

// These flags are shared by every monitor of a kind and are not reset here, so a second monitor of
// that kind stays silent too. The light meter has no flag because a missing program already makes
// it unavailable.
bool s_HistogramDisplayLogged = false;
bool s_WaveformDisplayLogged = false;
bool s_VectorscopeDisplayLogged = false;

// The display draws take their input from the sheet's property block, not from a source texture,
// so they pass this empty identifier as the source.
RR::RenderTargetIdentifier NoSource()
{
    return RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None);
}
} // namespace

// ---- DebugMonitor ----

bool DebugMonitor::ShaderResourcesAvailable(EffectRenderContext* context)
{
    // The base type registers this method as abstract and supplies no body, so the slot is tested
    // and a null one raises a managed null-reference exception instead of being called.
    auto* body = Virtuals().ShaderResourcesAvailable;
    if (body == nullptr)
        scripting::RaiseNullReference();
    return body(this, context);
}

// Dispatches to the concrete monitor's render body, with the same test for an empty slot as
// ShaderResourcesAvailable.
void DebugMonitor::Render(EffectRenderContext* context)
{
    auto* body = Virtuals().Render;
    if (body == nullptr)
        scripting::RaiseNullReference();
    body(this, context);
}

// The compute-shader test applies to all four monitors, including the light meter, which
// dispatches no kernel itself. The resource test comes last, so it is not run for a monitor nobody
// requested.
bool DebugMonitor::IsRequestedAndSupported(EffectRenderContext* context)
{
    return requested && RA::SystemInfo::get_supportsComputeShaders() && !EffectUtils::get_androidGles() &&
           ShaderResourcesAvailable(context);
}

// Leaves `output` as a live, created texture of the clamped size. Render bodies call it before
// they read the output's size or draw into it.
void DebugMonitor::CheckOutput(std::int32_t width, std::int32_t height)
{
    // Clamping comes before the comparison. With a stored width of 0 the texture is 1 wide, and
    // comparing it with the raw 0 would rebuild the texture on every call.
    width = Extent(width);
    height = Extent(height);
    if (Alive(output) && output->IsCreated() && output->get_width() == width && output->get_height() == height)
        return;
    // A texture of the wrong size is replaced rather than resized, so anyone holding the old
    // `output` must fetch it again after a render.
    EffectUtils::SafeDestroy(output);
    auto* made = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
    made->ConstructWithFormatAndReadWrite(width, height, 0, static_cast<RA::RenderTextureFormat>(0),
                                          static_cast<RA::RenderTextureReadWrite>(0));
    made->set_anisoLevel(0);
    made->set_filterMode(1);
    made->set_wrapMode(1);
    made->set_useMipMap(false);
    // Made on the device now, so that a device that creates targets only when asked does not
    // see a fresh, uncreated output (and a new texture) every frame.
    made->Create();
    output = made;
}

// Clearing the pointer makes the next CheckOutput build a new texture. Monitors that own a counter
// buffer call this body from their own OnDisable.
void DebugMonitor::OnDisableBody()
{
    EffectUtils::SafeDestroy(output);
    output = nullptr;
}

// ---- ChannelHistogramMonitor ----

ChannelHistogramMonitor* ChannelHistogramMonitor::New()
{
    // Allocation and defaults are separate steps. Construct is also the constructor registered for
    // scripts, so both ways of making a monitor get the same starting values.
    auto* made = static_cast<ChannelHistogramMonitor*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void ChannelHistogramMonitor::Construct()
{
    width = 512;
    height = 256;
    channel = HistogramChannel::Channel3;
}

// Only the compute program decides availability. A missing display program is left to
// DisplaySheet, which lets the counters be gathered without a picture.
bool ChannelHistogramMonitor::ShaderResourcesAvailableHistogram(EffectRenderContext* context)
{
    return context != nullptr && context->resources != nullptr && context->resources->computeShaders != nullptr &&
           Alive(context->resources->computeShaders->histogramMonitor);
}

// This body takes the base one's place in the OnDisable slot, so it must call OnDisableBody itself
// or the output texture would be left behind. Nulling `bins` lets a later render allocate them
// again.
void ChannelHistogramMonitor::OnDisableHistogram()
{
    OnDisableBody();
    if (bins != nullptr)
        bins->Release();
    bins = nullptr;
}

// Queues the clear, the gather and the display draw on the context's command buffer, in that
// order, since each step uses what the one before left in `bins`.
void ChannelHistogramMonitor::RenderHistogram(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    CheckOutput(width, height);
    // 256 counters of 4 bytes, 1,024 bytes in all. The count does not depend on the picture or the
    // frame, so this buffer never needs resizing.
    if (bins == nullptr)
        bins = RA::ComputeBuffer::New(kMonitorHistogramBins, 4);
    RA::ComputeShader* compute = context->resources->computeShaders->histogramMonitor;
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew("Channel Histogram");
    cmd->BeginSample(sampleName);
    scripting::String* bufferName = scripting::StringNew(kMonitorBufferParam);
    // The counters live on between frames, so they are cleared first; otherwise each frame's
    // counts would add to the last.
    const std::int32_t clear = compute->FindKernel(scripting::StringNew(kMonitorHistogramClearKernel));
    cmd->SetComputeBufferParam(compute, clear, bufferName, bins);
    // 256 / 16 is exactly 16 groups, so no rounding up is needed. A bin count that is not a
    // multiple of the group size would lose its tail here.
    cmd->DispatchCompute(compute, clear, kMonitorHistogramBins / kMonitorGroupSize, 1, 1);
    const std::int32_t gather = compute->FindKernel(scripting::StringNew(kMonitorHistogramGatherKernel));
    // These must equal the size of the half-size copy bound below. A 1920 x 1080 frame gives 960 x
    // 540, hence 60 x 34 groups for the gather.
    const std::int32_t halfWidth = Half(context->width);
    const std::int32_t halfHeight = Half(context->height);
    // Layout for the gather kernel: source width, source height, 1 for linear colour space or 0
    // otherwise, and the channel number as a float (Channel3 is 3.0).
    const RA::Vector4 params{static_cast<float>(halfWidth), static_cast<float>(halfHeight),
                             EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f,
                             static_cast<float>(static_cast<std::int32_t>(channel))};
    auto* ids = ShaderPropertyIds::Ids();
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kMonitorParamsParam), params);
    // The source is named by id and must already exist when the commands run. NeedsHalfSize
    // returns true for this monitor to ask for that copy.
    cmd->SetComputeTextureParam(compute, gather, scripting::StringNew(kMonitorSourceParam),
                                RR::RenderTargetIdentifier::Of(ids->monitorHalfCopyId));
    // Buffer bindings belong to one kernel, so the binding made for the clear does not carry over
    // to the gather.
    cmd->SetComputeBufferParam(compute, gather, bufferName, bins);
    cmd->DispatchCompute(compute, gather, Groups(halfWidth, kMonitorGroupSize), Groups(halfHeight, kMonitorGroupSize),
                         1);
    if (EffectSheet* sheet = DisplaySheet(context, context->resources->shaders != nullptr
                                                       ? context->resources->shaders->histogram
                                                       : nullptr,
                                          s_HistogramDisplayLogged, "histogram"))
    {
        RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
        // The size is read back from the texture because the stored width and height may lie
        // outside the clamped range.
        block->SetVector(ids->paramsId, RA::Vector4{static_cast<float>(output->get_width()),
                                                    static_cast<float>(output->get_height()), 0.0f, 0.0f});
        block->SetBuffer(ids->histogramBufferId, bins);
        EffectUtils::DrawFullscreenSheet(cmd, NoSource(), RR::RenderTargetIdentifier::Of(output), sheet, 0,
                                         false);
    }
    // Kept outside the display branch so that the sample is closed even when no picture is drawn.
    cmd->EndSample(sampleName);
}

// ---- LuminanceMeterMonitor ----

LuminanceMeterMonitor* LuminanceMeterMonitor::New()
{
    auto* made = static_cast<LuminanceMeterMonitor*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void LuminanceMeterMonitor::Construct()
{
    width = 512;
    height = 256;
    showCurves = true;
}

// The display program is this monitor's one program, so it must be present and also supported by
// the device. When it is not, the monitor is unavailable and nothing is logged.
bool LuminanceMeterMonitor::ShaderResourcesAvailableMeter(EffectRenderContext* context)
{
    if (context == nullptr || context->resources == nullptr || context->resources->shaders == nullptr)
        return false;
    RA::Shader* shader = context->resources->shaders->lightMeter;
    return Alive(shader) && shader->get_isSupported();
}

// Makes a filtering pair drawable: (0, 100) becomes (1, 99), and the reversed pair (80, 50)
// becomes (49.99, 50).
RA::Vector2 LuminanceMeterMonitor::DrawnRange(RA::Vector2 filtering)
{
    // NaN filtering draws the widest range rather than a NaN one.
    const float y = std::isnan(filtering.y) ? 99.0f : filtering.y;
    const float x = std::isnan(filtering.x) ? 1.0f : filtering.x;
    // The upper end is settled first because it limits the lower one. Its floor of 1.01 keeps hi -
    // 0.01 from falling below 1, as std::clamp needs its bounds in order.
    const float hi = std::clamp(y, 1.01f, 99.0f);
    const float lo = std::clamp(x, 1.0f, hi - 0.01f);
    return RA::Vector2{lo, hi};
}

// Collects the inputs that exist this frame in the sheet's property block, then makes a single
// draw. The grading curves and the exposure range are optional, each switched on by a keyword set
// together with its data.
void LuminanceMeterMonitor::RenderMeter(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    CheckOutput(width, height);
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->lightMeter);
    // The keywords below are enabled only under conditions, so any left from an earlier draw must
    // go first, or the program would expect data this frame does not supply.
    sheet->ClearKeywords();
    RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    // The histogram belongs to the context and is only borrowed here, which is why this monitor
    // has no buffer to release.
    LuminanceHistogram* histogram = context->logHistogram;
    if (histogram != nullptr && histogram->data != nullptr)
        block->SetBuffer(ids->histogramBufferId, histogram->data);
    // Without a histogram a fixed scale and offset stand in, so the draw still receives a full
    // vector.
    RA::Vector4 scaleOffsetRes = histogram != nullptr ? histogram->ScaleOffsetRes(context)
                                                      : RA::Vector4{1.0f / 18.0f, 0.5f, 0.0f, 0.0f};
    // The last two components are overwritten in both cases with the size of one output pixel:
    // 1/512 and 1/256 at the default size.
    scaleOffsetRes.z = 1.0f / static_cast<float>(output->get_width());
    scaleOffsetRes.w = 1.0f / static_cast<float>(output->get_height());
    block->SetVector(ids->scaleOffsetResId, scaleOffsetRes);
    if (context->gradingLut != nullptr && showCurves)
    {
        sheet->EnableKeyword(scripting::StringNew(kLightMeterGradingKeyword));
        block->SetTexture(ids->gradingLut3dId, context->gradingLut);
    }
    if (context->exposureSettings != nullptr)
    {
        // Only auto exposure leaves its settings in the context.
        auto* exposure = static_cast<AutoExposure*>(context->exposureSettings);
        const RA::Vector2 range = DrawnRange(exposure->filtering->value);
        sheet->EnableKeyword(scripting::StringNew(kLightMeterExposureKeyword));
        // The range turns from percent into fractions, so 50 and 95 are passed as 0.5 and 0.95.
        // The two EV limits go through PowerOfTwo first, so the program does not receive them as
        // EV.
        block->SetVector(ids->paramsId, RA::Vector4{range.x * 0.01f, range.y * 0.01f,
                                                    EffectUtils::PowerOfTwo(exposure->minimumEv->value),
                                                    EffectUtils::PowerOfTwo(exposure->maximumEv->value)});
    }
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew("Light Meter");
    cmd->BeginSample(sampleName);
    EffectUtils::DrawFullscreenSheet(cmd, NoSource(), RR::RenderTargetIdentifier::Of(output), sheet, 0, false);
    cmd->EndSample(sampleName);
}

// ---- LevelWaveformMonitor ----

LevelWaveformMonitor* LevelWaveformMonitor::New()
{
    auto* made = static_cast<LevelWaveformMonitor*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

// There is no stored width: RenderWaveform derives it from the frame's aspect each time.
void LevelWaveformMonitor::Construct()
{
    height = 256;
    exposure = 0.12f;
}

bool LevelWaveformMonitor::ShaderResourcesAvailableWaveform(EffectRenderContext* context)
{
    return context != nullptr && context->resources != nullptr && context->resources->computeShaders != nullptr &&
           Alive(context->resources->computeShaders->waveform);
}

// Follows the histogram's pattern: the base body for the texture, then this monitor's own buffer.
void LevelWaveformMonitor::OnDisableWaveform()
{
    OnDisableBody();
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

std::int32_t LevelWaveformMonitor::WidthFor(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t levels)
{
    // A frame without pixels has no aspect: the narrowest picture.
    if (frameWidth < 1 || frameHeight < 1)
        return 1;
    // For 1920 x 1080 and 256 levels this is 960 / 540 x 256 = 455.1, so 455.
    const float w = std::floor(((static_cast<float>(frameWidth) * 0.5f) / (static_cast<float>(frameHeight) * 0.5f)) *
                               static_cast<float>(levels));
    // A very tall frame can floor to 0: 1 x 1000 at 256 levels gives 0.256. The negated test would
    // also catch a NaN.
    if (!(w >= 1.0f))
        return 1;
    // Compared while still a float, because converting a float too large for the integer type is
    // undefined. A 10000 x 1 frame at 256 levels gives 2,560,000 and is cut to 2048.
    if (w >= static_cast<float>(kMaxMonitorExtent))
        return kMaxMonitorExtent;
    return static_cast<std::int32_t>(w);
}

// Adds a step to the shared path: the half-size copy is first redrawn at the picture's own size,
// and the gather reads that reduced image.
void LevelWaveformMonitor::RenderWaveform(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    // The height is clamped before anything uses it, so the width, the buffer, the dispatches and
    // the texture all agree on one value.
    const std::int32_t levels = Extent(height);
    const std::int32_t w = WidthFor(context->width, context->height, levels);
    CheckOutput(w, levels);
    // The negated comparison catches NaN as well as negative values. The 0 is written to the
    // field, so the stored setting changes too.
    if (!(exposure >= 0.0f))
        exposure = 0.0f;
    const std::int32_t entries = w * levels;
    // Replaced only when too small. At 256 levels a 16:9 frame needs 455 x 256 = 116,480 cells; a
    // later 4:3 frame needs 341 x 256 = 87,296 and reuses the buffer. The kernels therefore get
    // the size in use from `params`, not from the buffer's count.
    if (buffer != nullptr && buffer->get_count() < entries)
    {
        buffer->Release();
        buffer = nullptr;
    }
    // 16 bytes per cell, which at the 2048 x 2048 limit comes to 64 MiB.
    if (buffer == nullptr)
        buffer = RA::ComputeBuffer::New(entries, 16);
    RA::ComputeShader* compute = context->resources->computeShaders->waveform;
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew("Waveform");
    cmd->BeginSample(sampleName);
    const RA::Vector4 params{static_cast<float>(w), static_cast<float>(levels),
                             EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f, 0.0f};
    scripting::String* bufferName = scripting::StringNew(kMonitorBufferParam);
    scripting::String* paramsName = scripting::StringNew(kMonitorParamsParam);
    const std::int32_t clear = compute->FindKernel(scripting::StringNew(kMonitorWaveformClearKernel));
    cmd->SetComputeBufferParam(compute, clear, bufferName, buffer);
    cmd->SetComputeVectorParam(compute, paramsName, params);
    // Covers the cells used by this frame, not the whole buffer: 455 x 256 takes 29 x 16 groups.
    cmd->DispatchCompute(compute, clear, Groups(w, kMonitorGroupSize), Groups(levels, kMonitorGroupSize), 1);
    auto* ids = ShaderPropertyIds::Ids();
    // A temporary target with one texel per output pixel, in the frame's own format. It has to be
    // filled by the copy below before the gather reads it.
    cmd->GetTemporaryRT(ids->waveformSourceId, w, levels, 0, RA::FilterMode::Bilinear,
                        static_cast<RA::RenderTextureFormat>(context->sourceFormat));
    EffectUtils::DrawFullscreenCopy(cmd, RR::RenderTargetIdentifier::Of(ids->monitorHalfCopyId),
                                    RR::RenderTargetIdentifier::Of(ids->waveformSourceId), false);
    const std::int32_t gather = compute->FindKernel(scripting::StringNew(kMonitorWaveformGatherKernel));
    cmd->SetComputeBufferParam(compute, gather, bufferName, buffer);
    cmd->SetComputeTextureParam(compute, gather, scripting::StringNew(kMonitorSourceParam),
                                RR::RenderTargetIdentifier::Of(ids->waveformSourceId));
    cmd->SetComputeVectorParam(compute, paramsName, params);
    // Dispatched differently from the clear: one group per picture column, and one per 256 levels
    // downwards. The default gives 455 x 1 groups; 257 levels would take 2 downwards.
    cmd->DispatchCompute(compute, gather, w, Groups(levels, 256), 1);
    // The gather was the last reader of the temporary; the display draw below uses the buffer.
    cmd->ReleaseTemporaryRT(ids->waveformSourceId);
    if (EffectSheet* sheet = DisplaySheet(context, context->resources->shaders != nullptr
                                                       ? context->resources->shaders->waveform
                                                       : nullptr,
                                          s_WaveformDisplayLogged, "waveform"))
    {
        RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
        // Exposure reaches only the display program, so changing it alters the picture's look and
        // not the gathered values.
        block->SetVector(ids->paramsId, RA::Vector4{static_cast<float>(w), static_cast<float>(levels), exposure, 0.0f});
        block->SetBuffer(ids->waveformBufferId, buffer);
        EffectUtils::DrawFullscreenSheet(cmd, NoSource(), RR::RenderTargetIdentifier::Of(output), sheet, 0,
                                         false);
    }
    cmd->EndSample(sampleName);
}

// ---- ChromaScopeMonitor ----

ChromaScopeMonitor* ChromaScopeMonitor::New()
{
    auto* made = static_cast<ChromaScopeMonitor*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void ChromaScopeMonitor::Construct()
{
    size = 256;
    exposure = 0.12f;
}

bool ChromaScopeMonitor::ShaderResourcesAvailableScope(EffectRenderContext* context)
{
    return context != nullptr && context->resources != nullptr && context->resources->computeShaders != nullptr &&
           Alive(context->resources->computeShaders->vectorscope);
}

// Same order as the other buffer-owning monitors: texture through the base body, then the grid
// buffer, then the pointer cleared for reuse.
void ChromaScopeMonitor::OnDisableScope()
{
    OnDisableBody();
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

// Clears a square grid, counts the half-size copy into it and draws it. The grid's side is also
// the picture's side, so one clamped value drives both.
void ChromaScopeMonitor::RenderScope(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    const std::int32_t side = Extent(size);
    CheckOutput(side, side);
    if (!(exposure >= 0.0f))
        exposure = 0.0f;
    const std::int32_t entries = side * side;
    // Unlike the waveform's buffer, this one is replaced on any change of size, smaller or larger,
    // so its count is exactly side x side: 65,536 cells of 4 bytes at the default 256.
    if (buffer != nullptr && buffer->get_count() != entries)
    {
        buffer->Release();
        buffer = nullptr;
    }
    if (buffer == nullptr)
        buffer = RA::ComputeBuffer::New(entries, 4);
    RA::ComputeShader* compute = context->resources->computeShaders->vectorscope;
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew("Vectorscope");
    cmd->BeginSample(sampleName);
    const std::int32_t halfWidth = Half(context->width);
    const std::int32_t halfHeight = Half(context->height);
    // The order differs from the histogram's: the third component is the grid side and the linear
    // flag moves to the fourth. It is set once, before the clear, and serves both kernels.
    const RA::Vector4 params{static_cast<float>(halfWidth), static_cast<float>(halfHeight), static_cast<float>(side),
                             EffectUtils::get_linearColorSpaceActive() ? 1.0f : 0.0f};
    scripting::String* bufferName = scripting::StringNew(kMonitorBufferParam);
    const std::int32_t clear = compute->FindKernel(scripting::StringNew(kMonitorVectorscopeClearKernel));
    cmd->SetComputeBufferParam(compute, clear, bufferName, buffer);
    cmd->SetComputeVectorParam(compute, scripting::StringNew(kMonitorParamsParam), params);
    // The clear runs over the grid, 16 x 16 groups for a side of 256, while the gather further
    // down runs over the source image.
    cmd->DispatchCompute(compute, clear, Groups(side, kMonitorGroupSize), Groups(side, kMonitorGroupSize), 1);
    const std::int32_t gather = compute->FindKernel(scripting::StringNew(kMonitorVectorscopeGatherKernel));
    auto* ids = ShaderPropertyIds::Ids();
    cmd->SetComputeBufferParam(compute, gather, bufferName, buffer);
    cmd->SetComputeTextureParam(compute, gather, scripting::StringNew(kMonitorSourceParam),
                                RR::RenderTargetIdentifier::Of(ids->monitorHalfCopyId));
    // Sized by the half-size frame, so a 1920 x 1080 frame takes 60 x 34 groups whatever the grid
    // side.
    cmd->DispatchCompute(compute, gather, Groups(halfWidth, kMonitorGroupSize), Groups(halfHeight, kMonitorGroupSize),
                         1);
    if (EffectSheet* sheet = DisplaySheet(context, context->resources->shaders != nullptr
                                                       ? context->resources->shaders->vectorscope
                                                       : nullptr,
                                          s_VectorscopeDisplayLogged, "vectorscope"))
    {
        RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
        block->SetVector(ids->paramsId,
                         RA::Vector4{static_cast<float>(side), static_cast<float>(side), exposure, 0.0f});
        block->SetBuffer(ids->vectorscopeBufferId, buffer);
        EffectUtils::DrawFullscreenSheet(cmd, NoSource(), RR::RenderTargetIdentifier::Of(output), sheet, 0,
                                         false);
    }
    cmd->EndSample(sampleName);
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

// The names and numbers are written out by hand and must match the enum in the header; a value
// added there is not known to scripts until it is added here.
SCRIPTING_VALUE_TYPE(Vantorel::Post::MonitorKind, Vantorel::Post::kPostProcessingNamespace, "MonitorKind",
                     Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("LightMeter", 0);
    builder.Value("Histogram", 1);
    builder.Value("Waveform", 2);
    builder.Value("Vectorscope", 3);
}

// The numbers matter beyond scripting: RenderHistogram passes the channel's value straight to the
// gather kernel.
SCRIPTING_VALUE_TYPE(Vantorel::Post::HistogramChannel, Vantorel::Post::kPostProcessingNamespace, "HistogramChannel",
                     Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("Channel0", 0);
    builder.Value("Channel1", 1);
    builder.Value("Channel2", 2);
    builder.Value("Channel3", 3);
}

// `output` and `requested` are marked as not serialized, so they are run-time state and not part
// of the saved settings. The two abstract methods are the ones whose slots the native callers test
// for null.
SCRIPTING_CLASS(DebugMonitor, kPostProcessingNamespace, "DebugMonitor", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSerializable);
    builder.Field<&DebugMonitor::output>("output", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&DebugMonitor::requested>("requested", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Method<&DebugMonitor::get_output>("get_output");
    builder.AbstractMethod<bool(EffectRenderContext*)>("ShaderResourcesAvailable");
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, NeedsHalfSize, NeedsHalfSizeBody);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, OnEnable, OnEnableBody);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, OnDisable, OnDisableBody);
    builder.AbstractMethod<void(EffectRenderContext*)>("Render");
    builder.Method<&DebugMonitor::IsRequestedAndSupported>("IsRequestedAndSupported");
    builder.Method<&DebugMonitor::CheckOutput>("CheckOutput");
}

// The overrides connect the shared slots to this type's differently named bodies. A body left out
// of this list would not be reached through DebugMonitor.
SCRIPTING_CLASS(ChannelHistogramMonitor, kPostProcessingNamespace, "ChannelHistogramMonitor", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&ChannelHistogramMonitor::width>("width");
    builder.Field<&ChannelHistogramMonitor::height>("height");
    builder.Field<&ChannelHistogramMonitor::channel>("channel");
    builder.Field<&ChannelHistogramMonitor::bins>("bins", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&ChannelHistogramMonitor::Construct>();
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, ShaderResourcesAvailable, ShaderResourcesAvailableHistogram);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, NeedsHalfSize, NeedsHalfSizeHistogram);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, OnDisable, OnDisableHistogram);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, Render, RenderHistogram);
}

// NeedsHalfSize and OnDisable are not overridden: the base answers suit a monitor that reads no
// half-size copy and owns nothing but its output.
SCRIPTING_CLASS(LuminanceMeterMonitor, kPostProcessingNamespace, "LuminanceMeterMonitor", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&LuminanceMeterMonitor::width>("width");
    builder.Field<&LuminanceMeterMonitor::height>("height");
    builder.Field<&LuminanceMeterMonitor::showCurves>("showCurves");
    builder.Constructor<&LuminanceMeterMonitor::Construct>();
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, ShaderResourcesAvailable, ShaderResourcesAvailableMeter);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, Render, RenderMeter);
}

// `buffer` is kept out of serialization because RenderWaveform rebuilds it on demand, while
// `exposure` and `height` are the settings it is built and drawn from.
SCRIPTING_CLASS(LevelWaveformMonitor, kPostProcessingNamespace, "LevelWaveformMonitor", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&LevelWaveformMonitor::exposure>("exposure");
    builder.Field<&LevelWaveformMonitor::height>("height");
    builder.Field<&LevelWaveformMonitor::buffer>("buffer", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&LevelWaveformMonitor::Construct>();
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, ShaderResourcesAvailable, ShaderResourcesAvailableWaveform);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, NeedsHalfSize, NeedsHalfSizeWaveform);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, OnDisable, OnDisableWaveform);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, Render, RenderWaveform);
}

// `size` and `exposure` are the settings; the grid buffer is run-time state like the other
// monitors' counters.
SCRIPTING_CLASS(ChromaScopeMonitor, kPostProcessingNamespace, "ChromaScopeMonitor", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&ChromaScopeMonitor::size>("size");
    builder.Field<&ChromaScopeMonitor::exposure>("exposure");
    builder.Field<&ChromaScopeMonitor::buffer>("buffer", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&ChromaScopeMonitor::Construct>();
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, ShaderResourcesAvailable, ShaderResourcesAvailableScope);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, NeedsHalfSize, NeedsHalfSizeScope);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, OnDisable, OnDisableScope);
    SCRIPTING_OVERRIDE(DebugMonitorVirtuals, Render, RenderScope);
}
