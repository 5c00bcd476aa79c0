// LookAtTargetAim (see LookAtTargetAim.h).

#include "Managed/Vevazuraduz/Components/LookAtTargetAim.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// The alive test comes first, so a destroyed component is never asked for its enabled flag or
// target.
bool LookAtTargetAim::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_LookAtTarget() != nullptr;
}
PipelineStage LookAtTargetAim::get_Stage()
{
    return PipelineStage::Aim;
}
void LookAtTargetAim::ApplyStage(CameraState& state, float)
{
    if (!get_IsValid() || !state.get_HasLookAtPoint())
        return;
    const Vector3 direction = state.LookAtPoint - state.get_AdjustedPosition();
    // The negated comparison also returns on a NaN length, keeping the orientation free of it.
    if (!(direction.get_magnitude() > kLookAtEpsilon))
        return;
    const Vector3 along = Vector3::Normalize(direction);
    // For unit vectors the cross product's length is the sine of the angle between them, so this
    // catches directions within about 0.006 degrees of the up axis, upwards or downwards. There
    // the up vector can't fix the roll of a look rotation.
    if (Vector3::Cross(along, state.UpVector).get_magnitude() < kLookAtEpsilon)
        state.BaseOrientation = Quaternion::FromToRotation(Vector3{0.0f, 0.0f, 1.0f}, direction);
    else
        state.BaseOrientation = Quaternion::LookRotation(direction, state.UpVector);
}

#define SCRIPTING_MEMBERS_DEFINE LookAtTargetAim
#include "Managed/Vevazuraduz/Components/LookAtTargetAim.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::LookAtTargetAim, Vevazuraduz::kVevazuraduzNamespace, "LookAtTargetAim",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::LookAtTargetAim;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/LookAtTargetAim.members.inc"
}
