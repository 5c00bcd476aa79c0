#pragma once
// Samples.Orbiter (a MonoBehaviour, in "Samples.dll"): moves its transform on a circle in the x-y
// plane around where it stood at Start, of `radius` world units, once every `period` seconds of
// Time.time, starting at angle 0 (+x) and turning counter-clockwise. A period that is not above 0
// keeps it at angle 0. Serialized fields: radius, period.
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kOrbiterClassName = "Orbiter";
inline constexpr const char* kOrbiterFullName = "Samples.Orbiter";

// The position on the circle at time seconds.
RazezAraruz::Vector3 OrbiterPosition(const RazezAraruz::Vector3& center, float radius, float period,
                                     float time);

struct Orbiter : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Orbiter, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Orbiter.members.inc"
};
} // namespace Samples
