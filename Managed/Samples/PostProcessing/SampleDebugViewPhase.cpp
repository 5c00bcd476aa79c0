/*
 * Copies a chosen debug view to a debug component on each update while the volume on the same game
 * object is enabled, and withdraws it afterwards. The volume's enabled flag is the only signal, so
 * whatever switches the volume never has to call this class. Several instances may share one debug
 * component, which is why each clears only its own view.
 */
#include "Managed/Samples/PostProcessing/SampleDebugViewPhase.h"

#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace RA = RazezAraruz;
using Vantorel::Post::DebugView;

void DebugViewPhase::Update()
{
    if (debug == nullptr || !RA::Object::op_Implicit(debug))
        return;
    auto* volume = get_gameObject()->GetComponent<Vantorel::Post::PostProcessVolume>();
    const bool on = volume != nullptr && RA::Object::op_Implicit(volume) && volume->get_enabled();
    const auto mine = static_cast<DebugView>(view);
    if (!on)
    {
        // Another phase may already have set its own view this frame. Clearing only a matching
        // view lets phases with different views update in either order.
        if (debug->debugView == mine)
            debug->debugView = DebugView::None;
        return;
    }
    // The view is set even when the layer or its overlay settings are missing. The overlay options
    // written below are not reset when the volume goes off.
    debug->debugView = mine;
    Vantorel::Post::PostProcessLayer* layer = debug->watchedLayer;
    if (layer != nullptr && RA::Object::op_Implicit(layer) && layer->diagnostics != nullptr &&
        layer->diagnostics->overlaySettings != nullptr)
    {
        layer->diagnostics->overlaySettings->linearDepth = linearDepth;
        layer->diagnostics->overlaySettings->colorBlindnessKind =
            static_cast<Vantorel::Post::ColorBlindnessKind>(colorBlindnessKind);
    }
}
} // namespace Samples

SCRIPTING_CLASS(Samples::DebugViewPhase, Samples::kSamplesNamespace, Samples::kDebugViewPhaseClassName,
                Samples::kSamplesImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&Samples::DebugViewPhase::debug>("debug");
    builder.Field<&Samples::DebugViewPhase::view>("view");
    builder.Field<&Samples::DebugViewPhase::linearDepth>("linearDepth");
    builder.Field<&Samples::DebugViewPhase::colorBlindnessKind>("colorBlindnessKind");
    builder.Method<&Samples::DebugViewPhase::Update>("Update", scripting::kMethodPrivate);
}
