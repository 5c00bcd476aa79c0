// Samples.EffectTour: the layer's options and the scene's volumes switched phase by phase.
#include "Managed/Samples/PostProcessing/SampleEffectTour.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "Managed/PostProcessing/Core/BuiltinOptions.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

// Writes only on a change, so a volume already in the wanted state does not have its setter called
// again.
void SetVolume(Vantorel::Post::PostProcessVolume* volume, bool on)
{
    if (RA::Object::op_Implicit(volume) && volume->get_enabled() != on)
        volume->set_enabled(on);
}

// The effect phases' children under `effectVolumes`, at most kEffectTourMaxEffectPhases of them.
std::int32_t EffectChildCount(RA::Transform* root)
{
    if (!RA::Object::op_Implicit(root))
        return 0;
    const std::int32_t count = root->get_childCount();
    // Callers use this as both the number of phases and the loop bound, so the clamp has to be the
    // same for both.
    return count < 0 ? 0 : count > kEffectTourMaxEffectPhases ? kEffectTourMaxEffectPhases : count;
}

// Every volume on the child and under it (inactive objects included) switched together.
void SetEffectChildVolumes(RA::Transform* root, std::int32_t index, bool on)
{
    RA::Transform* child = root->GetChild(index);
    if (!RA::Object::op_Implicit(child))
        return;
    scripting::Array* volumes =
        child->get_gameObject()->GetComponentsInChildren<Vantorel::Post::PostProcessVolume>(true);
    const std::size_t count = volumes != nullptr ? scripting::ArrayLength(volumes) : 0;
    for (std::size_t i = 0; i < count; ++i)
        SetVolume(scripting::ArrayData<Vantorel::Post::PostProcessVolume*>(volumes)[i], on);
}

// The name is more than a label: ApplyPhase also picks the anti-aliasing from its ending. A child
// that is missing or has no name at index 2 becomes "effect 2".
std::string EffectChildName(RA::Transform* root, std::int32_t index)
{
    std::string name;
    RA::Transform* child = root->GetChild(index);
    if (!RA::Object::op_Implicit(child) || !scripting::StringToUtf8(child->get_name(), name) || name.empty())
        name = "effect " + std::to_string(index);
    return name;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    // The length is compared first, since the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

void EffectTour::Start()
{
    RA::Random::InitState(randomSeed);
    m_Updates = 0;
    // No phase has number -1, so the ApplyPhase(0) below is not dismissed as the phase already
    // showing.
    m_Phase = -1;
    m_PanUpdates = 0;
    if (RA::Object::op_Implicit(layer))
    {
        layer->blendOrigin = layer->get_transform();
        // Stored before ApplyPhase runs, because later phases overwrite the layer's own values.
        m_DescribedAntialiasing = static_cast<std::int32_t>(layer->antialiasing);
        m_DescribedReducedQuality = layer->fxaa != nullptr && layer->fxaa->reducedQuality;
    }
    ApplyPhase(0);
}

void EffectTour::Update()
{
    const std::int32_t frames = phaseFrames >= 1 ? phaseFrames : 1;
    // Counted again on every update, so children added or removed during the tour change its
    // length.
    const std::int32_t phases = (effectsOnly ? 0 : kEffectTourPhaseCount) + EffectChildCount(effectVolumes);
    if (phases == 0)
        return;
    // In 64 bits: a stored phase length near the largest int must not overflow the bound.
    if (m_Updates < std::numeric_limits<std::int32_t>::max() &&
        static_cast<std::int64_t>(m_Updates) < static_cast<std::int64_t>(frames) * phases)
        ++m_Updates;
    // With phaseFrames 3 and 3 phases, the third update enters phase 1 and the count stops at 9.
    // There 9 / 3 gives 3, which the clamp below brings back to phase 2, the last.
    std::int32_t phase = m_Updates / frames;
    if (phase >= phases)
        phase = phases - 1;
    // Called on every update, but it returns early unless the phase has changed.
    ApplyPhase(phase);
    // The pan phase turns the camera a little each update, so its frames carry camera motion.
    if (panEffect >= 1 && phase - (effectsOnly ? 0 : kEffectTourPhaseCount) == panEffect - 1 &&
        RA::Object::op_Implicit(layer) && std::isfinite(panDegrees) &&
        m_PanUpdates < std::numeric_limits<std::int32_t>::max())
    {
        // Runs after ApplyPhase, so the turn from an earlier pan has been undone by now. If the
        // pan phase is the last one it does not end, and the camera keeps turning.
        layer->get_transform()->Rotate(RA::Vector3{0.0f, 1.0f, 0.0f}, panDegrees, RA::Space::World);
        ++m_PanUpdates;
    }
}

void EffectTour::ApplyPhase(std::int32_t phase)
{
    const std::int32_t effects = EffectChildCount(effectVolumes);
    const std::int32_t fixed = effectsOnly ? 0 : kEffectTourPhaseCount;
    // A phase outside the range changes nothing, and a repeated phase neither switches volumes nor
    // logs again.
    if (phase < 0 || phase >= fixed + effects || phase == m_Phase)
        return;
    m_Phase = phase;
    // Leaving the pan phase turns the camera back to where it stood.
    if (m_PanUpdates > 0 && RA::Object::op_Implicit(layer))
        layer->get_transform()->Rotate(RA::Vector3{0.0f, 1.0f, 0.0f},
                                       -panDegrees * static_cast<float>(m_PanUpdates), RA::Space::World);
    // Cleared so that the turn back is made once. Ten updates at 0.5 degrees are undone by a
    // single turn of -5, which is exact only if panDegrees kept its value during the phase.
    m_PanUpdates = 0;
    if (!effectsOnly)
    {
        SetVolume(grainVolume, phase == 0);
        SetVolume(customVolume, phase == 4);
        SetVolume(bandVolume, phase == 5);
    }
    // Negative in a fixed phase: phase 2 gives -5, and the loop below then switches every toured
    // child off. Phase 7 gives 0, the first child. With effectsOnly nothing is subtracted, so
    // phase 0 is the first child.
    const std::int32_t effect = phase - fixed;
    // Off first, so a volume shared by two children ends on when its phase's child has it.
    for (std::int32_t i = 0; i < effects; ++i)
        if (i != effect)
            SetEffectChildVolumes(effectVolumes, i, false);
    if (effect >= 0)
        SetEffectChildVolumes(effectVolumes, effect, true);
    // The table is read only when effect is negative, which means phase is below 7 and within its
    // bounds.
    const std::string name = effect >= 0 ? EffectChildName(effectVolumes, effect) : kEffectTourPhases[phase];
    if (RA::Object::op_Implicit(layer))
    {
        using Vantorel::Post::AntialiasingMode;
        // Phase numbers have their fixed meaning only while effect is negative. With effectsOnly,
        // phase 2 is the third child and must not turn FXAA on.
        const bool fxaa = effect < 0 && (phase == 2 || phase == 3);
        const bool temporal = (effect < 0 && phase == 6) || (effect >= 0 && EndsWith(name, "-taa"));
        const bool smaa = effect >= 0 && (name == "smaa" || EndsWith(name, "-smaa"));
        // Only the fixed phase 0 brings back the layer's own mode. An effect child whose name
        // matches no rule gets no anti-aliasing.
        if (effect < 0 && phase == 0)
            layer->antialiasing = static_cast<AntialiasingMode>(m_DescribedAntialiasing);
        else
            layer->antialiasing = fxaa       ? AntialiasingMode::Fxaa
                                  : temporal ? AntialiasingMode::Temporal
                                  : smaa     ? AntialiasingMode::Smaa
                                             : AntialiasingMode::None;
        // Phase 3 sets the reduced quality and phase 2 clears it. Any other phase puts back the
        // value stored in Start.
        if (layer->fxaa != nullptr)
            layer->fxaa->reducedQuality = fxaa ? phase == 3 : m_DescribedReducedQuality;
    }
    // Logged after the volumes and the layer are set, so the line marks a phase that is already in
    // place. It appears even when there is no layer.
    RA::Debug::Log(scripting::StringNew((std::string("EffectTour phase ") + name).c_str()));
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
