// ImpulseListener (see ImpulseListener.h).

#include "Managed/Vevazuraduz/Impulse/ImpulseListener.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Shifts and turns a camera by the impulses felt at its position, once its aim stage is done. The
// impulse manager sums what reaches that point on the listener's channels, and the sum goes into
// the state's adjustments, scaled by the gain.
void ImpulseListener::Construct()
{
    m_ChannelMask = 1;
    m_Gain = 1.0f;
    m_Use2DDistance = false;
}

void ImpulseListener::PostStageCallback(VirtualCameraBase*, PipelineStage stage, CameraState& state, float)
{
    if (stage != PipelineStage::Aim)
        return;
    Vector3 offset{};
    Quaternion rotation{};
    // Offset and rotation are used only when the call answers true; otherwise the state stays
    // untouched.
    if (!ImpulseManager::get_Instance()->SumImpulsesAt(state.get_OutputPosition(), m_Use2DDistance,
                                                       m_ChannelMask, offset, rotation))
        return;
    // The sign is reversed: with gain 0.5, an offset of (2, 0, 0) adds (-1, 0, 0).
    state.PositionAdjustment = state.PositionAdjustment + offset * (-m_Gain);
    // The factor is negative, so the unclamped form is required; a clamped one would stop at
    // identity. Gain 1 gives the inverse rotation.
    rotation = Quaternion::SlerpUnclamped(Quaternion::get_identity(), rotation, -m_Gain);
    state.OrientationAdjustment = state.OrientationAdjustment * rotation;
}

#define SCRIPTING_MEMBERS_DEFINE ImpulseListener
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::ImpulseListener, Vevazuraduz::kVevazuraduzNamespace, "ImpulseListener",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.members.inc"
}
