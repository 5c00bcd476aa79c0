// VevazuraduzExternalCamera (see VevazuraduzExternalCamera.h).

#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Transform;

// Turns the live scene into a camera state: ComputeState fills a local CameraState and stores it
// in m_State, and get_State returns that value unchanged until the next computation. Construct
// runs the base set-up, then seeds m_State with the default state, so a read before the first
// ComputeState still has a value. The target setters only store their pointers, so a new look-at
// target shows up at the next ComputeState.
void VevazuraduzExternalCamera::Construct()
{
    VirtualCameraBase::Construct();
    m_State = CameraState::get_Default();
}
CameraState VevazuraduzExternalCamera::get_State()
{
    return m_State;
}
Transform* VevazuraduzExternalCamera::get_LookAt()
{
    return m_LookAt;
}
void VevazuraduzExternalCamera::set_LookAt(Transform* value)
{
    m_LookAt = value;
}
Transform* VevazuraduzExternalCamera::get_Follow()
{
    return m_Follow;
}
void VevazuraduzExternalCamera::set_Follow(Transform* value)
{
    m_Follow = value;
}

void VevazuraduzExternalCamera::ComputeState(Vector3, float deltaTime)
{
    // Looks the engine camera up again when the cached one is missing or destroyed. GetComponent
    // may find none, so the lens step tests for null again.
    if (m_Camera == nullptr || !RazezAraruz::Object::IsAlive(m_Camera))
        m_Camera = GetComponent<RazezAraruz::Camera>();
    CameraState state = CameraState::get_Default();
    Transform* transform = get_transform();
    if (transform != nullptr)
    {
        state.BasePosition = transform->get_position();
        state.BaseOrientation = transform->get_rotation();
    }
    state.UpVector = state.BaseOrientation * Vector3{0.0f, 1.0f, 0.0f};
    if (m_Camera != nullptr)
        state.Lens = LensProperties::FromCamera(m_Camera);
    if (m_LookAt != nullptr && RazezAraruz::Object::IsAlive(m_LookAt))
    {
        state.LookAtPoint = m_LookAt->get_position();
        const Vector3 direction = state.LookAtPoint - state.BasePosition;
        // With the camera at the origin facing +Z and a target at (3, 0, 4), the direction
        // projects to (0, 0, 4), which becomes the look-at point.
        if (!VectorHelpers::AlmostZero(direction))
            state.LookAtPoint =
                state.BasePosition +
                Vector3::Project(direction, state.BaseOrientation * Vector3{0.0f, 0.0f, 1.0f});
    }
    ApplyBlendHint(state, m_BlendHint);
    RunExtensions(this, PipelineStage::Final, state, deltaTime);
    // Stored last, so m_State includes what the extensions changed; until here get_State still
    // returns the previous result.
    m_State = state;
}

#define SCRIPTING_MEMBERS_DEFINE VevazuraduzExternalCamera
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzExternalCamera, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzExternalCamera", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::VevazuraduzExternalCamera;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzExternalCamera");
    // The lens comes from the engine camera on the same object: adding the wrapper adds one.
    builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::Camera::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.members.inc"
}
