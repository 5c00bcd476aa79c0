#include "Managed/PostProcessing/Core/EffectDebugLayer.h"

#include <algorithm>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

namespace
{
constexpr MonitorKind kMonitorOrder[kMonitorKindCount] = {MonitorKind::LightMeter, MonitorKind::Histogram,
                                                          MonitorKind::Waveform, MonitorKind::Vectorscope};
bool s_OverlayProgramLogged = false;
bool s_ColorBlindKindLogged = false;

bool Alive(RA::Object* object)
{
    return object != nullptr && RA::Object::op_Implicit(object);
}

void LogErrorOnce(bool& logged, const char* text)
{
    if (logged)
        return;
    logged = true;
    RA::Debug::LogError(reinterpret_cast<scripting::Object*>(scripting::StringNew(text)));
}

RR::RenderTargetIdentifier NoSource()
{
    return RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None);
}
} // namespace

OverlayOptions* OverlayOptions::New()
{
    auto* made = static_cast<OverlayOptions*>(scripting::ObjectNew(ManagedClass()));
    made->Construct();
    return made;
}

void OverlayOptions::Construct()
{
    linearDepth = false;
    motionColorIntensity = 4.0f;
    motionGridSize = 64;
    colorBlindnessKind = ColorBlindnessKind::Deuteranopia;
    colorBlindnessStrength = 1.0f;
}

EffectDebugLayer* EffectDebugLayer::New()
{
    return static_cast<EffectDebugLayer*>(scripting::ObjectNew(ManagedClass()));
}

void EffectDebugLayer::OnEnable()
{
    if (lightMeter == nullptr)
        lightMeter = LuminanceMeterMonitor::New();
    if (histogram == nullptr)
        histogram = ChannelHistogramMonitor::New();
    if (waveform == nullptr)
        waveform = LevelWaveformMonitor::New();
    if (vectorscope == nullptr)
        vectorscope = ChromaScopeMonitor::New();
    if (overlaySettings == nullptr)
        overlaySettings = OverlayOptions::New();
    monitors = MonitorMap::New();
    monitors->Add(static_cast<std::int32_t>(MonitorKind::LightMeter), lightMeter);
    monitors->Add(static_cast<std::int32_t>(MonitorKind::Histogram), histogram);
    monitors->Add(static_cast<std::int32_t>(MonitorKind::Waveform), waveform);
    monitors->Add(static_cast<std::int32_t>(MonitorKind::Vectorscope), vectorscope);
    for (MonitorKind kind : kMonitorOrder)
        if (DebugMonitor* monitor = MonitorOf(kind))
            monitor->OnEnable();
}

void EffectDebugLayer::OnDisable()
{
    for (MonitorKind kind : kMonitorOrder)
        if (DebugMonitor* monitor = MonitorOf(kind))
            monitor->OnDisable();
    DestroyOverlayTarget();
}

DebugMonitor* EffectDebugLayer::MonitorOf(MonitorKind kind)
{
    DebugMonitor* monitor = nullptr;
    if (monitors == nullptr || !monitors->TryGetValue(static_cast<std::int32_t>(kind), monitor))
        return nullptr;
    return monitor;
}

void EffectDebugLayer::DestroyOverlayTarget()
{
    EffectUtils::SafeDestroy(debugOverlayTarget);
    debugOverlayTarget = nullptr;
}

void EffectDebugLayer::RequestMonitorPass(MonitorKind kind)
{
    if (DebugMonitor* monitor = MonitorOf(kind))
        monitor->requested = true;
}

void EffectDebugLayer::RequestDebugOverlay(DebugView view)
{
    debugOverlay = view;
}

void EffectDebugLayer::SetFrameSize(std::int32_t width, std::int32_t height)
{
    frameWidth = width;
    frameHeight = height;
    debugOverlayActive = false;
}

void EffectDebugLayer::PushDebugOverlay(RR::CommandBuffer* cmd, RR::RenderTargetIdentifier source, EffectSheet* sheet,
                                        std::int32_t pass)
{
    if (cmd == nullptr)
        scripting::RaiseArgumentNull("cmd");
    if (sheet == nullptr)
        scripting::RaiseArgumentNull("sheet");
    // A frame without pixels still gets a drawable (1-pixel) target.
    const std::int32_t width = std::max(frameWidth, 1);
    const std::int32_t height = std::max(frameHeight, 1);
    if (!Alive(debugOverlayTarget) || !debugOverlayTarget->IsCreated() || debugOverlayTarget->get_width() != width ||
        debugOverlayTarget->get_height() != height)
    {
        DestroyOverlayTarget();
        auto* made = static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        made->ConstructWithFormat(width, height, 0, static_cast<RA::RenderTextureFormat>(0));
        made->set_name(scripting::StringNew(kDebugOverlayTargetName));
        made->set_anisoLevel(1);
        made->set_filterMode(1);
        made->set_wrapMode(1);
        made->set_hideFlags(static_cast<RA::HideFlags>(kDebugOverlayHideFlags));
        made->Create();
        debugOverlayTarget = made;
    }
    EffectUtils::DrawFullscreenSheet(cmd, source, RR::RenderTargetIdentifier::Of(debugOverlayTarget), sheet, pass,
                                     false);
    debugOverlayActive = true;
}

std::int32_t EffectDebugLayer::GetCameraFlags()
{
    switch (debugOverlay)
    {
        case DebugView::Depth:
            return 1;
        case DebugView::Normals:
            return 2;
        case DebugView::MotionVectors:
            return 5;
        default:
            return 0;
    }
}

bool EffectDebugLayer::LightMeterWanted(EffectRenderContext* context)
{
    // The histogram is made only where its kernels are among the resources; without them the meter
    // draws an empty histogram.
    return lightMeter != nullptr && lightMeter->IsRequestedAndSupported(context) && context->resources != nullptr &&
           context->resources->computeShaders != nullptr &&
           Alive(context->resources->computeShaders->exposureHistogram);
}

void EffectDebugLayer::RenderMonitors(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    bool any = false;
    bool half = false;
    for (MonitorKind kind : kMonitorOrder)
    {
        DebugMonitor* monitor = MonitorOf(kind);
        if (monitor == nullptr)
            continue;
        // A request the device or the resources cannot serve is dropped here, so it is neither
        // rendered nor counted towards the shared copy.
        const bool requested = monitor->IsRequestedAndSupported(context);
        monitor->requested = requested;
        any |= requested;
        half |= requested && monitor->NeedsHalfSize();
    }
    if (!any)
        return;
    RR::CommandBuffer* cmd = context->command;
    scripting::String* sampleName = scripting::StringNew(kDebugMonitorsSampleName);
    cmd->BeginSample(sampleName);
    auto* ids = ShaderPropertyIds::Ids();
    if (half)
    {
        cmd->GetTemporaryRT(ids->monitorHalfCopyId, std::max(context->width / 2, 1), std::max(context->height / 2, 1),
                            0, RA::FilterMode::Bilinear, static_cast<RA::RenderTextureFormat>(context->sourceFormat));
        cmd->Blit(context->destination, RR::RenderTargetIdentifier::Of(ids->monitorHalfCopyId));
    }
    for (MonitorKind kind : kMonitorOrder)
    {
        DebugMonitor* monitor = MonitorOf(kind);
        if (monitor != nullptr && monitor->requested)
            monitor->Render(context);
    }
    if (half)
        cmd->ReleaseTemporaryRT(ids->monitorHalfCopyId);
    cmd->EndSample(sampleName);
}

void EffectDebugLayer::RenderSpecialOverlays(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    if (debugOverlay < DebugView::Depth || debugOverlay > DebugView::ColorBlindness)
        return;
    RA::Shader* shader = context->resources != nullptr && context->resources->shaders != nullptr
                             ? context->resources->shaders->debugOverlays
                             : nullptr;
    if (!Alive(shader))
    {
        LogErrorOnce(s_OverlayProgramLogged, "The debug-overlays program is missing; no debug view is drawn.");
        return;
    }
    if (overlaySettings == nullptr)
        overlaySettings = OverlayOptions::New();
    EffectSheet* sheet = context->sheets->GetSheetOf(shader);
    RA::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    RR::CommandBuffer* cmd = context->command;
    switch (debugOverlay)
    {
        case DebugView::Depth:
            block->SetVector(ids->paramsId, RA::Vector4{overlaySettings->linearDepth ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f});
            PushDebugOverlay(cmd, NoSource(), sheet, 0);
            break;
        case DebugView::Normals:
        {
            sheet->ClearKeywords();
            RA::Camera* camera = context->get_camera();
            if (camera != nullptr && camera->get_actualRenderingPath() == 2)
                sheet->EnableKeyword(scripting::StringNew(kDebugGBufferKeyword));
            PushDebugOverlay(cmd, NoSource(), sheet, 1);
            break;
        }
        case DebugView::MotionVectors:
            // A device without motion vectors has none to show: the frame stays as it is.
            if (!RA::SystemInfo::get_supportsMotionVectors())
                return;
            block->SetVector(ids->paramsId,
                             RA::Vector4{overlaySettings->motionColorIntensity,
                                         static_cast<float>(overlaySettings->motionGridSize), 0.0f, 0.0f});
            PushDebugOverlay(cmd, context->source, sheet, 2);
            break;
        case DebugView::NonFinitePixels:
            PushDebugOverlay(cmd, context->source, sheet, 3);
            break;
        case DebugView::ColorBlindness:
        {
            const std::int32_t kind = static_cast<std::int32_t>(overlaySettings->colorBlindnessKind);
            if (kind < 0 || kind > static_cast<std::int32_t>(ColorBlindnessKind::Tritanopia))
            {
                LogErrorOnce(s_ColorBlindKindLogged,
                             "The colour-blindness kind must be 0 to 2; no colour-blindness view is drawn.");
                return;
            }
            block->SetVector(ids->paramsId, RA::Vector4{overlaySettings->colorBlindnessStrength, 0.0f, 0.0f, 0.0f});
            PushDebugOverlay(cmd, context->source, sheet, kDebugOverlayColorBlindPass + kind);
            break;
        }
        default:
            break;
    }
}

void EffectDebugLayer::EndFrame()
{
    for (MonitorKind kind : kMonitorOrder)
        if (DebugMonitor* monitor = MonitorOf(kind))
            monitor->requested = false;
    if (!debugOverlayActive)
        DestroyOverlayTarget();
    debugOverlay = DebugView::None;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_VALUE_TYPE(Vantorel::Post::DebugView, Vantorel::Post::kPostProcessingNamespace, "DebugView",
                     Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("None", 0);
    builder.Value("Depth", 1);
    builder.Value("Normals", 2);
    builder.Value("MotionVectors", 3);
    builder.Value("NonFinitePixels", 4);
    builder.Value("ColorBlindness", 5);
    builder.Value("AmbientOcclusion", 7);
    builder.Value("BloomBuffer", 8);
    builder.Value("BloomThreshold", 9);
    builder.Value("DepthOfField", 10);
}

SCRIPTING_VALUE_TYPE(Vantorel::Post::ColorBlindnessKind, Vantorel::Post::kPostProcessingNamespace,
                     "ColorBlindnessKind", Vantorel::Post::kPostProcessingFileName)
{
    builder.Value("Deuteranopia", 0);
    builder.Value("Protanopia", 1);
    builder.Value("Tritanopia", 2);
}

SCRIPTING_CLASS(OverlayOptions, kPostProcessingNamespace, "OverlayOptions", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&OverlayOptions::linearDepth>("linearDepth");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&OverlayOptions::motionColorIntensity>("motionColorIntensity"), 0.0f, 16.0f);
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&OverlayOptions::motionGridSize>("motionGridSize"), 4.0f, 128.0f);
    builder.Field<&OverlayOptions::colorBlindnessKind>("colorBlindnessKind");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(
        builder.Field<&OverlayOptions::colorBlindnessStrength>("colorBlindnessStrength"), 0.0f, 1.0f);
    builder.Constructor<&OverlayOptions::Construct>();
}

SCRIPTING_CLASS(EffectDebugLayer, kPostProcessingNamespace, "EffectDebugLayer", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&EffectDebugLayer::lightMeter>("lightMeter");
    builder.Field<&EffectDebugLayer::histogram>("histogram");
    builder.Field<&EffectDebugLayer::waveform>("waveform");
    builder.Field<&EffectDebugLayer::vectorscope>("vectorscope");
    builder.Field<&EffectDebugLayer::monitors>("monitors", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::frameWidth>("frameWidth", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::frameHeight>("frameHeight",
                                                  scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::debugOverlayTarget>("debugOverlayTarget",
                                                         scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::debugOverlayActive>("debugOverlayActive",
                                                         scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::debugOverlay>("debugOverlay",
                                                   scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&EffectDebugLayer::overlaySettings>("overlaySettings");
    builder.Method<&EffectDebugLayer::get_debugOverlayTarget>("get_debugOverlayTarget");
    builder.Method<&EffectDebugLayer::set_debugOverlayTarget>("set_debugOverlayTarget");
    builder.Method<&EffectDebugLayer::get_debugOverlayActive>("get_debugOverlayActive");
    builder.Method<&EffectDebugLayer::set_debugOverlayActive>("set_debugOverlayActive");
    builder.Method<&EffectDebugLayer::get_debugOverlay>("get_debugOverlay");
    builder.Method<&EffectDebugLayer::set_debugOverlay>("set_debugOverlay");
    builder.Method<&EffectDebugLayer::OnEnable>("OnEnable");
    builder.Method<&EffectDebugLayer::OnDisable>("OnDisable");
    builder.Method<&EffectDebugLayer::DestroyOverlayTarget>("DestroyOverlayTarget");
    builder.Method<&EffectDebugLayer::RequestMonitorPass>("RequestMonitorPass");
    builder.Method<&EffectDebugLayer::RequestDebugOverlay>("RequestDebugOverlay");
    builder.Method<&EffectDebugLayer::SetFrameSize>("SetFrameSize");
    builder.Method<&EffectDebugLayer::PushDebugOverlay>("PushDebugOverlay");
    builder.Method<&EffectDebugLayer::GetCameraFlags>("GetCameraFlags");
    builder.Method<&EffectDebugLayer::RenderMonitors>("RenderMonitors");
    builder.Method<&EffectDebugLayer::RenderSpecialOverlays>("RenderSpecialOverlays");
    builder.Method<&EffectDebugLayer::EndFrame>("EndFrame");
}
