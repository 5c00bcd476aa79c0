// TargetRotationAim (see TargetRotationAim.h).

#include "Managed/Vevazuraduz/Components/TargetRotationAim.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Copies the follow target's rotation into the camera state during the Aim stage, provided
// get_IsValid finds the component alive, enabled and given a target.
bool TargetRotationAim::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_FollowTarget() != nullptr;
}
PipelineStage TargetRotationAim::get_Stage()
{
    return PipelineStage::Aim;
}
void TargetRotationAim::ApplyStage(CameraState& state, float)
{
    // The orientation is replaced whole, including any roll the target has, and does not blend
    // with the earlier value. The state's up vector is left as it was.
    if (get_IsValid())
        state.BaseOrientation = get_FollowTargetRotation();
}

#define SCRIPTING_MEMBERS_DEFINE TargetRotationAim
#include "Managed/Vevazuraduz/Components/TargetRotationAim.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::TargetRotationAim, Vevazuraduz::kVevazuraduzNamespace, "TargetRotationAim",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::TargetRotationAim;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/TargetRotationAim.members.inc"
}
