// Damper (see Damper.h).

#include "Managed/Vevazuraduz/Utilities/Damper.h"

#include <cmath>

#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
// Turns a damping time into an exponential rate and works out how much of a correction is left, or
// applied, after one step. The scalar Damp goes through DampInline, and both vector forms end in
// that scalar one, so its thresholds hold for them too.
float Damper::DecayConstant(float time, float residual)
{
    // Needs a nonzero time, as there is no guard here. With time 0.5 and residual 0.01 the rate is
    // about 9.21, so a step of 0.02 leaves about 83 % of the correction.
    return std::log(1.0f / residual) / time;
}

float Damper::DecayedRemainder(float initial, float decayConstant, float deltaTime)
{
    return initial / std::exp(decayConstant * deltaTime);
}

float Damper::Damp(float initial, float dampTime, float deltaTime)
{
    // DecayConstant (dampTime, kResidual), then initial less DecayedRemainder (initial, k, deltaTime).
    return DampInline(initial, dampTime, deltaTime);
}

Vector3 Damper::Damp(Vector3 initial, Vector3 dampTimes, float deltaTime)
{
    // Thresholds apply per axis: a zero time on x passes x through whole while y and z still ease.
    return Vector3{Damp(initial.x, dampTimes.x, deltaTime), Damp(initial.y, dampTimes.y, deltaTime),
                   Damp(initial.z, dampTimes.z, deltaTime)};
}

Vector3 Damper::Damp(Vector3 initial, float dampTime, float deltaTime)
{
    return Damp(initial, Vector3{dampTime, dampTime, dampTime}, deltaTime);
}

#define SCRIPTING_MEMBERS_DEFINE Damper
#include "Managed/Vevazuraduz/Utilities/Damper.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::Damper, Vevazuraduz::kVevazuraduzNamespace, "Damper",
                Vevazuraduz::kVevazuraduzFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Utilities/Damper.members.inc"
}
