// Samples.EffectTour: the layer's options and the scene's volumes switched phase by phase.
#include "Managed/Samples/PostProcessing/SampleEffectTour.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Managed/PostProcessing/Core/BuiltinOptions.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

void SetVolume(Vantorel::Post::PostProcessVolume* volume, bool on)
{
    if (RA::Object::op_Implicit(volume) && volume->get_enabled() != on)
        volume->set_enabled(on);
}
} // namespace

void EffectTour::Start()
{
    m_Updates = 0;
    m_Phase = -1;
    if (RA::Object::op_Implicit(layer))
    {
        layer->blendOrigin = layer->get_transform();
        m_DescribedAntialiasing = static_cast<std::int32_t>(layer->antialiasing);
        m_DescribedReducedQuality = layer->fxaa != nullptr && layer->fxaa->reducedQuality;
    }
    ApplyPhase(0);
}

void EffectTour::Update()
{
    const std::int32_t frames = phaseFrames >= 1 ? phaseFrames : 1;
    // In 64 bits: a stored phase length near the largest int must not overflow the bound.
    if (m_Updates < std::numeric_limits<std::int32_t>::max() &&
        static_cast<std::int64_t>(m_Updates) < static_cast<std::int64_t>(frames) * kEffectTourPhaseCount)
        ++m_Updates;
    std::int32_t phase = m_Updates / frames;
    if (phase >= kEffectTourPhaseCount)
        phase = kEffectTourPhaseCount - 1;
    ApplyPhase(phase);
}

void EffectTour::ApplyPhase(std::int32_t phase)
{
    if (phase < 0 || phase >= kEffectTourPhaseCount || phase == m_Phase)
        return;
    m_Phase = phase;
    SetVolume(grainVolume, phase == 0);
    SetVolume(customVolume, phase == 4);
    SetVolume(bandVolume, phase == 5);
    if (RA::Object::op_Implicit(layer))
    {
        using Vantorel::Post::AntialiasingMode;
        const bool fxaa = phase == 2 || phase == 3;
        if (phase == 0)
            layer->antialiasing = static_cast<AntialiasingMode>(m_DescribedAntialiasing);
        else
            layer->antialiasing = fxaa ? AntialiasingMode::Fxaa
                                  : phase == 6 ? AntialiasingMode::Temporal
                                               : AntialiasingMode::None;
        if (layer->fxaa != nullptr)
            layer->fxaa->reducedQuality = fxaa ? phase == 3 : m_DescribedReducedQuality;
    }
    RA::Debug::Log(scripting::StringNew((std::string("EffectTour phase ") + kEffectTourPhases[phase]).c_str()));
}
#define SCRIPTING_MEMBERS_DEFINE EffectTour
#include "Managed/Samples/PostProcessing/EffectTour.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::EffectTour, Samples::kSamplesNamespace, Samples::kEffectTourClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/PostProcessing/EffectTour.members.inc"
}
