// BlendSourceCamera (see BlendSourceCamera.h).

#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"

#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
// Presents a running CameraBlend through the IVirtualCamera interface, so that it can stand as an
// endpoint of another blend. UpdateState drives the inner blend and copies its result into
// m_State; get_State and CalculateNewState only hand out that stored copy, so UpdateState has to
// run first in a frame for them to be current. Members that reach through Blend test it for null
// first.
BlendSourceCamera* BlendSourceCamera::New(CameraBlend* blend)
{
    auto* camera = static_cast<BlendSourceCamera*>(scripting::ObjectNew(ManagedClass()));
    // A null allocation turns into a managed out-of-memory exception here, ahead of Construct,
    // which writes through the pointer.
    if (camera == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    camera->Construct(blend);
    return camera;
}

void BlendSourceCamera::Construct(CameraBlend* blend)
{
    Blend = blend;
    // This start value is not CameraState::get_Default: its rotations are all-zero quaternions
    // rather than identity, and its look-at point is the origin.
    m_State = ZeroCameraState();
}
void BlendSourceCamera::set_State(CameraState state)
{
    m_State = state;
}
CameraState BlendSourceCamera::CalculateNewState(Vector3, float)
{
    return m_State;
}
scripting::String* BlendSourceCamera::get_Name()
{
    return scripting::StringNew(kBlendSourceName);
}
scripting::String* BlendSourceCamera::get_Description()
{
    if (Blend == nullptr)
        return scripting::StringNew(kNoCameraPlaceholder);
    return Blend->get_Description();
}
std::int32_t BlendSourceCamera::get_Priority()
{
    return m_Priority;
}
void BlendSourceCamera::set_Priority(std::int32_t value)
{
    m_Priority = value;
}
RazezAraruz::Transform* BlendSourceCamera::get_LookAt()
{
    return m_LookAt;
}
void BlendSourceCamera::set_LookAt(RazezAraruz::Transform* value)
{
    m_LookAt = value;
}
RazezAraruz::Transform* BlendSourceCamera::get_Follow()
{
    return m_Follow;
}
void BlendSourceCamera::set_Follow(RazezAraruz::Transform* value)
{
    m_Follow = value;
}
CameraState BlendSourceCamera::get_State()
{
    return m_State;
}
RazezAraruz::GameObject* BlendSourceCamera::get_CameraObject()
{
    return nullptr;
}
bool BlendSourceCamera::get_IsValid()
{
    return Blend != nullptr && Blend->get_IsValid();
}
IVirtualCamera* BlendSourceCamera::get_ParentCamera()
{
    return nullptr;
}
bool BlendSourceCamera::IsChildLive(IVirtualCamera* camera)
{
    // Compares pointers with the direct endpoints only, so a camera deeper in nested blends is not
    // found here, unlike with CameraBlend::Uses. The null test on camera keeps it from matching an
    // empty endpoint.
    return Blend != nullptr && camera != nullptr && (camera == Blend->CameraA || camera == Blend->CameraB);
}
void BlendSourceCamera::UpdateState(Vector3 worldUp, float deltaTime)
{
    if (Blend == nullptr)
        return;
    // The order matters: the blend's get_State reads its endpoints' states, so they must be
    // updated before the copy is taken.
    Blend->UpdateState(worldUp, deltaTime);
    m_State = Blend->get_State();
}
void BlendSourceCamera::ComputeState(Vector3, float) {}
void BlendSourceCamera::OnTransitionIn(IVirtualCamera*, Vector3, float) {}
void BlendSourceCamera::OnTargetWarped(RazezAraruz::Transform*, Vector3) {}

// The same member list is expanded three times: as declarations in the header, as definitions
// here, and as registrations in the block below.
#define SCRIPTING_MEMBERS_DEFINE BlendSourceCamera
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::BlendSourceCamera, Vevazuraduz::kVevazuraduzNamespace, "BlendSourceCamera",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::BlendSourceCamera;
    builder.Implements<Vevazuraduz::IVirtualCamera>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.members.inc"
}
