// Samples.LegacyProbe: the legacy animation's states through the managed members only
// (GetComponent, the Animation enumerator, AnimationState's name, enabled and time, Time.frameCount,
// Debug.Log).
#include "Managed/Samples/Animation/SampleLegacyProbe.h"

#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// Polls once per LateUpdate until it finds a playing legacy animation state, then seeks and logs
// that state and stays idle. Control passes three gates: the done flag and frame count, the
// Animation component, and a state that has begun to play. Failing a gate leaves m_Probed false,
// so the search repeats next frame.
void LegacyProbe::LateUpdate()
{
    if (m_Probed || RazezAraruz::Time::get_frameCount() < probeFrame)
        return;
    RazezAraruz::Animation* animation = get_gameObject()->GetComponent<RazezAraruz::Animation>();
    if (!RazezAraruz::Object::op_Implicit(animation))
        return;
    RazezAraruz::Animation::Enumerator* states = animation->GetEnumerator();
    while (states->MoveNext())
    {
        auto* state = static_cast<RazezAraruz::AnimationState*>(states->get_Current());
        // The negated comparison also skips a time that is not a number, besides a state enabled
        // but still at 0.
        if (!state->get_enabled() || !(state->get_time() > 0.0f))
            continue;
        m_Probed = true;
        // The seek comes before the reads below, so the log shows what the state holds afterwards,
        // not the value asked for.
        state->set_time(probeTime);
        std::string name;
        // A null name leaves the text empty, and the line is still logged.
        if (scripting::String* text = state->get_name())
            scripting::StringToUtf8(text, name);
        const char* enabled = state->get_enabled() ? "enabled" : "disabled";
        RazezAraruz::Debug::Log(scripting::StringNew(
            FormatText(kLegacyProbeFormat, name.c_str(), enabled, double(state->get_time())).c_str()));
        return;
    }
}
#define SCRIPTING_MEMBERS_DEFINE LegacyProbe
#include "Managed/Samples/Animation/LegacyProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::LegacyProbe, Samples::kSamplesNamespace, Samples::kLegacyProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Animation/LegacyProbe.members.inc"
}
