/*
 * Shows a layer's diagnostics by two routes, a command buffer on the camera and direct GUI
 * drawing. UpdateStates, run from Update, keeps one buffer attached to the watched layer's camera
 * and asks that layer's diagnostics for monitors and a debug view. OnPostRender refills the buffer
 * with a blit of the overlay, and OnGUI draws the monitor textures. The buffer stays attached
 * between frames and only its contents change; currentCamera and lastLayer record where it hangs,
 * so they are cleared together with the detach.
 */
#include "Managed/PostProcessing/Core/PostProcessDebug.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;

namespace
{
// A non-null reference can still convert to false, so both tests are needed, and the null test has
// to come first.
bool Alive(RA::Object* object)
{
    return object != nullptr && RA::Object::op_Implicit(object);
}
} // namespace

// Makes the buffer but attaches it nowhere. The next UpdateStates does that, because OnDisable
// left lastLayer null and a watched layer then counts as changed.
void PostProcessDebug::OnEnable()
{
    overlayCommand = RR::CommandBuffer::New();
    overlayCommand->set_name(scripting::StringNew(kDebugOverlayBufferName));
}

void PostProcessDebug::OnDisable()
{
    // The detach has to happen here: OnEnable replaces overlayCommand, and the old buffer could
    // then no longer be named to remove it from the camera.
    if (Alive(currentCamera) && overlayCommand != nullptr)
        currentCamera->RemoveCommandBuffer(static_cast<RR::CameraEvent>(kEventAfterImageEffects), overlayCommand);
    currentCamera = nullptr;
    lastLayer = nullptr;
}

void PostProcessDebug::Reset()
{
    watchedLayer = get_gameObject()->GetComponent<PostProcessLayer>();
}

void PostProcessDebug::Update()
{
    UpdateStates();
}

bool PostProcessDebug::LayerActive()
{
    return Alive(watchedLayer) && watchedLayer->get_enabled();
}

void PostProcessDebug::UpdateStates()
{
    // Attaching is tied to a change of layer, which keeps the buffer from being added to the same
    // camera every frame. The old camera is let go before the new one is looked up.
    if (watchedLayer != lastLayer)
    {
        if (Alive(currentCamera) && overlayCommand != nullptr)
            currentCamera->RemoveCommandBuffer(static_cast<RR::CameraEvent>(kEventAfterImageEffects), overlayCommand);
        currentCamera = nullptr;
        lastLayer = watchedLayer;
        if (Alive(watchedLayer))
        {
            currentCamera = watchedLayer->get_gameObject()->GetComponent<RA::Camera>();
            if (Alive(currentCamera) && overlayCommand != nullptr)
                currentCamera->AddCommandBuffer(static_cast<RR::CameraEvent>(kEventAfterImageEffects), overlayCommand);
            else
                currentCamera = nullptr;
        }
    }
    // An inactive layer gets no requests, but the buffer stays attached; OnPostRender leaves it
    // empty in that case.
    if (!LayerActive() || watchedLayer->diagnostics == nullptr)
        return;
    EffectDebugLayer* debugLayer = watchedLayer->diagnostics;
    if (lightMeter)
        debugLayer->RequestMonitorPass(MonitorKind::LightMeter);
    if (histogram)
        debugLayer->RequestMonitorPass(MonitorKind::Histogram);
    if (waveform)
        debugLayer->RequestMonitorPass(MonitorKind::Waveform);
    if (vectorscope)
        debugLayer->RequestMonitorPass(MonitorKind::Vectorscope);
    debugLayer->RequestDebugOverlay(debugView);
}

void PostProcessDebug::OnPostRender()
{
    if (overlayCommand == nullptr)
        return;
    // Clearing comes before the checks so that each early return below leaves an empty buffer and
    // the camera does not repeat an overlay from an earlier frame.
    overlayCommand->Clear();
    if (!LayerActive() || watchedLayer->diagnostics == nullptr)
        return;
    EffectDebugLayer* debugLayer = watchedLayer->diagnostics;
    if (!debugLayer->debugOverlayActive || !Alive(debugLayer->debugOverlayTarget))
        return;
    overlayCommand->Blit(RR::RenderTargetIdentifier::Of(debugLayer->debugOverlayTarget),
                         RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::CameraTarget));
}

void PostProcessDebug::OnGUI()
{
    if (!LayerActive() || watchedLayer->diagnostics == nullptr)
        return;
    // With no active render texture, GUI drawing goes to the screen and not into a texture left
    // bound by rendering.
    RA::RenderTexture::set_active(nullptr);
    EffectDebugLayer* debugLayer = watchedLayer->diagnostics;
    RA::Rect rect{kMonitorSpacing, kMonitorSpacing, 0.0f, 0.0f};
    DrawMonitor(rect, debugLayer->lightMeter, lightMeter);
    DrawMonitor(rect, debugLayer->histogram, histogram);
    DrawMonitor(rect, debugLayer->waveform, waveform);
    DrawMonitor(rect, debugLayer->vectorscope, vectorscope);
}

bool PostProcessDebug::LayOutMonitor(RA::Rect& rect, DebugMonitor* monitor, bool enabled, RA::Rect& next)
{
    next = rect;
    if (!enabled || monitor == nullptr || !Alive(monitor->output))
        return false;
    rect.m_Width = static_cast<float>(monitor->output->get_width());
    rect.m_Height = static_cast<float>(monitor->output->get_height());
    next = rect;
    // For a picture 256 wide at x = 5, the next rectangle starts at 5 + 256 + 5 = 266.
    next.m_XMin += static_cast<float>(monitor->output->get_width()) + kMonitorSpacing;
    return true;
}

void PostProcessDebug::DrawMonitor(RA::Rect& rect, DebugMonitor* monitor, bool enabled)
{
    RA::Rect next{};
    if (!LayOutMonitor(rect, monitor, enabled, next))
        return;
    RA::GUI::DrawTexture(rect, monitor->output);
    // The caller's rectangle moves on only after a drawn monitor, so the four calls in OnGUI leave
    // no gap for a skipped one.
    rect = next;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_CLASS(PostProcessDebug, kPostProcessingNamespace, "PostProcessDebug", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>(kDebugMenuPath, kDebugMenuOrder);
    builder.Field<&PostProcessDebug::watchedLayer>("watchedLayer");
    // lastLayer, currentCamera and overlayCommand describe a live attachment, so they stay out of
    // serialization and are rebuilt by OnEnable and UpdateStates.
    builder.Field<&PostProcessDebug::lastLayer>("lastLayer", scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessDebug::lightMeter>("lightMeter");
    builder.Field<&PostProcessDebug::histogram>("histogram");
    builder.Field<&PostProcessDebug::waveform>("waveform");
    builder.Field<&PostProcessDebug::vectorscope>("vectorscope");
    builder.Field<&PostProcessDebug::debugView>("debugView");
    builder.Field<&PostProcessDebug::currentCamera>("currentCamera",
                                                    scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Field<&PostProcessDebug::overlayCommand>("overlayCommand",
                                                     scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Method<&PostProcessDebug::OnEnable>("OnEnable", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::OnDisable>("OnDisable", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::Reset>("Reset", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::Update>("Update", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::UpdateStates>("UpdateStates", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::OnPostRender>("OnPostRender", scripting::kMethodPrivate);
    builder.Method<&PostProcessDebug::OnGUI>("OnGUI", scripting::kMethodPrivate);
}
