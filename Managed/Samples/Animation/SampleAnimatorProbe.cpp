// Samples.AnimatorProbe and Samples.StateLogger: the animator's trigger and state queries and the
// state behaviour messages through the managed members only (GetComponent, Animator.SetTrigger,
// GetCurrentAnimatorStateInfo, IsInTransition, StringToHash, Time.frameCount, Debug.Log).
#include "Managed/Samples/Animation/SampleAnimatorProbe.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
// The name when the hash is its hash, else the hash in decimal.
std::string StateNameOf(std::int32_t hash, scripting::String* name)
{
    // A hash can't be turned back into text, so the one candidate name is hashed and compared. The
    // null test comes first, so a probe without a name goes straight to the number.
    if (name != nullptr && RazezAraruz::Animator::StringToHash(name) == hash)
    {
        std::string text;
        scripting::StringToUtf8(name, text);
        return text;
    }
    return std::to_string(hash);
}

void Log(const std::string& line)
{
    // Only a char pointer is passed, with no length, so the logged text ends at the first zero
    // byte.
    RazezAraruz::Debug::Log(scripting::StringNew(line.c_str()));
}
} // namespace

void AnimatorProbe::Update()
{
    RazezAraruz::Animator* animator = get_gameObject()->GetComponent<RazezAraruz::Animator>();
    if (animator == nullptr)
        return;
    // Equality, not >=, limits the trigger to a single frame number; if no Update reaches this
    // line on that frame, it isn't set later.
    if (RazezAraruz::Time::get_frameCount() == triggerFrame && trigger != nullptr)
        animator->SetTrigger(trigger);
}

void AnimatorProbe::LateUpdate()
{
    const std::int32_t frame = RazezAraruz::Time::get_frameCount();
    // Tested before the component lookup, so other frames skip the search.
    if (frame != reportFrame)
        return;
    RazezAraruz::Animator* animator = get_gameObject()->GetComponent<RazezAraruz::Animator>();
    if (animator == nullptr)
        return;
    RazezAraruz::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    const bool inTransition = animator->IsInTransition(0);
    // The temporary string from StateNameOf lives until this whole statement ends, which keeps its
    // c_str() pointer valid while FormatText reads it. Keeping just that pointer in a variable
    // beforehand would leave it dangling.
    Log(FormatText(kAnimatorProbeFormat, frame, StateNameOf(info.get_shortNameHash(), stateName).c_str(),
                   double(info.get_normalizedTime()), inTransition ? "True" : "False"));
}

// The animator and the integer are ignored, so the logged line can't tell which animator sent the
// message.
void StateLogger::OnStateEnter(RazezAraruz::Animator*, RazezAraruz::AnimatorStateInfo info, std::int32_t)
{
    Log(FormatText(kStateLoggerFormat, "OnStateEnter",
                   StateNameOf(info.get_shortNameHash(), stateName).c_str()));
}

// A state whose hash doesn't match stateName is still logged, as its decimal hash.
void StateLogger::OnStateExit(RazezAraruz::Animator*, RazezAraruz::AnimatorStateInfo info, std::int32_t)
{
    Log(FormatText(kStateLoggerFormat, "OnStateExit",
                   StateNameOf(info.get_shortNameHash(), stateName).c_str()));
}
// The same member list is included again below in register mode, so the definitions and the
// registration stay in step.
#define SCRIPTING_MEMBERS_DEFINE AnimatorProbe
#include "Managed/Samples/Animation/AnimatorProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StateLogger
#include "Managed/Samples/Animation/StateLogger.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::AnimatorProbe, Samples::kSamplesNamespace, Samples::kAnimatorProbeClassName,
                Samples::kSamplesImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Animation/AnimatorProbe.members.inc"
}

SCRIPTING_CLASS(Samples::StateLogger, Samples::kSamplesNamespace, Samples::kStateLoggerClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Animation/StateLogger.members.inc"
}
