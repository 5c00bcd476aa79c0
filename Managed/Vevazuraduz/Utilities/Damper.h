#pragma once
// Vevazuraduz.Damper: frame-rate independent exponential damping. Damp (initial, dampTime,
// deltaTime) answers the part of the correction `initial` to apply this frame: all of it when the
// damping time or the correction is below 0.0001, none of it when deltaTime is below 0.0001 (the
// negative no-previous-frame marker included; callers that must snap handle that first), else
// initial (1 - e^(-ln(100) deltaTime / dampTime)), so that 99 % of a constant correction is applied
// after dampTime whatever the frame rate. The vector forms damp each component on its own.
//
// Threads: any (no state).

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vevazuraduz
{
using RazezAraruz::Vector3;

struct Damper : scripting::Object
{
    SCRIPTING_OBJECT(Damper, scripting::Object)
    // The residual a damping time leaves of a constant correction.
    static constexpr float kResidual = 0.01f;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/Damper.members.inc"

    // The scalar Damp's arithmetic, inline for the per-sample loops of the impulses; Damp answers
    // exactly this, so both give the same values.
    static float DampInline(float initial, float dampTime, float deltaTime)
    {
        if (dampTime < kEpsilon || std::fabs(initial) < kEpsilon)
            return initial;
        if (deltaTime < kEpsilon)
            return 0.0f;
        const float k = std::log(1.0f / kResidual) / dampTime;
        return initial - initial / std::exp(k * deltaTime);
    }
};
} // namespace Vevazuraduz
