// PanTiltAim (see PanTiltAim.h).

#include "Managed/Vevazuraduz/Components/PanTiltAim.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Turns two player-driven angles into the camera's base orientation. ApplyStage first lets both
// axes read input, then runs each axis's recentering, and only then builds the rotation from the
// two values, so input and recentering both act within the same frame. The axis values carry the
// aim from one frame to the next, while the orientation is built anew from them. Construct and
// OnValidate touch only the settings of the axes and their recentering.
void PanTiltAim::Construct()
{
    m_VerticalAxis.Construct(-90.0f, 90.0f, false, false, 300.0f, 0.1f, 0.1f,
                             scripting::StringNew(kPanTiltVerticalAxis), true);
    m_VerticalRecentering.Construct(false, 1.0f, 2.0f);
    m_HorizontalAxis.Construct(-180.0f, 180.0f, true, false, 300.0f, 0.1f, 0.1f,
                               scripting::StringNew(kPanTiltHorizontalAxis), false);
    m_HorizontalRecentering.Construct(false, 1.0f, 2.0f);
}
bool PanTiltAim::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled();
}
PipelineStage PanTiltAim::get_Stage()
{
    return PipelineStage::Aim;
}
void PanTiltAim::OnValidate()
{
    m_VerticalAxis.Validate();
    m_VerticalRecentering.Validate();
    m_HorizontalAxis.Validate();
    m_HorizontalRecentering.Validate();
}
void PanTiltAim::ApplyStage(CameraState& state, float deltaTime)
{
    if (!get_IsValid())
        return;
    VirtualCameraBase* owner = get_VirtualCamera();
    const bool live = owner != nullptr && VirtualCameraRegistry::get_Instance()->IsLive(owner->AsInterface());
    // With deltaTime −1 on a standby camera both updates are skipped, but recentering and the
    // rotation below still run on the stored values.
    if (deltaTime >= 0.0f || live)
    {
        // Input on one axis cancels only that axis's recentering, so panning leaves a tilt
        // recentering under way.
        if (m_HorizontalAxis.Update(deltaTime))
            m_HorizontalRecentering.CancelRecentering();
        if (m_VerticalAxis.Update(deltaTime))
            m_VerticalRecentering.CancelRecentering();
    }
    m_HorizontalRecentering.DoRecentering(m_HorizontalAxis.m_Value, deltaTime, 0.0f);
    m_VerticalRecentering.DoRecentering(m_VerticalAxis.m_Value, deltaTime, 0.0f);
    // Tilt turns about x and pan about y. Roll is 0 here, so any roll in the result comes from the
    // parent or the up vector.
    Quaternion rotation = Quaternion::Euler(m_VerticalAxis.m_Value, m_HorizontalAxis.m_Value, 0.0f);
    RazezAraruz::Transform* parent = owner != nullptr ? owner->get_transform()->get_parent() : nullptr;
    // Multiplying on the left makes the angles relative to the parent: with pan and tilt both 0
    // the camera takes exactly the parent's rotation. A missing owner is handled like a missing
    // parent.
    if (parent != nullptr)
        rotation = parent->get_rotation() * rotation;
    else
        rotation = RazezAraruz::math::FromToRotation(Vector3{0.0f, 1.0f, 0.0f}, state.UpVector) * rotation;
    state.BaseOrientation = rotation;
}

#define SCRIPTING_MEMBERS_DEFINE PanTiltAim
#include "Managed/Vevazuraduz/Components/PanTiltAim.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::PanTiltAim, Vevazuraduz::kVevazuraduzNamespace, "PanTiltAim",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::PanTiltAim;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/PanTiltAim.members.inc"
}
