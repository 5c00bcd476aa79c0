// TargetPositionBody (see TargetPositionBody.h).

#include "Managed/Vevazuraduz/Components/TargetPositionBody.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Copies the follow target's position into the camera state during the Body stage, provided
// get_IsValid finds the component alive, enabled and given a target.
bool TargetPositionBody::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_FollowTarget() != nullptr;
}
PipelineStage TargetPositionBody::get_Stage()
{
    return PipelineStage::Body;
}
// The time step is left unnamed because the result does not depend on it: a reset frame and an
// ordinary one give the same position.
void TargetPositionBody::ApplyStage(CameraState& state, float)
{
    // The position is replaced, not added to, so whatever an earlier stage wrote is lost when this
    // one is valid.
    if (get_IsValid())
        state.BasePosition = get_FollowTargetPosition();
}

#define SCRIPTING_MEMBERS_DEFINE TargetPositionBody
#include "Managed/Vevazuraduz/Components/TargetPositionBody.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::TargetPositionBody, Vevazuraduz::kVevazuraduzNamespace, "TargetPositionBody",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::TargetPositionBody;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
    // The requirement is declared on the class at registration; ApplyStage itself does not check
    // for a host.
    builder.Attribute<RazezAraruz::RequiresComponents>(Vevazuraduz::PipelineHost::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/TargetPositionBody.members.inc"
}
