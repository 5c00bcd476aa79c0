#pragma once
// Samples.Turner (a MonoBehaviour, in "Samples.dll"): turns its transform about the world's up axis
// by `degreesPerSecond` times the frame's Time.deltaTime in every Update, so on the player's virtual
// clock each frame turns it by the same step and the frames stay the same from run to run.
// Serialized fields: degreesPerSecond.
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kTurnerClassName = "Turner";

struct Turner : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Turner, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Turner.members.inc"
};
} // namespace Samples
