// FollowZoom and its per-camera record (see FollowZoom.h).

#include "Managed/Vevazuraduz/Extensions/FollowZoom.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::Mathf;

// Turns a wanted width at the look-at distance into a field of view, once per frame at the body
// stage. The limits and the damping are applied to widths, and the angle is computed from the
// result at the end. The angle written to the lens is also stored in the camera's own record,
// where the next frame's damping starts.
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
constexpr float kMinLookAtDistance = 0.0001f;
constexpr float kWidestFieldOfView = 179.0f;

// The width seen at distance d through a field of view (degrees).
float WidthAt(float d, float fieldOfView)
{
    // At distance 10, 60 degrees gives 2 * 10 * tan(30°), about 11.55 units.
    return static_cast<float>(2.0 * d * std::tan(fieldOfView * kDegreesToRadians / 2.0));
}
} // namespace

// m_PreviousFrameFov is filled by PostStageCallback, on a reset frame or after the body stage.
void FollowZoomExtraState::Construct() {}

void FollowZoom::Construct()
{
    m_Width = 2.0f;
    m_Damping = 1.0f;
    m_MinFOV = 3.0f;
    m_MaxFOV = 60.0f;
}
void FollowZoom::OnValidate()
{
    m_Width = Mathf::Max(0.0f, m_Width);
    // The maximum comes first because the minimum is clamped against it: 200 and 190 become 179
    // and 179, never a minimum above the maximum.
    m_MaxFOV = Mathf::Clamp(m_MaxFOV, 1.0f, 179.0f);
    m_MinFOV = Mathf::Clamp(m_MinFOV, 1.0f, m_MaxFOV);
}

void FollowZoom::PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                   float deltaTime)
{
    FollowZoomExtraState* extra =
        camera != nullptr ? GetPerCameraState<FollowZoomExtraState>(camera->AsInterface()) : nullptr;
    if (extra == nullptr)
        return;
    // Stands before the stage test so that the body stage of a reset frame already finds the
    // value.
    if (deltaTime < 0.0f)
        extra->m_PreviousFrameFov = state.Lens.FieldOfView;
    if (stage != PipelineStage::Body)
        return;
    float width = Mathf::Max(m_Width, 0.0f);
    float fov = kWidestFieldOfView;
    // No look-at point counts as one at the camera.
    const float d = state.get_HasLookAtPoint()
                        ? (state.LookAtPoint - state.get_AdjustedPosition()).get_magnitude()
                        : 0.0f;
    // Keeps the division by d below away from zero; fov otherwise stays at 179 and is cut to
    // m_MaxFOV.
    if (d > kMinLookAtDistance)
    {
        // With the default width 2 and limits 3 and 60, distance 10 allows about 0.52 to 11.55, so
        // 2 stays and gives about 11.4 degrees.
        width = Mathf::Clamp(width, WidthAt(d, m_MinFOV), WidthAt(d, m_MaxFOV));
        if (deltaTime >= 0.0f && m_Damping > 0.0f)
        {
            // The old angle is measured at the new distance: 11.4 degrees at distance 20 covers
            // about 4 units, and damping moves from 4 towards 2.
            const float previous = WidthAt(d, extra->m_PreviousFrameFov);
            width = previous + Damper::Damp(width - previous, m_Damping, deltaTime);
        }
        fov = static_cast<float>(2.0 * std::atan(static_cast<double>(width) / (2.0 * d)) * kRadiansToDegrees);
    }
    // Needed even after the width clamp, since damping may start from an angle outside the limits.
    state.Lens.FieldOfView = Mathf::Clamp(fov, m_MinFOV, m_MaxFOV);
    extra->m_PreviousFrameFov = state.Lens.FieldOfView;
}

#define SCRIPTING_MEMBERS_DEFINE FollowZoomExtraState
#include "Managed/Vevazuraduz/Extensions/FollowZoomExtraState.members.inc"
#define SCRIPTING_MEMBERS_DEFINE FollowZoom
#include "Managed/Vevazuraduz/Extensions/FollowZoom.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::FollowZoomExtraState, Vevazuraduz::kVevazuraduzNamespace, "FollowZoomExtraState",
                Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Extensions/FollowZoomExtraState.members.inc"
} SCRIPTING_CLASS(Vevazuraduz::FollowZoom, Vevazuraduz::kVevazuraduzNamespace, "FollowZoom",
                  Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    // Hidden from the add-component menu.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Extensions/FollowZoom.members.inc"
}
