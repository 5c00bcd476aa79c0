// Samples.FogTour: the layer's deferred fog with and without the sky, then the ambient-only
// occlusion, phase by phase.
#include "Managed/Samples/PostProcessing/SampleFogTour.h"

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
void FogTour::Start()
{
    m_Updates = 0;
    // No phase has the number -1, so the ApplyPhase(0) that follows gets past its "same phase"
    // test, and phase 0 is applied and logged at once.
    m_Phase = -1;
    ApplyPhase(0);
}

void FogTour::Update()
{
    // A stored length of zero or less counts as 1, which keeps the division below from dividing by
    // zero.
    const std::int32_t frames = phaseFrames >= 1 ? phaseFrames : 1;
    // In 64 bits: a stored phase length near the largest int must not overflow the bound.
    if (m_Updates < std::numeric_limits<std::int32_t>::max() &&
        static_cast<std::int64_t>(m_Updates) < static_cast<std::int64_t>(frames) * kFogTourPhaseCount)
        ++m_Updates;
    // With 10 frames per phase, updates 1 to 9 give phase 0, 10 to 19 phase 1 and 20 onwards phase
    // 2. The counter stops at 30, whose quotient 3 is brought back to 2.
    std::int32_t phase = m_Updates / frames;
    if (phase >= kFogTourPhaseCount)
        phase = kFogTourPhaseCount - 1;
    ApplyPhase(phase);
}

void FogTour::ApplyPhase(std::int32_t phase)
{
    // Update calls this every time, so the test against m_Phase limits the writes and the log line
    // to real changes. The range test also guards the index into kFogTourPhases.
    if (phase < 0 || phase >= kFogTourPhaseCount || phase == m_Phase)
        return;
    m_Phase = phase;
    // The flag is true in phases 1 and 2.
    if (RazezAraruz::Object::op_Implicit(layer) && layer->deferredFog != nullptr)
        layer->deferredFog->skyboxFlag = phase >= 1;
    const bool occlusion = phase == 2;
    if (RazezAraruz::Object::op_Implicit(occlusionVolume) && occlusionVolume->get_enabled() != occlusion)
        occlusionVolume->set_enabled(occlusion);
    RazezAraruz::Debug::Log(scripting::StringNew((std::string("FogTour phase ") + kFogTourPhases[phase]).c_str()));
}
#define SCRIPTING_MEMBERS_DEFINE FogTour
#include "Managed/Samples/PostProcessing/FogTour.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::FogTour, Samples::kSamplesNamespace, Samples::kFogTourClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/PostProcessing/FogTour.members.inc"
}
